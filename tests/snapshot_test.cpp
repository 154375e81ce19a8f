// --snapshot on either dial: the image written (to a PNG or PBM file, or to standard output)
// is, pixel for pixel, the face put together by hand from the numeral images.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/image_file.h"
#include "app/snapshot.h"
#include "platform/values.h"
#include "support/captured_file.h"
#include "support/case_names.h"
#include "support/clock_checks.h"
#include "support/composed_face.h"
#include "support/null_platform.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// Each test fills in a request, passes it to run_snapshot with a stream for output and one for
// errors, reads the written image back and compares its pixels with a face made another way. The
// SnapshotDial tests compose that face from the digits listed in a table, for both dials; the
// Snapshot tests have it drawn afresh for an hour and minute. The numeral images are shared, built
// once for the SnapshotDial suite and once, at first use, in fresh_faces. A return value of 0 goes
// with an empty error stream, and 1 with a message on it.
struct DialCase {
    const char* time;  // as --at takes it
    HourDial dial;
    std::array<int, 4> digits;  // what the face must show
};

constexpr HourDial H12 = HourDial::Twelve, H24 = HourDial::TwentyFour;

// A one-digit hour has 0 as its first digit: 09:30 is {0, 9, 3, 0}. On the 12-hour dial 00:05
// becomes 12:05 and 13:45 becomes 1:45. Seconds do not round the minute up, so 23:59:59 still
// shows 59.
const std::vector<DialCase> Cases{
    // The 24-hour dial: 0-9 in the one-digit layout, centred; 10-23 in the two-digit one.
    {"00:05", H24, {0, 0, 0, 5}},
    {"00:00", H24, {0, 0, 0, 0}},
    {"09:30", H24, {0, 9, 3, 0}},
    {"10:00", H24, {1, 0, 0, 0}},
    {"12:00", H24, {1, 2, 0, 0}},
    {"13:45", H24, {1, 3, 4, 5}},
    {"20:07", H24, {2, 0, 0, 7}},
    {"23:59:59", H24, {2, 3, 5, 9}},
    // The same moments on the 12-hour dial, the default.
    {"00:05", H12, {1, 2, 0, 5}},
    {"09:30", H12, {0, 9, 3, 0}},
    {"13:45", H12, {0, 1, 4, 5}},
    {"20:07", H12, {0, 8, 0, 7}},
    {"23:59:59", H12, {1, 1, 5, 9}},
};

class SnapshotDial : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Building the images needs an open screen to work on, but only the images are kept; the
        // screen and the table go when this function returns.
        numerals = std::make_unique<DigitImageSet>();
        clx::testing::TestScreen t;
        DigitXTable table;
        build_digit_images(t.screen, *numerals, table);
    }
    static void TearDownTestSuite() { numerals.reset(); }

    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // directory, which TearDown removes with its contents.
        dir = fs::temp_directory_path() / ("clx_snapshot_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static SnapshotRequest request(const DialCase& c, std::string path, ImageFormat format) {
        SnapshotRequest r;
        r.path = std::move(path);
        r.format = format;
        // The parsed time is optional. A text that does not parse leaves it empty, and an empty
        // time asks for the present moment.
        r.at = parse_clock_time(c.time);
        r.settings.hourDial = c.dial;
        return r;
    }

    // Built from the digits in the table, not from the time, so a mistake in turning the time into
    // digits cannot hide in both images.
    static Bitmap expected(const DialCase& c) {
        return to_bitmap(clx::testing::composed_face(*numerals, ClockDigits{c.digits}));
    }

    static std::unique_ptr<DigitImageSet> numerals;
    fs::path dir;
};
std::unique_ptr<DigitImageSet> SnapshotDial::numerals;

// Spells the case as command-line options; the 12-hour dial is the default and so adds none.
std::string trace(const DialCase& c) {
    return std::string(c.dial == H24 ? "--24-hour " : "") + "--at " + c.time;
}

TEST_F(SnapshotDial, FilesShowTheComposedFace) {
    for (const DialCase& c : Cases) {
        SCOPED_TRACE(trace(c));
        // Checked first because an unreadable time would otherwise give a picture of the present
        // moment and a puzzling pixel failure.
        ASSERT_TRUE(parse_clock_time(c.time).has_value());
        for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Pbm}) {
            const std::string path = (dir / (std::string("face.") + std::string(image_format_name(format)))).string();
            testing::CapturedFile err;
            ASSERT_EQ(run_snapshot(request(c, path, format), stdout, err.file()), 0) << err.str();
            EXPECT_EQ(err.str(), "");
            const Bitmap b = format == ImageFormat::Pbm ? read_pbm(path) : read_png(path);
            ASSERT_EQ(b.width, ScreenWidth);
            ASSERT_EQ(b.height, ScreenHeight);
            EXPECT_EQ(b.pixels, expected(c).pixels) << image_format_name(format);
        }
    }
}

