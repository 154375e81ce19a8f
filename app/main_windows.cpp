// chronoluminax on Windows: reads the command line, runs the clock in a window of its own, and
// as chronoluminax.scr answers the system's screensaver commands (/s, /p HWND, /c).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/cli.h"
#include "app/debug_line.h"
#include "app/recorder.h"
#include "app/snapshot.h"
#include "frame/fatal.h"
#include "platform/values.h"
#include "platform/win32/win_headless.h"
#include "platform/win32/win_window.h"
#include "program/driver.h"

#ifndef CLX_VERSION
#define CLX_VERSION "0.0.0"
#endif

namespace {

using namespace clx;

constexpr int StatusFailure = 1;
constexpr int StatusUsage = 2;
// The program's icon in its resources (platform/win32/chronoluminax.rc).
constexpr int IconResource = 1;

// ---- where messages go: the console the program was started from, else a message box ----

bool usable_handle(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

bool haveErrorOutput = false;

// A program of the desktop's kind has no console of its own: started from one (cmd, a shell)
// it writes to that one; started from the desktop, its failures show in a message box.
void find_output() {
    const bool out = usable_handle(STD_OUTPUT_HANDLE);
    const bool err = usable_handle(STD_ERROR_HANDLE);
    if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        if (!out) (void)std::freopen("CONOUT$", "w", stdout);
        if (!err) (void)std::freopen("CONOUT$", "w", stderr);
    }
    haveErrorOutput = usable_handle(STD_ERROR_HANDLE);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// Says a failure: on standard error where there is one, else in a message box.
void say(const std::string& text, UINT icon = MB_ICONERROR) {
    if (haveErrorOutput) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        return;
    }
    std::string shown = text;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    MessageBoxW(nullptr, widen(shown).c_str(), L"Chronoluminax", MB_OK | icon);
}

int print_out(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written) return 0;
    say("chronoluminax: cannot write to standard output\n");
    return StatusFailure;
}

// ---- the console's Ctrl+C and its closing end the run as "yes" does ----

HANDLE runDone = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: win32::request_end_from_console("interrupted (Ctrl+C)"); return TRUE;
        case CTRL_BREAK_EVENT: win32::request_end_from_console("interrupted (Ctrl+Break)"); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The process ends when this returns: the run first clears its window and ends.
            win32::request_end_from_console("the console closed");
            if (runDone != nullptr) WaitForSingleObject(runDone, 5000);
            return TRUE;
        default: return FALSE;
    }
}

// ---- running the clock ----

int run_clock(win32::WindowOptions window, const std::optional<std::string>& recordDir, Phosphor colour,
              const RunSettings& settings, bool headless = false) {
    window.iconResource = IconResource;
    window.colour = colour;
    std::unique_ptr<Platform> platform =
        headless ? win32::make_headless_platform() : win32::make_window_platform(window);
    if (recordDir) {
        RecorderOptions r;
        r.directory = *recordDir;
        r.ink = phosphor_rgb(colour);
        try {
            platform = make_recording_platform(std::move(platform), r);
        } catch (const std::exception& e) {
            say("chronoluminax: " + one_line(e.what()) + "\n");
            return StatusFailure;
        }
    }
    // CHRONOLUMINAX_DEBUG=1: the line of what the run chose, where there is standard error.
    if (haveErrorOutput && debug_line_wanted(std::getenv("CHRONOLUMINAX_DEBUG")))
        platform = with_debug_line(std::move(platform), stderr);
    runDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    int status = 0;
    try {
        run_program(*platform, settings);
    } catch (const FatalError& e) {
        platform->close();
        std::string text;
        if (!e.detail.empty()) text += "chronoluminax: " + e.detail + "\n";
        say(text + e.report() + "\n");
        status = e.code != 0 ? e.code : StatusFailure;
    } catch (const EndRequest&) {
        platform->close();
    } catch (const std::exception& e) {
        platform->close();
        say("chronoluminax: " + one_line(e.what()) + "\n");
        status = StatusFailure;
    }
    platform->close();
    if (const char* figures = std::getenv("CLX_WAKEUPS_FILE"); figures != nullptr && *figures != '\0') {
        // For the figures of a test run: the waits that ended, and how long the run lasted.
        if (std::FILE* f = std::fopen(figures, "w")) {
            std::fprintf(f, "%lld\n", static_cast<long long>(win32::window_wakeups()));
            std::fclose(f);
        }
    }
    SetEvent(runDone);
    return status;
}

