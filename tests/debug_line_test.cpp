// CHRONOLUMINAX_DEBUG: which values ask for the line, and the line written once, before the
// display opens where the platform knows its choices by then, else just after.
#include "app/debug_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/captured_file.h"
#include "support/null_platform.h"

namespace clx {
namespace {

TEST(DebugLine, WantedForAnyValueButNothingAndZero) {
    struct Case {
        const char* value;
        bool wanted;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}};
    for (const Case& c : cases) EXPECT_EQ(debug_line_wanted(c.value), c.wanted) << (c.value ? c.value : "(unset)");
}

// A platform whose choices are known before open, or only once it is open.
class Choosing final : public testing::NullPlatform {
public:
    Choosing(bool knownBeforeOpen, testing::CapturedFile& out) : before_(knownBeforeOpen), out_(out) {}
    void open(KeyBuffer& typeAhead) override {
        // What was written by the time the display opens: the terminal's picture starts here.
        writtenAtOpen = out_.str();
        NullPlatform::open(typeAhead);
    }
    std::string choices() const override {
        return before_ || opened ? "backend=test route=r wait=w charset=c colours=d" : "";
    }
    std::string writtenAtOpen;

private:
    bool before_;
    testing::CapturedFile& out_;
};

TEST(DebugLine, OneLineBeforeOpeningOrJustAfter) {
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "known before open" : "known once open");
        testing::CapturedFile out;
        auto inner = std::make_unique<Choosing>(before, out);
        Choosing* seen = inner.get();
        const std::unique_ptr<Platform> platform = with_debug_line(std::move(inner), out.file());
        const std::string line = "chronoluminax: backend=test route=r wait=w charset=c colours=d\n";
        EXPECT_EQ(out.str(), "") << "nothing before the display is asked for";
        KeyBuffer keys;
        platform->open(keys);
        EXPECT_TRUE(seen->opened);
        EXPECT_EQ(seen->writtenAtOpen, before ? line : "");
        EXPECT_EQ(out.str(), line);
        // Once a run: a second open, and every other call, add nothing.
        platform->close();
        platform->open(keys);
        platform->pump_input();
        platform->present(Surface{});
        platform->wait_until(Deadline{0}, true);
        EXPECT_EQ(out.str(), line);
        EXPECT_EQ(seen->presents, 1) << "calls go through";
        EXPECT_EQ(seen->waits, 1);
        EXPECT_EQ(platform->choices(), seen->choices());
    }
}

TEST(DebugLine, NothingForAPlatformWithoutChoices) {
    testing::CapturedFile out;
    const std::unique_ptr<Platform> platform = with_debug_line(std::make_unique<testing::NullPlatform>(), out.file());
    KeyBuffer keys;
    platform->open(keys);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace clx
