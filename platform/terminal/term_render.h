// Draws the 640 x 200 surface as a grid of terminal character cells: a 4:3 picture centred in
// the terminal, each cell a block character standing for a few sub-pixels, and printed text
// shown as real characters. Pure: it only turns surfaces into cells and cells into the bytes
// that bring a terminal up to date.
//
// The cost of a frame follows what changed on the surface, not the size of the terminal: the
// renderer keeps the surface it drew last and works again only on the cells that the changed
// pixels reach. Its storage is laid out once, for the largest area it ever draws (MaxCols x
// MaxRows cells); a larger terminal shows the picture in an area of that size, centred.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/screen.h"
#include "platform/fit.h"
#include "platform/phosphor.h"
#include "platform/terminal/packed_picture.h"

namespace clx {

// How each terminal cell divides into sub-pixels, and the characters that show them.
enum class BlockSet {
    HalfBlocks,  // 1 x 2 per cell: ▀ ▄ █
    Quadrants,   // 2 x 2 per cell: ▘ ▝ ▖ ▗ and their unions
    Sextants,    // 2 x 3 per cell: the sextants from U+1FB00
    Braille,     // 2 x 4 per cell: the braille patterns from U+2800
    Ascii,       // 1 x 2 per cell in plain ASCII: " (upper half), _ (lower half), # (both)
};

// The colours a terminal takes.
enum class ColourDepth {
    Sixteen,     // the 8 colours and their bright forms (SGR 30-37, 90-97)
    Palette256,  // the xterm palette of 256 (SGR 38;5;N)
    Direct,      // true colour, red, green and blue (SGR 38;2;R;G;B)
};

// The names of a block set as the user types them (--blocks), and of a colour depth.
std::string_view block_set_name(BlockSet blocks);
std::string_view colour_depth_name(ColourDepth colours);

// The sub-pixels of one cell, across and down.
struct BlockShape {
    int across;
    int down;
};
BlockShape block_shape(BlockSet blocks);
// The character that shows the sub-pixels in bits: bit (row * across + column) set for a lit
// sub-pixel, row 0 at the top, column 0 at the left.
char32_t block_glyph(BlockSet blocks, unsigned bits);

// The nearest colour to rgb among the 16 of xterm's default palette, as its SGR foreground
// code (30-37, 90-97); and among the colour cube and grey ramp of the 256-colour palette
// (16-255), whose values every terminal shares. Distances are plain squared differences of
// red, green and blue.
int nearest_sgr16(Rgb rgb);
int nearest_palette256(Rgb rgb);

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

// What one terminal cell shows.
struct TermCell {
    char32_t glyph = U' ';
    bool text = false;  // a character printed as text (or the renderer's own notice), not blocks
    friend bool operator==(const TermCell&, const TermCell&) = default;
};

class TermRenderer {
public:
    // Below this the terminal shows no picture: printed text if the surface holds any, else a
    // short notice that it is too small.
    static constexpr int MinCols = 20;
    static constexpr int MinRows = 6;
    // The largest area drawn: a 4K screen (3840 x 2160 pixels) of 8 x 8-pixel characters. A
    // larger terminal shows an area of this size, centred, and is blank around it.
    static constexpr int MaxCols = 480;
    static constexpr int MaxRows = 270;
    // The notice, in the longest of its forms that fits the terminal, broken into lines at
    // blanks; below the shortest form's size the terminal stays blank.
    static constexpr std::array<std::string_view, 3> TooSmallNotices = {
        "Terminal too small for the clock", "Terminal too small", "Too small"};

    // Colour 1 is drawn in `ink`, colour 0 in black, in the colours the terminal takes.
    explicit TermRenderer(BlockSet blocks, Phosphor ink = Phosphor::White,
                          ColourDepth colours = ColourDepth::Sixteen);

    // Takes a new terminal size; the next render redraws every cell.
    void resize(const TermSize& size);
    // The next render redraws every cell (after anything else wrote to the terminal).
    void invalidate() { full_ = true; }
    // A sub-pixel lights when its lit share reaches min(1/2, thinLine / the larger side of
    // the sub-pixel in surface pixels): a one-pixel stroke crossing it then still shows.
    // At 0 a sub-pixel lights at half coverage. Takes effect at the next full redraw.
    void set_thin_line(double thinLine) {
        thinLine_ = thinLine;
        full_ = true;
    }

    // Renders the surface into the cells and returns the bytes that bring the terminal from
    // the previous frame to this one: only changed cells, inside a synchronized update; no
    // bytes at all when no cell changed. The returned view stays valid until the next call.
    // Only the part of the surface that it records as written (Surface::touched) since the
    // last render is compared, together with what note() was given meanwhile.
    std::string_view render(const Surface& surface);
    // Takes note of a part of the surface written while no frame was rendered (a frame that
    // was presented while the terminal showed nothing of the clock).
    void note(const SurfaceRect& written) { pending_.add(written); }

