// chronoluminax in a web page: reads the page's address, then runs the clock on the page, or
// draws the face of ?at=HH:MM[:SS] as the clock starts at that time and leaves it there. The
// page's icon is the desktop's, drawn from the numerals (app/icon).
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/icon.h"
#include "program/driver.h"
#include "frame/fatal.h"
#include "platform/quiet_platform.h"
#include "platform/web/page_options.h"
#include "platform/web/web_platform.h"

extern "C" {
int clx_page_query(const char* names, char* out, int size, int* count);
void clx_page_set_state(const char* state, const char* message);
void clx_page_phase(const char* phase);
void clx_page_set_icon(const std::uint32_t* argb, int size);
}

namespace {

using namespace clx;

// Values longer than this are cut; none that is valid comes near it.
constexpr int QueryValueSize = 256;

// The page's icon, as the desktop's at this size.
constexpr int PageIconSize = 64;
// What the page shows after the end.
constexpr const char* EndedHint = "The clock has ended. Reload the page to start it again.";

struct QueryValue {
    std::optional<std::string> value;  // the first value, NULs kept; none when absent
    bool repeated = false;             // given more than once
};

QueryValue query(const char* names) {
    std::array<char, QueryValueSize> value{};
    int count = 0;
    const int length = clx_page_query(names, value.data(), QueryValueSize, &count);
    QueryValue q;
    q.repeated = count > 1;
    if (length >= 0) q.value = std::string(value.data(), static_cast<std::size_t>(std::min(length, QueryValueSize - 1)));
    return q;
}

// What the program shows, for the page: the screen is kept awake while the clock shows.
class PagePhases final : public RunObserver {
public:
    void at(RunMoment moment, const Screen&, const ClockRecords&) override {
        switch (moment) {
            case RunMoment::NumeralsBuilt: clx_page_phase("title"); break;
            case RunMoment::ClockStarted: clx_page_phase("clock"); break;
            case RunMoment::MinuteUpdated: break;
            case RunMoment::QuitAsked: clx_page_phase("prompt"); break;
            case RunMoment::Finished: clx_page_phase("ended"); break;
        }
    }
};

void fail(const std::string& message) { clx_page_set_state("failed", message.c_str()); }

// The face as --snapshot draws it: the numerals built without pacing, then the clock's start.
void show_preview(const LocalTime& at, Phosphor ink, const RunSettings& settings) {
    QuietPlatform quiet(at);
    const auto state = std::make_unique<ProgramState>(quiet, settings);
    Screen& screen = state->screen;
    open_screen(screen);
    clear_screen(screen);
    build_digit_images(screen, state->records.images, state->records.xTable);
    draw_clock_start(screen, state->records);
    show_on_page(screen.surface, ink);
    close_screen(screen);
}

void set_icon() {
    try {
        const IconImage icon = draw_icon(PageIconSize);
        clx_page_set_icon(icon.argb.data(), icon.size);
    } catch (const std::exception&) {
        // Without its icon the page is still the clock.
    }
}

int run_page() {
    set_icon();
    const QueryValue at = query("at");
    const QueryValue color = query("color|colour");
    const QueryValue twentyFour = query("24-hour");
    const char* repeated = at.repeated ? "at" : color.repeated ? "color" : twentyFour.repeated ? "24-hour" : "";
    const PageOptions options = page_options(at.value, color.value, twentyFour.value, repeated);
    if (!options.error.empty()) {
        fail("chronoluminax: " + options.error);
        return 2;
    }
    RunSettings settings;
    settings.hourDial = options.dial;
    if (options.at) {
        show_preview(*options.at, options.ink, settings);
        clx_page_set_state("preview", nullptr);
        return 0;
    }
    const std::unique_ptr<Platform> platform = make_web_platform(options.ink);
    clx_page_set_state("running", nullptr);
    PagePhases phases;
    run_program(*platform, settings, &phases);
    clx_page_set_state("ended", EndedHint);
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
