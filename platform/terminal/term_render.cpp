#include "platform/terminal/term_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace clx {

namespace {

constexpr std::string_view BeginUpdate = "\x1b[?2026h";
constexpr std::string_view EndUpdate = "\x1b[?2026l";
// Blanks the whole terminal in the colours just set: the cells around an area smaller than
// the terminal are never written one by one.
constexpr std::string_view EraseAll = "\x1b[2J";

constexpr int MaxAcross = TermRenderer::MaxCols * 2;  // no block set has more than 2 sub-pixels across
constexpr int MaxDown = TermRenderer::MaxRows * 4;    // nor more than 4 down
constexpr std::size_t MaxCells = static_cast<std::size_t>(TermRenderer::MaxCols) * TermRenderer::MaxRows;
// The most a frame writes: a full redraw is a move and up to four bytes a cell per row; a
// change at most a move (14 bytes) and two characters (4 each: the changed cell and the one
// after it) for every third cell, 22 / 3 bytes a cell, and a row's last cells.
constexpr std::size_t MaxFrameBytes = 8 * MaxCells + 32 * TermRenderer::MaxRows + 256;

// The quadrant characters by bits TL=1, TR=2, BL=4, BR=8.
constexpr std::array<char32_t, 16> Quadrant = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

// xterm's default 16 colours, by their SGR foreground codes.
struct PaletteColour {
    int sgr;
    Rgb rgb;
};
constexpr std::array<PaletteColour, 16> Xterm16 = {{
    {30, {0x00, 0x00, 0x00}}, {31, {0xCD, 0x00, 0x00}}, {32, {0x00, 0xCD, 0x00}}, {33, {0xCD, 0xCD, 0x00}},
    {34, {0x00, 0x00, 0xEE}}, {35, {0xCD, 0x00, 0xCD}}, {36, {0x00, 0xCD, 0xCD}}, {37, {0xE5, 0xE5, 0xE5}},
    {90, {0x7F, 0x7F, 0x7F}}, {91, {0xFF, 0x00, 0x00}}, {92, {0x00, 0xFF, 0x00}}, {93, {0xFF, 0xFF, 0x00}},
    {94, {0x5C, 0x5C, 0xFF}}, {95, {0xFF, 0x00, 0xFF}}, {96, {0x00, 0xFF, 0xFF}}, {97, {0xFF, 0xFF, 0xFF}},
}};
// The six levels of each primary in the 256-colour cube (colours 16-231).
constexpr std::array<int, 6> CubeLevel = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

int distance(Rgb a, Rgb b) {
    const int r = a.r - b.r;
    const int g = a.g - b.g;
    const int bl = a.b - b.b;
    return r * r + g * g + bl * bl;
}

// Appends text to a fixed buffer.
struct Appender {
    std::array<char, 64>& buf;
    std::size_t n = 0;
    void text(std::string_view s) {
        for (const char c : s) {
            if (n < buf.size()) buf[n++] = c;
        }
    }
    void number(int v) {
        std::array<char, 12> digits{};
        std::size_t k = 0;
        do {
            digits[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0 && k < digits.size());
        while (k > 0) text(std::string_view(&digits[--k], 1));
    }
};

bool blank_or_none(char ch) { return ch == '\0' || ch == ' '; }

}  // namespace

BlockShape block_shape(BlockSet blocks) {
    switch (blocks) {
    case BlockSet::HalfBlocks: return {1, 2};
    case BlockSet::Quadrants: return {2, 2};
    case BlockSet::Sextants: return {2, 3};
    case BlockSet::Braille: return {2, 4};
    case BlockSet::Ascii: return {1, 2};
    }
    return {1, 2};
}

char32_t block_glyph(BlockSet blocks, unsigned bits) {
    switch (blocks) {
    case BlockSet::HalfBlocks: {
        constexpr std::array<char32_t, 4> Half = {U' ', U'\u2580', U'\u2584', U'\u2588'};
        return Half[bits & 3u];
    }
    case BlockSet::Ascii: {
        // Marks that sit in the upper and the lower half of a cell in every font, and one
        // that fills it: the strokes' edges stay where they are.
        constexpr std::array<char32_t, 4> Marks = {U' ', U'"', U'_', U'#'};
        return Marks[bits & 3u];
    }
    case BlockSet::Quadrants:
        return Quadrant[bits & 15u];
    case BlockSet::Sextants: {
        bits &= 63u;
        // The sextant block leaves out the four patterns that older blocks already have:
        // empty, the left half, the right half and the full cell.
        if (bits == 0) return U' ';
        if (bits == 21) return U'\u258C';
        if (bits == 42) return U'\u2590';
        if (bits == 63) return U'\u2588';
        return static_cast<char32_t>(0x1FB00 + bits - 1 - (bits > 21 ? 1 : 0) - (bits > 42 ? 1 : 0));
    }
    case BlockSet::Braille: {
        bits &= 255u;
        if (bits == 0) return U' ';
        // Our bits run row by row; the braille dots run down the left column (1 2 3), down
        // the right column (4 5 6), then the bottom row (7 8).
        constexpr std::array<unsigned, 8> Dot = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
        unsigned pattern = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((bits & (1u << i)) != 0) pattern |= Dot[i];
        }
        return static_cast<char32_t>(0x2800 + pattern);
    }
    }
    return U' ';
}

int nearest_sgr16(Rgb rgb) {
    int best = Xterm16[0].sgr;
    int bestDistance = distance(rgb, Xterm16[0].rgb);
    for (const PaletteColour& c : Xterm16) {
        const int d = distance(rgb, c.rgb);
        if (d < bestDistance) {
            best = c.sgr;
            bestDistance = d;
        }
    }
    return best;
}

