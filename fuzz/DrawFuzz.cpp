// Every drawing operation with parameters taken from the input, on a small board and sheet: no
// read or write may leave either (the sanitizers watch).
#include <cstdint>
#include <cstring>

#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

namespace {

// Hands out the input bytes in order as drawing parameters. Once they run out Byte returns 0, so
// an operation begun near the end still gets all its arguments.
class Input {
public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Small() { return static_cast<int8_t>(Byte()); }  // -128..127
  // The first byte is the highest: 0, 0, 1, 2 gives 258.
  int32_t Any() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  // Mostly small numbers, now and then any 32-bit value.
  int32_t Coordinate() { return Byte() < 240 ? Small() : Any(); }
  // Bytes below 255 give steps of 1/32 from -2 to 5.9375, with 64 as zero and 96 as 1. Byte 255
  // takes a raw 64-bit pattern instead, which can be an infinity or not a number.
  double Zoom() {
    const uint8_t b = Byte();
    if (b == 255) {
      double d;
      // The unsigned cast of the low half stops a negative value from spreading its sign over the
      // high half.
      uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(Any())) << 32) | static_cast<uint32_t>(Any());
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    return (b - 64) / 32.0;
  }
  kestrel::TRect Rect() {
    // The edges are not sorted, so inverted and empty rectangles occur too.
    const int32_t l = Coordinate(), t = Coordinate();
    return kestrel::Rect(l, t, Coordinate(), Coordinate());
  }

private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  Input in(data, size);
  TLumenBoard board;
  board.SetSize(1 + in.Byte() % 64, 1 + in.Byte() % 64);
  TLumenSheet sheet;
  // Unlike the board, whose sides are at least 1, the sheet may have a side of 0.
  sheet.SetSize(in.Byte() % 48, in.Byte() % 48);
  for (int32_t y = 0; y < sheet.Height(); ++y) {
    for (int32_t x = 0; x < sheet.Width(); ++x) sheet.GetScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y);
  }
  // Sixteen operations at most keep a run short, whatever the input's length.
  for (int i = 0; i < 16 && !in.Empty(); ++i) {
    sheet.Transparent = in.Byte() & 1;
    // Ranges from -384 to 381, so negative values are tried as well.
    sheet.Opacity = in.Small() * 3;
    board.Brightness = in.Small() * 2;
    switch (in.Byte() % 8) {
      case 0:
        board.Draw(in.Coordinate(), in.Coordinate(), sheet, in.Rect());
        break;
      case 1:
        board.StretchDraw(in.Rect(), sheet, in.Rect());
        break;
      case 2:
        board.ZoomDraw(in.Coordinate(), in.Coordinate(), sheet, in.Rect(), in.Coordinate(), in.Coordinate(), in.Zoom());
        break;
      case 3:
        board.RotateDraw(in.Coordinate(), in.Coordinate(), sheet, in.Rect(), in.Coordinate(), in.Coordinate(),
                         in.Byte(), in.Zoom());
        break;
      case 4:
        board.WaverDraw(in.Coordinate(), in.Coordinate(), sheet, in.Rect(), in.Coordinate(), in.Coordinate(),
                        in.Coordinate(), in.Coordinate(), in.Byte(), in.Zoom());
        break;
      case 5:
        // The board is its own source, which exercises overlapping copies; the sheet is drawn onto
        // itself below for the same case.
        board.CopyRect(in.Coordinate(), in.Coordinate(), board, in.Rect());
        break;
      case 6:
        board.FillRect(in.Rect(), static_cast<TColor>(in.Any()));
        break;
      default: {
        TLumenBoard target;
        target.SetSize(1 + in.Byte() % 32, 1 + in.Byte() % 32);
        board.StretchToCanvas(target, in.Rect());
        sheet.Draw(in.Coordinate(), in.Coordinate(), in.Rect(), sheet);
        sheet.FillRect(in.Rect(), in.Byte());
        break;
      }
    }
  }
  return 0;
}
