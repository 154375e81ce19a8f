// Draws the 640 x 200 surface as a grid of terminal character cells: a 4:3 picture centred in
// the terminal, each cell a block character standing for a few sub-pixels, and printed text
// shown as real characters wherever the terminal has room for the whole 80 x 25 text grid. Pure: it only
// turns surfaces into cells and cells into the bytes that bring a terminal up to date.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/screen.h"
#include "platform/fit.h"

namespace clx {

// How each terminal cell divides into sub-pixels.
enum class BlockSet {
    HalfBlocks,  // 1 x 2 per cell: ▀ ▄ █
    Quadrants,   // 2 x 2 per cell: ▘ ▝ ▖ ▗ and their unions
    Sextants,    // 2 x 3 per cell: the sextants from U+1FB00
    Braille,     // 2 x 4 per cell: the braille patterns from U+2800
};

// The sub-pixels of one cell, across and down.
struct BlockShape {
    int across;
    int down;
};
BlockShape block_shape(BlockSet blocks);
// The character that shows the sub-pixels in bits: bit (row * across + column) set for a lit
// sub-pixel, row 0 at the top, column 0 at the left.
char32_t block_glyph(BlockSet blocks, unsigned bits);

// The terminal's size in cells and, when it reports it, in pixels (0 when unknown).
struct TermSize {
    int cols = 80;
    int rows = 24;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// The shape of one cell: from the pixel size when the terminal reports a believable one (a
// cell between half as tall and four times as tall as it is wide), else twice as tall as wide.
// In lowest terms.
UnitShape cell_shape(const TermSize& size);

// A rectangle of cells, counted from 0.
struct CellBox {
    int col = 0;
    int row = 0;
    int cols = 0;
    int rows = 0;
    friend bool operator==(const CellBox&, const CellBox&) = default;
};

// The picture's box is fit_box (platform/fit.h) over the terminal's cells, of cell_shape.

// What one terminal cell shows.
struct TermCell {
    char32_t glyph = U' ';
    bool text = false;  // a character printed as text, not a block of sub-pixels
    friend bool operator==(const TermCell&, const TermCell&) = default;
};

class TermRenderer {
public:
    // Below this the terminal only shows a short notice that it is too small.
    static constexpr int MinCols = 20;
    static constexpr int MinRows = 6;
    static constexpr std::string_view TooSmallNotice = "Terminal too small for the clock";

    explicit TermRenderer(BlockSet blocks);

    // Takes a new terminal size; the next render redraws every cell.
    void resize(const TermSize& size);
    // The next render redraws every cell (after anything else wrote to the terminal).
    void invalidate() { full_ = true; }
    // A sub-pixel lights when its lit share reaches min(1/2, thinLine / the larger side of
    // the sub-pixel in surface pixels): a one-pixel stroke crossing it then still shows.
    // At 0 a sub-pixel lights at half coverage.
    void set_thin_line(double thinLine) { thinLine_ = thinLine; }

    // Renders the surface into the cells and returns the bytes that bring the terminal from
    // the previous frame to this one: only changed cells, inside a synchronized update.
    // The returned view stays valid until the next call.
    std::string_view render(const Surface& surface);

    [[nodiscard]] int cols() const { return size_.cols; }
    [[nodiscard]] int rows() const { return size_.rows; }
    [[nodiscard]] const TermCell& cell(int col, int row) const {
        return cells_[static_cast<std::size_t>(row * size_.cols + col)];
    }
    [[nodiscard]] CellBox picture() const { return box_; }
    [[nodiscard]] bool too_small() const { return tooSmall_; }
    // True when printed text is shown as characters at this size: whenever the terminal has
    // at least TextColumns x TextRows cells.
    [[nodiscard]] bool shows_text() const { return showsText_; }
    // The cells that the 80 x 25 text grid is laid over: 80 x 25 cells centred in the
    // terminal, one terminal cell for one text cell, whatever the shape of the picture.
    // Empty when no text shows.
    [[nodiscard]] CellBox text_grid() const { return textBox_; }
    // The terminal column where the text cell of column 1-80 begins, and the terminal row
    // of text row 1-25. Characters printed side by side are shown side by side, as a run
    // centred on the cells it covers; at the grid's own size each stands in its own cell.
    [[nodiscard]] int text_col(int column) const;
    [[nodiscard]] int text_row(int row) const;

private:
    struct Tap {
        int pixel;
        float weight;
    };
    // For each sub-pixel along one axis, the surface pixels it covers and their shares.
    struct AxisMap {
        std::vector<int> first;  // index into taps of each sub-pixel's first tap; one extra at the end
        std::vector<Tap> taps;
    };
    static void build_axis(AxisMap& map, int subPixels, int surfacePixels);

    void draw_blocks(const std::uint8_t* pixels);
    void find_text(const Surface& surface);
    const std::uint8_t* graphics_only(const Surface& surface);
    void draw_text();
    void draw_notice();
    void emit(std::string_view bytes) { out_.append(bytes); }
    void emit_glyph(char32_t glyph);
    void emit_move(int col, int row);

    BlockSet blocks_;
    BlockShape shape_;
    TermSize size_;
    CellBox box_;
    CellBox textBox_;  // where the text grid lies (see text_grid)
    bool tooSmall_ = false;
    bool showsText_ = false;
    bool full_ = true;
    double thinLine_ = 0.5;
    double subPixelSide_ = 1.0;  // the larger side of a sub-pixel, in surface pixels

    AxisMap xMap_;
    AxisMap yMap_;
    std::vector<float> rowSums_;   // ScreenHeight x sub-pixels across: each surface row summed per sub-pixel column
    std::vector<std::uint8_t> summedPixels_;  // what rowSums_ was summed from (empty: nothing yet)
    std::vector<float> coverage_;  // one row of sub-pixels
    std::vector<unsigned> cellBits_;  // the sub-pixels of one row of cells, gathered row by row
    std::array<char, TextRows * TextColumns> textShown_{};  // the characters shown as text (0: none)
    std::vector<std::uint8_t> graphics_;  // the surface without the cells shown as text
    std::vector<TermCell> cells_;
    std::vector<TermCell> shown_;  // what the terminal shows now
    std::string out_;
};

}  // namespace clx
