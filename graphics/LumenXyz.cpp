/*
 * Converts between 8-bit bitmaps and a small header followed by one zlib stream. Reading checks
 * the header, then has ExactInflater unpack the palette and the pixels straight into their
 * buffers; Fill is called once for each buffer in file order, and Finish last, to prove that the
 * data ends there. Writing gathers palette and pixels in one block, compresses it in a single call
 * and only then writes the header and data, so a failed compression leaves the stream untouched.
 */
#include "graphics/LumenXyz.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/ImageBytes.h"
#include "graphics/ZlibStreams.h"
#include "platform/Stream.h"

namespace kestrel {

using namespace image_bytes;

namespace {

constexpr uint8_t kMagic[4] = {'X', 'Y', 'Z', '1'};
constexpr size_t kPaletteBytes = 768;
// Input is read ahead in pieces of up to this size, so a stream that holds more after the picture
// may be left past its end.
constexpr size_t kInputPiece = 65536;
constexpr int32_t kMaxSide = 65535;

[[noreturn]] void Invalid() { throw EInvalidGraphic("Invalid XYZ Image"); }

// Inflates the rest of a stream into consecutive buffers; the data must end exactly with the last.
class ExactInflater {
public:
  explicit ExactInflater(TStream& stream) : stream_(stream), input_(kInputPiece) {}

  void Fill(uint8_t* out, size_t count) {
    while (count > 0) {
      if (ended_) Invalid();  // too short
      // zlib counts output in a uInt, so large buffers are filled in pieces. The largest picture,
      // 65535 x 65535, takes four of them.
      const size_t piece = std::min<size_t>(count, size_t{1} << 30);
      z_stream& z = inflater_.z;
      z.next_out = out;
      z.avail_out = static_cast<uInt>(piece);
      while (z.avail_out > 0 && !ended_) Step();
      // The stream may end in the same step that fills the buffer; only an end with room left over
      // is an error.
      if (z.avail_out > 0) Invalid();
      out += piece;
      count -= piece;
    }
  }

  // The last buffer can be full before zlib has read the closing checksum and reported the end.
  // Stepping on with one byte of room lets it get there, and a byte that arrives means surplus
  // data.
  void Finish() {
    uint8_t extra;
    while (!ended_) {
      z_stream& z = inflater_.z;
      z.next_out = &extra;
      z.avail_out = 1;
      Step();
      if (z.avail_out == 0) Invalid();  // too long
    }
  }

private:
  void Step() {
    z_stream& z = inflater_.z;
    // New input is fetched only when the old is used up, as next_in points into the same buffer.
    if (z.avail_in == 0 && !inputEnded_) {
      const size_t n = stream_.Read(input_.data(), input_.size());
      inputEnded_ = n == 0;
      z.next_in = input_.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ended_ = true;
    } else if (result == Z_BUF_ERROR) {
      // Otherwise this result only means that no progress was possible yet, and the caller's loop
      // steps again with fresh input.
      if (z.avail_in == 0 && inputEnded_) ThrowZlibError();  // the data is cut short
    } else if (result != Z_OK) {
      ThrowZlibError();
    }
  }

  TStream& stream_;
  TInflater inflater_;
  std::vector<uint8_t> input_;
  bool inputEnded_ = false;
  bool ended_ = false;
};

}  // namespace

void ReadXyzImage(TBitmap& bitmap, TStream& stream) {
  uint8_t head[8];
  stream.ReadBuffer(head, 4);
  if (std::memcmp(head, kMagic, 4) != 0) Invalid();
  stream.ReadBuffer(head + 4, 4);
  const int32_t width = LoadLE16(head + 4);
  const int32_t height = LoadLE16(head + 6);
  // Taken in 64 bits, since 65535 x 65535 overflows int32_t. For the check below, a 100 x 100
  // picture needs 768 + 10000 = 10768 bytes: 10 bytes left in the stream allow 11 * 1032 = 11352
  // and pass, while 9 allow 10320 and are refused.
  const int64_t pixels = static_cast<int64_t>(width) * height;
  // Refuse before allocating when the data cannot inflate to that size.
  if (static_cast<int64_t>(kPaletteBytes) + pixels > (stream.Remaining() + 1) * kMaxInflateRatio) Invalid();

  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  uint8_t palette[kPaletteBytes];
  ExactInflater inflater(stream);
  inflater.Fill(palette, kPaletteBytes);
  // Filled as one run from row 0, which relies on the bitmap's rows lying back to back without
  // padding.
  inflater.Fill(bitmap.ScanLine(0), static_cast<size_t>(pixels));
  inflater.Finish();
  for (size_t i = 0; i < 256; ++i) {
    bitmap.Palette[i] = TPaletteEntry{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
  }
}

void LoadXyzFile(TBitmap& bitmap, const std::filesystem::path& fileName) {
  TFileStream stream(fileName, TFileMode::OpenRead);
  ReadXyzImage(bitmap, stream);
}

void WriteXyzImage(const TBitmap& source, TStream& stream) {
  // Tested before the sides are cut to 16 bits below, where 65536 would be stored as 0.
  if (source.Width() > kMaxSide || source.Height() > kMaxSide) Invalid();
  const TBitmap bitmap = MakeIndexedCopy(source);
  const size_t pixels = static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height());
  std::vector<uint8_t> raw(kPaletteBytes + pixels);
  for (size_t i = 0; i < 256; ++i) {
    raw[3 * i] = bitmap.Palette[i].Red;
    raw[3 * i + 1] = bitmap.Palette[i].Green;
    raw[3 * i + 2] = bitmap.Palette[i].Blue;
  }
  // An empty bitmap has no row to copy from; its file then holds just the palette.
  if (pixels > 0) std::memcpy(raw.data() + kPaletteBytes, bitmap.ScanLine(0), pixels);

  TDeflater deflater;
  z_stream& z = deflater.z;
  // deflateBound gives room for the worst case, so one Z_FINISH call can complete the stream, and
  // any other result is an error.
  std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(raw.size())));
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) ThrowZlibError();

  uint8_t head[8] = {'X', 'Y', 'Z', '1'};
  StoreLE16(head + 4, static_cast<uint16_t>(bitmap.Width()));
  StoreLE16(head + 6, static_cast<uint16_t>(bitmap.Height()));
  stream.WriteBuffer(head, sizeof head);
  // avail_out is the part of packed left unused, so the difference is the compressed length.
  stream.WriteBuffer(packed.data(), packed.size() - z.avail_out);
}

void TLumenXyz::LoadFromStream(TStream& stream) { ReadXyzImage(*this, stream); }
void TLumenXyz::SaveToStream(TStream& stream) const { WriteXyzImage(*this, stream); }

}  // namespace kestrel
