/*
 * Reads and writes PNG pictures with 8-bit palette indexes or 8-bit RGB, converting between the
 * file's red-first pixels and the bitmap's blue-first ones. Reading walks the chunks in file
 * order: the header sizes the bitmap and starts the row decoder, and each IDAT chunk then feeds
 * it. The inflater and a partly filled row carry over between chunks, because one compressed
 * stream may be split anywhere. Writing sends the signature, header and any palette first, then
 * deflates the rows into IDAT chunks.
 */
#include "graphics/LumenPng.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/ImageBytes.h"
#include "graphics/ZlibStreams.h"
#include "platform/Stream.h"

namespace kestrel {

using namespace image_bytes;

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Also the size of each IDAT chunk written, except a shorter last one.
constexpr size_t kIoBufferSize = 65536;

[[noreturn]] void Invalid() { throw EInvalidGraphic("Invalid PNG Image"); }
[[noreturn]] void Unsupported() { throw EInvalidGraphic("Unsupported PNG Image"); }

bool IsType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c; ties go to
// a, then b. For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and the result is
// 20.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// Undoes the row filter in place; bytes left of the row and above the first row count as 0.
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n, size_t bpp) {
  switch (filter) {
    case 1:
      // Must run left to right, since row[i - bpp] has to be restored already.
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      break;
    case 3:
      for (size_t i = 0; i < std::min(bpp, n); ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
      // The sum is formed as int, so 200 and 100 average to 150 instead of wrapping at 256 first.
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
      break;
    case 4:
      // With nothing to the left, the Paeth choice always comes out as the byte above.
      for (size_t i = 0; i < std::min(bpp, n); ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      for (size_t i = bpp; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - bpp], prev[i], prev[i - bpp]));
      break;
    default:  // none, and unknown filters leave the row as it is
      break;
  }
}

// The pixel rows being inflated out of the IDAT chunks.
class RowDecoder {
public:
  void Start(TBitmap& bitmap) {
    bitmap_ = &bitmap;
    bpp_ = static_cast<size_t>(bitmap.BytesPerPixel());
    rowBytes_ = bitmap.RowBytes();
    // One byte more than the pixels, for the filter type that leads each row. The zeroed previous_
    // stands in for the row above the first.
    current_.assign(rowBytes_ + 1, 0);
    previous_.assign(rowBytes_ + 1, 0);
    input_.resize(kIoBufferSize);
  }
  bool Started() const { return bitmap_ != nullptr; }
  bool Done() const { return bitmap_ != nullptr && row_ == bitmap_->Height(); }
  // A row is partly inflated and waits for more data.
  bool InsideRow() const { return fill_ > 0 && !Done(); }

  // Feeds one IDAT chunk's data; what follows the last row is skipped.
  void Feed(TStream& stream, uint32_t length) {
    if (!Started()) Invalid();
    z_stream& z = inflater_.z;
    int64_t left = length;
    while (!Done() && !ended_) {
      if (z.avail_in == 0 && left > 0) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(input_.size())));
        stream.ReadBuffer(input_.data(), n);
        left -= static_cast<int64_t>(n);
        z.next_in = input_.data();
        z.avail_in = static_cast<uInt>(n);
      }
      // Output is limited to the rest of the current row, so inflate stops at the row's end and
      // the row can be unfiltered before the next one overwrites the buffer.
      z.next_out = current_.data() + fill_;
      z.avail_out = static_cast<uInt>(current_.size() - fill_);
      // Once the chunk is used up, this still runs with no input, because the inflater may hold
      // pending output. Z_BUF_ERROR then shows that it has none.
      const int result = inflate(&z, Z_NO_FLUSH);
      fill_ = current_.size() - z.avail_out;
      if (result == Z_STREAM_END) {
        // If the stream ends in mid-row, fill_ stays above 0 and ReadPngImage rejects the next
        // chunk that is not IDAT.
        ended_ = true;
      } else if (result == Z_BUF_ERROR) {
        if (z.avail_in > 0) ThrowZlibError();  // no progress although input was there
        if (left == 0) break;                  // this chunk is used up
      } else if (result != Z_OK) {
        ThrowZlibError();
      }
      if (fill_ == current_.size()) FinishRow();
    }
    z.avail_in = 0;
    // left counts the bytes not yet read from the stream, so this lands on the chunk's checksum
    // even when the loop stopped early.
    stream.Seek(left, TSeekOrigin::Current);
  }