int nearest_palette256(Rgb rgb) {
    int best = 16;
    int bestDistance = distance(rgb, {0, 0, 0});
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                const Rgb c{static_cast<std::uint8_t>(CubeLevel[static_cast<std::size_t>(r)]),
                            static_cast<std::uint8_t>(CubeLevel[static_cast<std::size_t>(g)]),
                            static_cast<std::uint8_t>(CubeLevel[static_cast<std::size_t>(b)])};
                const int d = distance(rgb, c);
                if (d < bestDistance) {
                    best = 16 + 36 * r + 6 * g + b;
                    bestDistance = d;
                }
            }
        }
    }
    for (int i = 0; i < 24; ++i) {
        const auto v = static_cast<std::uint8_t>(8 + 10 * i);
        const int d = distance(rgb, {v, v, v});
        if (d < bestDistance) {
            best = 232 + i;
            bestDistance = d;
        }
    }
    return best;
}

UnitShape cell_shape(const TermSize& size) {
    if (size.pixelWidth > 0 && size.pixelHeight > 0 && size.cols > 0 && size.rows > 0) {
        // A cell is pixelWidth / cols wide and pixelHeight / rows tall.
        const std::int64_t w = static_cast<std::int64_t>(size.pixelWidth) * size.rows;
        const std::int64_t h = static_cast<std::int64_t>(size.pixelHeight) * size.cols;
        // A report far from any real font is not believed.
        if (2 * h >= w && h <= 4 * w) {
            const std::int64_t common = std::gcd(w, h);
            return {w / common, h / common};
        }
    }
    return {1, 2};
}

void TermRenderer::Dirty::add(int c, int r) {
    if (empty()) {
        c0 = c1 = c;
        r0 = r1 = r;
        return;
    }
    c0 = std::min(c0, c);
    c1 = std::max(c1, c);
    r0 = std::min(r0, r);
    r1 = std::max(r1, r);
}

void TermRenderer::Dirty::add(const Dirty& other) {
    if (other.empty()) return;
    add(other.c0, other.r0);
    add(other.c1, other.r1);
}

TermRenderer::TermRenderer(BlockSet blocks, Phosphor ink, ColourDepth colours)
    : blocks_(blocks), shape_(block_shape(blocks)) {
    // Colour 1 in the ink, colour 0 black: true black where the terminal takes exact colours
    // (the cube's 16 is black in every 256-colour palette), its palette's black otherwise.
    const Rgb rgb = phosphor_rgb(ink);
    Appender a{colours_};
    a.text("\x1b[0;");
    switch (colours) {
    case ColourDepth::Direct:
        a.text("38;2;");
        a.number(rgb.r);
        a.text(";");
        a.number(rgb.g);
        a.text(";");
        a.number(rgb.b);
        a.text(";48;2;0;0;0m");
        break;
    case ColourDepth::Palette256:
        a.text("38;5;");
        a.number(nearest_palette256(rgb));
        a.text(";48;5;16m");
        break;
    case ColourDepth::Sixteen:
        a.number(nearest_sgr16(rgb));
        a.text(";40m");
        break;
    }
    coloursLength_ = a.n;

    // All storage for the largest area, once: no later size allocates. What depends on the size
    // is only reserved here and laid out by resize() for the size in use, so that memory which
    // a smaller terminal never uses is never touched (and never resident).
    for (AxisMap* map : {&xMap_, &yMap_}) {
        const int most = map == &xMap_ ? MaxAcross : MaxDown;
        const int pixels = map == &xMap_ ? ScreenWidth : ScreenHeight;
        map->first.reserve(static_cast<std::size_t>(most) + 1);
        // Each sub-pixel's taps are the pixels it overlaps: along the axis that is every pixel
        // once, and once more for each sub-pixel boundary inside a pixel.
        map->taps.reserve(static_cast<std::size_t>(most + pixels) + 2);
        map->reachFirst.assign(static_cast<std::size_t>(pixels), 0);
        map->reachLast.assign(static_cast<std::size_t>(pixels), 0);
    }
    rowSum_.assign(static_cast<std::size_t>(MaxAcross), 0.0f);
    coverage_.assign(static_cast<std::size_t>(MaxAcross), 0.0f);
    cellBits_.assign(static_cast<std::size_t>(MaxCols), 0u);
    placed_.reserve(MaxCells);
    shown_.reserve(MaxCells);
    out_.reserve(MaxFrameBytes);
    // Reserved, not touched: a kept change uses only the pages it fills.
    regionBefore_.reserve(ReplayWords);
    for (Repeat& r : repeats_) {
        r.before.reserve(ReplayWords);
        r.after.reserve(ReplayWords);
        r.graphics.reserve(ReplayWords);
        r.shown.reserve(ReplayCells);
        r.bytes.reserve(ReplayBytes);
    }
    for (Replay& r : replays_) {
        r.pixels.reserve(ReplayWords);
        r.before.reserve(ReplayCells);
        r.after.reserve(ReplayCells);
        r.bytes.reserve(ReplayBytes);
    }
    resize(TermSize{});
}

void TermRenderer::build_axis(AxisMap& map, int subPixels, int surfacePixels) {
    map.first.clear();
    map.taps.clear();
    std::fill(map.reachFirst.begin(), map.reachFirst.end(), subPixels);
    std::fill(map.reachLast.begin(), map.reachLast.end(), -1);
    const double span = static_cast<double>(surfacePixels) / subPixels;
    for (int s = 0; s < subPixels; ++s) {
        map.first.push_back(static_cast<int>(map.taps.size()));
        const double a = s * span;
        const double b = (s + 1) * span;
        const int p0 = static_cast<int>(std::floor(a));
        const int p1 = std::min(surfacePixels - 1, static_cast<int>(std::ceil(b)) - 1);
        for (int p = p0; p <= p1; ++p) {
            const double overlap = std::min<double>(b, p + 1) - std::max<double>(a, p);
            if (overlap > 1e-9) {
                map.taps.push_back({p, static_cast<float>(overlap / span)});
                int& first = map.reachFirst[static_cast<std::size_t>(p)];
                int& last = map.reachLast[static_cast<std::size_t>(p)];
                first = std::min(first, s);
                last = std::max(last, s);
            }
        }
    }
    map.first.push_back(static_cast<int>(map.taps.size()));
}

