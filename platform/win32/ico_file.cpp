/*
 * Lays out an icon file in memory: a 6-byte header, a 16-byte directory entry for each picture,
 * then the picture blocks. The blocks are built first, because each directory entry states its
 * block's size and offset. Numbers are written low byte first by shifting, so the result does not
 * depend on the machine's byte order.
 */
#include "platform/win32/ico_file.h"

#include <stdexcept>

namespace clx {

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

// The picture as a DIB: the header with twice the height (colours and mask), the rows from the
// bottom up in BGRA, then the mask (1: transparent), each row padded to 32 bits.
std::vector<std::uint8_t> dib_of(const IconImage& image) {
    const int size = image.size;
    std::vector<std::uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    // The fields so far take 16 bytes; these six zeros add 24 and complete the 40 stated at the
    // start.
    for (int i = 0; i < 6; ++i) put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint32_t p = image.at(x, y);
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(static_cast<std::uint8_t>(p >> 8));
            out.push_back(static_cast<std::uint8_t>(p >> 16));
            out.push_back(static_cast<std::uint8_t>(p >> 24));
        }
    }
    // Bytes in a mask row, rounded up to whole 32-bit words: 20 pixels take 4 bytes, 48 take 8.
    const int maskRow = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(maskRow), 0);
        for (int x = 0; x < size; ++x) {
            // Only a fully transparent pixel is masked. The leftmost pixel is the highest bit: x =
            // 10 sets 0x20 in byte 1.
            if ((image.at(x, y) >> 24) == 0)
                row[static_cast<std::size_t>(x / 8)] = static_cast<std::uint8_t>(row[static_cast<std::size_t>(x / 8)] | (0x80u >> (x % 8)));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> ico_file(const std::vector<IcoEntry>& entries) {
    std::vector<std::vector<std::uint8_t>> data;
    for (const IcoEntry& e : entries) {
        if (e.image.size < 1 || e.image.size > 256) throw std::invalid_argument("an icon is 1 to 256 pixels");
        data.push_back(e.png.empty() ? dib_of(e.image) : e.png);
    }
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, static_cast<unsigned>(entries.size()));
    // The first block follows the whole directory: with 8 entries it starts at 6 + 128 = 134.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int size = entries[i].image.size;
        // The size field is one byte, so 256 is stored as 0.
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(out, 1);   // planes
        put16(out, 32);  // bits a pixel
        put32(out, static_cast<std::uint32_t>(data[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    // The blocks must follow in directory order, as the offsets were summed in that order.
    for (const auto& d : data) out.insert(out.end(), d.begin(), d.end());
    return out;
}

}  // namespace clx
