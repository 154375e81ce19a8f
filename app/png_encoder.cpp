#include "app/png_encoder.h"

#include <zlib.h>

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace clx {

namespace {

// libpng's output buffer: a chunk of compressed data is written whenever it fills.
constexpr std::size_t IdatSize = 8192;

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::uint8_t* data,
               std::size_t size) {
    put32(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data, data + size);
    const auto crc = ::crc32(0L, out.data() + typeAt, static_cast<uInt>(size + 4));
    put32(out, static_cast<std::uint32_t>(crc));
}

// zlib's window, as libpng narrows it for a small picture: the smallest that still holds the
// whole image with deflate's lookahead (262 bytes), from 15 down.
int window_bits_for(std::size_t dataSize) {
    int bits = 15;
    if (dataSize <= 16384) {
        std::size_t half = std::size_t{1} << (bits - 1);
        while (dataSize + 262 <= half) {
            half >>= 1;
            --bits;
        }
    }
    return bits;
}

// The zlib header of the first chunk, as libpng rewrites it: the window it declares is cut to
// the smallest power of two that holds the picture, with the header's check bits made good.
void narrow_declared_window(std::uint8_t* header, std::size_t dataSize) {
    if (dataSize > 16384) return;
    unsigned cmf = header[0];
    if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70) return;
    unsigned cinfo = cmf >> 4;
    unsigned half = 1U << (cinfo + 7);
    if (dataSize > half) return;
    do {
        half >>= 1;
        --cinfo;
    } while (cinfo > 0 && dataSize <= half);
    cmf = (cmf & 0x0f) | (cinfo << 4);
    header[0] = static_cast<std::uint8_t>(cmf);
    unsigned flg = header[1] & 0xe0U;
    flg += 0x1f - ((cmf << 8) + flg) % 0x1f;
    header[1] = static_cast<std::uint8_t>(flg);
}

}  // namespace

std::vector<std::uint8_t> encode_indexed_png(const Bitmap& bitmap, Rgb ink, Rgb paper) {
    const std::size_t width = static_cast<std::size_t>(bitmap.width);
    const std::size_t height = static_cast<std::size_t>(bitmap.height);
    const std::size_t rowBytes = (width + 7) / 8;

    // Each row: filter type 0 (none, as libpng uses for a palette), then 8 pixels a byte,
    // the leftmost in the highest bit.
    std::vector<std::uint8_t> raw(height * (rowBytes + 1), 0);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = raw.data() + y * (rowBytes + 1) + 1;
        const std::uint8_t* pixels = bitmap.pixels.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            if ((pixels[x] & 1) != 0) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80U >> (x % 8)));
        }
    }

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::array<std::uint8_t, 13> ihdr{};
    for (int i = 0; i < 4; ++i) {
        ihdr[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        ihdr[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    ihdr[8] = 1;   // bit depth
    ihdr[9] = 3;   // colour type: palette
    put_chunk(out, "IHDR", ihdr.data(), ihdr.size());
    const std::uint8_t perceptual = 0;
    put_chunk(out, "sRGB", &perceptual, 1);
    const std::array<std::uint8_t, 6> plte{paper.r, paper.g, paper.b, ink.r, ink.g, ink.b};
    put_chunk(out, "PLTE", plte.data(), plte.size());

    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits_for(raw.size()), 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("the compressor did not start");
    std::array<std::uint8_t, IdatSize> buffer{};
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    bool first = true;
    for (;;) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        const int status = deflate(&z, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            deflateEnd(&z);
            throw std::runtime_error("the compressor failed");
        }
        const std::size_t produced = buffer.size() - z.avail_out;
        if (first && produced >= 2) {
            narrow_declared_window(buffer.data(), raw.size());
            first = false;
        }
        if (produced > 0) put_chunk(out, "IDAT", buffer.data(), produced);
        if (status == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace clx
