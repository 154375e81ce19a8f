// A Windows icon file (.ico) from pictures of the program's icon: each size as a 32-bit
// bitmap with its alpha (and the one-bit mask Windows still reads), the largest (256) as PNG
// data where one is given, as Windows keeps it.
#pragma once

#include <cstdint>
#include <vector>

#include "app/icon.h"

namespace clx {

struct IcoEntry {
    IconImage image;                  // size 1 to 256
    std::vector<std::uint8_t> png;    // the same picture as a PNG file; empty: a bitmap entry
};

std::vector<std::uint8_t> ico_file(const std::vector<IcoEntry>& entries);

}  // namespace clx
