#include "platform/terminal/term_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "frame/draw.h"
#include "glyphs/glyphs.h"
#include "support/composed_face.h"
#include "support/null_platform.h"

namespace clx {
namespace {

constexpr BlockSet AllSets[] = {BlockSet::HalfBlocks, BlockSet::Quadrants, BlockSet::Sextants,
                                BlockSet::Braille, BlockSet::Ascii};

std::string utf8(char32_t g) {
    std::string s;
    const auto c = static_cast<std::uint32_t>(g);
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// A terminal just good enough to replay what the renderer writes: cursor moves, erasing and
// UTF-8 characters; the bracket and the colour setting are recognised and skipped. Cells never
// written show '?'.
struct MiniTerminal {
    int cols, rows;
    std::vector<char32_t> grid;
    int col = 0, row = 0;
    MiniTerminal(int c, int r) : cols(c), rows(r), grid(static_cast<std::size_t>(c * r), U'?') {}

    void apply(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                std::size_t j = i + 2;
                while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7e)) ++j;
                ASSERT_LT(j, bytes.size());
                const std::string params(bytes.substr(i + 2, j - i - 2));
                if (bytes[j] == 'H') {
                    const std::size_t semi = params.find(';');
                    row = std::stoi(params.substr(0, semi)) - 1;
                    col = std::stoi(params.substr(semi + 1)) - 1;
                } else if (bytes[j] == 'J') {
                    EXPECT_EQ(params, "2");
                    std::fill(grid.begin(), grid.end(), U' ');
                } else {
                    EXPECT_TRUE(bytes[j] == 'm' || ((bytes[j] == 'h' || bytes[j] == 'l') && params == "?2026"))
                        << "unexpected sequence " << params << bytes[j];
                }
                i = j + 1;
                continue;
            }
            char32_t c = 0;
            int extra = 0;
            if (b < 0x80) { c = b; }
            else if (b >= 0xF0) { c = b & 0x07; extra = 3; }
            else if (b >= 0xE0) { c = b & 0x0F; extra = 2; }
            else { c = b & 0x1F; extra = 1; }
            for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            i += static_cast<std::size_t>(1 + extra);
            ASSERT_TRUE(col >= 0 && col < cols && row >= 0 && row < rows) << col << "," << row;
            grid[static_cast<std::size_t>(row * cols + col)] = c;
            ++col;
        }
    }
};

void expect_matches(const MiniTerminal& t, const TermRenderer& r) {
    for (int row = 0; row < r.rows(); ++row) {
        for (int col = 0; col < r.cols(); ++col) {
            const char32_t shown = t.grid[static_cast<std::size_t>(row * t.cols + col)];
            if (shown == r.cell(col, row).glyph) continue;
            ASSERT_EQ(static_cast<std::uint32_t>(shown), static_cast<std::uint32_t>(r.cell(col, row).glyph))
                << "cell " << col << "," << row;
        }
    }
}

// The characters of one row of cells, with '#' for a cell that is not plain ASCII.
std::string row_text(const TermRenderer& r, int row) {
    std::string s;
    for (int col = 0; col < r.cols(); ++col) {
        const char32_t g = r.cell(col, row).glyph;
        s += g < 128 ? static_cast<char>(g) : '#';
    }
    return s;
}

int lit_cells(const TermRenderer& r) {
    int n = 0;
    for (int row = 0; row < r.rows(); ++row)
        for (int col = 0; col < r.cols(); ++col) n += r.cell(col, row).glyph != U' ' ? 1 : 0;
    return n;
}

TEST(TermRender, CellShape) {
    EXPECT_EQ(cell_shape({100, 30, 600, 390}), (UnitShape{6, 13}));
    EXPECT_EQ(cell_shape({80, 24, 0, 0}), (UnitShape{1, 2}));
    EXPECT_EQ(cell_shape({80, 24, 640, 0}), (UnitShape{1, 2}));
    EXPECT_EQ(cell_shape({80, 24, 800, 240}), (UnitShape{1, 1}));  // square cells
    EXPECT_EQ(cell_shape({80, 24, 8000, 24}), (UnitShape{1, 2}));  // not believable
}

TEST(TermRender, FitIsA43BoxCentred) {
    struct Case { int cols, rows; UnitShape cell; CellBox expected; };
    const Case cases[] = {
        {80, 24, {1, 2}, {8, 0, 64, 24}},          // wider than 4:3: full height, centred across
        {64, 24, {1, 2}, {0, 0, 64, 24}},          // exactly 4:3
        {100, 30, {6, 13}, {6, 0, 87, 30}},        // xterm's 6 x 13 font
        {40, 40, {1, 2}, {0, 12, 40, 15}},         // taller than 4:3: full width, centred down
        {200, 50, {1, 2}, {33, 0, 133, 50}},
        {80, 30, {1, 1}, {20, 0, 40, 30}},         // square cells
        {80, 25, {5, 12}, {0, 0, 80, 25}},         // the text grid's own shape
        {1, 1, {1, 2}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const FitBox f = fit_box(c.cols, c.rows, c.cell);
        const CellBox b{f.x, f.y, f.width, f.height};
        EXPECT_EQ(b, c.expected) << c.cols << "x" << c.rows << " cell " << c.cell.width << ":" << c.cell.height;
        // Whatever the size, the picture's shape (in cell widths) stays near 4:3.
        if (b.cols >= 20) {
            const double aspect = static_cast<double>(c.cell.height) / static_cast<double>(c.cell.width);
            EXPECT_NEAR(b.cols / (b.rows * aspect), 4.0 / 3.0, 0.05);
        }
    }
}

TEST(TermRender, BlockGlyphs) {
    EXPECT_EQ(block_glyph(BlockSet::HalfBlocks, 0), U' ');
    EXPECT_EQ(block_glyph(BlockSet::HalfBlocks, 1), U'\u2580');
    EXPECT_EQ(block_glyph(BlockSet::HalfBlocks, 2), U'\u2584');
    EXPECT_EQ(block_glyph(BlockSet::HalfBlocks, 3), U'\u2588');
    EXPECT_EQ(block_glyph(BlockSet::Quadrants, 1), U'\u2598');   // upper left
    EXPECT_EQ(block_glyph(BlockSet::Quadrants, 8), U'\u2597');   // lower right
    EXPECT_EQ(block_glyph(BlockSet::Quadrants, 6), U'\u259E');   // upper right and lower left
    EXPECT_EQ(block_glyph(BlockSet::Sextants, 1), U'\U0001FB00');
    EXPECT_EQ(block_glyph(BlockSet::Sextants, 20), U'\U0001FB13');
    EXPECT_EQ(block_glyph(BlockSet::Sextants, 21), U'\u258C');  // the left column
    EXPECT_EQ(block_glyph(BlockSet::Sextants, 22), U'\U0001FB14');
    EXPECT_EQ(block_glyph(BlockSet::Sextants, 42), U'\u2590');  // the right column
    EXPECT_EQ(block_glyph(BlockSet::Sextants, 62), U'\U0001FB3B');
    EXPECT_EQ(block_glyph(BlockSet::Sextants, 63), U'\u2588');
    EXPECT_EQ(block_glyph(BlockSet::Braille, 1), U'\u2801');    // dot 1
    EXPECT_EQ(block_glyph(BlockSet::Braille, 2), U'\u2808');    // dot 4
    EXPECT_EQ(block_glyph(BlockSet::Braille, 4), U'\u2802');    // dot 2
    EXPECT_EQ(block_glyph(BlockSet::Braille, 64), U'\u2840');   // dot 7
    EXPECT_EQ(block_glyph(BlockSet::Braille, 128), U'\u2880');  // dot 8
    EXPECT_EQ(block_glyph(BlockSet::Braille, 255), U'\u28FF');
    EXPECT_EQ(block_glyph(BlockSet::Ascii, 0), U' ');
    EXPECT_EQ(block_glyph(BlockSet::Ascii, 1), U'"');   // the upper half
    EXPECT_EQ(block_glyph(BlockSet::Ascii, 2), U'_');   // the lower half
    EXPECT_EQ(block_glyph(BlockSet::Ascii, 3), U'#');
    // Every pattern of a set is a different character.
    for (BlockSet set : AllSets) {
        const BlockShape s = block_shape(set);
        std::vector<char32_t> seen;
        for (unsigned bits = 0; bits < (1u << (s.across * s.down)); ++bits) {
            const char32_t g = block_glyph(set, bits);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), g), 0) << int(set) << " " << bits;
            seen.push_back(g);
        }
    }
}

