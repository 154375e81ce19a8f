// chronoluminax in a web page: reads the page's address, then runs the clock on the page, or
// draws the face of ?at=HH:MM[:SS] as the clock starts at that time and leaves it there.
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "program/driver.h"
#include "frame/fatal.h"
#include "platform/quiet_platform.h"
#include "platform/web/page_options.h"
#include "platform/web/web_platform.h"

extern "C" {
int clx_page_query(const char* names, char* out, int size);
void clx_page_set_state(const char* state, const char* message);
}

namespace {

using namespace clx;

// Values longer than this are cut; none that is valid comes near it.
constexpr int QueryValueSize = 256;

std::optional<std::string> query(const char* names) {
    std::array<char, QueryValueSize> value{};
    if (clx_page_query(names, value.data(), QueryValueSize) == 0) return std::nullopt;
    return std::string(value.data());
}

void fail(const std::string& message) { clx_page_set_state("failed", message.c_str()); }

// The face as --snapshot draws it: the numerals built without pacing, then the clock's start.
void show_preview(const LocalTime& at, Phosphor ink) {
    QuietPlatform quiet(at);
    const auto state = std::make_unique<ProgramState>(quiet);
    Screen& screen = state->screen;
    open_screen(screen);
    clear_screen(screen);
    build_digit_images(screen, state->records.images, state->records.xTable);
    draw_clock_start(screen, state->records);
    show_on_page(screen.surface, ink);
    close_screen(screen);
}

int run_page() {
    const std::optional<std::string> at = query("at");
    const std::optional<std::string> color = query("color|colour");
    const PageOptions options = page_options(at, color);
    if (!options.error.empty()) {
        fail("chronoluminax: " + options.error);
        return 2;
    }
    if (options.at) {
        show_preview(*options.at, options.ink);
        clx_page_set_state("preview", nullptr);
        return 0;
    }
    const std::unique_ptr<Platform> platform = make_web_platform(options.ink);
    clx_page_set_state("running", nullptr);
    run_program(*platform);
    clx_page_set_state("ended", nullptr);
    return 0;
}

}  // namespace

int main() {
    try {
        return run_page();
    } catch (const FatalError& e) {
        // run_program has restored the display; the reason, then the report, as on a terminal.
        fail((e.detail.empty() ? "" : "chronoluminax: " + e.detail + "\n") + e.report());
        return e.code != 0 ? e.code : 1;
    } catch (const std::exception& e) {
        fail(std::string("chronoluminax: ") + e.what());
        return 1;
    } catch (...) {
        fail("chronoluminax: the run ended on an unknown failure");
        return 1;
    }
}
