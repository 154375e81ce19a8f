// digit_sheet OUTDIR: builds the ten numeral images as the program does at start-up and writes
// them as PNG files with the look of the 4:3 screen (a pixel 2.4 times as tall as wide):
// digit_0.png to digit_9.png, and contact_sheet.png with all ten side by side, 0 to 9.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "frame/draw.h"
#include "frame/screen.h"
#include "glyphs/glyphs.h"
#include "app/image_file.h"
#include "platform/quiet_platform.h"

namespace {

constexpr int ScaleX = 5;
constexpr int ScaleY = 12;
constexpr int SheetGap = 6;  // blank image columns between two numerals on the sheet

clx::Bitmap contact_sheet(const clx::DigitImageSet& set) {
    const clx::DigitImage first = clx::digit_image(set, 0);
    clx::Bitmap sheet;
    sheet.width = 10 * first.width() + 11 * SheetGap;
    sheet.height = first.height() + 2 * SheetGap;
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width * sheet.height), 0);
    for (int n = 0; n <= 9; ++n) {
        const clx::DigitImage image = clx::digit_image(set, n);
        const int left = SheetGap + n * (first.width() + SheetGap);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sheet.pixels[static_cast<std::size_t>((SheetGap + y) * sheet.width + left + x)] =
                    static_cast<std::uint8_t>(image.pixel(x, y));
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: digit_sheet OUTDIR\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);

        clx::QuietPlatform platform;
        clx::Screen screen{platform};
        clx::open_screen(screen);
        clx::DigitImageSet set{};
        clx::DigitXTable xTable{};
        clx::build_digit_images(screen, set, xTable);

        for (int n = 0; n <= 9; ++n) {
            const std::string path = (dir / ("digit_" + std::to_string(n) + ".png")).string();
            clx::write_png(path, clx::scaled(clx::to_bitmap(clx::digit_image(set, n)), ScaleX, ScaleY));
        }
        clx::write_png((dir / "contact_sheet.png").string(),
                       clx::scaled(contact_sheet(set), ScaleX, ScaleY));
        clx::close_screen(screen);
        std::printf("wrote digit_0.png to digit_9.png and contact_sheet.png in %s\n",
                    dir.string().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "digit_sheet: %s\n", e.what());
        return 1;
    }
}