TEST(TermRender, OneLitSubPixelShowsInItsCell) {
    const TermSize sizes[] = {{64, 24, 0, 0}, {100, 30, 600, 390}, {40, 12, 0, 0}, {120, 36, 0, 0}};
    std::mt19937 rng(7);
    for (BlockSet set : AllSets) {
        for (const TermSize& size : sizes) {
            TermRenderer r(set);
            r.resize(size);
            const CellBox box = r.picture();
            const BlockShape s = block_shape(set);
            const int across = box.cols * s.across;
            const int down = box.rows * s.down;
            const double sx = static_cast<double>(ScreenWidth) / across;
            const double sy = static_cast<double>(ScreenHeight) / down;
            for (int trial = 0; trial < 6;) {
                const int u = static_cast<int>(rng() % static_cast<unsigned>(across));
                const int v = static_cast<int>(rng() % static_cast<unsigned>(down));
                // Light every pixel that lies wholly inside sub-pixel (u, v).
                const int x0 = static_cast<int>(std::ceil(u * sx - 1e-9));
                const int x1 = static_cast<int>(std::floor((u + 1) * sx + 1e-9));
                const int y0 = static_cast<int>(std::ceil(v * sy - 1e-9));
                const int y1 = static_cast<int>(std::floor((v + 1) * sy + 1e-9));
                if (x1 <= x0 || y1 <= y0) continue;  // no whole pixel inside this one
                ++trial;
                Surface surface;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) surface.set(x, y, 1);
                r.render(surface);
                const int col = box.col + u / s.across;
                const int row = box.row + v / s.down;
                const unsigned bit = 1u << ((v % s.down) * s.across + u % s.across);
                EXPECT_EQ(static_cast<std::uint32_t>(r.cell(col, row).glyph),
                          static_cast<std::uint32_t>(block_glyph(set, bit)))
                    << "set " << int(set) << " size " << size.cols << "x" << size.rows << " sub " << u << "," << v;
                EXPECT_EQ(lit_cells(r), 1);
            }
        }
    }
}

TEST(TermRender, ThinStrokesDoNotVanish) {
    // One-pixel lines across and down the whole surface, at the coarsest sizes.
    const TermSize sizes[] = {{80, 24, 0, 0}, {100, 30, 600, 390}, {40, 12, 0, 0}};
    for (BlockSet set : AllSets) {
        for (const TermSize& size : sizes) {
            for (int at : {0, 97, 101, 150}) {
                Surface vertical;
                Surface horizontal;
                for (int y = 0; y < ScreenHeight; ++y) vertical.set(at * 4 + 1, y, 1);
                for (int x = 0; x < ScreenWidth; ++x) horizontal.set(x, at % ScreenHeight, 1);
                TermRenderer r(set);
                r.resize(size);
                const CellBox box = r.picture();
                r.render(vertical);
                for (int row = box.row; row < box.row + box.rows; ++row) {
                    int lit = 0;
                    for (int col = box.col; col < box.col + box.cols; ++col) lit += r.cell(col, row).glyph != U' ';
                    EXPECT_GE(lit, 1) << "vertical line at x " << at * 4 + 1 << " lost in row " << row;
                    EXPECT_LE(lit, 2);
                }
                r.render(horizontal);
                for (int col = box.col; col < box.col + box.cols; ++col) {
                    int lit = 0;
                    for (int row = box.row; row < box.row + box.rows; ++row) lit += r.cell(col, row).glyph != U' ';
                    EXPECT_GE(lit, 1) << "horizontal line at y " << at << " lost in column " << col;
                    EXPECT_LE(lit, 2);
                }
            }
        }
    }
}

TEST(TermRender, PrintedTextShowsOneToOneWhereTheGridFits) {
    testing::TestScreen t;
    move_cursor(t.screen, 25, 80);
    print_text(t.screen, "Z");  // the corner cell (the move past it scrolls a blank screen)
    move_cursor(t.screen, 10, 5);
    print_text(t.screen, "Quit program? (Y/N)");
    const std::string_view line = "Quit program? (Y/N)";

    for (const TermSize& size : {TermSize{80, 25, 800, 600}, TermSize{120, 40, 0, 0}, TermSize{300, 90, 0, 0},
                                 TermSize{100, 30, 600, 390}}) {
        const std::string where = std::to_string(size.cols) + "x" + std::to_string(size.rows);
        TermRenderer r(BlockSet::Sextants);
        r.resize(size);
        r.render(t.screen.surface);
        const CellBox grid = r.text_grid();
        ASSERT_EQ(grid, (CellBox{(size.cols - 80) / 2, (size.rows - 25) / 2, 80, 25})) << where;
        // Text row r, column c stands at grid row r - 1, grid column c - 1.
        EXPECT_EQ(row_text(r, grid.row + 9).substr(static_cast<std::size_t>(grid.col + 4), line.size()), line) << where;
        for (std::size_t i = 0; i < line.size(); ++i) EXPECT_TRUE(r.cell(grid.col + 4 + static_cast<int>(i), grid.row + 9).text);
        EXPECT_EQ(r.cell(grid.col + 79, grid.row + 24).glyph, U'Z') << where;
        // Only the characters show: the rest of the picture is blank.
        EXPECT_EQ(lit_cells(r), static_cast<int>(line.size()) - 2 + 1) << where;  // less two blanks, plus Z
    }
    // Runs and single characters alike, one cell for one cell.
    testing::TestScreen grid;
    for (int row = 1; row <= 24; row += 3) {
        for (int col = 1; col <= 80; col += 2 + row % 3) {
            move_cursor(grid.screen, row, col);
            print_text(grid.screen, std::string(1, static_cast<char>('A' + (row + col) % 26)));
        }
    }
    move_cursor(grid.screen, 24, 1);
    print_text(grid.screen, std::string(80, 'x'));  // a full row; moving past row 24 scrolls
    TermRenderer exact(BlockSet::Braille);
    exact.resize({80, 25, 800, 600});
    exact.render(grid.screen.surface);
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const char ch = grid.screen.surface.text_at(row, col);
            const TermCell& cell = exact.cell(col - 1, row - 1);
            EXPECT_EQ(static_cast<std::uint32_t>(cell.glyph), ch == 0 ? U' ' : static_cast<unsigned char>(ch))
                << row << "," << col;
        }
    }
}

