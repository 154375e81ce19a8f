// charset_png OUT.png [TITLE.png]: prints every character of the 8 x 8 set (ASCII 32 to 126,
// three rows of 32) on a cleared screen and writes the screen enlarged with the look of the
// 4:3 display (a pixel 2.4 times as tall as wide). With a second path it also writes the
// instructions screen and the quit prompt as the program shows them, to judge whole words.
#include <cstdio>
#include <exception>
#include <string>

#include "frame/screen.h"
#include "app/image_file.h"
#include "platform/quiet_platform.h"
#include "screens/screens.h"

namespace {

// Shows nothing and never waits; always has a key ready so that the text screens return.
class SheetPlatform : public clx::QuietPlatform {
public:
    void open(clx::KeyBuffer& typeAhead) override { buffer_ = &typeAhead; }
    void pump_input() override {
        if (buffer_ != nullptr && buffer_->empty()) buffer_->push(clx::KeyText::character('n'));
    }

private:
    clx::KeyBuffer* buffer_ = nullptr;
};

constexpr int ScaleX = 5;
constexpr int ScaleY = 12;

void write_screen(const clx::Screen& screen, const std::string& path) {
    clx::write_png(path, clx::scaled(clx::to_bitmap(screen.surface), ScaleX, ScaleY));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: charset_png OUT.png [TITLE.png]\n");
        return 2;
    }
    try {
        SheetPlatform platform;
        clx::Screen screen{platform};
        clx::open_screen(screen);

        clx::clear_screen(screen);
        for (int line = 0; line < 3; ++line) {
            std::string text;
            for (int k = 0; k < 32; ++k) {
                const int code = 32 + line * 32 + k;
                if (code <= 126) text += static_cast<char>(code);
            }
            clx::move_cursor(screen, 2 + 2 * line, 5);
            clx::print_text(screen, text);
        }
        clx::move_cursor(screen, 9, 5);
        clx::print_text(screen, "0O 1lI| 5S 2Z 8B gq pq ,.;: ([{}]) Quit program? (Y/N)");
        clx::move_cursor(screen, 11, 5);
        clx::print_text(screen, "The quick brown fox jumps over the lazy dog. 0123456789");
        clx::move_cursor(screen, 12, 5);
        clx::print_text(screen, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG! @#$%&*+-=/\\");
        clx::move_cursor(screen, 13, 5);
        clx::print_text(screen, "jiggly yoyo; happy query, \"quoted\" 'single' `tick` ~^_<>");
        write_screen(screen, argv[1]);
        std::printf("wrote %s\n", argv[1]);

        if (argc == 3) {
            const std::string title = argv[2];
            clx::show_title_screen(screen);
            write_screen(screen, title);
            std::printf("wrote %s\n", title.c_str());
            clx::clear_screen(screen);
            clx::ask_quit(screen);
            std::string quit = title;
            const std::size_t dot = quit.rfind('.');
            quit.insert(dot == std::string::npos ? quit.size() : dot, "_quit");
            write_screen(screen, quit);
            std::printf("wrote %s\n", quit.c_str());
        }
        clx::close_screen(screen);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "charset_png: %s\n", e.what());
        return 1;
    }
}
