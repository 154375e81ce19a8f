#include "app/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "platform/values.h"

#ifndef CLX_VERSION
#define CLX_VERSION "0.0.0"
#endif
// bin/ to the module's install place, from the build's install directories.
#ifndef CLX_WINDOW_MODULE_PATH
#define CLX_WINDOW_MODULE_PATH "../lib/chronoluminax/window.so"
#endif

namespace clx {

namespace {

constexpr const char* BuildTreePath = "lib/chronoluminax/window.so";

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
    return one_line(reason);
}

WindowModuleLoad load() {
    const std::string dir = program_directory();
    std::string path = std::filesystem::path(dir + CLX_WINDOW_MODULE_PATH).lexically_normal().string();
    if (!exists(path) && exists(dir + BuildTreePath)) path = dir + BuildTreePath;
    if (!exists(path)) {
        return {nullptr, "the window module " + escape_controls(path) + " is missing (reinstall the program, or use --terminal or --headless)"};
    }
    // RTLD_NOW: a module that does not fit this program fails here, with the symbol it lacks,
    // rather than at some later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return {nullptr, "cannot load the window module " + escape_controls(path) + ": " + loader_reason(path)};
    // The module stays loaded for the life of the process: its code runs until the end.
    using Entry = const WindowModule* (*)();
    void* symbol = ::dlsym(handle, WindowModuleEntry);
    const WindowModule* module = symbol != nullptr ? reinterpret_cast<Entry>(symbol)() : nullptr;
    if (module == nullptr || module->abi != WindowModuleAbi || module->optionsSize != sizeof(WindowOptions) ||
        module->version == nullptr || std::string(module->version) != CLX_VERSION) {
        return {nullptr, "the window module " + escape_controls(path) + " belongs to another build of the program (reinstall it)"};
    }
    return {module, {}};
}

}  // namespace

const WindowModuleLoad& load_window_module() {
    static const WindowModuleLoad loaded = load();
    return loaded;
}

}  // namespace clx
