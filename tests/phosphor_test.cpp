// The table of phosphors is the one place a colour is named: the parser, the names in the
// messages and the help, the web page's options and the manual all follow it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "app/cli.h"
#include "platform/phosphor.h"
#include "platform/values.h"

namespace clx {
namespace {

TEST(PhosphorTable, EveryRowParsesToItselfWithItsInk) {
    std::set<std::string_view> names;
    for (const PhosphorInk& row : PhosphorTable) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(phosphor_named(row.name), row.id);
        EXPECT_EQ(colour_name(row.id), row.name);
        EXPECT_EQ(phosphor_rgb(row.id), row.rgb);
        EXPECT_TRUE(names.insert(row.name).second) << "named twice";
        EXPECT_NE(row.rgb, (Rgb{0, 0, 0})) << "an ink must differ from the black background";
        // The command line takes the name (the page: tests/web/page_options_test.cpp).
        const std::string_view args[] = {"--color", row.name};
        const auto parsed = parse_command_line(args);
        ASSERT_TRUE(std::holds_alternative<Options>(parsed));
        EXPECT_EQ(std::get<Options>(parsed).colour, row.id);
    }
    EXPECT_EQ(PhosphorTable[0].id, Phosphor::White) << "the default comes first";
    EXPECT_EQ(Options{}.colour, PhosphorTable[0].id);
    for (const std::string_view other : {"", "red", "whit", "white ", "0xFFFFFF"})
        EXPECT_FALSE(phosphor_named(other).has_value()) << other;
}

TEST(PhosphorTable, MessagesAndHelpListTheTable) {
    std::string plain;
    std::string marked;
    for (std::size_t i = 0; i < PhosphorTable.size(); ++i) {
        const std::string joint = i == 0 ? "" : i + 1 == PhosphorTable.size() ? " or " : ", ";
        plain += joint + std::string(PhosphorTable[i].name);
        marked += joint + std::string(PhosphorTable[i].name) + (i == 0 ? " (default)" : "");
    }
    EXPECT_EQ(colour_choices(), plain);
    EXPECT_EQ(colour_choices(true), marked);
    EXPECT_EQ(colour_choices(), "white, green or amber");
    EXPECT_NE(usage_text().find("PNG snapshot): " + marked + "\n"), std::string_view::npos) << usage_text();
    EXPECT_EQ(usage_text().find("{colours}"), std::string_view::npos);
    const std::string_view bad[] = {"--color", "pink"};
    const auto refused = parse_command_line(bad);
    ASSERT_TRUE(std::holds_alternative<UsageError>(refused));
    EXPECT_EQ(std::get<UsageError>(refused).message, "unknown colour 'pink' for --color; use " + plain);
}

// The manual is written by hand; its list of colours must be the table's.
TEST(PhosphorTable, ManualListsTheTable) {
    const char* source = std::getenv("CLX_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "CLX_SOURCE_DIR names the source tree";
    std::ifstream in(std::string(source) + "/docs/chronoluminax.1");
    ASSERT_TRUE(in) << "no manual page";
    std::stringstream page;
    page << in.rdbuf();
    // .BR white " (the default), " green " or " amber ,
    std::string line = ".BR";
    for (std::size_t i = 0; i < PhosphorTable.size(); ++i) {
        line += " " + std::string(PhosphorTable[i].name) + " ";
        if (i == 0) {
            line += "\" (the default), \"";
        } else if (i + 2 == PhosphorTable.size()) {
            line += "\" or \"";
        } else if (i + 1 == PhosphorTable.size()) {
            line += ",";
        } else {
            line += "\", \"";
        }
    }
    EXPECT_NE(page.str().find(line + "\n"), std::string::npos) << "the manual has no line\n" << line;
}

}  // namespace
}  // namespace clx