    [[nodiscard]] int cols() const { return size_.cols; }
    [[nodiscard]] int rows() const { return size_.rows; }
    // What the cell of terminal column col, row row shows (after the last render).
    [[nodiscard]] const TermCell& cell(int col, int row) const;
    // The cells in use: the whole terminal, or MaxCols x MaxRows of it, centred.
    [[nodiscard]] CellBox area() const { return area_; }
    // The picture's box: fit_box (platform/fit.h) over the area's cells, of cell_shape.
    [[nodiscard]] CellBox picture() const { return box_; }
    [[nodiscard]] bool too_small() const { return tooSmall_; }
    // Where the 80 x 25 text grid lies one terminal cell for one text cell: centred in the
    // area, whenever the area has at least 80 x 25 cells. Empty in smaller terminals, where
    // printed lines are fitted to the terminal instead (see render in term_render.cpp).
    [[nodiscard]] CellBox text_grid() const { return textBox_; }
    // The colour setting written before every full redraw.
    [[nodiscard]] std::string_view colour_sequence() const {
        return {colours_.data(), coloursLength_};
    }

private:
    struct Tap {
        int pixel;
        float weight;
    };
    // For each sub-pixel along one axis, the surface pixels it covers and their shares; and for
    // each surface pixel the first and last sub-pixel that it reaches.
    struct AxisMap {
        std::vector<int> first;  // index into taps of each sub-pixel's first tap; one extra at the end
        std::vector<Tap> taps;
        std::vector<int> reachFirst;  // per surface pixel
        std::vector<int> reachLast;
    };
    static void build_axis(AxisMap& map, int subPixels, int surfacePixels);

    // A rectangle of cells in area coordinates, corners included; empty when c1 < c0.
    struct Dirty {
        int c0 = 0, r0 = 0, c1 = -1, r1 = -1;
        [[nodiscard]] bool empty() const { return c1 < c0 || r1 < r0; }
        void add(int c, int r);
        void add(const Dirty& other);
    };

    // A change drawn before, kept so that drawing it again costs nothing to work out: the
    // colon lit and put out alternate between the same two changes all day. It is found again
    // by what decides its bytes (the layout, the changed part, the pixels its cells read and
    // what those cells showed before) and gives the bytes and the cells that working it out
    // would give.
    struct Replay {
        std::uint64_t generation = 0;  // 0: empty
        SurfaceRect graphics;
        Dirty cells;
        SurfaceRect read;              // the surface pixels the cells' sub-pixels read
        PackedPart pixels;                  // graphics_ over `read`
        std::vector<TermCell> before;       // shown_ over the cells (and the column after) before
        std::vector<TermCell> after;        // and after
        std::string bytes;
        std::uint64_t lastUse = 0;
    };
    static constexpr std::size_t ReplayCount = 4;
    // The largest change kept, in cells, pixels read and bytes: a colon at the
    // largest area fits, a minute's numerals do not (they are not drawn twice alike).
    static constexpr std::size_t ReplayCells = 2048;
    static constexpr std::size_t ReplayPixels = 4096;
    static constexpr std::size_t ReplayBytes = 16384;
    // The words that pixels within ReplayPixels take kept (each row's last word may be short).
    static constexpr std::size_t ReplayWords = ReplayPixels / 64 + ScreenHeight;
    // A frame that repeats one drawn before in the same place, found before any of the work
    // above: the colon lit and put out write the same part of the surface (`region_`) edge
    // after edge, and while nothing outside that part has changed since a frame was kept, the
    // same pixels before and after within it (and the same text records over its cells) mean
    // the same whole picture before and after, hence the same bytes and cells. A
    // frame that changes anything outside the part, or text, or the layout, makes every kept
    // one stale (`repeatEpoch_`). Which kept frame leaves the picture that another starts from
    // is found by their pixels once, when they are kept; at an edge only the surface's part is
    // compared, and the renderer's own pictures and cells are brought up to date only when a
    // frame is next worked out.
    struct Repeat {
        std::uint64_t generation = 0;  // 0: empty
        std::uint64_t epoch = 0;
        PackedPart before;                   // seen_ over region_ before the frame
        PackedPart after;                    // the surface over region_ (and seen_ after it)
        bool graphicsAsAfter = false;        // graphics_ over region_ after it equals `after`
        PackedPart graphics;                 // else graphics_ over region_ after it
        std::vector<TermCell> shown;         // shown_ over the region's cells (and the column after)
        std::string bytes;
        std::uint64_t lastUse = 0;
        int follows = -1;  // the kept frame whose `after` is this one's `before` (-1: none known)
    };
    static constexpr std::size_t RepeatCount = 2;
    // Brings seen_, graphics_ and the cells over region_ to what the last repeat left.
    void settle();
    // Gives the bytes of a frame kept as a repeat, with the state it left; false when none fits.
    bool repeat(const Surface& surface, const SurfaceRect& written);
    // After a frame worked out: keeps it as a repeat where it can be one, else makes the kept
    // ones stale where they no longer hold. `before` is seen_ over region_ before the frame.
    void after_frame(const Surface& surface, const SurfaceRect& written, const SurfaceRect& changed,
                     std::uint64_t generationBefore);
    [[nodiscard]] bool text_as_seen(const Surface& surface, const SurfaceRect& rect) const;
    // The cells whose shown_ a change within rect can move: those it reaches and the column after.
    [[nodiscard]] Dirty shown_reach(const SurfaceRect& rect) const;