// The title screen's lines, at their rows and columns of the text grid.
struct PrintedLine { int row, col; std::string_view text; };
constexpr PrintedLine TitleLines[] = {
    {4, 31, "CHRONOLUMINAX 2.51"},
    {9, 10, "This program generates a running chronoluminax which displays"},
    {10, 12, "your computer's system time in bold, cleverly handcrafted"},
    {11, 22, "numerals on the center of your screen."},
    {13, 10, "The colon can be made solid at any time by pressing 0, whereas"},
    {14, 9, "if you prefer a flashing colon, the keys 1 through 9 can be used"},
    {15, 10, "to customize its duration on each second from shortest (1) to"},
    {16, 10, "longest (9).  Pressing ESC at any time will abort the program."},
    {21, 34, "Press any key"},
};
constexpr PrintedLine QuitLine = {12, 31, "Quit program? (Y/N)"};

void print_lines(Screen& screen, const PrintedLine* first, const PrintedLine* last) {
    clear_screen(screen);
    for (const PrintedLine* l = first; l != last; ++l) {
        move_cursor(screen, l->row, l->col);
        print_text(screen, l->text);
    }
}

int non_blank(std::string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char ch) { return ch != ' '; }));
}

TEST(TermRender, TextGridOverASmallerPicture) {
    // A terminal that holds the 80 x 25 grid shows printed text as characters even when
    // its 4:3 picture is smaller than the grid: the grid is then centred in the terminal,
    // one cell for one cell, and text cell (r, c) lands at (gridCol + c - 1, gridRow + r - 1).
    struct Case { TermSize size; CellBox picture; int gridCol, gridRow; };
    const Case cases[] = {
        {{80, 25, 0, 0}, {6, 0, 67, 25}, 0, 0},        // the usual 80 x 25 terminal: one to one
        {{80, 25, 640, 400}, {6, 0, 67, 25}, 0, 0},    // 8 x 16 cells, as reported
        {{90, 27, 0, 0}, {9, 0, 72, 27}, 5, 1},        // centred across and down
        {{200, 25, 0, 0}, {66, 0, 67, 25}, 60, 0},     // wide: centred across
        {{120, 40, 1200, 400}, {33, 0, 53, 40}, 20, 7}, // square cells: a narrow picture
    };
    testing::TestScreen title;
    print_lines(title.screen, std::begin(TitleLines), std::end(TitleLines));
    testing::TestScreen quit;
    print_lines(quit.screen, &QuitLine, &QuitLine + 1);

    for (BlockSet set : AllSets) {
        for (const Case& c : cases) {
            const std::string where = "set " + std::to_string(int(set)) + " " + std::to_string(c.size.cols) +
                                      "x" + std::to_string(c.size.rows);
            TermRenderer r(set);
            r.resize(c.size);
            EXPECT_EQ(r.picture(), c.picture) << where;
            EXPECT_GT(r.text_grid().cols, 0) << where;
            EXPECT_EQ(r.text_grid(), (CellBox{c.gridCol, c.gridRow, TextColumns, TextRows})) << where;
            MiniTerminal term(c.size.cols, c.size.rows);

            term.apply(r.render(title.screen.surface));
            expect_matches(term, r);
            int letters = 0;
            for (const PrintedLine& l : TitleLines) {
                const int row = c.gridRow + l.row - 1;
                const int col = c.gridCol + l.col - 1;
                EXPECT_EQ(row_text(r, row).substr(static_cast<std::size_t>(col), l.text.size()), l.text)
                    << where << " row " << l.row;
                for (std::size_t i = 0; i < l.text.size(); ++i)
                    EXPECT_TRUE(r.cell(col + static_cast<int>(i), row).text) << where << " row " << l.row;
                letters += non_blank(l.text);
            }
            // Nothing of the letters shows in blocks beside them.
            EXPECT_EQ(lit_cells(r), letters) << where;

            // The prompt, after the title: the frame brings the terminal to the prompt alone.
            term.apply(r.render(quit.screen.surface));
            expect_matches(term, r);
            const int row = c.gridRow + QuitLine.row - 1;
            const int col = c.gridCol + QuitLine.col - 1;
            EXPECT_EQ(row_text(r, row).substr(static_cast<std::size_t>(col), QuitLine.text.size()), QuitLine.text)
                << where;
            EXPECT_EQ(lit_cells(r), non_blank(QuitLine.text)) << where;
        }
    }
}

// The rows of the terminal that hold text, each as its text with the blanks around it taken
// off, top to bottom; and their row numbers.
struct ShownLines {
    std::vector<std::string> text;
    std::vector<int> rows;
    std::vector<int> cols;  // where each line's first character stands
};
ShownLines shown_lines(const TermRenderer& r) {
    ShownLines lines;
    for (int row = 0; row < r.rows(); ++row) {
        const std::string text = row_text(r, row);
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        lines.text.push_back(text.substr(first, text.find_last_not_of(' ') - first + 1));
        lines.rows.push_back(row);
        lines.cols.push_back(static_cast<int>(first));
    }
    return lines;
}

// The words of some lines, in order.
std::vector<std::string> words_of(const std::vector<std::string_view>& lines) {
    std::vector<std::string> words;
    for (std::string_view line : lines) {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            const std::size_t from = i;
            while (i < line.size() && line[i] != ' ') ++i;
            if (i > from) words.emplace_back(line.substr(from, i - from));
        }
    }
    return words;
}