void TermRenderer::resize(const TermSize& size) {
    unsettled_ = false;  // the next frame is drawn whole, from the surface
    size_ = size;
    size_.cols = std::max(size.cols, 1);
    size_.rows = std::max(size.rows, 1);
    const int cols = std::min(size_.cols, MaxCols);
    const int rows = std::min(size_.rows, MaxRows);
    area_ = CellBox{(size_.cols - cols) / 2, (size_.rows - rows) / 2, cols, rows};
    tooSmall_ = cols < MinCols || rows < MinRows;
    if (tooSmall_) {
        box_ = CellBox{};
        across_ = down_ = 0;
    } else {
        const FitBox fit = fit_box(cols, rows, cell_shape(size_));
        box_ = CellBox{area_.col + fit.x, area_.row + fit.y, fit.width, fit.height};
        across_ = box_.cols * shape_.across;
        down_ = box_.rows * shape_.down;
        build_axis(xMap_, across_, ScreenWidth);
        build_axis(yMap_, down_, ScreenHeight);
    }
    // Within the storage reserved at construction: no allocation.
    const std::size_t cells = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
    shown_.assign(cells, TermCell{});
    placed_.assign(cells, '\0');
    placedCount_ = 0;
    // Text shows one terminal cell for one text cell whenever the area can hold the whole
    // 80 x 25 grid, centred, whatever the shape of the picture (an 80 x 25 terminal with cells
    // twice as tall as wide gives a 67 x 25 picture). Spread over a larger picture instead, the
    // lines of a paragraph would open uneven gaps between them; one to one they read as the
    // text screen they are.
    textBox_ = cols >= TextColumns && rows >= TextRows
                   ? CellBox{area_.col + (cols - TextColumns) / 2, area_.row + (rows - TextRows) / 2,
                             TextColumns, TextRows}
                   : CellBox{};
    full_ = true;
}

const TermCell& TermRenderer::cell(int col, int row) const {
    static const TermCell Blank{};
    const int c = col - area_.col;
    const int r = row - area_.row;
    if (c < 0 || r < 0 || c >= area_.cols || r >= area_.rows) return Blank;
    if (unsettled_) {
        // Left by the last repeat and not yet taken into shown_.
        const Dirty cells = shown_reach(region_);
        if (c >= cells.c0 && c <= cells.c1 && r >= cells.r0 && r <= cells.r1) {
            const auto width = static_cast<std::size_t>(cells.c1 - cells.c0 + 1);
            return repeats_[static_cast<std::size_t>(regionState_)]
                .shown[static_cast<std::size_t>(r - cells.r0) * width + static_cast<std::size_t>(c - cells.c0)];
        }
    }
    return shown_[static_cast<std::size_t>(r * area_.cols + c)];
}

bool TermRenderer::text_intact(const Surface& surface, int row, int column) const {
    const char ch = surface.text_at(row, column);
    if (ch < 32 || ch > 126) return false;
    // The record only counts while the pixels still show that character.
    const int x0 = (column - 1) * CellSize;
    const int y0 = (row - 1) * CellSize;
    for (int y = 0; y < CellSize; ++y) {
        if (surface.row_bits(x0, y0 + y, CellSize) != reversed_bits(font_row(ch, y))) return false;
    }
    return true;
}

void TermRenderer::mask_text_cells(const SurfaceRect& rect) {
    // The pixels of cells shown as characters are left out of the blocks, so that a block
    // cell that straddles such a cell does not show part of the character beside it.
    for (int r = rect.y0 / CellSize; r <= rect.y1 / CellSize; ++r) {
        for (int c = rect.x0 / CellSize; c <= rect.x1 / CellSize; ++c) {
            if (textShown_[static_cast<std::size_t>(r * TextColumns + c)] == '\0') continue;
            for (int y = 0; y < CellSize; ++y) graphics_.clear_span(r * CellSize + y, c * CellSize, c * CellSize + CellSize - 1);
        }
    }
}

void TermRenderer::sum_row(int y, int u0, int u1) {
    // Row y of the graphics summed over the columns of each sub-pixel column u0 to u1.
    for (int u = u0; u <= u1; ++u) {
        float s = 0.0f;
        for (int t = xMap_.first[static_cast<std::size_t>(u)]; t < xMap_.first[static_cast<std::size_t>(u) + 1]; ++t) {
            const Tap& tap = xMap_.taps[static_cast<std::size_t>(t)];
            if (graphics_.at(tap.pixel, y)) s += tap.weight;
        }
        rowSum_[static_cast<std::size_t>(u)] = s;
    }
}

TermRenderer::Dirty TermRenderer::cells_reached(const SurfaceRect& rect) const {
    Dirty d;
    if (tooSmall_ || rect.empty()) return d;
    const int u0 = xMap_.reachFirst[static_cast<std::size_t>(rect.x0)];
    const int u1 = xMap_.reachLast[static_cast<std::size_t>(rect.x1)];
    const int v0 = yMap_.reachFirst[static_cast<std::size_t>(rect.y0)];
    const int v1 = yMap_.reachLast[static_cast<std::size_t>(rect.y1)];
    const int col = box_.col - area_.col;
    const int row = box_.row - area_.row;
    d.add(col + u0 / shape_.across, row + v0 / shape_.down);
    d.add(col + u1 / shape_.across, row + v1 / shape_.down);
    return d;
}

void TermRenderer::place(int col, int row, char ch) {
    if (col < 0 || row < 0 || col >= area_.cols || row >= area_.rows) return;
    if (placedCount_ >= static_cast<int>(placedAt_.size())) return;
    const int i = row * area_.cols + col;
    placed_[static_cast<std::size_t>(i)] = ch;
    placedAt_[static_cast<std::size_t>(placedCount_++)] = i;
}

