// chronoluminax: reads the command line, picks where the clock is shown and runs it.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/driver.h"
#include "frame/fatal.h"
#include "app/cli.h"
#include "app/debug_line.h"
#include "app/icon.h"
#include "platform/headless/headless.h"
#include "platform/posix/signals.h"
#include "platform/posix/write_signals.h"
#include "platform/posix/x11_answer.h"
#include "app/recorder.h"
#include "app/snapshot.h"
#include "platform/terminal/term_profile.h"
#include "platform/terminal/terminal.h"
#include "platform/window/window_options.h"
#ifdef CLX_HAVE_WINDOW
#include "app/window_loader.h"
#endif

#ifndef CLX_VERSION
#define CLX_VERSION "0.0.0"
#endif

namespace {

using namespace clx;

constexpr int StatusFailure = 1;
constexpr int StatusUsage = 2;
// The last resort: a crash or std::terminate must not leave the terminal in raw mode or on
// the alternate screen. The previous handler (the default, or a sanitizer's) then runs.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
struct sigaction previousCrashAction[std::size(CrashSignals)];

extern "C" void on_crash(int sig, siginfo_t* info, void*) {
    // Once the run is ending, a crash signal from another process changes nothing: the status
    // stays the one of the first ending.
    if (posix::run_ending() && posix::sent_by_another_process(info)) return;
    restore_terminal_now();
    for (std::size_t i = 0; i < std::size(CrashSignals); ++i) {
        if (CrashSignals[i] == sig) ::sigaction(sig, &previousCrashAction[i], nullptr);
    }
    // A fault returns to the faulting instruction and meets the previous handler there; a
    // signal sent by a process, an abort, a trap or a refused system call (both of which
    // return past the instruction) is raised again.
    const bool refaults = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
    if (!refaults || info == nullptr || info->si_code <= 0) ::raise(sig);
}

void install_last_resort() {
    struct sigaction sa {};
    sa.sa_sigaction = on_crash;
    sigemptyset(&sa.sa_mask);
    // Not reset on entry: a signal passed over (above) leaves the handler in place; the
    // handler puts the previous action back itself before it hands the signal on.
    sa.sa_flags = SA_SIGINFO;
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

#ifdef CLX_HAVE_WINDOW
// The Wayland client library says on standard error why it cannot connect (no
// XDG_RUNTIME_DIR, no compositor) whenever the window's libraries look for a compositor,
// even when the window then opens on X11 or the program says in its own line why it cannot.
// Its log is given a handler that keeps it quiet, before they load it (they load the same
// library, and its handler with it).
extern "C" void quiet_wayland_log(const char*, va_list) {}

void quiet_wayland_library() {
    void* wayland = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (wayland == nullptr) return;  // not installed: then nothing of it can speak either
    using Handler = void (*)(const char*, va_list);
    using SetHandler = void (*)(Handler);
    if (void* set = ::dlsym(wayland, "wl_log_set_handler_client"); set != nullptr) {
        reinterpret_cast<SetHandler>(set)(quiet_wayland_log);
    }
    // Kept loaded for the life of the process, with its handler.
}

// An X server named by DISPLAY that takes the connection and never answers (a server that
// is stopped, a socket that only listens) would hold the window's libraries, and with them
// every signal of the program, for good. It is asked first, beside the signal pipe.
struct DisplayCheck {
    std::string refusal;  // one line: the display does not answer
    bool ended = false;   // an ending signal came meanwhile: the run ends as asked
};

DisplayCheck check_x11_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (x11 == nullptr || *x11 == '\0' || (driver != nullptr && *driver != '\0' && std::string_view(driver) != "x11")) {
        return {};
    }
    posix::install_signal_handlers();
    const posix::DisplayAnswer answer = posix::ask_x11_display(x11, posix::DisplayAnswerTimeoutNs);
    if (answer.outcome == posix::DisplayAnswer::Outcome::Ending) return {{}, true};
    if (answer.outcome != posix::DisplayAnswer::Outcome::Silent) return {};
    return {"the X server " + escape_controls(x11) + " does not answer (waited " +
                std::to_string(posix::DisplayAnswerTimeoutNs / 1'000'000'000) + " seconds)",
            false};
}

struct WindowChoice {
    const WindowModule* module = nullptr;
    std::string error;   // why there is none, when there must be one
    bool ended = false;  // an ending signal came while the X server was asked
};

// The window module to open the window with: the first window system of window_system_order
// (app/window_loader.h) whose module loads and whose display answers; another program's window
// (a screensaver's) is always X11. Where none answers, a run that must open a window (--window)
// takes the first that loaded, whose open() then says why; otherwise there is none and the
// terminal is tried. Without a named display no module is even loaded, and the X server is
// asked first only where X11 is to be tried.
WindowChoice choose_window_module(bool foreignWindow, bool mustOpen) {
    WindowSystemOrder order = foreignWindow ? WindowSystemOrder{{WindowSystem::X11}, {}}
                                            : window_system_order(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"),
                                                                  std::getenv(WindowSystemVariable));
    if (!order.error.empty()) return {nullptr, order.error};
    if (order.systems.empty()) {
        if (!mustOpen) return {};
        order.systems.push_back(WindowSystem::X11);
    }
    quiet_wayland_library();
    WindowChoice first;
    for (const WindowSystem system : order.systems) {
        if (system == WindowSystem::X11) {
            // SDL goes to the X server only: on Wayland the native window is the program's own
            // (SDL takes X11 first where DISPLAY is set; without it, it is told).
            const char* x11 = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            if ((x11 == nullptr || *x11 == '\0') && wayland != nullptr && *wayland != '\0')
                ::setenv("SDL_VIDEODRIVER", "x11", 0);
            // An X server that does not answer is said at once, as the run cannot go on there.
            const DisplayCheck display = check_x11_display();
            if (display.ended) return {nullptr, {}, true};
            if (!display.refusal.empty()) return {nullptr, display.refusal};
        }
        const WindowModuleLoad& window = load_window_module(system);
        if (window.module == nullptr) {
            if (first.module == nullptr && first.error.empty()) first.error = window.error;
            continue;
        }
        if (window.module->display_available()) return {window.module, {}};
        if (first.module == nullptr) first = {window.module, {}};
    }
    if (!mustOpen) return {};
    return first;
}
#endif

// Writes text on standard error as it stands.
void write_error(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Says one line on standard error: "chronoluminax: " and the text.
void say(std::string_view line) {
    std::fprintf(stderr, "chronoluminax: %.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

// Writes text on standard output; output that cannot be written (a full disk) is one line
// and status 1.
int print_out(std::string_view text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written) return 0;
    const int error = errno != 0 ? errno : EIO;
    say(std::string("cannot write to standard output: ") + std::strerror(error));
    return StatusFailure;
}

struct Chosen {
    std::unique_ptr<Platform> platform;
    std::string error;  // why no platform could be chosen
    bool ended = false;  // an ending signal came while it was chosen: nothing more to do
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
    [[maybe_unused]] const WindowModule* autoWindow = nullptr;
    if (backend == Backend::Auto) {
#ifdef CLX_HAVE_WINDOW
        const WindowChoice window = choose_window_module(foreignWindow != 0, false);
        if (window.ended) return {nullptr, {}, true};
        if (!window.error.empty()) return {nullptr, window.error};
        autoWindow = window.module;
        if (autoWindow != nullptr) backend = Backend::Window;
#endif
        if (backend == Backend::Auto && is_terminal(0) && is_terminal(1)) {
            // A terminal that cannot place characters is no place for the clock either.
            const std::string refusal = terminal_refusal(read_terminal_environment());
            if (!refusal.empty()) return {nullptr, "no desktop display, and " + refusal};
            backend = Backend::Terminal;
        }
        if (backend == Backend::Auto) {
            return {nullptr,
                    "no desktop display and no terminal to show the clock on; use --headless to "
                    "run without a display, or --snapshot FILE to write the face to an image"};
        }
    }
    switch (backend) {
        case Backend::Window: {
#ifdef CLX_HAVE_WINDOW
            const WindowChoice window =
                autoWindow != nullptr ? WindowChoice{autoWindow, {}} : choose_window_module(foreignWindow != 0, true);
            if (window.ended) return {nullptr, {}, true};
            if (window.module == nullptr) return {nullptr, window.error};
            WindowOptions w;
            w.fullscreen = options.fullscreen;
            w.colour = options.colour;
            w.foreignWindow = foreignWindow;
            w.drift = options.drift;
            if (foreignWindow == 0) {
                // The window's own icon, at every size: drawn at start-up, like the installed
                // ones, from the numerals.
                for (const int size : WindowIconSizes) {
                    IconImage icon = draw_icon(size);
                    w.icons.push_back(WindowIcon{icon.size, std::move(icon.argb)});
                }
            }
            return {window.module->make_platform(w), {}};
#else
            return {nullptr, "this build has no window (SDL2 was missing when it was built); use "
                             "--terminal or --headless"};
#endif
        }
        case Backend::Terminal: {
            // The characters and colours come from the locale and the terminal's own
            // description; --blocks overrides the characters.
            const TerminalEnvironment environment = read_terminal_environment();
            if (std::string refusal = terminal_refusal(environment); !refusal.empty()) return {nullptr, refusal};
            const TerminalProfile profile = terminal_profile(environment, options.blocks);
            TerminalOptions t;
            t.blocks = profile.blocks;
            t.colour = options.colour;
            t.colours = profile.colours;
            t.alternateScreen = profile.alternateScreen;
            return {make_terminal_platform(t), {}};
        }
        case Backend::Headless: return {make_headless_platform(), {}};
        case Backend::Auto: break;
    }
    return {nullptr, "no backend"};
}

// Exit statuses, one rule for every way a run ends (README "Exit status", the manual page):
//   0  the run ended as asked: by the user, the window or terminal closing, an ending signal
//      (platform/signals.h), or --help, --version, --snapshot done;
//   1  the machine refused something the run needs, said in one line "chronoluminax: ...":
//      nowhere to show the clock, a --record directory that cannot be used, a frame or
//      snapshot that cannot be written, output that cannot be written;
//   2  a usage error: one line naming the fault, then the usage;
//   5, 201  a fatal run-time error of the screen services, reported as "Error 5 at pgm-ctr:
//      1001" after the display is restored; a display or terminal that cannot be opened is
//      error 5 at place 1001, its reason on the line before.
// A crash restores the terminal and ends by its own signal.
int run(const Options& options) {
    Chosen chosen = choose_platform(options);
    if (chosen.ended) return 0;
    if (!chosen.platform) {
        say(one_line(chosen.error));
        return StatusFailure;
    }
    std::unique_ptr<Platform> platform = std::move(chosen.platform);
    if (options.recordDir) {
        RecorderOptions r;
        r.directory = *options.recordDir;
        r.ink = phosphor_rgb(options.colour);
        // Before anything is opened: a directory that cannot be used is said in one line.
        try {
            platform = make_recording_platform(std::move(platform), r);
        } catch (const std::exception& e) {
            say(one_line(e.what()));
            return StatusFailure;
        }
    }
    if (debug_line_wanted(std::getenv("CHRONOLUMINAX_DEBUG"))) platform = with_debug_line(std::move(platform), stderr);
    ClosePlatform guard{platform.get()};
    try {
        // However the run ends, from here on it is ending.
        struct MarkEnding {
            ~MarkEnding() { posix::mark_ending(); }
        } ending;
        run_program(*platform, options.settings);
    } catch (const FatalError& e) {
        // run_program has restored the display; the report goes on a line of its own.
        platform->close();
        if (!e.detail.empty()) say(one_line(e.detail));
        write_error(e.report() + "\n");
        return e.code != 0 ? e.code : StatusFailure;
    } catch (const EndRequest&) {
        // An ending met while the run was already ending: the first one counts.
        platform->close();
        return 0;
    } catch (const std::exception& e) {
        platform->close();
        say(one_line(e.what()));
        return StatusFailure;
    } catch (...) {
        platform->close();
        say("the run ended on an unknown failure");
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
            write_error(usage_error_text(*error));
            return StatusUsage;
        }
        const Options& options = std::get<Options>(parsed);
        switch (options.action) {
            case Action::Help: return print_out(usage_text());
            case Action::Version: return print_out("chronoluminax " CLX_VERSION "\n");
            case Action::Snapshot:
                // A closed pipe or the file size limit fails the write, which is said in one
                // line with status 1, the temporary file removed. --help and --version keep
                // the signals' defaults, as GNU tools do: into a closed pipe they end by SIGPIPE
                // without a word (and with SIGPIPE ignored, say so in one line, status 1).
                posix::fail_own_writes();
                return run_snapshot({options.snapshotPath, options.snapshotFormat, options.snapshotTime,
                                     options.settings, options.colour},
                                    stdout, stderr);
            case Action::Run:
                return run(options);
        }
    } catch (const std::exception& e) {
        restore_terminal_now();
        say(one_line(e.what()));
        return StatusFailure;
    }
    return StatusFailure;
}
