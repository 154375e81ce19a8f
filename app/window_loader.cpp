#include "app/window_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

constexpr const char* BuildTreeDir = "lib/chronoluminax/";

const char* module_file(WindowSystem system) { return system == WindowSystem::Wayland ? "wayland.so" : "window.so"; }

// The installed module of `system`: CLX_WINDOW_MODULE_PATH names window.so; the other lies beside it.
std::string installed_path(const std::string& dir, WindowSystem system) {
    std::string path = dir + CLX_WINDOW_MODULE_PATH;
    path.replace(path.rfind('/') + 1, std::string::npos, module_file(system));
    // Without "." and "name/..": "/usr/bin/../lib/..." is "/usr/lib/...".
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> kept;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part(path.data() + at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (part != ".." || !absolute) {
            kept.push_back(part);
        }
    }
    std::string normal = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) normal.append(i == 0 ? "" : "/").append(kept[i]);
    return normal;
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
    return one_line(reason);
}

// What makes the file at path unfit to be mapped, or nothing. The loader maps the file's
// loadable segments as they are described; one that lies past the end of a cut file would be
// met as SIGBUS at the first touch, long after the loader said yes. So the description is
// read first: an ELF file whose program headers, loadable segments and section table all
// lie inside the file. Anything that is no ELF file at all is left to the
// loader, which says so. Opened without waiting: a FIFO in the module's place is no hang.
std::string unfit_to_map(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    ElfW(Ehdr) header{};
    if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return {};  // not ELF: the loader's own words
    }
    constexpr const char* Cut = "the file is cut short (reinstall the program)";
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) return {};
    const std::uint64_t tableEnd = static_cast<std::uint64_t>(header.e_phoff) +
                                   static_cast<std::uint64_t>(header.e_phnum) * sizeof(ElfW(Phdr));
    if (header.e_phoff > size || tableEnd > size) return Cut;
    // The section table comes last in the file: where it is cut off, so is the file.
    const std::uint64_t sectionsEnd = static_cast<std::uint64_t>(header.e_shoff) +
                                      static_cast<std::uint64_t>(header.e_shnum) * header.e_shentsize;
    if (header.e_shoff != 0 && (header.e_shoff > size || sectionsEnd > size)) return Cut;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        const auto at = static_cast<off_t>(header.e_phoff + i * sizeof(ElfW(Phdr)));
        if (::pread(fd, &segment, sizeof segment, at) != static_cast<ssize_t>(sizeof segment)) return Cut;
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) return Cut;
    }
    return {};
}

WindowModuleLoad load(WindowSystem system) {
    const std::string dir = program_directory();
    std::string path = installed_path(dir, system);
    const std::string built = dir + BuildTreeDir + module_file(system);
    if (!exists(path) && exists(built)) path = built;
    if (!exists(path)) {
        return {nullptr, "the window module " + escape_controls(path) + " is missing (reinstall the program, or use --terminal or --headless)"};
    }
    if (const std::string unfit = unfit_to_map(path); !unfit.empty()) {
        return {nullptr, "cannot load the window module " + escape_controls(path) + ": " + unfit};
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
