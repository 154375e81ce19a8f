// chronoluminax: reads the command line, picks where the clock is shown and runs it.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/driver.h"
#include "frame/fatal.h"
#include "app/cli.h"
#include "app/icon.h"
#include "platform/headless/headless.h"
#include "app/recorder.h"
#include "app/snapshot.h"
#include "platform/terminal/terminal.h"
#ifdef CLX_HAVE_SDL
#include "platform/sdl/window.h"
#endif

#ifndef CLX_VERSION
#define CLX_VERSION "0.0.0"
#endif

namespace {

using namespace clx;

constexpr int StatusFailure = 1;
constexpr int StatusUsage = 2;
// The window's own icon: drawn at start-up, like the installed ones, from the numerals.
constexpr int WindowIconSize = 64;

// The last resort: a crash or std::terminate must not leave the terminal in raw mode or on
// the alternate screen. The previous handler (the default, or a sanitizer's) then runs.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousCrashAction[std::size(CrashSignals)];

extern "C" void on_crash(int sig, siginfo_t* info, void*) {
    restore_terminal_now();
    for (std::size_t i = 0; i < std::size(CrashSignals); ++i) {
        if (CrashSignals[i] == sig) ::sigaction(sig, &previousCrashAction[i], nullptr);
    }
    // A fault returns to the faulting instruction and meets the previous handler there; a
    // signal sent by a process, or an abort, is raised again.
    if (sig == SIGABRT || info == nullptr || info->si_code <= 0) ::raise(sig);
}

void install_last_resort() {
    struct sigaction sa {};
    sa.sa_sigaction = on_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(CrashSignals); ++i) {
        ::sigaction(CrashSignals[i], &sa, &previousCrashAction[i]);
    }
    std::set_terminate([] {
        restore_terminal_now();
        std::abort();
    });
}

// Closes the platform on every way out of main; close() is safe twice.
struct ClosePlatform {
    Platform* platform = nullptr;
    ~ClosePlatform() {
        if (platform == nullptr) return;
        try {
            platform->close();
        } catch (...) {
        }
    }
};

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

struct Chosen {
    std::unique_ptr<Platform> platform;
    std::string error;  // why no platform could be chosen
};

Chosen choose_platform(const Options& options) {
    Backend backend = options.backend;
    // A screensaver hands the window to draw into over in XSCREENSAVER_WINDOW.
    std::uint32_t foreignWindow = options.windowId;
    const char* screensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    if (foreignWindow == 0 && (backend == Backend::Auto || backend == Backend::Window) &&
        screensaverWindow != nullptr && *screensaverWindow != '\0') {
        const auto id = parse_window_id(screensaverWindow);
        if (!id) return {nullptr, "XSCREENSAVER_WINDOW is set but holds no window id"};
        foreignWindow = *id;
        backend = Backend::Window;
    }
    if (backend == Backend::Auto) {
#ifdef CLX_HAVE_SDL
        if (window_display_available()) backend = Backend::Window;
#endif
        if (backend == Backend::Auto && is_terminal(0) && is_terminal(1)) backend = Backend::Terminal;
        if (backend == Backend::Auto) {
            return {nullptr,
                    "no desktop display and no terminal to show the clock on; use --headless to "
                    "run without a display, or --snapshot FILE to write the face to an image"};
        }
    }
    switch (backend) {
        case Backend::Window: {
#ifdef CLX_HAVE_SDL
            WindowOptions w;
            w.fullscreen = options.fullscreen;
            w.colour = options.colour;
            w.foreignWindow = foreignWindow;
            if (foreignWindow == 0) {
                IconImage icon = draw_icon(WindowIconSize);
                w.iconSize = icon.size;
                w.iconArgb = std::move(icon.argb);
            }
            return {make_window_platform(w), {}};
#else
            return {nullptr, "this build has no window (SDL2 was missing when it was built); use "
                             "--terminal or --headless"};
#endif
        }
        case Backend::Terminal: {
            TerminalOptions t;
            t.blocks = options.blocks;
            return {make_terminal_platform(t), {}};
        }
        case Backend::Headless: return {make_headless_platform(), {}};
        case Backend::Auto: break;
    }
    return {nullptr, "no backend"};
}

int run(const Options& options) {
    Chosen chosen = choose_platform(options);
    if (!chosen.platform) {
        std::cerr << "chronoluminax: " << chosen.error << '\n';
        return StatusFailure;
    }
    std::unique_ptr<Platform> platform = std::move(chosen.platform);
    if (options.recordDir) {
        RecorderOptions r;
        r.directory = *options.recordDir;
        r.ink = phosphor_rgb(options.colour);
        platform = make_recording_platform(std::move(platform), r);
    }
    ClosePlatform guard{platform.get()};
    try {
        run_program(*platform);
    } catch (const FatalError& e) {
        // run_program has restored the display; the report goes on a line of its own.
        platform->close();
        if (!e.detail.empty()) std::cerr << "chronoluminax: " << e.detail << '\n';
        std::cerr << e.report() << std::endl;
        return e.code != 0 ? e.code : StatusFailure;
    } catch (const std::exception& e) {
        platform->close();
        std::cerr << "chronoluminax: " << e.what() << std::endl;
        return StatusFailure;
    } catch (...) {
        platform->close();
        std::cerr << "chronoluminax: the run ended on an unknown failure" << std::endl;
        return StatusFailure;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    install_last_resort();
    try {
        const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        const auto parsed = parse_command_line(args);
        if (const auto* error = std::get_if<UsageError>(&parsed)) {
            std::cerr << "chronoluminax: " << error->message << '\n' << usage_text();
            return StatusUsage;
        }
        const Options& options = std::get<Options>(parsed);
        switch (options.action) {
            case Action::Help:
                std::cout << usage_text() << std::flush;
                return std::cout ? 0 : StatusFailure;
            case Action::Version:
                std::cout << "chronoluminax " CLX_VERSION << std::endl;
                return std::cout ? 0 : StatusFailure;
            case Action::Snapshot:
                return run_snapshot(options.snapshotPath, options.snapshotTime, std::cerr);
            case Action::Run:
                return run(options);
        }
    } catch (const std::exception& e) {
        restore_terminal_now();
        std::cerr << "chronoluminax: " << e.what() << std::endl;
        return StatusFailure;
    }
    return StatusFailure;
}
