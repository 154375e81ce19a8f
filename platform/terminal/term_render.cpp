#include "platform/terminal/term_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace clx {

namespace {

// Colour 1 bright white on colour 0 black, whatever the terminal's own colours are.
constexpr std::string_view Colours = "\x1b[0;97;40m";
constexpr std::string_view BeginUpdate = "\x1b[?2026h";
constexpr std::string_view EndUpdate = "\x1b[?2026l";

// The quadrant characters by bits TL=1, TR=2, BL=4, BR=8.
constexpr std::array<char32_t, 16> Quadrant = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

}  // namespace

BlockShape block_shape(BlockSet blocks) {
    switch (blocks) {
    case BlockSet::HalfBlocks: return {1, 2};
    case BlockSet::Quadrants: return {2, 2};
    case BlockSet::Sextants: return {2, 3};
    case BlockSet::Braille: return {2, 4};
    }
    return {1, 2};
}

char32_t block_glyph(BlockSet blocks, unsigned bits) {
    switch (blocks) {
    case BlockSet::HalfBlocks: {
        constexpr std::array<char32_t, 4> Half = {U' ', U'\u2580', U'\u2584', U'\u2588'};
        return Half[bits & 3u];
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

TermRenderer::TermRenderer(BlockSet blocks)
    : blocks_(blocks), shape_(block_shape(blocks)), graphics_(static_cast<std::size_t>(ScreenWidth) * ScreenHeight) {
    resize(TermSize{});
}

void TermRenderer::build_axis(AxisMap& map, int subPixels, int surfacePixels) {
    map.first.clear();
    map.taps.clear();
    const double span = static_cast<double>(surfacePixels) / subPixels;
    for (int s = 0; s < subPixels; ++s) {
        map.first.push_back(static_cast<int>(map.taps.size()));
        const double a = s * span;
        const double b = (s + 1) * span;
        const int p0 = static_cast<int>(std::floor(a));
        const int p1 = std::min(surfacePixels - 1, static_cast<int>(std::ceil(b)) - 1);
        for (int p = p0; p <= p1; ++p) {
            const double overlap = std::min<double>(b, p + 1) - std::max<double>(a, p);
            if (overlap > 1e-9) map.taps.push_back({p, static_cast<float>(overlap / span)});
        }
    }
    map.first.push_back(static_cast<int>(map.taps.size()));
}

void TermRenderer::resize(const TermSize& size) {
    size_ = size;
    size_.cols = std::max(size.cols, 1);
    size_.rows = std::max(size.rows, 1);
    tooSmall_ = size_.cols < MinCols || size_.rows < MinRows;
    if (tooSmall_) {
        box_ = CellBox{};
    } else {
        const FitBox fit = fit_box(size_.cols, size_.rows, cell_shape(size_));
        box_ = CellBox{fit.x, fit.y, fit.width, fit.height};
    }
    // Text shows as characters whenever the terminal can hold the whole grid: the 80 x 25
    // grid, one terminal cell for one text cell, centred in the terminal, whatever the shape
    // of the picture (an 80 x 25 terminal with cells twice as tall as wide gives a 67 x 25
    // picture). Spread over a larger picture instead, the lines of a paragraph would open
    // uneven gaps between them; one to one they read as the text screen they are.
    showsText_ = !tooSmall_ && size_.cols >= TextColumns && size_.rows >= TextRows;
    textBox_ = showsText_ ? CellBox{(size_.cols - TextColumns) / 2, (size_.rows - TextRows) / 2,
                                    TextColumns, TextRows}
                          : CellBox{};

    const std::size_t cellCount = static_cast<std::size_t>(size_.cols) * static_cast<std::size_t>(size_.rows);
    cells_.assign(cellCount, TermCell{});
    shown_.assign(cellCount, TermCell{});
    if (!tooSmall_) {
        const int across = box_.cols * shape_.across;
        const int down = box_.rows * shape_.down;
        build_axis(xMap_, across, ScreenWidth);
        build_axis(yMap_, down, ScreenHeight);
        rowSums_.assign(static_cast<std::size_t>(ScreenHeight) * static_cast<std::size_t>(across), 0.0f);
        summedPixels_.clear();
        coverage_.assign(static_cast<std::size_t>(across), 0.0f);
        cellBits_.assign(static_cast<std::size_t>(box_.cols), 0u);
        subPixelSide_ = std::max(static_cast<double>(ScreenWidth) / across,
                                 static_cast<double>(ScreenHeight) / down);
    }
    // The largest frame: every cell with a move at the start of each row, four bytes a cell.
    out_.clear();
    out_.reserve(cellCount * 14 + static_cast<std::size_t>(size_.rows) * 12 + 64);
    full_ = true;
}

int TermRenderer::text_col(int column) const {
    return textBox_.col + (column - 1) * textBox_.cols / TextColumns;
}

int TermRenderer::text_row(int row) const {
    return textBox_.row + (row - 1) * textBox_.rows / TextRows;
}

void TermRenderer::draw_blocks(const std::uint8_t* pixels) {
    const float threshold = static_cast<float>(thinLine_ > 0 ? std::min(0.5, thinLine_ / subPixelSide_) : 0.5);
    const int across = box_.cols * shape_.across;
    const int down = box_.rows * shape_.down;
    // Each surface row summed over the columns of every sub-pixel column. The running clock
    // changes only a few rows from one frame to the next, so a row whose pixels are the ones
    // it was last summed from keeps its sums.
    const bool haveSums = summedPixels_.size() == static_cast<std::size_t>(ScreenWidth) * ScreenHeight;
    if (!haveSums) summedPixels_.assign(static_cast<std::size_t>(ScreenWidth) * ScreenHeight, 0);
    for (int y = 0; y < ScreenHeight; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * ScreenWidth;
        std::uint8_t* summed = &summedPixels_[static_cast<std::size_t>(y) * ScreenWidth];
        if (haveSums && std::equal(row, row + ScreenWidth, summed)) continue;
        std::copy(row, row + ScreenWidth, summed);
        float* sums = &rowSums_[static_cast<std::size_t>(y) * static_cast<std::size_t>(across)];
        for (int u = 0; u < across; ++u) {
            float s = 0.0f;
            for (int t = xMap_.first[static_cast<std::size_t>(u)]; t < xMap_.first[static_cast<std::size_t>(u) + 1]; ++t) {
                const Tap& tap = xMap_.taps[static_cast<std::size_t>(t)];
                if (row[tap.pixel] != 0) s += tap.weight;
            }
            sums[u] = s;
        }
    }
    for (int v = 0; v < down; ++v) {
        std::fill(coverage_.begin(), coverage_.end(), 0.0f);
        for (int t = yMap_.first[static_cast<std::size_t>(v)]; t < yMap_.first[static_cast<std::size_t>(v) + 1]; ++t) {
            const Tap& tap = yMap_.taps[static_cast<std::size_t>(t)];
            const float* sums = &rowSums_[static_cast<std::size_t>(tap.pixel) * static_cast<std::size_t>(across)];
            for (int u = 0; u < across; ++u) coverage_[static_cast<std::size_t>(u)] += tap.weight * sums[u];
        }
        const int cellRow = box_.row + v / shape_.down;
        const int subRow = v % shape_.down;
        for (int cx = 0; cx < box_.cols; ++cx) {
            unsigned& bits = cellBits_[static_cast<std::size_t>(cx)];
            if (subRow == 0) bits = 0;
            for (int i = 0; i < shape_.across; ++i) {
                // A hair below the threshold, so that a share that is exactly the threshold
                // in real numbers is not lost to rounding.
                if (coverage_[static_cast<std::size_t>(cx * shape_.across + i)] >= threshold - 1e-4f) {
                    bits |= 1u << (subRow * shape_.across + i);
                }
            }
            if (subRow == shape_.down - 1) {
                cells_[static_cast<std::size_t>(cellRow * size_.cols + box_.col + cx)] =
                    TermCell{block_glyph(blocks_, bits), false};
            }
        }
    }
}

void TermRenderer::find_text(const Surface& surface) {
    for (int r = 1; r <= TextRows; ++r) {
        for (int c = 1; c <= TextColumns; ++c) {
            const char ch = surface.text_at(r, c);
            bool intact = ch >= 32 && ch <= 126;
            // The record only counts while the pixels still show that character.
            const int x0 = (c - 1) * CellSize;
            const int y0 = (r - 1) * CellSize;
            for (int y = 0; y < CellSize && intact; ++y) {
                const std::uint8_t bits = font_row(ch, y);
                for (int x = 0; x < CellSize; ++x) {
                    if (surface.at(x0 + x, y0 + y) != ((bits >> (7 - x)) & 1)) {
                        intact = false;
                        break;
                    }
                }
            }
            textShown_[static_cast<std::size_t>((r - 1) * TextColumns + (c - 1))] = intact ? ch : '\0';
        }
    }
}

const std::uint8_t* TermRenderer::graphics_only(const Surface& surface) {
    // The pixels of cells shown as characters are left out of the blocks, so that a block
    // cell that straddles such a cell does not show part of the character beside it.
    std::copy(surface.pixels.begin(), surface.pixels.end(), graphics_.begin());
    for (int r = 0; r < TextRows; ++r) {
        for (int c = 0; c < TextColumns; ++c) {
            if (textShown_[static_cast<std::size_t>(r * TextColumns + c)] == '\0') continue;
            for (int y = 0; y < CellSize; ++y) {
                auto line = graphics_.begin() + (r * CellSize + y) * ScreenWidth + c * CellSize;
                std::fill(line, line + CellSize, std::uint8_t{0});
            }
        }
    }
    return graphics_.data();
}

void TermRenderer::draw_text() {
    // A run of characters side by side stays side by side: placed cell by cell, a wider
    // picture would open gaps inside words. Each run is centred on where its cells lie in
    // the text grid, which at the grid's own size is one cell for one cell.
    // The characters are written over the blocks already drawn: where the grid lies over a
    // picture of another shape, a character can land on a block cell that also shows other
    // lit pixels, and there the character wins (its own pixels never reach the blocks).
    const int right = textBox_.col + textBox_.cols;
    for (int r = 1; r <= TextRows; ++r) {
        const char* line = &textShown_[static_cast<std::size_t>((r - 1) * TextColumns)];
        const int row = text_row(r);
        int c = 1;
        while (c <= TextColumns) {
            if (line[c - 1] == '\0') {
                ++c;
                continue;
            }
            const int first = c;
            while (c <= TextColumns && line[c - 1] != '\0') ++c;
            const int length = c - first;
            const int from = text_col(first);
            const int to = c <= TextColumns ? text_col(c) : right;  // where the run's cells end
            const int start = std::clamp(from + (to - from - length) / 2, from, std::max(from, to - length));
            for (int i = 0; i < length; ++i) {
                const auto ch = static_cast<unsigned char>(line[first - 1 + i]);
                cells_[static_cast<std::size_t>(row * size_.cols + start + i)] = TermCell{ch, true};
            }
        }
    }
}

void TermRenderer::draw_notice() {
    const std::string_view notice = size_.cols >= static_cast<int>(TooSmallNotice.size())
                                        ? TooSmallNotice
                                        : TooSmallNotice.substr(0, static_cast<std::size_t>(size_.cols));
    const int row = size_.rows / 2;
    const int col = (size_.cols - static_cast<int>(notice.size())) / 2;
    for (std::size_t i = 0; i < notice.size(); ++i) {
        cells_[static_cast<std::size_t>(row * size_.cols + col + static_cast<int>(i))] =
            TermCell{static_cast<char32_t>(notice[i]), true};
    }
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
    std::fill(cells_.begin(), cells_.end(), TermCell{});
    if (tooSmall_) {
        draw_notice();
    } else {
        if (showsText_) {
            find_text(surface);
            draw_blocks(graphics_only(surface));
            draw_text();
        } else {
            draw_blocks(surface.pixels.data());
        }
    }

    out_.clear();
    emit(BeginUpdate);
    if (full_) emit(Colours);
    int cursorCol = -1;
    int cursorRow = -1;
    for (int row = 0; row < size_.rows; ++row) {
        for (int col = 0; col < size_.cols; ++col) {
            const std::size_t i = static_cast<std::size_t>(row * size_.cols + col);
            if (!full_ && cells_[i] == shown_[i]) continue;
            if (row != cursorRow || col != cursorCol) emit_move(col, row);
            emit_glyph(cells_[i].glyph);
            shown_[i] = cells_[i];
            cursorRow = row;
            cursorCol = col + 1;
        }
    }
    emit(EndUpdate);
    full_ = false;
    return out_;
}

}  // namespace clx