TermRenderer::Dirty TermRenderer::lay_out_text() {
    Dirty d;
    for (int i = 0; i < placedCount_; ++i) {
        const int at = placedAt_[static_cast<std::size_t>(i)];
        placed_[static_cast<std::size_t>(at)] = '\0';
        d.add(at % area_.cols, at / area_.cols);
    }
    placedCount_ = 0;
    const bool anyText = std::any_of(textShown_.begin(), textShown_.end(), [](char ch) { return !blank_or_none(ch); });
    if (textBox_.cols > 0) {
        lay_out_one_to_one();
    } else if (anyText) {
        lay_out_fitted();
    } else if (tooSmall_) {
        lay_out_notice();
    }
    for (int i = 0; i < placedCount_; ++i) {
        const int at = placedAt_[static_cast<std::size_t>(i)];
        d.add(at % area_.cols, at / area_.cols);
    }
    return d;
}

void TermRenderer::lay_out_one_to_one() {
    const int col = textBox_.col - area_.col;
    const int row = textBox_.row - area_.row;
    for (int r = 0; r < TextRows; ++r) {
        for (int c = 0; c < TextColumns; ++c) {
            const char ch = textShown_[static_cast<std::size_t>(r * TextColumns + c)];
            if (ch != '\0') place(col + c, row + r, ch);
        }
    }
}

// Printed text in an area smaller than the 80 x 25 grid: every line of text stays a line, in
// the order of the rows. Rows with text next to each other make a paragraph. A paragraph
// whose lines all fit across keeps them as they are, each one centred about where it stood
// in the grid; a paragraph with a longer line is wrapped anew at its blanks to the width,
// left-aligned in a block centred across (a word longer than the width is cut). Each
// paragraph goes to the row its first line's row scales to, moved down as far as the one
// above needs and up as far as the ones below need. Where the rows do not hold every line,
// the longest paragraph loses its last line until they do, and when every paragraph is down
// to one line, the middle ones go.
void TermRenderer::lay_out_fitted() {
    const int width = area_.cols;
    const int height = area_.rows;
    int words = 0;
    int pieces = 0;
    int blocks = 0;
    const auto at = [this](int row, int col) { return textShown_[static_cast<std::size_t>((row - 1) * TextColumns + col - 1)]; };
    // The first and last column of a row's non-blank text, 0 when it has none.
    const auto extent = [&](int row, int& first, int& last) {
        first = last = 0;
        for (int c = 1; c <= TextColumns; ++c) {
            if (blank_or_none(at(row, c))) continue;
            if (first == 0) first = c;
            last = c;
        }
        return first != 0;
    };

    int r = 1;
    while (r <= TextRows) {
        int first = 0;
        int last = 0;
        if (!extent(r, first, last)) {
            ++r;
            continue;
        }
        int end = r;  // one past the paragraph's last row
        bool fits = true;
        while (end <= TextRows && extent(end, first, last)) {
            fits = fits && last - first + 1 <= width;
            ++end;
        }
        Block& block = blockList_[static_cast<std::size_t>(blocks++)];
        block = Block{pieces, pieces, r, 0, fits};
        const int paragraphWords = words;
        for (int row = r; row < end; ++row) {
            extent(row, first, last);
            if (fits) {
                const int length = last - first + 1;
                words_[static_cast<std::size_t>(words)] = Word{row, first, length};
                int col = 0;
                if (width >= TextColumns) {
                    col = (width - TextColumns) / 2 + first - 1;
                } else {
                    const double centre = (first - 1) + length / 2.0;
                    col = static_cast<int>(std::floor(centre * width / TextColumns - length / 2.0 + 0.5));
                    col = std::clamp(col, 0, width - length);
                }
                pieces_[static_cast<std::size_t>(pieces++)] = Piece{words, words + 1, length, col};
                ++words;
                continue;
            }
            // The row's words, cut to the width where longer.
            int c = first;
            while (c <= last) {
                if (blank_or_none(at(row, c))) {
                    ++c;
                    continue;
                }
                int length = 0;
                while (c + length <= last && !blank_or_none(at(row, c + length)) && length < width) ++length;
                words_[static_cast<std::size_t>(words++)] = Word{row, c, length};
                c += length;
            }
        }
        if (!fits) {
            int w = paragraphWords;
            int pieceStart = w;
            int length = 0;
            int widest = 0;
            for (; w < words; ++w) {
                const int wordLength = words_[static_cast<std::size_t>(w)].length;
                if (length == 0) {
                    length = wordLength;
                } else if (length + 1 + wordLength <= width) {
                    length += 1 + wordLength;
                } else {
                    pieces_[static_cast<std::size_t>(pieces++)] = Piece{pieceStart, w, length, 0};
                    widest = std::max(widest, length);
                    pieceStart = w;
                    length = wordLength;
                }
            }
            pieces_[static_cast<std::size_t>(pieces++)] = Piece{pieceStart, words, length, 0};
            widest = std::max(widest, length);
            for (int p = block.pieceFirst; p < pieces; ++p) pieces_[static_cast<std::size_t>(p)].col = (width - widest) / 2;
        }
        block.pieceEnd = pieces;
        r = end;
    }

    // Fewer rows than lines: the longest paragraph gives up its last line, then the middle
    // paragraphs go.
    const auto lines = [this](int b) {
        const Block& block = blockList_[static_cast<std::size_t>(b)];
        return block.pieceEnd - block.pieceFirst;
    };
    int total = 0;
    for (int b = 0; b < blocks; ++b) total += lines(b);
    while (total > height) {
        int longest = 0;
        for (int b = 0; b < blocks; ++b) {
            if (lines(b) >= lines(longest)) longest = b;
        }
        if (lines(longest) > 1) {
            --blockList_[static_cast<std::size_t>(longest)].pieceEnd;
        } else {
            int live = 0;
            for (int b = 0; b < blocks; ++b) live += lines(b);
            int middle = live / 2;
            for (int b = 0; b < blocks; ++b) {
                if (lines(b) == 0) continue;
                if (middle-- == 0) {
                    Block& gone = blockList_[static_cast<std::size_t>(b)];
                    gone.pieceEnd = gone.pieceFirst;
                    break;
                }
            }
        }
        --total;
    }

    // Rows: where each paragraph's first row scales to, then pushed down past the paragraph
    // above, then up to leave room for those below.
    int below = 0;
    for (int b = 0; b < blocks; ++b) {
        Block& block = blockList_[static_cast<std::size_t>(b)];
        if (lines(b) == 0) continue;
        const int wanted = height >= TextRows ? (height - TextRows) / 2 + block.firstRow - 1
                                              : (2 * block.firstRow - 1) * height / (2 * TextRows);
        block.row = std::max(wanted, below);
        below = block.row + lines(b);
    }
    int limit = height;
    for (int b = blocks - 1; b >= 0; --b) {
        Block& block = blockList_[static_cast<std::size_t>(b)];
        if (lines(b) == 0) continue;
        block.row = std::min(block.row, limit - lines(b));
        limit = block.row;
    }

    for (int b = 0; b < blocks; ++b) {
        const Block& block = blockList_[static_cast<std::size_t>(b)];
        for (int p = block.pieceFirst; p < block.pieceEnd; ++p) {
            const Piece& piece = pieces_[static_cast<std::size_t>(p)];
            const int row = block.row + (p - block.pieceFirst);
            int col = piece.col;
            for (int w = piece.wordFirst; w < piece.wordEnd; ++w) {
                const Word& word = words_[static_cast<std::size_t>(w)];
                if (w > piece.wordFirst) place(col++, row, ' ');
                for (int i = 0; i < word.length; ++i, ++col) {
                    const char ch = at(word.row, word.col + i);
                    // A kept line's gaps where nothing was printed are left to the picture.
                    if (ch != '\0') place(col, row, ch);
                }
            }
        }
    }
}