private:
  void FinishRow() {
    uint8_t* row = current_.data() + 1;
    Unfilter(current_[0], row, previous_.data() + 1, rowBytes_, bpp_);
    uint8_t* out = bitmap_->ScanLine(row_);
    if (bpp_ == 3) {
      for (size_t i = 0; i < rowBytes_; i += 3) {
        out[i] = row[i + 2];
        out[i + 1] = row[i + 1];
        out[i + 2] = row[i];
      }
    } else {
      std::memcpy(out, row, rowBytes_);
    }
    // The row is kept in file byte order, not in the bitmap's, because the next row's filter
    // predicts from the file's bytes.
    std::swap(current_, previous_);
    fill_ = 0;
    ++row_;
  }

  TInflater inflater_;
  // Not owned; null until Start, so it doubles as the started flag.
  TBitmap* bitmap_ = nullptr;
  size_t bpp_ = 1;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> current_;
  std::vector<uint8_t> previous_;
  std::vector<uint8_t> input_;
  // Bytes of current_ filled so far, filter type included; kept from one chunk to the next.
  size_t fill_ = 0;
  int32_t row_ = 0;
  bool ended_ = false;
};

void ReadHeader(TBitmap& bitmap, TStream& stream, RowDecoder& rows) {
  uint8_t ihdr[13];
  stream.ReadBuffer(ihdr, sizeof ihdr);
  const uint32_t width = LoadBE32(ihdr);
  const uint32_t height = LoadBE32(ihdr + 4);
  const uint8_t depth = ihdr[8];
  const uint8_t colorType = ihdr[9];
  const uint8_t interlace = ihdr[12];
  TPixelFormat format;
  if (colorType == 2 && depth == 8) {
    format = TPixelFormat::pf24bit;
  } else if (colorType == 3 && depth == 8) {
    format = TPixelFormat::pf8bit;
  } else {
    Unsupported();
  }
  if (interlace != 0) Unsupported();
  if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide) Invalid();
  // Refuse before allocating when the rest of the file cannot hold that many rows even at
  // deflate's best ratio.
  const int64_t bytesPerPixel = format == TPixelFormat::pf24bit ? 3 : 1;
  // Each row carries one filter byte: 100 x 50 pixels in 24 bits need (300 + 1) x 50 = 15050
  // bytes.
  const int64_t inflated = (static_cast<int64_t>(width) * bytesPerPixel + 1) * static_cast<int64_t>(height);
  if (inflated > (stream.Remaining() + 1) * kMaxInflateRatio) Invalid();
  bitmap.SetFormat(format, static_cast<int32_t>(width), static_cast<int32_t>(height));
  bitmap.Palette = TPalette{};  // black until a palette chunk comes
  // Has to follow SetFormat, as Start takes its row and pixel sizes from the bitmap.
  rows.Start(bitmap);
}

void ReadPalette(TBitmap& bitmap, TStream& stream, uint32_t length) {
  if (length > 768) Invalid();
  uint8_t table[768] = {};
  stream.ReadBuffer(table, length);
  // Rewrites all 256 entries from the zeroed table: a 6-byte chunk sets entries 0 and 1 and makes
  // the rest black.
  for (size_t i = 0; i < 256; ++i)
    bitmap.Palette[i] = TPaletteEntry{table[3 * i], table[3 * i + 1], table[3 * i + 2], 0};
}

void WriteChunk(TStream& stream, const char* type, const uint8_t* data, uint32_t length) {
  uint8_t head[8];
  StoreBE32(head, length);
  std::memcpy(head + 4, type, 4);
  // The checksum covers type and data, but not the length field.
  uLong crc = crc32(0L, head + 4, 4);
  // The test matters for IEND: given a null pointer, crc32 would return its start value and lose
  // the sum over the type.
  if (length > 0) crc = crc32(crc, data, length);
  uint8_t tail[4];
  StoreBE32(tail, static_cast<uint32_t>(crc));
  stream.WriteBuffer(head, sizeof head);
  if (length > 0) stream.WriteBuffer(data, length);
  stream.WriteBuffer(tail, sizeof tail);
}

}  // namespace

