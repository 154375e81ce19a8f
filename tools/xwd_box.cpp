// Measures a screenshot in the X window dump format (what `xwd` writes): prints its size and
// the bounding box of its lit pixels (brightest channel above one half), so that scripts can
// check where a window drew without an image library.
//
//   xwd_box FILE                  prints "W H X0 Y0 X1 Y1" (the box inclusive) or "W H none"
//   xwd_box FILE OUT.png [SHRINK] also writes the picture as PNG, SHRINK times smaller each way
//                                 (each output pixel the mean of SHRINK x SHRINK; default 1)
//
// Exit status 0, or 1 with a message when the file cannot be read as a true-colour dump.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/image_file.h"

namespace {

// The highest word used below is h[19]. The header may be longer than these 25 words, so the
// picture is located from the size held in word 0, not from this count.
constexpr std::size_t HeaderWords = 25;
// The colour entries lie between the header and the pixels and are only skipped over, never read.
constexpr std::size_t ColourEntryBytes = 12;

// Does no bounds check: the caller must make sure that at + 3 lies inside d. Each byte is widened
// before its shift, because a byte promoted to int could be shifted into the sign bit.
std::uint32_t big_endian32(const std::vector<unsigned char>& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) << 24 | static_cast<std::uint32_t>(d[at + 1]) << 16 |
           static_cast<std::uint32_t>(d[at + 2]) << 8 | static_cast<std::uint32_t>(d[at + 3]);
}

// The value of a channel scaled to 0-255.
unsigned channel(std::uint32_t pixel, std::uint32_t mask) {
    // Without a set bit in the mask, the search for the lowest one below would never end.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    // The largest value the channel can hold, given a mask of adjoining bits. Mask 0xF800 gives
    // shift 11 and max 31, so a channel value of 16 becomes 16 * 255 / 31 = 131.
    const std::uint32_t max = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255u / max);
}

int fail(const char* why) {
    std::fprintf(stderr, "xwd_box: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) return fail("usage: xwd_box FILE [OUT.png [SHRINK]]");
    // atoi gives 0 for text that is not a number, so the check below turns that away along with
    // zero and negative values.
    const int shrink = argc == 4 ? std::atoi(argv[3]) : 1;
    if (shrink < 1) return fail("SHRINK must be a whole number from 1");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail("cannot open the file");
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < HeaderWords * 4) return fail("too short for a dump header");
    std::array<std::uint32_t, HeaderWords> h{};
    for (std::size_t i = 0; i < HeaderWords; ++i) h[i] = big_endian32(d, i * 4);
    const std::uint32_t headerSize = h[0], version = h[1], format = h[2];
    const std::uint32_t width = h[4], height = h[5], byteOrder = h[7], bitsPerPixel = h[11];
    const std::uint32_t bytesPerLine = h[12], redMask = h[14], greenMask = h[15], blueMask = h[16];
    const std::uint32_t colours = h[19];
    if (version != 7) return fail("not a version 7 dump");
    if (format != 2) return fail("not a ZPixmap dump");
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return fail("not a true-colour dump");
    // Summed in 64 bits, since a large colour count times 12 would wrap in 32.
    const std::uint64_t dataAt = static_cast<std::uint64_t>(headerSize) + std::uint64_t{colours} * ColourEntryBytes;
    const std::uint64_t bytesPerPixel = bitsPerPixel / 8;
    // Lines may be longer than their pixels because of padding, but not shorter, or a row's last
    // pixels would be read from the next line.
    if (std::uint64_t{bytesPerLine} < std::uint64_t{width} * bytesPerPixel) return fail("lines too short");
    if (dataAt + std::uint64_t{bytesPerLine} * height > d.size()) return fail("the picture is cut short");

    // Stays empty when no PNG is asked for, and emptiness is the test used further down. A picture
    // of zero width or height also leaves it empty, so no PNG is written then.
    std::vector<std::uint32_t> rgb(argc >= 3 ? static_cast<std::size_t>(width) * height : 0);
    long x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(dataAt + std::uint64_t{bytesPerLine} * y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x * bytesPerPixel);
            std::uint32_t pixel = 0;
            for (std::uint64_t b = 0; b < bytesPerPixel; ++b) {
                const std::uint32_t byte = d[at + static_cast<std::size_t>(b)];
                // Order 0 puts the least significant byte first: bytes 11 22 33 (hex) give
                // 0x332211, and 0x112233 in the other order.
                pixel |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (bytesPerPixel - 1 - b));
            }
            const unsigned r = channel(pixel, redMask), g = channel(pixel, greenMask), bl = channel(pixel, blueMask);
            if (!rgb.empty()) rgb[static_cast<std::size_t>(y) * width + x] = r << 16 | g << 8 | bl;
            const unsigned bright = r > g ? (r > bl ? r : bl) : (g > bl ? g : bl);
            if (bright <= 127) continue;
            if (x0 < 0 || x < x0) x0 = x;
            if (x1 < 0 || x > x1) x1 = x;
            // Rows are visited from top to bottom, so the first lit row is the top and the latest
            // one the bottom. Columns restart on each row and need both comparisons.
            if (y0 < 0) y0 = y;
            y1 = y;
        }
    }
    if (!rgb.empty()) {
        // Division drops what does not fill a whole block: width 101 with SHRINK 2 gives 50
        // columns, and the last source column is left out of the PNG, though the box still counts
        // it.
        const int outW = static_cast<int>(width) / shrink;
        const int outH = static_cast<int>(height) / shrink;
        if (outW < 1 || outH < 1) return fail("SHRINK is larger than the picture");
        std::vector<std::uint32_t> out(static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH));
        for (int oy = 0; oy < outH; ++oy) {
            for (int ox = 0; ox < outW; ++ox) {
                unsigned sum[3] = {0, 0, 0};
                for (int dy = 0; dy < shrink; ++dy)
                    for (int dx = 0; dx < shrink; ++dx) {
                        const std::uint32_t p = rgb[static_cast<std::size_t>(oy * shrink + dy) * width +
                                                    static_cast<std::size_t>(ox * shrink + dx)];
                        sum[0] += p >> 16 & 0xFF;
                        sum[1] += p >> 8 & 0xFF;
                        sum[2] += p & 0xFF;
                    }
                const unsigned n = static_cast<unsigned>(shrink * shrink);
                // Adding n / 2 rounds to the nearest value: 255, 255, 0, 0 sum to 510, and (510 +
                // 2) / 4 = 128, not 127. The top byte makes the pixel opaque.
                out[static_cast<std::size_t>(oy * outW + ox)] =
                    0xFF000000u | (sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 | (sum[2] + n / 2) / n;
            }
        }
        try {
            clx::write_argb_png(argv[2], outW, outH, out);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "xwd_box: %s\n", e.what());
            return 1;
        }
    }
    // The first lit pixel sets all four bounds together, so testing one is enough.
    if (x0 < 0) {
        std::printf("%u %u none\n", width, height);
    } else {
        std::printf("%u %u %ld %ld %ld %ld\n", width, height, x0, y0, x1, y1);
    }
    return 0;
}