void TermRenderer::lay_out_notice() {
    const int width = area_.cols;
    const int height = area_.rows;
    for (const std::string_view notice : TooSmallNotices) {
        // Broken into lines at blanks; a word wider than the terminal rules the form out.
        struct Line {
            std::size_t from, length;
        };
        std::array<Line, 8> lines{};
        int count = 0;
        bool fits = true;
        std::size_t i = 0;
        while (i < notice.size() && fits) {
            std::size_t end = notice.find(' ', i);
            if (end == std::string_view::npos) end = notice.size();
            const std::size_t word = end - i;
            if (word > static_cast<std::size_t>(width)) {
                fits = false;
            } else if (count > 0 && lines[static_cast<std::size_t>(count - 1)].length + 1 + word <=
                                        static_cast<std::size_t>(width)) {
                lines[static_cast<std::size_t>(count - 1)].length += 1 + word;
            } else if (count < static_cast<int>(lines.size())) {
                lines[static_cast<std::size_t>(count++)] = Line{i, word};
            } else {
                fits = false;
            }
            i = end + 1;
        }
        if (!fits || count > height) continue;
        const int top = (height - count) / 2;
        for (int l = 0; l < count; ++l) {
            const Line& line = lines[static_cast<std::size_t>(l)];
            const int col = (width - static_cast<int>(line.length)) / 2;
            for (std::size_t k = 0; k < line.length; ++k) place(col + static_cast<int>(k), top + l, notice[line.from + k]);
        }
        return;
    }
}

void TermRenderer::redraw(const Dirty& cells, bool everything) {
    const int boxCol = box_.col - area_.col;
    const int boxRow = box_.row - area_.row;
    int cursorCol = -1;
    int cursorRow = -1;
    for (int r = cells.r0; r <= cells.r1; ++r) {
        // The blocks of the cells of this row that the picture covers.
        const int from = std::max(cells.c0, boxCol);
        const int to = std::min(cells.c1, boxCol + box_.cols - 1);
        const bool blocks = !tooSmall_ && r >= boxRow && r < boxRow + box_.rows && from <= to;
        if (blocks) {
            const int cellRow = r - boxRow;
            const int u0 = (from - boxCol) * shape_.across;
            const int u1 = (to - boxCol + 1) * shape_.across;
            for (int subRow = 0; subRow < shape_.down; ++subRow) {
                const int v = cellRow * shape_.down + subRow;
                std::fill(coverage_.begin() + u0, coverage_.begin() + u1, 0.0f);
                for (int t = yMap_.first[static_cast<std::size_t>(v)]; t < yMap_.first[static_cast<std::size_t>(v) + 1]; ++t) {
                    const Tap& tap = yMap_.taps[static_cast<std::size_t>(t)];
                    sum_row(tap.pixel, u0, u1 - 1);
                    const float* sums = rowSum_.data();
                    for (int u = u0; u < u1; ++u) coverage_[static_cast<std::size_t>(u)] += tap.weight * sums[u];
                }
                for (int cx = from - boxCol; cx <= to - boxCol; ++cx) {
                    unsigned& bits = cellBits_[static_cast<std::size_t>(cx)];
                    if (subRow == 0) bits = 0;
                    for (int i = 0; i < shape_.across; ++i) {
                        // A hair below the threshold, so that a share that is exactly the
                        // threshold in real numbers is not lost to rounding.
                        if (coverage_[static_cast<std::size_t>(cx * shape_.across + i)] >= threshold_ - 1e-4f) {
                            bits |= 1u << (subRow * shape_.across + i);
                        }
                    }
                }
            }
        }
        // Some terminals (xterm with an outline font) draw a block character a pixel wider
        // than its cell; drawing the cell to its right paints over that again. So after a
        // cell that changed, the next one is written too, changed or not: a change never
        // leaves a sliver of what was there before.
        bool repaintNext = false;
        const int last = everything ? cells.c1 : std::min(cells.c1 + 1, area_.cols - 1);
        for (int c = cells.c0; c <= last; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * area_.cols + c);
            TermCell want = shown_[i];
            if (c <= cells.c1) {
                want = TermCell{};
                if (placed_[i] != '\0') {
                    want = TermCell{static_cast<unsigned char>(placed_[i]), true};
                } else if (blocks && c >= from && c <= to) {
                    want = TermCell{block_glyph(blocks_, cellBits_[static_cast<std::size_t>(c - boxCol)]), false};
                }
            }
            const bool changed = everything || want != shown_[i];
            if (!changed && !repaintNext) continue;
            repaintNext = changed;
            if (r != cursorRow || c != cursorCol) emit_move(area_.col + c, area_.row + r);
            emit_glyph(want.glyph);
            shown_[i] = want;
            cursorRow = r;
            cursorCol = c + 1;
        }
    }
}

