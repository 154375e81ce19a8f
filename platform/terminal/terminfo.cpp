/*
 * Finds out whether the terminal named by TERM has an alternate screen by parsing compiled
 * terminfo entries directly. The reader takes the environment, builds an ordered list of paths,
 * loads each file that opens into memory and hands the bytes to the parser. A parsed answer of
 * true or false ends the search, while nullopt moves it on to the next path.
 */
#include "platform/terminal/terminfo.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace clx {

namespace {

// The index of enter_ca_mode among terminfo's string capabilities.
constexpr std::size_t EnterCaMode = 28;
// A compiled entry is small (a few kilobytes); anything larger is not one.
constexpr std::size_t LargestEntry = 1 << 16;

// The caller must make sure that at + 1 is inside the span. Values from 0x8000 up become negative,
// so the bytes FF FF give 65535 - 65536 = -1, the mark of an absent string.
int little_endian_short(std::span<const std::uint8_t> bytes, std::size_t at) {
    const int value = bytes[at] | (bytes[at + 1] << 8);
    return value >= 0x8000 ? value - 0x10000 : value;
}

std::string_view env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

}  // namespace

std::optional<bool> terminfo_has_alternate_screen(std::span<const std::uint8_t> entry) {
    constexpr std::size_t Header = 12;
    if (entry.size() < Header) return std::nullopt;
    const int magic = little_endian_short(entry, 0);
    std::size_t numberSize = 0;
    if (magic == 0432) {
        numberSize = 2;
    } else if (magic == 01036) {
        numberSize = 4;
    } else {
        return std::nullopt;
    }
    const int namesSize = little_endian_short(entry, 2);
    const int boolCount = little_endian_short(entry, 4);
    const int numberCount = little_endian_short(entry, 6);
    const int stringCount = little_endian_short(entry, 8);
    const int tableSize = little_endian_short(entry, 10);
    if (namesSize < 0 || boolCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) {
        return std::nullopt;
    }
    std::size_t at = Header + static_cast<std::size_t>(namesSize) + static_cast<std::size_t>(boolCount);
    // The header's 12 bytes are even, so the padding depends on names plus booleans: 20 and 37
    // bytes end at 69, and the numbers start at 70.
    if (at % 2 != 0) ++at;  // the numbers start on an even byte
    at += static_cast<std::size_t>(numberCount) * numberSize;
    const std::size_t offsets = at;
    const std::size_t table = offsets + static_cast<std::size_t>(stringCount) * 2;
    // This check keeps both reads below inside the entry: the offset slot lies before the table,
    // and the string's offset is tested against tableSize.
    if (table + static_cast<std::size_t>(tableSize) > entry.size()) return std::nullopt;
    // A count of 28 covers indexes 0 to 27, so the capability needs at least 29 strings.
    if (static_cast<std::size_t>(stringCount) <= EnterCaMode) return false;
    const int offset = little_endian_short(entry, offsets + EnterCaMode * 2);
    if (offset < 0) return false;  // -1 absent, -2 cancelled
    if (offset >= tableSize) return std::nullopt;
    return entry[table + static_cast<std::size_t>(offset)] != 0;
}

std::vector<std::string> terminfo_candidates(std::string_view term, std::string_view terminfoVar,
                                             std::string_view home, std::string_view terminfoDirs) {
    std::vector<std::string> paths;
    if (term.empty() || term.front() == '.' || term.find('/') != std::string_view::npos) return paths;
    std::vector<std::string> dirs;
    if (!terminfoVar.empty()) dirs.emplace_back(terminfoVar);
    if (!home.empty()) dirs.push_back(std::string(home) + "/.terminfo");
    const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    if (!terminfoDirs.empty()) {
        std::size_t start = 0;
        // With <= a trailing colon still yields its empty element: "/a:" has size 3, and the
        // second pass starts at 3, finds an empty name and adds the system folders.
        while (start <= terminfoDirs.size()) {
            std::size_t end = terminfoDirs.find(':', start);
            if (end == std::string_view::npos) end = terminfoDirs.size();
            const std::string_view dir = terminfoDirs.substr(start, end - start);
            if (dir.empty()) {
                dirs.insert(dirs.end(), system.begin(), system.end());
            } else {
                dirs.emplace_back(dir);
            }
            start = end + 1;
        }
    }
    dirs.insert(dirs.end(), system.begin(), system.end());
    constexpr char Hex[] = "0123456789abcdef";
    // Unsigned, so that a byte from 0x80 up cannot give a negative index into Hex; 'x' is 0x78 and
    // gives the folder "78".
    const auto first = static_cast<unsigned char>(term.front());
    for (const std::string& dir : dirs) {
        paths.push_back(dir + "/" + std::string(1, term.front()) + "/" + std::string(term));
        paths.push_back(dir + "/" + Hex[first >> 4] + Hex[first & 15] + "/" + std::string(term));
    }
    return paths;
}

std::optional<bool> read_terminfo_alternate_screen() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) return std::nullopt;
    for (const std::string& path : terminfo_candidates(term, env_or_empty("TERMINFO"), env_or_empty("HOME"),
                                                       env_or_empty("TERMINFO_DIRS"))) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) continue;
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[4096];
        std::size_t got = 0;
        // The size is tested before each read, so the buffer passes the limit by one chunk at
        // most.
        while (bytes.size() <= LargestEntry && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
        if (bytes.size() > LargestEntry) continue;
        if (const std::optional<bool> has = terminfo_has_alternate_screen(bytes)) return has;
    }
    return std::nullopt;
}

}  // namespace clx