TEST(TermRender, ThePromptIsOneLineOfTextWhereverItFitsAcross) {
    testing::TestScreen quit;
    print_lines(quit.screen, &QuitLine, &QuitLine + 1);
    struct Case { TermSize size; int row, col; };
    const Case cases[] = {
        {{79, 25, 0, 0}, 11, 30},   // the grid's rows, columns a little closer
        {{80, 24, 0, 0}, 11, 30},   // the grid's columns, the row scaled
        {{300, 24, 0, 0}, 11, 140},
        {{40, 12, 0, 0}, 5, 10},    // centred about where it stands in the grid
        {{19, 3, 0, 0}, 1, 0},      // too small for a picture, wide enough for the prompt
        {{19, 1, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.size.cols) + "x" + std::to_string(c.size.rows);
        TermRenderer r(BlockSet::Quadrants);
        r.resize(c.size);
        MiniTerminal term(c.size.cols, c.size.rows);
        term.apply(r.render(quit.screen.surface));
        expect_matches(term, r);
        EXPECT_EQ(r.text_grid(), CellBox{}) << where;
        const ShownLines lines = shown_lines(r);
        ASSERT_EQ(lines.text.size(), 1u) << where;
        EXPECT_EQ(lines.text[0], QuitLine.text) << where;
        EXPECT_EQ(lines.rows[0], c.row) << where;
        EXPECT_EQ(lines.cols[0], c.col) << where;
        for (std::size_t i = 0; i < QuitLine.text.size(); ++i) EXPECT_TRUE(r.cell(c.col + static_cast<int>(i), c.row).text);
    }
    // Narrower than the prompt: its words on lines of their own, as many as there is room for.
    struct Narrow { TermSize size; std::vector<std::string> lines; };
    const Narrow narrow[] = {
        {{18, 10, 0, 0}, {"Quit program?", "(Y/N)"}},
        {{12, 5, 0, 0}, {"Quit", "program?", "(Y/N)"}},
        {{8, 2, 0, 0}, {"Quit", "program?"}},
        {{5, 5, 0, 0}, {"Quit", "progr", "am?", "(Y/N)"}},  // a word wider than the terminal is cut
    };
    for (const Narrow& n : narrow) {
        TermRenderer r(BlockSet::Quadrants);
        r.resize(n.size);
        r.render(quit.screen.surface);
        EXPECT_EQ(shown_lines(r).text, n.lines) << n.size.cols << "x" << n.size.rows;
    }
}

TEST(TermRender, TheTitleIsItsLinesWhereTheyFitAndWrappedWhereNot) {
    testing::TestScreen title;
    print_lines(title.screen, std::begin(TitleLines), std::end(TitleLines));
    std::vector<std::string> titleText;
    for (const PrintedLine& l : TitleLines) titleText.emplace_back(l.text);

    // Wide enough for the longest line (64 characters), tall enough for the nine lines: the
    // lines as printed, in their order, each where its middle scales to.
    for (const TermSize& size : {TermSize{64, 9, 0, 0}, TermSize{79, 24, 0, 0}, TermSize{70, 20, 0, 0},
                                 TermSize{200, 12, 0, 0}}) {
        const std::string where = std::to_string(size.cols) + "x" + std::to_string(size.rows);
        TermRenderer r(BlockSet::Quadrants);
        r.resize(size);
        r.render(title.screen.surface);
        const ShownLines lines = shown_lines(r);
        EXPECT_EQ(lines.text, titleText) << where;
        if (lines.text != titleText) continue;
        for (std::size_t i = 0; i < lines.text.size(); ++i) {
            const PrintedLine& l = TitleLines[i];
            const int length = static_cast<int>(l.text.size());
            const double middle = (l.col - 1 + length / 2.0) * std::min(size.cols, 80) / 80.0 +
                                  std::max(0, size.cols - 80) / 2;
            EXPECT_NEAR(lines.cols[i] + length / 2.0, middle, 1.0) << where << " line " << i;
            for (int k = 0; k < length; ++k) EXPECT_TRUE(r.cell(lines.cols[i] + k, lines.rows[i]).text);
        }
        EXPECT_EQ(lit_cells(r), [] {
            int n = 0;
            for (const PrintedLine& l : TitleLines) n += non_blank(l.text);
            return n;
        }()) << where;  // nothing of the text in blocks beside it
    }

    // Narrower: a paragraph with a longer line is wrapped at its blanks to the width; lines
    // that fit stay as they are. Every word is there, in order, where the rows hold them all.
    std::vector<std::string_view> all;
    for (const PrintedLine& l : TitleLines) all.push_back(l.text);
    for (const TermSize& size : {TermSize{63, 25, 0, 0}, TermSize{40, 25, 0, 0}, TermSize{40, 14, 0, 0},
                                 TermSize{50, 13, 0, 0}}) {
        const std::string where = std::to_string(size.cols) + "x" + std::to_string(size.rows);
        TermRenderer r(BlockSet::Quadrants);
        r.resize(size);
        MiniTerminal term(size.cols, size.rows);
        term.apply(r.render(title.screen.surface));
        expect_matches(term, r);
        const ShownLines lines = shown_lines(r);
        std::vector<std::string_view> shown(lines.text.begin(), lines.text.end());
        EXPECT_EQ(words_of(shown), words_of(all)) << where;
        ASSERT_FALSE(lines.text.empty());
        EXPECT_EQ(lines.text.front(), "CHRONOLUMINAX 2.51") << where;
        EXPECT_EQ(lines.text.back(), "Press any key") << where;
        for (const std::string& l : lines.text) EXPECT_LE(static_cast<int>(l.size()), size.cols) << where;
    }

    // Fewer rows than lines: as much as can be read. The title, "Press any key" and the start
    // of every paragraph stay; what goes is the end of the longest paragraph.
    TermRenderer r(BlockSet::Quadrants);
    r.resize({40, 12, 0, 0});
    r.render(title.screen.surface);
    const ShownLines lines = shown_lines(r);
    ASSERT_EQ(lines.text.size(), 12u);
    EXPECT_EQ(lines.text.front(), "CHRONOLUMINAX 2.51");
    EXPECT_EQ(lines.text[1], "This program generates a running");
    EXPECT_EQ(lines.text[6], "The colon can be made solid at any time");
    EXPECT_EQ(lines.text.back(), "Press any key");
    std::vector<std::string_view> shown(lines.text.begin(), lines.text.end());
    const std::vector<std::string> shownWords = words_of(shown);
    const std::vector<std::string> allWords = words_of(all);
    // The shown words are the title's words in order with one stretch left out.
    std::size_t head = 0;
    while (head < shownWords.size() && shownWords[head] == allWords[head]) ++head;
    std::size_t tail = 0;
    while (tail < shownWords.size() - head && shownWords[shownWords.size() - 1 - tail] == allWords[allWords.size() - 1 - tail]) ++tail;
    EXPECT_EQ(head + tail, shownWords.size());
    EXPECT_LT(shownWords.size(), allWords.size());

    // Down to a single row: one whole line of it, never a cut one.
    TermRenderer tiny(BlockSet::Quadrants);
    tiny.resize({20, 1, 0, 0});
    tiny.render(title.screen.surface);
    EXPECT_EQ(shown_lines(tiny).text, std::vector<std::string>{"CHRONOLUMINAX 2.51"});
}

TEST(TermRender, CharacterWinsOverLitBlocks) {
    // On a surface lit everywhere but the prompt, the 80 x 25 grid lies over a 67 x 25
    // picture: the prompt's cells land on block cells that the lit pixels around the prompt
    // also reach, and each of them shows its character (a blank too), never a block.
    testing::TestScreen t;
    fill_box(t.screen, 0, 0, ScreenWidth - 1, ScreenHeight - 1);
    move_cursor(t.screen, QuitLine.row, QuitLine.col);
    print_text(t.screen, QuitLine.text);
    for (BlockSet set : AllSets) {
        TermRenderer r(set);
        r.resize({80, 25, 0, 0});
        r.render(t.screen.surface);
        const int row = QuitLine.row - 1;
        for (std::size_t i = 0; i < QuitLine.text.size(); ++i) {
            const TermCell& cell = r.cell(QuitLine.col - 1 + static_cast<int>(i), row);
            EXPECT_TRUE(cell.text) << i;
            EXPECT_EQ(static_cast<std::uint32_t>(cell.glyph), static_cast<unsigned char>(QuitLine.text[i])) << i;
        }
        // The rest of the picture is lit blocks, also on the prompt's row.
        const CellBox box = r.picture();
        const BlockShape shape = block_shape(set);
        const auto full = static_cast<std::uint32_t>(block_glyph(set, (1u << (shape.across * shape.down)) - 1));
        EXPECT_EQ(static_cast<std::uint32_t>(r.cell(box.col, row).glyph), full);
        EXPECT_EQ(static_cast<std::uint32_t>(r.cell(box.col + box.cols - 1, row).glyph), full);
        EXPECT_EQ(static_cast<std::uint32_t>(r.cell(box.col, row + 1).glyph), full);
    }
}

TEST(TermRender, TextDrawnOverIsShownAsPixels) {
    testing::TestScreen t;
    move_cursor(t.screen, 3, 1);
    print_text(t.screen, "AB");
    t.screen.surface.set(8 + 3, 16 + 7, t.screen.surface.at(8 + 3, 16 + 7) ^ 1);  // one pixel of B
    TermRenderer r(BlockSet::Quadrants);
    r.resize({120, 40, 0, 0});
    r.render(t.screen.surface);
    const int textRow = r.text_grid().row + 2;
    const std::string row = row_text(r, textRow);
    const std::size_t a = row.find('A');
    ASSERT_NE(a, std::string::npos);
    EXPECT_TRUE(r.cell(static_cast<int>(a), textRow).text);
    EXPECT_EQ(row.find('B'), std::string::npos);  // B, drawn over, is shown in blocks
    bool blocks = false;
    for (int y = 0; y < r.rows(); ++y) blocks = blocks || row_text(r, y).find('#') != std::string::npos;
    EXPECT_TRUE(blocks);
    // Cleared text cells are not shown as text either.
    clear_screen(t.screen);
    r.render(t.screen.surface);
    EXPECT_EQ(lit_cells(r), 0);
}

TEST(TermRender, TooSmallShowsANoticeThatFits) {
    // The longest form of the notice that fits, broken at blanks, each line centred, the lines
    // centred down; below the shortest form nothing at all.
    struct Case { TermSize size; std::vector<std::string> lines; int top; };
    const Case cases[] = {
        {{19, 10, 0, 0}, {"Terminal too small", "for the clock"}, 4},
        {{40, 5, 0, 0}, {"Terminal too small for the clock"}, 2},
        {{12, 5, 0, 0}, {"Terminal too", "small for", "the clock"}, 1},
        {{8, 5, 0, 0}, {"Terminal", "too", "small", "for the", "clock"}, 0},
        {{8, 4, 0, 0}, {"Terminal", "too", "small"}, 0},
        {{8, 1, 0, 0}, {}, 0},
        {{9, 1, 0, 0}, {"Too small"}, 0},
        {{5, 2, 0, 0}, {"Too", "small"}, 0},
        {{5, 1, 0, 0}, {}, 0},
        {{4, 4, 0, 0}, {}, 0},
        {{1, 1, 0, 0}, {}, 0},
        {{0, 0, 0, 0}, {}, 0},
    };
    Surface lit;
    lit.pixels.fill(~Surface::Word{0});
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.size.cols) + "x" + std::to_string(c.size.rows);
        TermRenderer r(BlockSet::Sextants);
        r.resize(c.size);
        const std::string_view out = r.render(lit);
        EXPECT_TRUE(r.too_small()) << where;
        MiniTerminal term(r.cols(), r.rows());
        term.apply(out);
        expect_matches(term, r);  // every cell written: blank or the notice, nothing of the picture
        const ShownLines lines = shown_lines(r);
        EXPECT_EQ(lines.text, c.lines) << where;
        for (std::size_t i = 0; i < lines.text.size(); ++i) {
            EXPECT_EQ(lines.rows[i], c.top + static_cast<int>(i)) << where;
            EXPECT_EQ(lines.cols[i], (r.cols() - static_cast<int>(lines.text[i].size())) / 2) << where;
            EXPECT_TRUE(r.cell(lines.cols[i], lines.rows[i]).text);
        }
    }
    TermRenderer r(BlockSet::Sextants);
    r.resize({20, 6, 0, 0});
    r.render(lit);
    EXPECT_FALSE(r.too_small());
    EXPECT_GT(lit_cells(r), 0);
    EXPECT_TRUE(shown_lines(r).text.front().find("Terminal") == std::string::npos);
}

