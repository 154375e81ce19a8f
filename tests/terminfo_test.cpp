// Whether a terminal has an alternate screen, from its compiled terminfo entry: the system's
// own entries, and entries built here byte by byte for the edges of the format; and where the
// entry of a TERM is looked for.
#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace clx {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_short(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}

// An entry with the given string offsets and string table, in the 16-bit (magic 0432) or
// 32-bit (01036) number format; the names are "t|test" (odd length with the bools, so the
// numbers need the padding byte).
Bytes entry(int magic, std::vector<int> offsets, const std::string& table, int numbers = 3) {
    const std::string names = "t|test";
    Bytes b;
    put_short(b, magic);
    put_short(b, static_cast<int>(names.size() + 1));
    put_short(b, 2);  // booleans
    put_short(b, numbers);
    put_short(b, static_cast<int>(offsets.size()));
    put_short(b, static_cast<int>(table.size()));
    b.insert(b.end(), names.begin(), names.end());
    b.push_back(0);
    b.push_back(1);
    b.push_back(0);
    if (b.size() % 2 != 0) b.push_back(0);
    const int numberSize = magic == 01036 ? 4 : 2;
    for (int i = 0; i < numbers * numberSize; ++i) b.push_back(0x7f);
    for (const int o : offsets) put_short(b, o);
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

// Offsets for 41 strings, all absent but enter_ca_mode (28) at `smcup`.
std::vector<int> with_smcup(int smcup) {
    std::vector<int> o(41, -1);
    o[28] = smcup;
    return o;
}

struct FormatCase {
    std::string name;
    Bytes bytes;
    std::optional<bool> has;
};
using testing::PrintTo;

class TerminfoFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TerminfoFormat, AlternateScreenFromTheBytes) {
    EXPECT_EQ(terminfo_has_alternate_screen(GetParam().bytes), GetParam().has);
}

const std::string Smcup = std::string("\x1b[?1049h") + '\0';

INSTANTIATE_TEST_SUITE_P(
    Entries, TerminfoFormat,
    ::testing::Values(
        FormatCase{"Legacy_HasIt", entry(0432, with_smcup(0), Smcup), true},
        FormatCase{"ExtendedNumbers_HasIt", entry(01036, with_smcup(0), Smcup), true},
        // The same offsets read with the wrong number size would miss the string.
        FormatCase{"ExtendedNumbers_ManyNumbers", entry(01036, with_smcup(4), "abc" + std::string(1, '\0') + Smcup, 33), true},
        FormatCase{"Absent", entry(0432, with_smcup(-1), Smcup), false},
        FormatCase{"Cancelled", entry(0432, with_smcup(-2), Smcup), false},
        FormatCase{"EmptyString", entry(0432, with_smcup(0), std::string(1, '\0')), false},
        FormatCase{"FewerStringsThanIt", entry(0432, std::vector<int>(28, 0), Smcup), false},
        FormatCase{"OffsetPastTheTable", entry(0432, with_smcup(40), Smcup), std::nullopt},
        FormatCase{"OtherMagic", entry(0x1234, with_smcup(0), Smcup), std::nullopt},
        FormatCase{"Empty", Bytes{}, std::nullopt},
        FormatCase{"HeaderOnly", [] {
                       Bytes b = entry(0432, with_smcup(0), Smcup);
                       b.resize(12);
                       return b;
                   }(), std::nullopt},
        // A table that claims more than the file holds.
        FormatCase{"TruncatedTable", [] {
                       Bytes b = entry(0432, with_smcup(0), Smcup);
                       b.resize(b.size() - 3);
                       return b;
                   }(), std::nullopt},
        FormatCase{"NegativeCount", [] {
                       Bytes b = entry(0432, with_smcup(0), Smcup);
                       b[8] = 0xff;
                       b[9] = 0xff;
                       return b;
                   }(), std::nullopt}),
    testing::CaseName{});

// The system's entries, as ncurses installs them (ncurses-base, on every Debian machine).
TEST(TerminfoFiles, TheSystemsEntries) {
    struct Case {
        const char* term;
        bool has;
    };
    for (const Case& c : {Case{"linux", false}, Case{"vt100", false}, Case{"xterm", true},
                          Case{"screen", true}, Case{"tmux-256color", true}}) {
        std::optional<Bytes> bytes;
        for (const std::string& path : terminfo_candidates(c.term, "", "", "")) {
            std::ifstream f(path, std::ios::binary);
            if (f) {
                bytes = Bytes(std::istreambuf_iterator<char>(f), {});
                break;
            }
        }
        if (!bytes) {
            ADD_FAILURE() << "no terminfo entry of " << c.term << " on this machine";
            continue;
        }
        EXPECT_EQ(terminfo_has_alternate_screen(*bytes), std::optional<bool>(c.has)) << c.term;
    }
}

TEST(TerminfoFiles, WhereAnEntryIsLookedFor) {
    const std::vector<std::string> all = terminfo_candidates("xterm", "/t", "/home/u", "/a::/b");
    const std::vector<std::string> want = {
        "/t/x/xterm", "/t/78/xterm", "/home/u/.terminfo/x/xterm", "/home/u/.terminfo/78/xterm",
        "/a/x/xterm", "/a/78/xterm",
        // the empty folder in TERMINFO_DIRS is the system's
        "/etc/terminfo/x/xterm", "/etc/terminfo/78/xterm", "/lib/terminfo/x/xterm",
        "/lib/terminfo/78/xterm", "/usr/share/terminfo/x/xterm", "/usr/share/terminfo/78/xterm",
        "/b/x/xterm", "/b/78/xterm",
        "/etc/terminfo/x/xterm", "/etc/terminfo/78/xterm", "/lib/terminfo/x/xterm",
        "/lib/terminfo/78/xterm", "/usr/share/terminfo/x/xterm", "/usr/share/terminfo/78/xterm"};
    EXPECT_EQ(all, want);
    // A TERM that would reach outside those folders is looked for nowhere.
    for (const char* term : {"", "../../etc/passwd", "x/../../y", ".hidden", "..", "a/b"}) {
        EXPECT_TRUE(terminfo_candidates(term, "/t", "/home/u", "").empty()) << term;
    }
}

}  // namespace
}  // namespace clx
