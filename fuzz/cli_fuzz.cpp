// The command line: arbitrary argument vectors (the fuzzer's bytes split at each 0 byte),
// parsed as the program's arguments, and every argument also read as an --at time.
//
// Checked: the parse returns options or a usage error, never anything else; the same vector
// parses the same way twice; an error is one non-empty line; options are consistent (a time
// only with a snapshot, a snapshot only with a file and without display options, the
// snapshot's format that of the file's name unless the file is "-", a colour only on a PNG
// snapshot, help and version with nothing else set); a time read from the text is within the
// clock's range and is exactly the text it came from; and --at with that text gives the same
// time; a window id is in range and --window-id keeps to the window backend.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "app/cli.h"
#include "app/snapshot.h"
#include "platform/values.h"

using namespace clx;

namespace {

std::string two(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

void check_time_text(std::string_view text) {
    const std::optional<LocalTime> t = parse_clock_time(text);
    if (!t) return;
    CLX_FUZZ_CHECK(t->hour >= 0 && t->hour <= 23);
    CLX_FUZZ_CHECK(t->minute >= 0 && t->minute <= 59);
    CLX_FUZZ_CHECK(t->second >= 0 && t->second <= 59);
    CLX_FUZZ_CHECK(t->hundredths == 0 && t->nanosecond == 0);
    // Only the exact forms HH:MM and HH:MM:SS are times, and H:MM[:SS] for a morning hour.
    const std::string shortForm = two(t->hour) + ":" + two(t->minute);
    const std::string longForm = shortForm + ":" + two(t->second);
    const bool morning = t->hour < 10 && (text == shortForm.substr(1) || text == longForm.substr(1));
    CLX_FUZZ_CHECK(text == shortForm || text == longForm || morning);
    CLX_FUZZ_CHECK(text.size() >= 7 || t->second == 0);

    // The same text after --at on a snapshot gives the same time.
    const std::vector<std::string_view> args = {"--snapshot", "x.png", "--at", text};
    const auto parsed = parse_command_line(args);
    const Options* o = std::get_if<Options>(&parsed);
    CLX_FUZZ_CHECK(o != nullptr && o->snapshotTime.has_value());
    CLX_FUZZ_CHECK(o->snapshotTime->hour == t->hour && o->snapshotTime->minute == t->minute &&
                   o->snapshotTime->second == t->second);
}

void check_options(const Options& o) {
    if (o.action == Action::Help || o.action == Action::Version) {
        Options plain;
        plain.action = o.action;
        CLX_FUZZ_CHECK(o == plain);
        return;
    }
    if (o.snapshotTime) {
        CLX_FUZZ_CHECK(o.action == Action::Snapshot);
        CLX_FUZZ_CHECK(o.snapshotTime->hour >= 0 && o.snapshotTime->hour <= 23);
        CLX_FUZZ_CHECK(o.snapshotTime->minute >= 0 && o.snapshotTime->minute <= 59);
        CLX_FUZZ_CHECK(o.snapshotTime->second >= 0 && o.snapshotTime->second <= 59);
    }
    if (o.action == Action::Snapshot) {
        CLX_FUZZ_CHECK(o.backend == Backend::Auto && !o.fullscreen && !o.recordDir);
        CLX_FUZZ_CHECK(!o.blocks);
        // A snapshot's ink colours a PNG only; a PBM has no colour.
        CLX_FUZZ_CHECK(o.colour == Phosphor::White || o.snapshotFormat == ImageFormat::Png);
        if (o.snapshotPath != StandardOutputName) {
            const std::optional<ImageFormat> named = image_format_of(o.snapshotPath);
            CLX_FUZZ_CHECK(named.has_value() && *named == o.snapshotFormat);
        }
    } else {
        CLX_FUZZ_CHECK(o.action == Action::Run);
        CLX_FUZZ_CHECK(o.snapshotPath.empty());
        CLX_FUZZ_CHECK(o.snapshotFormat == ImageFormat::Png);
    }
    if (o.fullscreen) CLX_FUZZ_CHECK(o.backend == Backend::Auto || o.backend == Backend::Window);
    // Another program's window: the window backend, never full screen.
    if (o.windowId != 0) CLX_FUZZ_CHECK(o.backend == Backend::Window && !o.fullscreen && o.windowId <= 0x1fffffff);
    // A colour of the table, by its own name.
    CLX_FUZZ_CHECK(static_cast<std::size_t>(o.colour) < PhosphorTable.size());
    CLX_FUZZ_CHECK(phosphor_named(colour_name(o.colour)) == o.colour);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> owned;
    std::size_t from = 0;
    while (from <= all.size() && owned.size() < 64) {
        const std::size_t zero = all.find('\0', from);
        const std::size_t end = zero == std::string_view::npos ? all.size() : zero;
        owned.emplace_back(all.substr(from, end - from));
        from = end + 1;
    }
    const std::vector<std::string_view> args(owned.begin(), owned.end());

    const auto first = parse_command_line(args);
    const auto again = parse_command_line(args);
    CLX_FUZZ_CHECK(first.index() == again.index());
    if (const auto* e = std::get_if<UsageError>(&first)) {
        CLX_FUZZ_CHECK(!e->message.empty());
        CLX_FUZZ_CHECK(e->message == std::get<UsageError>(again).message);
        // One line: nothing in it may end the line or move the cursor on a terminal.
        for (const char c : e->message) {
            CLX_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        }
    } else {
        const Options& o = std::get<Options>(first);
        CLX_FUZZ_CHECK(o == std::get<Options>(again));
        check_options(o);
    }
    for (const std::string_view a : args) {
        check_time_text(a);
        // A window id read from the text is in the protocol's range and reads back from decimal.
        if (const auto id = parse_window_id(a)) {
            CLX_FUZZ_CHECK(*id >= 1 && *id <= 0x1fffffff);
            CLX_FUZZ_CHECK(parse_window_id(std::to_string(*id)) == id);
        }
    }
    return 0;
}