    SurfaceRect cells_read(const Dirty& cells) const;
    // The cells of shown_ that a change of `cells` can move (they and the column after), and
    // their copy kept or compared.
    [[nodiscard]] SurfaceRect shown_part(const Dirty& cells) const;
    void copy_shown(const Dirty& cells, std::vector<TermCell>& out) const;
    bool same_shown(const Dirty& cells, const std::vector<TermCell>& want) const;
    // Gives the bytes of a change drawn before, with the cells it left; false
    // when this change was not kept.
    bool replay(const SurfaceRect& graphics, const Dirty& cells);
    Replay* begin_keeping(const SurfaceRect& graphics, const Dirty& cells);
    void finish_keeping(Replay& r);

    void render_all(const Surface& surface);
    void render_changes(const Surface& surface, const SurfaceRect& changed, const SurfaceRect& written);
    bool text_intact(const Surface& surface, int row, int column) const;
    void mask_text_cells(const SurfaceRect& rect);
    void sum_row(int y, int u0, int u1);
    Dirty cells_reached(const SurfaceRect& rect) const;
    // Recomputes the cells of the rectangle and writes those that differ from what the
    // terminal shows (all of them when everything is true).
    void redraw(const Dirty& cells, bool everything);
    // Lays the shown text (or the notice) out anew; returns the cells whose text changed.
    Dirty lay_out_text();
    void lay_out_one_to_one();
    void lay_out_fitted();
    void lay_out_notice();
    void place(int col, int row, char ch);

    void emit(std::string_view bytes) { out_.append(bytes); }
    void emit_glyph(char32_t glyph);
    void emit_move(int col, int row);

    BlockSet blocks_;
    BlockShape shape_;
    std::array<char, 64> colours_{};
    std::size_t coloursLength_ = 0;
    TermSize size_;
    CellBox area_;
    CellBox box_;      // terminal coordinates
    CellBox textBox_;  // terminal coordinates (see text_grid)
    bool tooSmall_ = false;
    bool full_ = true;
    SurfaceRect pending_;  // written since the last render, beside the surface's own record
    double thinLine_ = 0.5;
    float threshold_ = 0.5f;
    int across_ = 0;  // sub-pixels of the picture, across and down
    int down_ = 0;

    AxisMap xMap_;
    AxisMap yMap_;
    std::vector<float> rowSum_;   // one row of graphics_ summed per sub-pixel column, as a redraw reads it
    std::vector<float> coverage_;  // one row of sub-pixels
    std::vector<unsigned> cellBits_;  // the sub-pixels of one row of cells, gathered row by row
    PackedPicture seen_;  // the surface's pixels at the last render
    std::array<char, TextRows * TextColumns> seenText_{};   // its text records
    std::array<char, TextRows * TextColumns> textShown_{};  // the characters shown as text (0: none)
    PackedPicture graphics_;  // the surface without the cells shown as text

    // The characters laid out as text, per area cell (0: none), and where they are.
    std::vector<char> placed_;
    std::array<int, TextRows * TextColumns + 64> placedAt_;  // unset: see words_
    int placedCount_ = 0;

    // The fitted layout's working lists (lay_out_fitted), fixed in size. They and placedAt_
    // are left unset (each entry is written before it is read, up to its count), so that the
    // 64 kB they take stay out of memory but for the entries a layout fills.
    struct Word {
        int row, col, length;  // text row 1-25, column 1-80 of its first character
    };
    struct Piece {
        int wordFirst, wordEnd, length, col;
    };
    struct Block {
        int pieceFirst, pieceEnd, firstRow, row;
        bool kept;  // its lines as they are; else its words wrapped to the width
    };
    std::array<Word, TextRows * TextColumns> words_;
    std::array<Piece, TextRows * TextColumns> pieces_;
    std::array<Block, TextRows> blockList_{};

    std::vector<TermCell> shown_;  // what the terminal shows now, per area cell
    std::string out_;
    // A new layout (size, text, a full redraw) makes every kept change stale.
    std::uint64_t generation_ = 1;
    std::uint64_t uses_ = 0;
    std::array<Replay, ReplayCount> replays_{};
    SurfaceRect region_;              // where the kept repeats lie
    // The kept frame whose `after` region_ shows (-1: none known), and whether seen_, graphics_
    // and shown_ there are still to be brought to it (a repeat leaves that to settle()).
    int regionState_ = -1;
    bool unsettled_ = false;
    std::uint64_t repeatEpoch_ = 1;
    bool textMoved_ = false;          // the frame being worked out took in new text records
    PackedPart regionBefore_;  // seen_ over the written part before the frame
    std::array<Repeat, RepeatCount> repeats_{};
};

}  // namespace clx