SurfaceRect TermRenderer::cells_read(const Dirty& cells) const {
    const int boxCol = box_.col - area_.col;
    const int boxRow = box_.row - area_.row;
    const int u0 = std::max(0, (cells.c0 - boxCol) * shape_.across);
    const int u1 = std::min(across_ - 1, (cells.c1 - boxCol + 1) * shape_.across - 1);
    const int v0 = std::max(0, (cells.r0 - boxRow) * shape_.down);
    const int v1 = std::min(down_ - 1, (cells.r1 - boxRow + 1) * shape_.down - 1);
    if (u1 < u0 || v1 < v0) return {};
    const auto first = [](const AxisMap& m, int s) { return m.taps[static_cast<std::size_t>(m.first[static_cast<std::size_t>(s)])].pixel; };
    const auto last = [](const AxisMap& m, int s) { return m.taps[static_cast<std::size_t>(m.first[static_cast<std::size_t>(s) + 1] - 1)].pixel; };
    return SurfaceRect{first(xMap_, u0), first(yMap_, v0), last(xMap_, u1), last(yMap_, v1)};
}

SurfaceRect TermRenderer::shown_part(const Dirty& cells) const {
    return SurfaceRect{cells.c0, cells.r0, std::min(cells.c1 + 1, area_.cols - 1), cells.r1};
}

void TermRenderer::copy_shown(const Dirty& cells, std::vector<TermCell>& out) const {
    copy_part(shown_.data(), static_cast<std::size_t>(area_.cols), shown_part(cells), out);
}

bool TermRenderer::same_shown(const Dirty& cells, const std::vector<TermCell>& want) const {
    return part_holds(shown_.data(), static_cast<std::size_t>(area_.cols), shown_part(cells), want);
}

bool TermRenderer::replay(const SurfaceRect& graphics, const Dirty& cells) {
    for (Replay& r : replays_) {
        if (r.generation != generation_ || !(r.graphics == graphics) || r.cells.c0 != cells.c0 ||
            r.cells.c1 != cells.c1 || r.cells.r0 != cells.r0 || r.cells.r1 != cells.r1)
            continue;
        if (!graphics_.same(r.read, r.pixels)) continue;
        if (!same_shown(cells, r.before)) continue;
        // The same change on the same picture: what working it out gave, again.
        put_part(shown_.data(), static_cast<std::size_t>(area_.cols), shown_part(cells), r.after);
        out_.assign(r.bytes);
        r.lastUse = ++uses_;
        return true;
    }
    return false;
}

TermRenderer::Replay* TermRenderer::begin_keeping(const SurfaceRect& graphics, const Dirty& cells) {
    const SurfaceRect read = cells_read(cells);
    if (read.empty()) return nullptr;
    const auto area = [](int x0, int y0, int x1, int y1) {
        return static_cast<std::size_t>(x1 - x0 + 1) * static_cast<std::size_t>(y1 - y0 + 1);
    };
    const int last = std::min(cells.c1 + 1, area_.cols - 1);
    if (area(cells.c0, cells.r0, last, cells.r1) > ReplayCells || area(read.x0, read.y0, read.x1, read.y1) > ReplayPixels)
        return nullptr;
    // The one used longest ago (or never) makes room.
    Replay* r = &replays_[0];
    for (Replay& c : replays_) {
        if (c.generation != generation_) {
            r = &c;
            break;
        }
        if (c.lastUse < r->lastUse) r = &c;
    }
    r->generation = 0;  // until it is complete
    r->graphics = graphics;
    r->cells = cells;
    r->read = read;
    graphics_.gather(read, r->pixels);
    copy_shown(cells, r->before);
    return r;
}

void TermRenderer::finish_keeping(Replay& r) {
    if (out_.size() > ReplayBytes) return;
    copy_shown(r.cells, r.after);
    r.bytes.assign(out_);
    r.generation = generation_;
    r.lastUse = ++uses_;
}

namespace {
bool holds(const SurfaceRect& outer, const SurfaceRect& inner) {
    return inner.empty() || (!outer.empty() && inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 &&
                             inner.y1 <= outer.y1);
}
std::size_t area_of(const SurfaceRect& r) {
    return r.empty() ? 0 : static_cast<std::size_t>(r.x1 - r.x0 + 1) * static_cast<std::size_t>(r.y1 - r.y0 + 1);
}
}  // namespace

TermRenderer::Dirty TermRenderer::shown_reach(const SurfaceRect& rect) const {
    Dirty d = cells_reached(rect);
    if (!d.empty()) d.c1 = std::min(d.c1 + 1, area_.cols - 1);
    return d;
}

bool TermRenderer::text_as_seen(const Surface& surface, const SurfaceRect& rect) const {
    const std::size_t c0 = static_cast<std::size_t>(rect.x0 / CellSize);
    const std::size_t width = static_cast<std::size_t>(rect.x1 / CellSize) - c0 + 1;
    for (int r = rect.y0 / CellSize; r <= rect.y1 / CellSize; ++r) {
        const std::size_t i = static_cast<std::size_t>(r) * TextColumns + c0;
        if (std::memcmp(surface.text.data() + i, seenText_.data() + i, width) != 0) return false;
    }
    return true;
}