// --color: the PNG's lit pixels in that colour's ink, the rest black, the face's pixels exactly;
// to a file and to standard output.
TEST_F(SnapshotDial, APngInEachColourOnBlack) {
    // One face is enough here: the colour changes the ink, not which pixels are lit.
    const DialCase& c = Cases[0];
    for (const PhosphorInk& ink : PhosphorTable) {
        for (const bool toOutput : {false, true}) {
            SCOPED_TRACE(std::string(ink.name) + (toOutput ? " to standard output" : " to a file"));
            const std::string path = (dir / "coloured.png").string();
            SnapshotRequest r = request(c, toOutput ? "-" : path, ImageFormat::Png);
            r.colour = ink.id;
            testing::CapturedFile err;
            // The stream for "-" is opened on the same path that the other round names in its
            // request, so the same reader serves both.
            std::FILE* out = toOutput ? std::fopen(path.c_str(), "wb") : stdout;
            ASSERT_NE(out, nullptr);
            ASSERT_EQ(run_snapshot(r, out, err.file()), 0) << err.str();
            // Closing writes out what stdio still holds; without it the reader could find a
            // cut-off image.
            if (toOutput) std::fclose(out);
            int w = 0, h = 0;
            const std::vector<std::uint32_t> argb = read_argb_png(path, w, h);
            ASSERT_EQ(w, ScreenWidth);
            ASSERT_EQ(h, ScreenHeight);
            // Opaque alpha is in the top byte, then red, green and blue. An ink of r = 0x12, g =
            // 0x34, b = 0x56 gives 0xFF123456.
            const std::uint32_t lit = 0xFF000000u | std::uint32_t{ink.rgb.r} << 16 | std::uint32_t{ink.rgb.g} << 8 | ink.rgb.b;
            const Bitmap want = expected(c);
            for (std::size_t i = 0; i < argb.size(); ++i)
                ASSERT_EQ(argb[i], want.pixels[i] != 0 ? lit : 0xFF000000u) << "pixel " << i;
        }
    }
}

// "-" writes to the stream given for standard output, in the format asked for, and touches no
// file named "-".
TEST_F(SnapshotDial, StandardOutputGetsTheSameImage) {
    const fs::path before = fs::current_path();
    // Working inside the test's directory means that a file wrongly named "-" would appear where
    // the check below looks, and be removed by TearDown.
    fs::current_path(dir);
    // One face from each layout of the 24-hour dial: 00:05 has a one-digit hour, 13:45 a two-digit
    // one.
    for (const DialCase& c : {Cases[0], Cases[5]}) {
        SCOPED_TRACE(trace(c));
        for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Pbm}) {
            const std::string streamed = (dir / "streamed").string();
            std::FILE* out = std::fopen(streamed.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            testing::CapturedFile err;
            ASSERT_EQ(run_snapshot(request(c, "-", format), out, err.file()), 0) << err.str();
            std::fclose(out);
            EXPECT_EQ(err.str(), "");
            EXPECT_FALSE(fs::exists(dir / "-"));
            const Bitmap b = format == ImageFormat::Pbm ? read_pbm(streamed) : read_png(streamed);
            EXPECT_EQ(b.pixels, expected(c).pixels) << image_format_name(format);
        }
    }
    // The working directory belongs to the whole process, so it is put back before TearDown
    // deletes the one in use.
    fs::current_path(before);
}

// An image is binary: it is not sent to a terminal, where it would garble the screen.
TEST_F(SnapshotDial, StandardOutputOnATerminalIsRefused) {
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    const char* name = ::ptsname(master);
    ASSERT_NE(name, nullptr);
    // The other end, opened by name, is a real terminal to the program, while the test holds the
    // master and can see what arrives.
    std::FILE* terminal = std::fopen(name, "wb");
    ASSERT_NE(terminal, nullptr);
    testing::CapturedFile err;
    EXPECT_EQ(run_snapshot(request(Cases[0], "-", ImageFormat::Png), terminal, err.file()), 1);
    EXPECT_EQ(err.str(),
              "chronoluminax: standard output is a terminal; not writing an image there (redirect "
              "it, or give a file name)\n");
    // Closing pushes out anything left in the stream's buffer, so bytes written by mistake would
    // be readable at the master by now.
    std::fclose(terminal);
    // Nothing reached the terminal: its other end has nothing to read.
    ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
    // The master no longer blocks, so the read fails at once when there is nothing to read instead
    // of hanging the test.
    char byte = 0;
    EXPECT_EQ(::read(master, &byte, 1), -1) << "something was written to the terminal";
    ::close(master);
}

