/*
 * Builds the whole file in one zero-filled buffer, a 54-byte header and then the pixel rows, so
 * header fields that are not written and the row padding stay 0.
 */
#include "tests/support/BmpWriter.h"

namespace kestrel::test {

std::vector<uint8_t> EncodeBmp24(const SkinImage& image) {
  // Rounds up to a multiple of 4: a width of 3 needs 9 bytes and takes 12.
  const size_t rowBytes = (static_cast<size_t>(image.Width) * 3 + 3) & ~size_t{3};
  const size_t pixelBytes = rowBytes * static_cast<size_t>(image.Height);
  std::vector<uint8_t> file(54 + pixelBytes, 0);
  const auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(image.Width));
  put32(22, static_cast<uint32_t>(image.Height));
  file[26] = 1;
  file[28] = 24;
  put32(34, static_cast<uint32_t>(pixelBytes));
  for (int y = 0; y < image.Height; ++y) {
    // The picture's last row comes first in the file, so y = 0 lands at the end of the buffer.
    uint8_t* row = file.data() + 54 + rowBytes * static_cast<size_t>(image.Height - 1 - y);
    for (int x = 0; x < image.Width; ++x) {
      const uint32_t c = image.At(x, y);
      row[x * 3] = static_cast<uint8_t>(c);
      row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(c >> 16);
    }
  }
  return file;
}

}  // namespace kestrel::test
