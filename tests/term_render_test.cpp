#include "platform/terminal/term_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frame/draw.h"
#include "support/null_platform.h"

namespace clx {
namespace {

constexpr BlockSet AllSets[] = {BlockSet::HalfBlocks, BlockSet::Quadrants, BlockSet::Sextants,
                                BlockSet::Braille};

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

// A terminal just good enough to replay what the renderer writes: cursor moves and UTF-8
// characters; the bracket and the colour setting are recognised and skipped.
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
    for (int row = 0; row < r.rows(); ++row)
        for (int col = 0; col < r.cols(); ++col)
            ASSERT_EQ(static_cast<std::uint32_t>(t.grid[static_cast<std::size_t>(row * t.cols + col)]),
                      static_cast<std::uint32_t>(r.cell(col, row).glyph))
                << "cell " << col << "," << row;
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

TEST(TermRender, PrintedTextShowsAsCharactersWhereTheGridFits) {
    testing::TestScreen t;
    move_cursor(t.screen, 25, 80);
    print_text(t.screen, "Z");  // the corner cell (the move past it scrolls a blank screen)
    move_cursor(t.screen, 10, 5);
    print_text(t.screen, "Quit program? (Y/N)");
    const std::string_view line = "Quit program? (Y/N)";

    struct Case { TermSize size; bool text; };
    const Case cases[] = {
        {{80, 25, 800, 600}, true},   // the text grid exactly: one cell for one cell
        {{120, 40, 0, 0}, true},
        {{300, 90, 0, 0}, true},
        {{80, 24, 0, 0}, false},      // 64 x 24 picture: finer than the text grid
        {{100, 30, 600, 390}, true},  // 87 x 30
    };
    for (const Case& c : cases) {
        TermRenderer r(BlockSet::Sextants);
        r.resize(c.size);
        r.render(t.screen.surface);
        EXPECT_EQ(r.shows_text(), c.text) << c.size.cols << "x" << c.size.rows;
        if (!c.text) {
            for (int row = 0; row < r.rows(); ++row)
                for (int col = 0; col < r.cols(); ++col) EXPECT_FALSE(r.cell(col, row).text);
            EXPECT_GT(lit_cells(r), 0);  // the text still shows, drawn in blocks
            continue;
        }
        // The line reads as one run of characters, within the cells its text cells cover.
        const int row = r.text_row(10);
        const std::string shown = row_text(r, row);
        const std::size_t at = shown.find(line);
        ASSERT_NE(at, std::string::npos) << c.size.cols << "x" << c.size.rows << ": " << shown;
        EXPECT_GE(static_cast<int>(at), r.text_col(5));
        EXPECT_LE(static_cast<int>(at + line.size()), r.text_col(5 + static_cast<int>(line.size())));
        for (std::size_t i = 0; i < line.size(); ++i) EXPECT_TRUE(r.cell(static_cast<int>(at + i), row).text);
        const std::size_t z = row_text(r, r.text_row(25)).find('Z');
        ASSERT_NE(z, std::string::npos);
        EXPECT_GE(static_cast<int>(z), r.text_col(80));
        EXPECT_LT(static_cast<int>(z), r.picture().col + r.picture().cols);
        // Only the characters show: the rest of the picture is blank.
        EXPECT_EQ(lit_cells(r), static_cast<int>(line.size()) - 2 + 1)  // less two blanks, plus Z
            << c.size.cols << "x" << c.size.rows;
    }
    // At the grid's own shape the placement is one to one, for runs and single characters.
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
            EXPECT_TRUE(r.shows_text()) << where;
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

TEST(TermRender, TextNeedsRoomForTheWholeGrid) {
    // One column or one row short of the grid: the prompt is drawn in blocks, never as text.
    testing::TestScreen quit;
    print_lines(quit.screen, &QuitLine, &QuitLine + 1);
    for (const TermSize& size : {TermSize{79, 25, 0, 0}, TermSize{80, 24, 0, 0}, TermSize{79, 60, 0, 0},
                                 TermSize{300, 24, 0, 0}}) {
        TermRenderer r(BlockSet::Quadrants);
        r.resize(size);
        r.render(quit.screen.surface);
        EXPECT_FALSE(r.shows_text()) << size.cols << "x" << size.rows;
        EXPECT_EQ(r.text_grid(), CellBox{}) << size.cols << "x" << size.rows;
        for (int row = 0; row < r.rows(); ++row) {
            EXPECT_EQ(row_text(r, row).find("Quit"), std::string::npos) << size.cols << "x" << size.rows;
            for (int col = 0; col < r.cols(); ++col) EXPECT_FALSE(r.cell(col, row).text);
        }
        EXPECT_GT(lit_cells(r), 0) << size.cols << "x" << size.rows;  // the prompt shows, in blocks
    }
    // In a larger terminal the grid stays one cell for one text cell, centred, so that the
    // lines of a text screen stay together however large the picture is.
    for (const TermSize& size : {TermSize{100, 30, 0, 0}, TermSize{120, 31, 0, 0}, TermSize{80, 25, 800, 600}}) {
        TermRenderer r(BlockSet::Sextants);
        r.resize(size);
        r.render(quit.screen.surface);
        EXPECT_TRUE(r.shows_text());
        EXPECT_EQ(r.text_grid(), (CellBox{(size.cols - 80) / 2, (size.rows - 25) / 2, 80, 25}))
            << size.cols << "x" << size.rows;
        EXPECT_NE(row_text(r, r.text_row(QuitLine.row)).find(QuitLine.text), std::string::npos)
            << size.cols << "x" << size.rows;
    }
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
    const std::string row = row_text(r, r.text_row(3));
    const std::size_t a = row.find('A');
    ASSERT_NE(a, std::string::npos);
    EXPECT_TRUE(r.cell(static_cast<int>(a), r.text_row(3)).text);
    EXPECT_EQ(row.find('B'), std::string::npos);  // B, drawn over, is shown in blocks
    bool blocks = false;
    for (int y = 0; y < r.rows(); ++y) blocks = blocks || row_text(r, y).find('#') != std::string::npos;
    EXPECT_TRUE(blocks);
    // Cleared text cells are not shown as text either.
    clear_screen(t.screen);
    r.render(t.screen.surface);
    EXPECT_EQ(lit_cells(r), 0);
}

TEST(TermRender, TooSmallShowsANotice) {
    struct Case { TermSize size; bool small; };
    const Case cases[] = {{{19, 10, 0, 0}, true}, {{40, 5, 0, 0}, true}, {{5, 1, 0, 0}, true},
                          {{20, 6, 0, 0}, false}, {{0, 0, 0, 0}, true}};
    Surface lit;
    lit.pixels.fill(1);
    for (const Case& c : cases) {
        TermRenderer r(BlockSet::Sextants);
        r.resize(c.size);
        const std::string_view out = r.render(lit);
        EXPECT_EQ(r.too_small(), c.small) << c.size.cols << "x" << c.size.rows;
        if (!c.small) continue;
        std::string row;
        for (int col = 0; col < r.cols(); ++col) row += static_cast<char>(r.cell(col, r.rows() / 2).glyph);
        const std::string expected(TermRenderer::TooSmallNotice.substr(0, static_cast<std::size_t>(r.cols())));
        EXPECT_NE(row.find(expected), std::string::npos) << row;
        EXPECT_EQ(lit_cells(r), static_cast<int>(std::count_if(expected.begin(), expected.end(),
                                                                [](char ch) { return ch != ' '; })));
        MiniTerminal term(r.cols(), r.rows());
        term.apply(out);
        expect_matches(term, r);
    }
}

TEST(TermRender, UnchangedFrameWritesOnlyTheBracket) {
    testing::TestScreen t;
    draw_ellipse(t.screen, 320, 100, 80);
    TermRenderer r(BlockSet::Braille);
    r.resize({100, 30, 600, 390});
    const std::string first(r.render(t.screen.surface));
    EXPECT_GT(first.size(), 100u * 30u);  // the first frame writes every cell
    EXPECT_EQ(r.render(t.screen.surface), "\x1b[?2026h\x1b[?2026l");
}

TEST(TermRender, OneChangedPixelWritesOneCell) {
    // 320 x 100 quadrant cells of the text grid's shape: one sub-pixel for one surface pixel.
    TermRenderer r(BlockSet::Quadrants);
    r.resize({320, 100, 3200, 2400});
    ASSERT_EQ(r.picture(), (CellBox{0, 0, 320, 100}));
    Surface s;
    r.render(s);
    s.set(101, 51, 1);  // cell 50, 25; lower right quadrant
    EXPECT_EQ(r.render(s), "\x1b[?2026h\x1b[26;51H" + utf8(U'\u2597') + "\x1b[?2026l");
    s.set(100, 51, 1);
    EXPECT_EQ(r.render(s), "\x1b[?2026h\x1b[26;51H" + utf8(U'\u2584') + "\x1b[?2026l");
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
    // The renderer sums again only the surface rows that changed since its last frame; its
    // cells must be exactly those of a renderer that sees the surface for the first time.
    std::mt19937 rng(7);
    for (BlockSet set : AllSets) {
        for (const TermSize& size : {TermSize{80, 25, 0, 0}, TermSize{130, 45, 0, 0}}) {
            TermRenderer running(set);
            running.resize(size);
            testing::TestScreen t;
            for (int frame = 0; frame < 10; ++frame) {
                auto pick = [&](unsigned n) { return static_cast<double>(static_cast<unsigned>(rng()) % n); };
                const double x = pick(640);
                const double y = pick(200);
                if (frame % 3 == 2) {
                    t.screen.surface.set(static_cast<int>(x), static_cast<int>(y), 1);  // one pixel
                } else {
                    fill_box(t.screen, x, y, x + pick(80), y + pick(30), static_cast<int>(rng() % 2));
                }
                running.render(t.screen.surface);
                TermRenderer fresh(set);
                fresh.resize(size);
                fresh.render(t.screen.surface);
                for (int row = 0; row < size.rows; ++row) {
                    for (int col = 0; col < size.cols; ++col) {
                        ASSERT_EQ(running.cell(col, row).glyph, fresh.cell(col, row).glyph)
                            << "frame " << frame << " cell " << col << "," << row;
                    }
                }
            }
        }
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
        EXPECT_EQ(r.render(i % 2 == 0 ? b : a).data(), data);
        r.invalidate();
        EXPECT_EQ(r.render(i % 2 == 0 ? a : b).data(), data);
    }
}

}  // namespace
}  // namespace clx
