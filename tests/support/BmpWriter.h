#pragma once
#include <cstdint>
#include <vector>

#include "platform/SkinImage.h"

namespace kestrel::test {

// A 24-bit bottom-up BMP file of the picture, rows padded to 4 bytes.
std::vector<uint8_t> EncodeBmp24(const SkinImage& image);

}  // namespace kestrel::test