bool TermRenderer::repeat(const Surface& surface, const SurfaceRect& written) {
    if (tooSmall_ || regionState_ < 0 || !holds(region_, written)) return false;
    const SurfaceRect& g = region_;
    for (std::size_t i = 0; i < repeats_.size(); ++i) {
        Repeat& r = repeats_[i];
        // Kept from the picture the part shows now, to the one the surface has there now.
        if (r.generation != generation_ || r.epoch != repeatEpoch_ || r.follows != regionState_) continue;
        if (!part_is(surface.pixels, g, r.after)) continue;
        if (!text_as_seen(surface, g)) return false;
        // The same picture before and after as when it was kept: what working it out gave, again.
        // The cells and pictures it left are taken when a frame is next worked out
        // (settle); until then cell() reads the cells from here.
        out_.assign(r.bytes);
        r.lastUse = ++uses_;
        regionState_ = static_cast<int>(i);
        unsettled_ = true;
        return true;
    }
    return false;
}

void TermRenderer::settle() {
    if (!unsettled_) return;
    unsettled_ = false;
    const Repeat& r = repeats_[static_cast<std::size_t>(regionState_)];
    const SurfaceRect& g = region_;
    seen_.scatter(g, r.after);
    graphics_.scatter(g, r.graphicsAsAfter ? r.after : r.graphics);
    const Dirty cells = shown_reach(g);
    put_part(shown_.data(), static_cast<std::size_t>(area_.cols), SurfaceRect{cells.c0, cells.r0, cells.c1, cells.r1}, r.shown);
}

void TermRenderer::after_frame(const Surface& surface, const SurfaceRect& written, const SurfaceRect& changed,
                               std::uint64_t generationBefore) {
    // Nothing changed: what was kept holds. A change of the part kept, and of nothing else (no
    // text, no layout), leaves it holding too; anything else makes it stale, and the part
    // written is the one kept from now on, where it is small enough.
    const bool plain = generation_ == generationBefore && !textMoved_;
    if (changed.empty() && plain) return;
    regionState_ = -1;  // the part now shows a picture no kept frame is known to leave, unless kept below
    if (!plain || !(written == region_)) {
        ++repeatEpoch_;
        region_ = area_of(written) <= ReplayPixels ? written : SurfaceRect{};
    }
    if (!plain || changed.empty() || region_.empty() || tooSmall_) return;
    const SurfaceRect& g = region_;
    const int u0 = xMap_.reachFirst[static_cast<std::size_t>(g.x0)];
    const int u1 = xMap_.reachLast[static_cast<std::size_t>(g.x1)];
    const Dirty cells = shown_reach(g);
    if (regionBefore_.size() != packed_size(g) || out_.size() > ReplayBytes || cells.empty() || u1 < u0 ||
        area_of(SurfaceRect{cells.c0, cells.r0, cells.c1, cells.r1}) > ReplayCells)
        return;
    std::size_t k = 0;
    for (std::size_t i = 0; i < repeats_.size(); ++i) {
        const Repeat& c = repeats_[i];
        if (c.generation != generation_ || c.epoch != repeatEpoch_) {
            k = i;
            break;
        }
        if (c.lastUse < repeats_[k].lastUse) k = i;
    }
    Repeat* r = &repeats_[k];
    const int self = static_cast<int>(k);
    r->generation = 0;  // until it is complete
    for (Repeat& c : repeats_) {
        if (c.follows == self) c.follows = -1;
    }
    gather_part(surface.pixels, g, r->after);
    // A repeat copies the surface's pixels as seen_: kept only where they are what seen_ holds.
    if (!seen_.same(g, r->after)) return;
    r->before.assign(regionBefore_.begin(), regionBefore_.end());
    r->graphicsAsAfter = graphics_.same(g, r->after);
    if (r->graphicsAsAfter) {
        r->graphics.clear();
    } else {
        graphics_.gather(g, r->graphics);
    }
    copy_part(shown_.data(), static_cast<std::size_t>(area_.cols), SurfaceRect{cells.c0, cells.r0, cells.c1, cells.r1}, r->shown);
    r->bytes.assign(out_);
    r->generation = generation_;
    r->epoch = repeatEpoch_;
    r->lastUse = ++uses_;
    // Which kept frame starts from the picture another leaves: found once here, by the pixels.
    r->follows = -1;
    for (std::size_t i = 0; i < repeats_.size(); ++i) {
        Repeat& c = repeats_[i];
        if (i == k || c.generation != generation_ || c.epoch != repeatEpoch_) continue;
        if (c.after == r->before) r->follows = static_cast<int>(i);
        if (c.before == r->after) c.follows = self;
    }
    regionState_ = self;
}

void TermRenderer::render_all(const Surface& surface) {
    ++generation_;
    regionState_ = -1;
    const double subPixelSide =
        tooSmall_ ? 1.0
                  : std::max(static_cast<double>(ScreenWidth) / across_, static_cast<double>(ScreenHeight) / down_);
    threshold_ = static_cast<float>(thinLine_ > 0 ? std::min(0.5, thinLine_ / subPixelSide) : 0.5);
    seen_.copy_all(surface);
    seenText_ = surface.text;
    for (int r = 1; r <= TextRows; ++r) {
        for (int c = 1; c <= TextColumns; ++c) {
            textShown_[static_cast<std::size_t>((r - 1) * TextColumns + c - 1)] =
                text_intact(surface, r, c) ? surface.text_at(r, c) : '\0';
        }
    }
    const SurfaceRect whole{0, 0, ScreenWidth - 1, ScreenHeight - 1};
    graphics_.copy_all(surface);
    mask_text_cells(whole);
    (void)lay_out_text();

    emit(BeginUpdate);
    emit(colour_sequence());
    if (area_.cols != size_.cols || area_.rows != size_.rows) emit(EraseAll);
    redraw(Dirty{0, 0, area_.cols - 1, area_.rows - 1}, true);
    emit(EndUpdate);
}

