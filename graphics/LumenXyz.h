#pragma once
// The program's own compressed image format: "XYZ1", 16-bit width and height (little-endian), then
// one zlib stream of a 768-byte RGB palette and width x height 8-bit pixels, rows from the top.
#include <cstdint>
#include <filesystem>

#include "graphics/Bitmap.h"

namespace kestrel {

class TStream;

// A bitmap whose stream loading and saving use XYZ.
class TLumenXyz : public TBitmap {
public:
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const;
};

// Fills the bitmap with an 8-bit image. Raises EInvalidGraphic "Invalid XYZ Image" for a bad magic or
// a stream of the wrong length, and "Zlib Error" for broken compressed data.
void ReadXyzImage(TBitmap& bitmap, TStream& stream);
void LoadXyzFile(TBitmap& bitmap, const std::filesystem::path& fileName);
// Writes the bitmap (converted to 8 bits when it is not); sides above 65535 raise "Invalid XYZ Image".
void WriteXyzImage(const TBitmap& bitmap, TStream& stream);

}  // namespace kestrel