// ---- the snapshot at a moment, against a face drawn afresh ----

// The numerals, built once, and faces drawn afresh on them.
clx::testing::FreshFaces& fresh_faces() {
    // Built when first asked for and then kept, so tests that do not need these faces do not pay
    // for them.
    static const std::unique_ptr<clx::testing::FreshFaces> faces = std::make_unique<clx::testing::FreshFaces>();
    return *faces;
}

using clx::testing::CaseName;
using clx::testing::PrintTo;

// The given name comes last, so the path keeps its extension.
std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("clx_snapshot_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + name))
        .string();
}

struct SnapCase {
    const char* name;
    const char* file;
    int hour, minute, second;
};

class Snapshot : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snapshot, WritesTheFaceOfThatMomentAtOneToOne) {
    const SnapCase& c = GetParam();
    const std::string path = temp_path(c.file);
    LocalTime at;
    at.hour = c.hour;
    at.minute = c.minute;
    at.second = c.second;
    testing::CapturedFile err;
    // If the extension is not recognised, value() throws and the test fails here.
    const ImageFormat format = image_format_of(c.file).value();
    // The empty braces leave the settings at their defaults, so the face is on the 12-hour dial.
    ASSERT_EQ(run_snapshot({path, format, at, {}}, stdout, err.file()), 0);
    EXPECT_EQ(err.str(), "");
    const Bitmap b = format == ImageFormat::Pbm ? read_pbm(path) : read_png(path);
    // Removed before the checks, because a failed ASSERT leaves the test at once and would leave
    // the file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(b.width, ScreenWidth);
    ASSERT_EQ(b.height, ScreenHeight);
    EXPECT_EQ(b.pixels, to_bitmap(fresh_faces().draw(c.hour, c.minute)).pixels);
}

// The upper-case extension must be recognised like the lower-case one. The 30 seconds of Pbm1105
// must make no difference, as the expected face is drawn from hour and minute alone.
INSTANTIATE_TEST_SUITE_P(Files, Snapshot,
                         ::testing::Values(SnapCase{"Png742", "face.png", 7, 42, 0},
                                           SnapCase{"Pbm1105", "face.pbm", 11, 5, 30},
                                           SnapCase{"PngMidnight", "midnight.PNG", 0, 0, 0}),
                         CaseName{});

TEST(Snapshot, AnUnwritableFileGivesOneLineAndStatusOne) {
    testing::CapturedFile err;
    LocalTime at;
    at.hour = 7;
    EXPECT_EQ(run_snapshot({"/nonexistent-directory/face.png", ImageFormat::Png, at, {}}, stdout, err.file()), 1);
    const std::string text = err.str();
    ASSERT_FALSE(text.empty());
    // The first line break is also the last character, so the message is exactly one line.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    EXPECT_NE(text.find("/nonexistent-directory/face.png"), std::string::npos) << text;
}

TEST(Snapshot, DefaultsToTheTimeNow) {
    const std::string path = temp_path("now.pbm");
    testing::CapturedFile err;
    // No time is given. The minute may change while the test runs, so the image is not compared
    // with a fixed face but read as one.
    ASSERT_EQ(run_snapshot({path, ImageFormat::Pbm, std::nullopt, {}}, stdout, err.file()), 0);
    const Bitmap b = read_pbm(path);
    std::filesystem::remove(path);
    auto surface = std::make_unique<Surface>();
    ASSERT_EQ(b.width, ScreenWidth);
    ASSERT_EQ(b.height, ScreenHeight);
    // read_face works on a surface, so the pixels are copied back into one.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) surface->put(x, y, b.at(x, y));
    int colonX = 0;
    // A text that is not empty means that the numerals were recognised; which time they show is
    // not checked.
    EXPECT_FALSE(clx::testing::read_face(*surface, fresh_faces().numerals(), colonX).empty());
}

}  // namespace
}  // namespace clx