TEST(TermRender, TheNoticeGivesWayToTextAndComesBack) {
    // Too small for the picture: the prompt shows as text; back on the clock, the notice.
    testing::TestScreen t;
    fill_box(t.screen, 100, 50, 500, 150);
    TermRenderer r(BlockSet::Quadrants);
    r.resize({19, 4, 0, 0});
    MiniTerminal term(19, 4);
    term.apply(r.render(t.screen.surface));
    EXPECT_EQ(shown_lines(r).text, (std::vector<std::string>{"Terminal too small", "for the clock"}));
    print_lines(t.screen, &QuitLine, &QuitLine + 1);
    term.apply(r.render(t.screen.surface));
    expect_matches(term, r);
    EXPECT_EQ(shown_lines(r).text, std::vector<std::string>{std::string(QuitLine.text)});
    clear_screen(t.screen);
    term.apply(r.render(t.screen.surface));
    expect_matches(term, r);
    EXPECT_EQ(shown_lines(r).text, (std::vector<std::string>{"Terminal too small", "for the clock"}));
}

TEST(TermRender, AnUnchangedFrameWritesNothing) {
    testing::TestScreen t;
    draw_ellipse(t.screen, 320, 100, 80);
    move_cursor(t.screen, 3, 3);
    print_text(t.screen, "text");
    for (const TermSize& size : {TermSize{100, 30, 600, 390}, TermSize{40, 12, 0, 0}, TermSize{10, 3, 0, 0}}) {
        TermRenderer r(BlockSet::Braille);
        r.resize(size);
        const std::string first(r.render(t.screen.surface));
        EXPECT_GT(first.size(), static_cast<std::size_t>(size.cols * size.rows));  // every cell
        EXPECT_TRUE(r.render(t.screen.surface).empty());
        r.invalidate();
        EXPECT_EQ(r.render(t.screen.surface), first);  // asked for, the whole frame again
    }
    // A pixel that turns no sub-pixel on or off: the frame is empty, not an empty bracket.
    TermRenderer coarse(BlockSet::HalfBlocks);
    coarse.resize({20, 6, 0, 0});
    Surface s;
    coarse.render(s);
    s.set(300, 100, 1);
    EXPECT_EQ(coarse.render(s), "");
}

TEST(TermRender, OneChangedPixelWritesOneCellAndRepaintsTheNext) {
    // 320 x 100 quadrant cells of the text grid's shape: one sub-pixel for one surface pixel.
    // A changed cell is followed by the cell to its right, written as it was, so that a
    // terminal that draws glyphs wider than their cells paints over what stood out.
    TermRenderer r(BlockSet::Quadrants);
    r.resize({320, 100, 3200, 2400});
    ASSERT_EQ(r.picture(), (CellBox{0, 0, 320, 100}));
    Surface s;
    r.render(s);
    s.set(101, 51, 1);  // cell 50, 25; lower right quadrant
    EXPECT_EQ(r.render(s), "\x1b[?2026h\x1b[26;51H" + utf8(U'\u2597') + " \x1b[?2026l");
    s.set(100, 51, 1);
    EXPECT_EQ(r.render(s), "\x1b[?2026h\x1b[26;51H" + utf8(U'\u2584') + " \x1b[?2026l");
    s.set(103, 51, 1);  // the cell to the right changes too: the one after it is repainted
    EXPECT_EQ(r.render(s), "\x1b[?2026h\x1b[26;52H" + utf8(U'\u2597') + " \x1b[?2026l");
    s.set(101, 51, 0);
    s.set(100, 51, 0);
    s.set(103, 51, 0);
    EXPECT_EQ(r.render(s), "\x1b[?2026h\x1b[26;51H   \x1b[?2026l");
    // At the right edge of the terminal there is no cell after.
    s.set(639, 199, 1);
    EXPECT_EQ(r.render(s), "\x1b[?2026h\x1b[100;320H" + utf8(U'\u2597') + "\x1b[?2026l");
}

