// make_icons DIR SIZE...: writes the program's icon (app/icon.h) at each size as
// DIR/hicolor/SIZExSIZE/apps/chronoluminax.png, the layout of the desktop's icon theme. The
// build runs it, so the installed icons are always drawn from the numerals of this build.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "app/icon.h"
#include "app/image_file.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons DIR SIZE...\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        for (int i = 2; i < argc; ++i) {
            char* end = nullptr;
            const long size = std::strtol(argv[i], &end, 10);
            if (end == argv[i] || *end != '\0' || size < 1 || size > 4096) {
                std::fprintf(stderr, "make_icons: bad size '%s'\n", argv[i]);
                return 2;
            }
            const std::string name = std::to_string(size) + "x" + std::to_string(size);
            const std::filesystem::path apps = dir / "hicolor" / name / "apps";
            std::filesystem::create_directories(apps);
            const clx::IconImage icon = clx::draw_icon(static_cast<int>(size));
            clx::write_argb_png((apps / "chronoluminax.png").string(), icon.size, icon.size, icon.argb);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icons: %s\n", e.what());
        return 1;
    }
}