void TermRenderer::render_changes(const Surface& surface, const SurfaceRect& changed, const SurfaceRect& written) {
    // The surface pixels whose part in the picture may differ: those that changed, and the
    // cells of text that came or went (shown as characters, their pixels are not blocks).
    SurfaceRect graphics = changed;
    const auto widen = [&graphics](int x0, int y0, int x1, int y1) {
        if (graphics.empty()) {
            graphics = SurfaceRect{x0, y0, x1, y1};
            return;
        }
        graphics.x0 = std::min(graphics.x0, x0);
        graphics.y0 = std::min(graphics.y0, y0);
        graphics.x1 = std::max(graphics.x1, x1);
        graphics.y1 = std::max(graphics.y1, y1);
    };
    bool layoutChanged = false;
    const auto examine = [&](int r, int c) {  // text row and column, counted from 0
        const char now = text_intact(surface, r + 1, c + 1) ? surface.text_at(r + 1, c + 1) : '\0';
        char& shown = textShown_[static_cast<std::size_t>(r * TextColumns + c)];
        if (now == shown) return;
        shown = now;
        layoutChanged = true;
        widen(c * CellSize, r * CellSize, c * CellSize + CellSize - 1, r * CellSize + CellSize - 1);
    };
    if (!changed.empty()) {
        for (int r = changed.y0 / CellSize; r <= changed.y1 / CellSize; ++r)
            for (int c = changed.x0 / CellSize; c <= changed.x1 / CellSize; ++c) examine(r, c);
        for (int y = changed.y0; y <= changed.y1; ++y)
            seen_.copy_row(y, changed.x0, changed.x1, surface);
    }
    // Text is recorded only where pixels are written, so only the cells written can hold new text.
    const int cellRight = std::min(written.x1, ScreenWidth - 1) / CellSize;
    const int cellBottom = std::min(written.y1, ScreenHeight - 1) / CellSize;
    for (int r = std::max(written.y0, 0) / CellSize; r <= cellBottom; ++r) {
        for (int c = std::max(written.x0, 0) / CellSize; c <= cellRight; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * TextColumns + c);
            if (surface.text[i] == seenText_[i]) continue;
            seenText_[i] = surface.text[i];
            textMoved_ = true;
            examine(r, c);
        }
    }

    Dirty cells;
    Replay* keeping = nullptr;
    if (layoutChanged) ++generation_;  // text came or went: what was kept shows the old layout
    if (!graphics.empty()) {
        for (int y = graphics.y0; y <= graphics.y1; ++y)
            graphics_.copy_row(y, graphics.x0, graphics.x1, surface);
        mask_text_cells(graphics);
        cells = cells_reached(graphics);
        if (!tooSmall_ && !layoutChanged && !cells.empty()) {
            if (replay(graphics, cells)) return;
            keeping = begin_keeping(graphics, cells);
        }
    }
    if (layoutChanged) cells.add(lay_out_text());
    if (cells.empty()) return;

    emit(BeginUpdate);
    const std::size_t before = out_.size();
    redraw(cells, false);
    if (out_.size() == before) {
        out_.clear();  // the change reached no cell: nothing to write
    } else {
        emit(EndUpdate);
    }
    if (keeping != nullptr) finish_keeping(*keeping);
}

void TermRenderer::emit_glyph(char32_t g) {
    const auto c = static_cast<std::uint32_t>(g);
    if (c < 0x80) {
        out_.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out_.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out_.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out_.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out_.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void TermRenderer::emit_move(int col, int row) {
    // CSI row ; col H, both counted from 1, written without any formatting library.
    std::array<char, 16> buf{};
    std::size_t n = 0;
    auto number = [&](int v) {
        std::array<char, 6> digits{};
        std::size_t k = 0;
        do {
            digits[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0 && k < digits.size());
        while (k > 0) buf[n++] = digits[--k];
    };
    buf[n++] = '\x1b';
    buf[n++] = '[';
    number(row + 1);
    buf[n++] = ';';
    number(col + 1);
    buf[n++] = 'H';
    out_.append(buf.data(), n);
}

std::string_view TermRenderer::render(const Surface& surface) {
    out_.clear();
    SurfaceRect written = pending_;
    written.add(surface.touched);
    pending_ = SurfaceRect{};
    if (full_) {
        settle();
        render_all(surface);
        full_ = false;
        return out_;
    }
    if (written.empty()) return {};
    // The written part on the surface (a record may reach past its edges).
    const SurfaceRect part = on_surface_part(written);
    if (!part.empty() && repeat(surface, part)) return out_.empty() ? std::string_view{} : std::string_view{out_};
    settle();
    regionBefore_.clear();
    if (!tooSmall_ && !part.empty() && area_of(part) <= ReplayPixels)
        seen_.gather(part, regionBefore_);
    const std::uint64_t generationBefore = generation_;
    textMoved_ = false;
    const SurfaceRect changed = seen_.changed_rect(surface, written);
    render_changes(surface, changed, written);
    after_frame(surface, part, changed, generationBefore);
    if (out_.empty()) return {};
    return out_;
}

std::string_view block_set_name(BlockSet blocks) {
    switch (blocks) {
        case BlockSet::HalfBlocks: return "half";
        case BlockSet::Quadrants: return "quadrants";
        case BlockSet::Sextants: return "sextants";
        case BlockSet::Braille: return "braille";
        case BlockSet::Ascii: return "ascii";
    }
    return "sextants";
}

std::string_view colour_depth_name(ColourDepth colours) {
    switch (colours) {
        case ColourDepth::Sixteen: return "16";
        case ColourDepth::Palette256: return "256";
        case ColourDepth::Direct: return "direct";
    }
    return "16";
}

}  // namespace clx