TEST(TermRender, DiffsReplayToTheSameCells) {
    // Frame after frame of random changes, replayed on a model terminal, must leave exactly
    // the renderer's cells; a resize starts over with a full frame.
    std::mt19937 rng(99);
    for (BlockSet set : AllSets) {
        TermRenderer r(set);
        testing::TestScreen t;
        for (const TermSize& size : {TermSize{90, 28, 0, 0}, TermSize{130, 45, 0, 0}}) {
            r.resize(size);
            MiniTerminal term(size.cols, size.rows);
            for (int frame = 0; frame < 12; ++frame) {
                auto pick = [&](unsigned n) { return static_cast<double>(static_cast<unsigned>(rng()) % n); };
                const double x = pick(640);
                const double y = pick(200);
                fill_box(t.screen, x, y, x + pick(60), y + pick(40), static_cast<int>(rng() % 2));
                if (frame % 4 == 0) {
                    move_cursor(t.screen, static_cast<int>(rng() % 24) + 1, 1);
                    print_text(t.screen, "Time flies");
                }
                term.apply(r.render(t.screen.surface));
                expect_matches(term, r);
            }
        }
    }
}

TEST(TermRender, AFrameBuiltOnTheLastOneEqualsAFreshOne) {
    // The renderer works again only on the cells that the pixels changed since its last frame
    // reach, and lays text out again only when text came or went; its cells must be exactly
    // those of a frame drawn from nothing, at every size: text one to one, text fitted to a
    // small terminal, the notice, and an area capped in a larger terminal.
    std::mt19937 rng(7);
    for (BlockSet set : AllSets) {
        for (const TermSize& size : {TermSize{80, 25, 0, 0}, TermSize{130, 45, 0, 0}, TermSize{40, 12, 0, 0},
                                     TermSize{12, 5, 0, 0}, TermSize{520, 280, 0, 0}}) {
            TermRenderer running(set);
            running.resize(size);
            TermRenderer fresh(set);
            fresh.resize(size);
            MiniTerminal term(size.cols, size.rows);
            testing::TestScreen t;
            for (int frame = 0; frame < 14; ++frame) {
                auto pick = [&](unsigned n) { return static_cast<double>(static_cast<unsigned>(rng()) % n); };
                const double x = pick(640);
                const double y = pick(200);
                switch (frame % 7) {
                case 1:
                    t.screen.surface.set(static_cast<int>(x), static_cast<int>(y), 1);  // one pixel
                    break;
                case 2:
                    move_cursor(t.screen, static_cast<int>(rng() % 24) + 1, static_cast<int>(rng() % 60) + 1);
                    print_text(t.screen, "Time flies");
                    break;
                case 3:
                    print_lines(t.screen, std::begin(TitleLines), std::end(TitleLines));
                    break;
                case 4:
                    // A character's record goes while its pixels stay: it is blocks from now on.
                    for (char& ch : t.screen.surface.text) {
                        if (ch > ' ') {
                            ch = '\0';
                            break;
                        }
                    }
                    break;
                case 5:
                    print_lines(t.screen, &QuitLine, &QuitLine + 1);
                    fill_box(t.screen, x, y, x + pick(80), y + pick(30));  // drawn over the prompt, maybe
                    break;
                case 6:
                    clear_screen(t.screen);
                    break;
                default:
                    fill_box(t.screen, x, y, x + pick(80), y + pick(30), static_cast<int>(rng() % 2));
                }
                term.apply(running.render(t.screen.surface));
                fresh.invalidate();
                fresh.render(t.screen.surface);
                for (int row = 0; row < size.rows; ++row) {
                    for (int col = 0; col < size.cols; ++col) {
                        if (running.cell(col, row) == fresh.cell(col, row)) continue;
                        ASSERT_EQ(running.cell(col, row), fresh.cell(col, row))
                            << "set " << int(set) << " " << size.cols << "x" << size.rows << " frame " << frame
                            << " cell " << col << "," << row;
                    }
                }
                expect_matches(term, running);
            }
        }
    }
}

TEST(TermRender, BeyondTheCapTheClockIsDrawnAtTheCapCentred) {
    testing::TestScreen t;
    fill_box(t.screen, 0, 0, 639, 0);      // the surface's top and bottom rows and its sides
    fill_box(t.screen, 0, 199, 639, 199);
    fill_box(t.screen, 0, 0, 0, 199);
    fill_box(t.screen, 639, 0, 639, 199);
    draw_ellipse(t.screen, 320, 100, 100);
    TermRenderer capped(BlockSet::Quadrants);
    capped.resize({TermRenderer::MaxCols, TermRenderer::MaxRows, 0, 0});
    capped.render(t.screen.surface);
    for (const TermSize& size : {TermSize{4000, 1500, 0, 0}, TermSize{481, 271, 0, 0}, TermSize{1000, 200, 0, 0},
                                 TermSize{200, 1000, 0, 0}, TermSize{65535, 65535, 0, 0}}) {
        const std::string where = std::to_string(size.cols) + "x" + std::to_string(size.rows);
        TermRenderer r(BlockSet::Quadrants);
        r.resize(size);
        const int cols = std::min(size.cols, TermRenderer::MaxCols);
        const int rows = std::min(size.rows, TermRenderer::MaxRows);
        const CellBox area{(size.cols - cols) / 2, (size.rows - rows) / 2, cols, rows};
        EXPECT_EQ(r.area(), area) << where;
        const std::string_view out = r.render(t.screen.surface);
        // The area's cells are those of a terminal of the area's size; around it all is blank.
        TermRenderer alone(BlockSet::Quadrants);
        alone.resize({cols, rows, 0, 0});
        alone.render(t.screen.surface);
        const CellBox inner = alone.picture();
        EXPECT_EQ(r.picture(), (CellBox{area.col + inner.col, area.row + inner.row, inner.cols, inner.rows})) << where;
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col)
                if (r.cell(area.col + col, area.row + row) != alone.cell(col, row)) {
                    ASSERT_EQ(r.cell(area.col + col, area.row + row), alone.cell(col, row)) << where << " " << col << "," << row;
                }
        EXPECT_EQ(r.cell(0, 0), TermCell{});
        EXPECT_EQ(r.cell(size.cols - 1, size.rows - 1), TermCell{});
        // The frame blanks the terminal and writes only the area's cells.
        EXPECT_NE(out.find("\x1b[2J"), std::string_view::npos) << where;
        if (static_cast<std::int64_t>(size.cols) * size.rows <= 6'000'000) {
            MiniTerminal term(size.cols, size.rows);
            term.apply(out);
            expect_matches(term, r);
        }
    }
    // At the cap exactly, and below it, the area is the terminal and nothing is erased.
    Surface s;
    EXPECT_EQ(capped.area(), (CellBox{0, 0, TermRenderer::MaxCols, TermRenderer::MaxRows}));
    capped.invalidate();
    EXPECT_EQ(std::string_view(capped.render(s)).find("\x1b[2J"), std::string_view::npos);
}

