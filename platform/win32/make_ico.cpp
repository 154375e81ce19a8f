// Draws the program's icon from its own numerals (app/icon.h) and writes it as a Windows icon
// file, for the program's resources: make_ico FILE.ico. Built and run on the build machine.
#include <cstdio>
#include <exception>
#include <vector>

#include "app/icon.h"
#include "platform/win32/ico_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ico FILE.ico\n");
        return 2;
    }
    try {
        std::vector<clx::IcoEntry> entries;
        for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) entries.push_back({clx::draw_icon(size), {}});
        const std::vector<std::uint8_t> bytes = clx::ico_file(entries);
        std::FILE* f = std::fopen(argv[1], "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::perror(argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_ico: %s\n", e.what());
        return 1;
    }
    return 0;
}
