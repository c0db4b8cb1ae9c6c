/*
 * Chooses the decoder by a file's first four bytes and rewinds the stream, so that the decoder
 * reads from the start; whatever matches neither signature goes to the BMP reader, and an empty
 * result raises.
 */
#include "graphics/LumenGraphicFile.h"

#include <cstring>

#include "graphics/BmpImage.h"
#include "graphics/LumenPng.h"
#include "graphics/LumenXyz.h"
#include "platform/Stream.h"

namespace kestrel {

void LoadGraphicFile(TBitmap& bitmap, const std::filesystem::path& fileName) {
  TFileStream stream(fileName, TFileMode::OpenRead);
  uint8_t magic[4];
  stream.ReadBuffer(magic, sizeof magic);
  stream.SetPosition(0);
  if (std::memcmp(magic, "\x89PNG", 4) == 0) {
    ReadPngImage(bitmap, stream);
  } else if (std::memcmp(magic, "XYZ1", 4) == 0) {
    ReadXyzImage(bitmap, stream);
  } else {
    ReadBmpImage(bitmap, stream);
  }
  if (bitmap.Empty()) throw EInvalidGraphic("Invalid Bitmap Image.");
}

}  // namespace kestrel