// The numerals, built once for the tests that draw a face.
class TermFace : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        images = std::make_unique<DigitImageSet>();
        testing::TestScreen t;
        DigitXTable table;
        build_digit_images(t.screen, *images, table);
    }
    static void TearDownTestSuite() { images.reset(); }
    static std::unique_ptr<DigitImageSet> images;
};
std::unique_ptr<DigitImageSet> TermFace::images;

TEST_F(TermFace, TheAsciiPictureOfAFaceCellByCell) {
    // 10:58 with the colon lit, on a 64 x 24 terminal: the picture fills it.
    const Surface face = testing::composed_face(*images, digits_of(10, 58));
    constexpr std::array<std::string_view, 24> Expected = {
        "                                                                ",
        "                                                                ",
        "                                                                ",
        "                                                                ",
        "                                                                ",
        "                                                                ",
        "                                                                ",
        "         _           _____          ___________     ______      ",
        "        ###        _##\"\"\"##         #\"\"\"\"\"\"\"\"\"\"   _##\"\"\"\"\"##    ",
        "         ##       _#\"     \"#  _##   #             #\"       \"#   ",
        "         ##       #\"       ##  \"\"   #  _____      #_       _#   ",
        "         ##       #         #       ###\"\"\"\"\"#_    \"##_____##    ",
        "         ##       #         #       \"\"       \"#    _##\"\"###_    ",
        "         ##       #        ##  __             #   #\"      \"#_   ",
        "         ##       \"#       #  \"##   __        #   #         #   ",
        "         ##        \"#_   _#\"        \"#_     _#\"   ##_    __#\"   ",
        "        ####        \"####\"           \"###__##\"     \"\"#####\"     ",
        "                                        \"\"\"                     ",
        "                                                                ",
        "                                                                ",
        "                                                                ",
        "                                                                ",
        "                                                                ",
        "                                                                "
    };
    TermRenderer r(BlockSet::Ascii);
    r.resize({64, 24, 0, 0});
    const std::string_view out = r.render(face);
    ASSERT_EQ(r.picture(), (CellBox{0, 0, 64, 24}));
    for (int row = 0; row < 24; ++row) EXPECT_EQ(row_text(r, row), Expected[static_cast<std::size_t>(row)]) << "row " << row;
    for (const char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << "a byte that is not ASCII";

    // The same sub-pixels as the half blocks, cell by cell: " for the upper half, _ the lower.
    TermRenderer half(BlockSet::HalfBlocks);
    half.resize({64, 24, 0, 0});
    half.render(face);
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 64; ++col) {
            const char32_t h = half.cell(col, row).glyph;
            const char32_t expected = h == U'\u2588' ? U'#' : h == U'\u2580' ? U'"' : h == U'\u2584' ? U'_' : U' ';
            EXPECT_EQ(static_cast<std::uint32_t>(r.cell(col, row).glyph), static_cast<std::uint32_t>(expected))
                << col << "," << row;
        }
    }
}

TEST(TermRender, InkInTheColoursTheTerminalTakes) {
    // The nearest of xterm's 16 colours and of the 256-colour cube and greys.
    struct Near { Rgb rgb; int sgr16; int palette256; };
    const Near near[] = {
        {{0xFF, 0xFF, 0xFF}, 97, 231},
        {{0x33, 0xFF, 0x66}, 92, 83},   // green phosphor
        {{0xFF, 0xB0, 0x00}, 33, 214},  // amber phosphor
        {{0x00, 0x00, 0x00}, 30, 16},
        {{0x80, 0x80, 0x80}, 90, 244},  // a grey is nearer on the ramp than in the cube
        {{0xCD, 0x00, 0x00}, 31, 160},
    };
    for (const Near& n : near) {
        EXPECT_EQ(nearest_sgr16(n.rgb), n.sgr16) << int(n.rgb.r) << "," << int(n.rgb.g) << "," << int(n.rgb.b);
        EXPECT_EQ(nearest_palette256(n.rgb), n.palette256) << int(n.rgb.r) << "," << int(n.rgb.g) << "," << int(n.rgb.b);
    }
    // Colour 0 is black; the ink is set with it before every full frame.
    struct Case { Phosphor ink; ColourDepth depth; std::string_view sequence; };
    const Case cases[] = {
        {Phosphor::White, ColourDepth::Sixteen, "\x1b[0;97;40m"},
        {Phosphor::Amber, ColourDepth::Sixteen, "\x1b[0;33;40m"},
        {Phosphor::Green, ColourDepth::Palette256, "\x1b[0;38;5;83;48;5;16m"},
        {Phosphor::Amber, ColourDepth::Palette256, "\x1b[0;38;5;214;48;5;16m"},
        {Phosphor::Amber, ColourDepth::Direct, "\x1b[0;38;2;255;176;0;48;2;0;0;0m"},
        {Phosphor::White, ColourDepth::Direct, "\x1b[0;38;2;255;255;255;48;2;0;0;0m"},
    };
    Surface s;
    for (const Case& c : cases) {
        TermRenderer r(BlockSet::Quadrants, c.ink, c.depth);
        EXPECT_EQ(r.colour_sequence(), c.sequence);
        r.resize({30, 10, 0, 0});
        const std::string frame(r.render(s));
        EXPECT_EQ(frame.substr(0, 8 + c.sequence.size()), "\x1b[?2026h" + std::string(c.sequence));
        for (Surface::Word& p : s.pixels) p = ~p;
        const std::string change(r.render(s));
        EXPECT_FALSE(change.empty());
        EXPECT_EQ(change.find("\x1b[0"), std::string::npos);  // a change only moves and writes
    }
}

TEST(TermRender, FramesReuseTheirStorage) {
    TermRenderer r(BlockSet::Sextants);
    r.resize({150, 50, 0, 0});
    Surface a;
    Surface b;
    b.pixels.fill(1);
    const char* data = r.render(a).data();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.render(b).data(), data);
        r.invalidate();
        EXPECT_EQ(r.render(a).data(), data);
        r.resize({TermRenderer::MaxCols + 7 * i, TermRenderer::MaxRows + 100, 0, 0});
        EXPECT_EQ(r.render(b).data(), data);
        r.resize({150 - 20 * i, 50 - 5 * i, 0, 0});
        EXPECT_EQ(r.render(a).data(), data);
    }
}

