#include "app/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <string_view>

#ifndef CLX_VERSION
#define CLX_VERSION "0.0.0"
#endif
// bin/ to the module's install place, from the build's install directories.
#ifndef CLX_WINDOW_MODULE_PATH
#define CLX_WINDOW_MODULE_PATH "../lib/chronoluminax/window.so"
#endif

namespace clx {

namespace {

constexpr const char* BuildTreeDir = "lib/chronoluminax/";

const char* module_file(WindowSystem system) { return system == WindowSystem::Wayland ? "wayland.so" : "window.so"; }

// The installed module of `system`: CLX_WINDOW_MODULE_PATH names window.so; the other lies beside it.
std::string installed_path(const std::string& dir, WindowSystem system) {
    std::filesystem::path path(dir + CLX_WINDOW_MODULE_PATH);
    path.replace_filename(module_file(system));
    return path.lexically_normal().string();
}

std::string program_directory() {
    std::array<char, PATH_MAX> path{};
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    std::string dir(path.data(), static_cast<std::size_t>(n));
    const std::size_t slash = dir.rfind('/');
    return slash == std::string::npos ? std::string{} : dir.substr(0, slash + 1);
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A dlerror() text on one line, without the file name it repeats.
std::string loader_reason(const std::string& path) {
    const char* e = ::dlerror();
    std::string reason = e != nullptr ? e : "unknown reason";
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
    for (char& c : reason) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return reason;
}

WindowModuleLoad load(WindowSystem system) {
    const std::string dir = program_directory();
    std::string path = installed_path(dir, system);
    const std::string built = dir + BuildTreeDir + module_file(system);
    if (!exists(path) && exists(built)) path = built;
    if (!exists(path)) {
        return {nullptr, "the window module " + path + " is missing (reinstall the program, or use --terminal or --headless)"};
    }
    // RTLD_NOW: a module that does not fit this program fails here, with the symbol it lacks,
    // rather than at some later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return {nullptr, "cannot load the window module " + path + ": " + loader_reason(path)};
    // The module stays loaded for the life of the process: its code runs until the end.
    using Entry = const WindowModule* (*)();
    void* symbol = ::dlsym(handle, WindowModuleEntry);
    const WindowModule* module = symbol != nullptr ? reinterpret_cast<Entry>(symbol)() : nullptr;
    if (module == nullptr || module->abi != WindowModuleAbi || module->optionsSize != sizeof(WindowOptions) ||
        module->version == nullptr || std::string(module->version) != CLX_VERSION) {
        return {nullptr, "the window module " + path + " belongs to another build of the program (reinstall it)"};
    }
    return {module, {}};
}

}  // namespace

WindowSystemOrder window_system_order(const char* waylandDisplay, const char* x11Display, const char* asked) {
    if (asked != nullptr && *asked != '\0') {
        const std::string_view name(asked);
        if (name == "wayland") return {{WindowSystem::Wayland}, {}};
        if (name == "x11") return {{WindowSystem::X11}, {}};
        return {{}, std::string(WindowSystemVariable) + " is '" + std::string(name) + "'; it can be wayland or x11"};
    }
    WindowSystemOrder order;
    if (waylandDisplay != nullptr && *waylandDisplay != '\0') order.systems.push_back(WindowSystem::Wayland);
    if (x11Display != nullptr && *x11Display != '\0') order.systems.push_back(WindowSystem::X11);
    return order;
}

std::string_view window_system_name(WindowSystem system) { return system == WindowSystem::Wayland ? "wayland" : "x11"; }

const WindowModuleLoad& load_window_module(WindowSystem system) {
    if (system == WindowSystem::Wayland) {
        static const WindowModuleLoad wayland = load(WindowSystem::Wayland);
        return wayland;
    }
    static const WindowModuleLoad x11 = load(WindowSystem::X11);
    return x11;
}

}  // namespace clx
