#pragma once
// PNG reading and writing: 8-bit palette and 8-bit RGB images, not interlaced.
#include <cstdint>
#include <filesystem>

#include "graphics/Bitmap.h"

namespace kestrel {

class TStream;

// Largest width and height accepted.
inline constexpr int32_t kMaxPngSide = 16384;

// A bitmap whose stream loading and saving use PNG.
class TLumenPng : public TBitmap {
public:
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const;
};

// Fills the bitmap with an 8-bit (palette) or 24-bit (RGB) image. Raises EInvalidGraphic "Invalid PNG
// Image" for malformed files, "Unsupported PNG Image" for other kinds of PNG, and "Zlib Error" for
// broken compressed data. A stream that ends early raises its read error.
void ReadPngImage(TBitmap& bitmap, TStream& stream);
void LoadPngFile(TBitmap& bitmap, const std::filesystem::path& fileName);
// Writes an 8-bit bitmap as a palette PNG and a 24-bit one as RGB.
void WritePngImage(const TBitmap& bitmap, TStream& stream);

}  // namespace kestrel
