/*
 * Decodes a BMP in steps: read the headers, check them, read the palette, size the bitmap, then go
 * to the pixel data and unpack it row by row or as RLE8. The helpers rely on the checks in
 * ReadBmpImage and must not run before them. Offsets in the file count from where the stream stood
 * at the start, so a BMP may lie inside a larger stream. An error raised while pixels are read
 * leaves the bitmap resized and partly filled.
 */
#include "graphics/BmpImage.h"

#include <algorithm>
#include <vector>

#include "graphics/ImageBytes.h"
#include "platform/Stream.h"

namespace kestrel {

using namespace image_bytes;

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kLargestInfoHeader = 124;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;

[[noreturn]] void Invalid() { throw EInvalidGraphic("Invalid BMP Image"); }
[[noreturn]] void Unsupported() { throw EInvalidGraphic("Unsupported BMP Image"); }

struct BmpHeader {
  uint32_t offBits = 0;
  uint32_t infoSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // negative: top-down rows
  uint32_t planes = 0;
  uint32_t bitCount = 0;
  uint32_t compression = kRgb;
  uint32_t colorsUsed = 0;
  uint32_t paletteEntrySize = 4;
};

// Leaves the stream exactly 14 + infoSize bytes past the start; ReadBmpImage works the start out
// from that. Apart from the signature and the header size, values are only collected here and
// checked by the caller.
BmpHeader ReadHeaders(TStream& stream) {
  // The four bytes past the file header are the info header's own size, which decides how the rest
  // is laid out.
  uint8_t file[kFileHeaderSize + 4];
  stream.ReadBuffer(file, sizeof file);
  if (file[0] != 'B' || file[1] != 'M') Invalid();
  BmpHeader h;
  h.offBits = LoadLE32(file + 10);
  h.infoSize = LoadLE32(file + 14);
  if (h.infoSize == kCoreHeaderSize) {
    uint8_t core[8];
    stream.ReadBuffer(core, sizeof core);
    h.width = LoadLE16(core);
    h.height = LoadLE16(core + 2);
    h.planes = LoadLE16(core + 4);
    h.bitCount = LoadLE16(core + 6);
    h.paletteEntrySize = 3;
  } else if (h.infoSize >= kInfoHeaderSize && h.infoSize <= kLargestInfoHeader) {
    uint8_t info[kInfoHeaderSize - 4];
    stream.ReadBuffer(info, sizeof info);
    h.width = static_cast<int32_t>(LoadLE32(info));
    // The cast keeps the sign, and the 64-bit field lets even the lowest 32-bit height be negated
    // later.
    h.height = static_cast<int32_t>(LoadLE32(info + 4));
    h.planes = LoadLE16(info + 8);
    h.bitCount = LoadLE16(info + 10);
    h.compression = LoadLE32(info + 12);
    h.colorsUsed = LoadLE32(info + 28);
    // Skips the extra fields of longer headers so that the palette comes next; for 40 bytes the
    // distance is 0.
    stream.Seek(h.infoSize - kInfoHeaderSize, TSeekOrigin::Current);
  } else {
    Invalid();
  }
  return h;
}

// Needs offBits to be at least the size of both headers, or the unsigned room would wrap;
// ReadBmpImage checks that first. With a 40-byte header, 8 bits and offBits 118, room is (118 - 14
// - 40) / 4 = 16, so 16 colours are read and the others stay black.
void ReadPalette(TBitmap& bitmap, TStream& stream, const BmpHeader& h) {
  if (h.bitCount > 8) return;
  uint32_t count = h.colorsUsed == 0 ? (1u << h.bitCount) : h.colorsUsed;
  if (count > 256) Invalid();
  // Only the entries that lie between the headers and the pixels are read.
  const uint32_t room = (h.offBits - kFileHeaderSize - h.infoSize) / h.paletteEntrySize;
  count = std::min(count, room);
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * h.paletteEntrySize);
  stream.ReadBuffer(bytes.data(), bytes.size());
  bitmap.Palette = TPalette{};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes.data() + static_cast<size_t>(i) * h.paletteEntrySize;
    bitmap.Palette[i] = TPaletteEntry{e[2], e[1], e[0], 0};
  }
}