TEST(TermRender, AColonEdgeShownBeforeIsWrittenAgainAsItWasAndLeavesWhatWorkingItOutLeaves) {
    // The colon alternates between two changes all day, and the renderer keeps what each gave.
    // Between the edges come the other things a running clock meets; after each, the cells
    // must be those of a frame drawn from nothing, and every edge the same bytes as the last
    // time the same edge met the same picture, and as a renderer that drew the picture before
    // from nothing writes.
    struct Step {
        const char* name;
        std::function<void(Screen&, TermRenderer&)> act;
    };
    const auto face = [](Screen& s) {
        fill_box(s, 150, 59, 480, 139, 1);
        fill_box(s, 160, 69, 300, 129, 0);
    };
    const std::vector<Step> between = {
        {"nothing", [](Screen&, TermRenderer&) {}},
        {"a box beside the colon, sharing its cells",
         [](Screen& s, TermRenderer&) { fill_box(s, 330, 70, 334, 90, 1); }},
        {"the box gone", [](Screen& s, TermRenderer&) { fill_box(s, 330, 70, 334, 90, 0); }},
        {"text over the colon's rows", [](Screen& s, TermRenderer&) {
             move_cursor(s, 11, 38);
             print_text(s, "ab");
         }},
        {"the text gone", [](Screen& s, TermRenderer&) { fill_box(s, 296, 80, 319, 87, 0); }},
        {"the one-digit layout", [](Screen& s, TermRenderer&) { erase_colon(s, 319); draw_colon(s, 250); erase_colon(s, 250); }},
        {"a new size", [](Screen&, TermRenderer& r) { r.resize(TermSize{r.cols() + 1, r.rows(), 0, 0}); }},
        {"the face again", [face](Screen& s, TermRenderer&) { face(s); }},
        {"the colon lit already", [](Screen& s, TermRenderer&) { draw_colon(s, 319); }},
        {"a pixel put out between the dots as the colon is lit, in one frame", [](Screen& s, TermRenderer&) {
             draw_colon(s, 319);
             s.surface.set(325, 100, 0);
         }},
        {"a blank cell between the dots", [](Screen& s, TermRenderer&) { fill_box(s, 312, 88, 319, 95, 0); }},
        {"the colon lit with a blank printed in that cell, in one frame", [](Screen& s, TermRenderer&) {
             draw_colon(s, 319);
             move_cursor(s, 12, 40);
             print_text(s, " ");
         }},
    };
    for (BlockSet set : AllSets) {
        for (const TermSize& size : {TermSize{100, 40, 0, 0}, TermSize{480, 270, 0, 0}, TermSize{40, 12, 0, 0}}) {
            TermRenderer running(set);
            running.resize(size);
            TermRenderer fresh(set);
            MiniTerminal term(size.cols + 1, size.rows);
            testing::TestScreen t;
            face(t.screen);
            term.apply(running.render(t.screen.surface));
            t.screen.surface.touched = SurfaceRect{};
            // (terminal size, lit or put out, the picture before) -> the bytes written
            std::map<std::tuple<int, int, int, Surface::Pixels>, std::string> seen;
            const auto frame = [&](const std::string& what) {
                term.apply(running.render(t.screen.surface));
                t.screen.surface.touched = SurfaceRect{};
                fresh.resize(TermSize{running.cols(), running.rows(), 0, 0});
                fresh.render(t.screen.surface);
                for (int row = 0; row < running.rows(); ++row) {
                    for (int col = 0; col < running.cols(); ++col) {
                        if (running.cell(col, row) == fresh.cell(col, row)) continue;
                        FAIL() << what << ": set " << int(set) << " " << size.cols << "x" << size.rows << " cell " << col
                               << "," << row << " differs from a frame drawn from nothing";
                    }
                }
                expect_matches(term, running);
            };
            for (const Step& step : between) {
                step.act(t.screen, running);
                frame(step.name);
                for (int edge = 0; edge < 4; ++edge) {
                    const Surface::Pixels was = t.screen.surface.pixels;
                    if (edge % 2 == 0) draw_colon(t.screen, 319);
                    else erase_colon(t.screen, 319);
                    const std::string bytes(running.render(t.screen.surface));
                    // What a renderer that drew the picture before from nothing writes.
                    const std::string fromNothing(fresh.render(t.screen.surface));
                    term.apply(bytes);
                    t.screen.surface.touched = SurfaceRect{};
                    const auto key = std::make_tuple(running.cols(), running.rows(), edge % 2, was);
                    if (const auto found = seen.find(key); found != seen.end()) {
                        EXPECT_EQ(bytes, found->second) << step.name << ": edge " << edge << " written unlike the last time";
                    }
                    seen[key] = bytes;
                    EXPECT_EQ(bytes, fromNothing)
                        << step.name << ": edge " << edge << ", set " << int(set) << " " << size.cols << "x" << size.rows
                        << " written unlike a renderer that drew the picture before from nothing";
                    fresh.resize(TermSize{running.cols(), running.rows(), 0, 0});
                    fresh.render(t.screen.surface);
                    for (int row = 0; row < running.rows(); ++row) {
                        for (int col = 0; col < running.cols(); ++col) {
                            if (running.cell(col, row) == fresh.cell(col, row)) continue;
                            FAIL() << step.name << ": edge " << edge << ", set " << int(set) << " " << size.cols << "x"
                                   << size.rows << " cell " << col << "," << row << " differs from a frame drawn from nothing";
                        }
                    }
                    expect_matches(term, running);
                }
            }
        }
    }
}

TEST(TermRender, AFlashingColonAmongRandomChangesIsWrittenAsByARendererThatDrewThePictureBeforeFromNothing) {
    // The colon lit and put out frame after frame, and now and then, in the same frame or
    // between, a pixel within its part or beside it, a character printed near it, a new size:
    // every frame's bytes must be those of a renderer that drew the picture before from
    // nothing, and its cells those of one that draws the picture now from nothing.
    for (BlockSet set : {BlockSet::Sextants, BlockSet::HalfBlocks, BlockSet::Braille}) {
        for (const TermSize& start : {TermSize{100, 40, 0, 0}, TermSize{40, 12, 0, 0}}) {
            std::mt19937 rng(static_cast<unsigned>(start.cols) * 31 + static_cast<unsigned>(set));
            const auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
            const auto within = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
            TermRenderer running(set);
            running.resize(start);
            TermRenderer fresh(set);
            fresh.resize(start);
            testing::TestScreen t;
            fill_box(t.screen, 150, 59, 480, 139, 1);
            fill_box(t.screen, 160, 69, 300, 129, 0);
            running.render(t.screen.surface);
            fresh.render(t.screen.surface);
            t.screen.surface.touched = SurfaceRect{};
            bool lit = false;
            for (int frame = 0; frame < 200; ++frame) {
                bool resized = false;
                if (chance(70)) {
                    if (lit) erase_colon(t.screen, 319);
                    else draw_colon(t.screen, 319);
                    lit = !lit;
                }
                if (chance(8)) t.screen.surface.set(within(309, 329), within(77, 121), within(0, 1));
                if (chance(5)) t.screen.surface.set(within(280, 360), within(60, 140), within(0, 1));
                if (chance(4)) {
                    move_cursor(t.screen, within(10, 15), within(38, 42));
                    print_text(t.screen, chance(50) ? " " : "x");
                }
                if (chance(2)) {
                    running.resize(TermSize{running.cols() + within(-1, 1), running.rows(), 0, 0});
                    resized = true;
                }
                const std::string bytes(running.render(t.screen.surface));
                if (!resized) {
                    ASSERT_EQ(bytes, std::string(fresh.render(t.screen.surface)))
                        << "set " << int(set) << " " << start.cols << "x" << start.rows << " frame " << frame;
                }
                t.screen.surface.touched = SurfaceRect{};
                fresh.resize(TermSize{running.cols(), running.rows(), 0, 0});
                fresh.render(t.screen.surface);
                for (int row = 0; row < running.rows(); ++row)
                    for (int col = 0; col < running.cols(); ++col)
                        ASSERT_EQ(running.cell(col, row), fresh.cell(col, row))
                            << "set " << int(set) << " " << start.cols << "x" << start.rows << " frame " << frame
                            << " cell " << col << "," << row;
            }
        }
    }
}

}  // namespace
}  // namespace clx
