#pragma once
// Reader of Windows BMP files as games ship them: 1, 4, 8 or 24 bits per pixel, uncompressed or
// RLE8, bottom-up or top-down rows.
#include <cstdint>
#include <filesystem>

#include "graphics/Bitmap.h"

namespace kestrel {

class TStream;

// Largest width and height accepted, so that a short header cannot ask for a huge allocation.
inline constexpr int32_t kMaxBmpSide = 16384;

// Reads a BMP from the stream's position. Malformed files raise EInvalidGraphic "Invalid BMP Image";
// depths and compressions outside the list above raise EInvalidGraphic "Unsupported BMP Image".
void ReadBmpImage(TBitmap& bitmap, TStream& stream);
void LoadBmpFile(TBitmap& bitmap, const std::filesystem::path& fileName);

}  // namespace kestrel