void ReadUncompressed(TBitmap& bitmap, TStream& stream, const BmpHeader& h) {
  const int64_t width = h.width;
  const int64_t height = h.height < 0 ? -h.height : h.height;
  // Five pixels of 4 bits are 20 bits: 27 / 8 = 3 bytes used, 51 / 32 * 4 = 4 bytes with the
  // padding.
  const int64_t usedBytes = (width * h.bitCount + 7) / 8;
  const int64_t stride = (width * h.bitCount + 31) / 32 * 4;

  std::vector<uint8_t> row(static_cast<size_t>(stride));
  for (int64_t i = 0; i < height; ++i) {
    const size_t n = static_cast<size_t>(i + 1 == height ? usedBytes : stride);
    stream.ReadBuffer(row.data(), n);
    const int32_t y = static_cast<int32_t>(h.height < 0 ? i : height - 1 - i);
    uint8_t* out = bitmap.ScanLine(y);
    switch (h.bitCount) {
      case 1:
        // The leftmost pixel is the highest bit: x = 9 is bit 6 of byte 1.
        for (int64_t x = 0; x < width; ++x) out[x] = (row[static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int64_t x = 0; x < width; ++x) out[x] = (row[static_cast<size_t>(x >> 1)] >> ((x & 1) ? 0 : 4)) & 15;
        break;
      default:  // 8 and 24 bits are stored as the bitmap holds them
        std::copy_n(row.data(), static_cast<size_t>(usedBytes), out);
        break;
    }
  }
}

// Bottom-up RLE8. Runs that pass the end of a row are cut there; a move below the last row ends
// the picture. Codes cut short by the end of the data are malformed.
void DecodeRle8(TBitmap& bitmap, const std::vector<uint8_t>& data) {
  const int64_t width = bitmap.Width();
  const int64_t height = bitmap.Height();
  int64_t x = 0;
  int64_t y = 0;  // from the bottom
  size_t p = 0;
  const size_t end = data.size();
  // Draws only what falls inside the row but moves x by the whole count, so once x has passed the
  // width nothing more is drawn until an end-of-line code sets it back to 0.
  auto put = [&](int64_t count, auto pixel) {
    if (y < height && x < width) {
      uint8_t* row = bitmap.ScanLine(static_cast<int32_t>(height - 1 - y));
      const int64_t n = std::min(count, width - x);
      for (int64_t i = 0; i < n; ++i) row[x + i] = pixel(i);
    }
    x += count;
  };
  // Pixels that no code reaches keep the 0 from SetFormat.
  while (p < end && y < height) {
    if (end - p < 2) Invalid();
    const uint8_t count = data[p];
    const uint8_t code = data[p + 1];
    p += 2;
    if (count > 0) {
      put(count, [code](int64_t) { return code; });
    } else if (code == 0) {
      x = 0;
      ++y;
    } else if (code == 1) {
      break;
    } else if (code == 2) {
      if (end - p < 2) Invalid();
      // Both distances are unsigned bytes, so a move goes only right and up.
      x += data[p];
      y += data[p + 1];
      p += 2;
    } else {
      if (end - p < code) Invalid();
      const uint8_t* literal = data.data() + p;
      put(code, [literal](int64_t i) { return literal[i]; });
      p += code;
      // Three literals take four bytes; the pad byte may be missing at the very end.
      if ((code & 1) && p < end) ++p;  // literal runs are padded to a whole word
    }
  }
}

}  // namespace

void ReadBmpImage(TBitmap& bitmap, TStream& stream) {
  const int64_t available = stream.Remaining();
  const BmpHeader h = ReadHeaders(stream);

  if (h.planes != 1) Invalid();
  if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) Unsupported();
  if (h.compression != kRgb && !(h.compression == kRle8 && h.bitCount == 8)) Unsupported();
  const int64_t height = h.height < 0 ? -h.height : h.height;
  if (h.width <= 0 || height == 0 || h.width > kMaxBmpSide || height > kMaxBmpSide) Invalid();
  if (h.compression == kRle8 && h.height < 0) Invalid();  // compressed rows are always bottom-up
  if (h.offBits < kFileHeaderSize + h.infoSize || h.offBits > available) Invalid();

  const int64_t dataBytes = available - h.offBits;
  if (h.compression == kRgb) {
    // Checked before allocating: the last row's padding may be missing, its pixels may not.
    const int64_t stride = (h.width * h.bitCount + 31) / 32 * 4;
    if (stride * (height - 1) + (h.width * h.bitCount + 7) / 8 > dataBytes) Invalid();
  }

  const int64_t headersEnd = kFileHeaderSize + h.infoSize;
  const int64_t start = stream.Position() - headersEnd;
  // Must come before the jump to the pixels, as the palette follows the headers directly;
  // SetFormat keeps it.
  ReadPalette(bitmap, stream, h);
  bitmap.SetFormat(h.bitCount == 24 ? TPixelFormat::pf24bit : TPixelFormat::pf8bit, static_cast<int32_t>(h.width),
                   static_cast<int32_t>(height));
  stream.SetPosition(start + h.offBits);
  if (h.compression == kRle8) {
    std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
    stream.ReadBuffer(data.data(), data.size());
    DecodeRle8(bitmap, data);
  } else {
    ReadUncompressed(bitmap, stream, h);
  }
}

void LoadBmpFile(TBitmap& bitmap, const std::filesystem::path& fileName) {
  TFileStream stream(fileName, TFileMode::OpenRead);
  ReadBmpImage(bitmap, stream);
}

}  // namespace kestrel