// The bitmap is changed from the header on, so an error in a later chunk leaves it in the new
// format with only some rows filled.
void ReadPngImage(TBitmap& bitmap, TStream& stream) {
  uint8_t signature[8];
  stream.ReadBuffer(signature, sizeof signature);
  if (std::memcmp(signature, kSignature, sizeof signature) != 0) Invalid();

  RowDecoder rows;
  for (bool first = true;; first = false) {
    uint8_t head[8];
    stream.ReadBuffer(head, sizeof head);
    const uint32_t length = LoadBE32(head);
    const uint8_t* type = head + 4;
    if (first != IsType(type, "IHDR")) Invalid();  // exactly one header, in front
    // Other chunks may stand between IDAT chunks only where a row has just been completed.
    if (rows.InsideRow() && !IsType(type, "IDAT")) Invalid();

    if (IsType(type, "IHDR")) {
      if (length != 13) Invalid();
      ReadHeader(bitmap, stream, rows);
    } else if (IsType(type, "PLTE")) {
      ReadPalette(bitmap, stream, length);
    } else if (IsType(type, "IDAT")) {
      rows.Feed(stream, length);
    } else if (IsType(type, "IEND")) {
      if (length != 0) Invalid();  // rows that the data does not reach stay 0
      uint8_t crc[4];
      // Read as well, so that the stream ends up just behind the picture.
      stream.ReadBuffer(crc, sizeof crc);
      return;
    } else {
      stream.Seek(length, TSeekOrigin::Current);
    }
    uint8_t crc[4];  // not checked
    stream.ReadBuffer(crc, sizeof crc);
  }
}

void LoadPngFile(TBitmap& bitmap, const std::filesystem::path& fileName) {
  TFileStream stream(fileName, TFileMode::OpenRead);
  ReadPngImage(bitmap, stream);
}

void WritePngImage(const TBitmap& bitmap, TStream& stream) {
  if (bitmap.Empty()) throw EInvalidGraphic("Invalid PNG Image");
  TDeflater deflater;
  z_stream& z = deflater.z;
  // Any format but pf8bit is written as RGB, so its rows must hold three bytes per pixel.
  const bool indexed = bitmap.PixelFormat() == TPixelFormat::pf8bit;

  stream.WriteBuffer(kSignature, sizeof kSignature);
  uint8_t ihdr[13] = {};
  StoreBE32(ihdr, static_cast<uint32_t>(bitmap.Width()));
  StoreBE32(ihdr + 4, static_cast<uint32_t>(bitmap.Height()));
  ihdr[8] = 8;
  ihdr[9] = indexed ? 3 : 2;
  WriteChunk(stream, "IHDR", ihdr, sizeof ihdr);
  if (indexed) {
    uint8_t plte[768];
    for (size_t i = 0; i < 256; ++i) {
      plte[3 * i] = bitmap.Palette[i].Red;
      plte[3 * i + 1] = bitmap.Palette[i].Green;
      plte[3 * i + 2] = bitmap.Palette[i].Blue;
    }
    WriteChunk(stream, "PLTE", plte, sizeof plte);
  }

  std::vector<uint8_t> output(kIoBufferSize);
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  // Runs deflate until it has taken the whole line or, with Z_FINISH, ended the stream. A full
  // buffer goes out as a chunk and deflate is called again, since more output may be waiting.
  auto pump = [&](int flush) {
    for (;;) {
      const int result = deflate(&z, flush);
      // Z_BUF_ERROR is no failure here: it comes when a repeated call finds nothing left to do.
      if (result == Z_STREAM_ERROR) ThrowZlibError();
      if (z.avail_out == 0) {
        WriteChunk(stream, "IDAT", output.data(), static_cast<uint32_t>(output.size()));
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(output.size());
        continue;
      }
      if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0) return;
    }
  };

  const size_t rowBytes = bitmap.RowBytes();
  std::vector<uint8_t> line(rowBytes + 1);
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    // Filter type 0: rows are stored unfiltered, so no earlier row is needed.
    line[0] = 0;
    if (indexed) {
      std::memcpy(line.data() + 1, row, rowBytes);
    } else {
      for (size_t i = 0; i < rowBytes; i += 3) {
        line[1 + i] = row[i + 2];
        line[2 + i] = row[i + 1];
        line[3 + i] = row[i];
      }
    }
    z.next_in = line.data();
    z.avail_in = static_cast<uInt>(line.size());
    // Returns with the input used up, so line can be refilled for the next row.
    pump(Z_NO_FLUSH);
  }
  pump(Z_FINISH);
  // Full buffers are already written: of 70000 compressed bytes, 65536 went out in pump and 4464
  // remain. Nothing may remain, and then no empty chunk is written.
  const uint32_t last = static_cast<uint32_t>(output.size() - z.avail_out);
  if (last > 0) WriteChunk(stream, "IDAT", output.data(), last);
  WriteChunk(stream, "IEND", nullptr, 0);
}

void TLumenPng::LoadFromStream(TStream& stream) { ReadPngImage(*this, stream); }
void TLumenPng::SaveToStream(TStream& stream) const { WritePngImage(*this, stream); }

}  // namespace kestrel
