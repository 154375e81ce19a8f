// The PNG files of the program without libpng: a one-bit picture as a two-colour indexed PNG,
// byte for byte the file that libpng's writer makes of it (app/image_file.cpp), so that a build
// without libpng (Windows) writes the very same files. The compression is zlib's; this only
// lays out the rows and the chunks around it as libpng does.
#pragma once

#include <cstdint>
#include <vector>

#include "app/image_file.h"

namespace clx {

// The whole file: signature, IHDR (1 bit a pixel, palette), sRGB, PLTE (paper, ink), the
// IDAT chunks (at most 8192 bytes each) and IEND. Throws std::runtime_error when zlib fails.
std::vector<std::uint8_t> encode_indexed_png(const Bitmap& bitmap, Rgb ink, Rgb paper);

}  // namespace clx
