#pragma once
// Loads a picture file of any supported format, chosen by its first bytes.
#include <filesystem>

#include "graphics/Bitmap.h"

namespace kestrel {

// PNG and XYZ by their signatures, BMP otherwise. A picture that comes out empty raises
// EInvalidGraphic "Invalid Bitmap Image.".
void LoadGraphicFile(TBitmap& bitmap, const std::filesystem::path& fileName);

}  // namespace kestrel