// ---- the screensaver's commands ----

std::string lower(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool is_screensaver_file() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n < 4 || n >= MAX_PATH) return false;
    const std::wstring_view name(path, n);
    const std::wstring_view end = name.substr(n - 4);
    return end == L".scr" || end == L".SCR" || end == L".Scr";
}

// A screensaver command: "/s", "/p HWND", "/c" (with "/c:HWND" and "-s" forms too), or none.
// Returns the status when the arguments were one, nothing otherwise.
std::optional<int> screensaver_command(const std::vector<std::string_view>& args, bool isScreensaverFile) {
    std::string first = args.empty() ? std::string() : lower(args[0]);
    if (args.empty()) {
        if (!isScreensaverFile) return std::nullopt;
        first = "/c";  // a screensaver started without a command is asked for its settings
    }
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-') || first[1] == '-') return std::nullopt;
    const char command = first[1];
    std::string rest = first.substr(2);
    if (!rest.empty() && (rest[0] == ':' || rest[0] == ' ')) rest = rest.substr(1);
    if (command == 's' && rest.empty() && args.size() <= 1) {
        win32::WindowOptions w;
        w.mode = win32::WindowMode::Screensaver;
        return run_clock(w, std::nullopt, Phosphor::White, {});
    }
    if (command == 'p' && rest.empty()) {
        if (args.size() != 2) {
            say("chronoluminax: /p needs the window to draw into, as a number\n");
            return StatusUsage;
        }
        char* endp = nullptr;
        const std::string number(args[1]);
        const unsigned long long handle = std::strtoull(number.c_str(), &endp, 10);
        if (number.empty() || endp == nullptr || *endp != '\0' || handle == 0) {
            say("chronoluminax: bad window '" + number + "' for /p\n");
            return StatusUsage;
        }
        win32::WindowOptions w;
        w.mode = win32::WindowMode::Preview;
        w.parent = static_cast<std::uintptr_t>(handle);
        return run_clock(w, std::nullopt, Phosphor::White, {});
    }
    if (command == 'c') {
        MessageBoxW(nullptr, L"Chronoluminax has nothing to set: it shows the time, and that is all.",
                    L"Chronoluminax", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    return std::nullopt;
}

// What cannot work on Windows is refused in one line, with the status of a usage error.
std::optional<std::string> windows_refusal(const std::vector<std::string_view>& args, const Options& options) {
    if (options.backend == Backend::Terminal) return "--terminal is not available on Windows; the clock runs in a window";
    if (options.windowId != 0) return "--window-id draws into an X11 window, which Windows does not have; use the screensaver (chronoluminax.scr) instead";
    if (options.blocks) return "--blocks sets the terminal's characters, and this build has no terminal";
    (void)args;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    find_output();
    try {
        const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        if (const auto status = screensaver_command(args, is_screensaver_file())) return *status;
        const auto parsed = parse_command_line(args);
        if (const auto* error = std::get_if<UsageError>(&parsed)) {
            say(usage_error_text(*error));
            return StatusUsage;
        }
        const Options& options = std::get<Options>(parsed);
        switch (options.action) {
            case Action::Help: return print_out(usage_text());
            case Action::Version: return print_out("chronoluminax " CLX_VERSION "\n");
            case Action::Snapshot:
                // The picture goes to standard output byte for byte, with no line ends changed.
                if (options.snapshotPath == StandardOutputName) _setmode(_fileno(stdout), _O_BINARY);
                return run_snapshot({options.snapshotPath, options.snapshotFormat, options.snapshotTime,
                                     options.settings},
                                    stdout, stderr);
            case Action::Run: {
                if (const auto refusal = windows_refusal(args, options)) {
                    say("chronoluminax: " + *refusal + "\n");
                    return StatusFailure;
                }
                win32::WindowOptions w;
                w.fullscreen = options.fullscreen;
                return run_clock(w, options.recordDir, options.colour, options.settings,
                                 options.backend == Backend::Headless);
            }
        }
    } catch (const std::exception& e) {
        say(std::string("chronoluminax: ") + e.what() + "\n");
        return StatusFailure;
    }
    return StatusFailure;
}
