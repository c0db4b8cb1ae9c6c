#pragma once
// The chunks of a RIFF wave file that the wave player needs.
#include <cstdint>
#include <span>

#include "platform/AudioDevice.h"
#include "platform/Exception.h"

namespace kestrel {

class EInvalidWaveFile : public Exception {
public:
  EInvalidWaveFile() : Exception("Invalid wave file") {}
};

struct TRiffWave {
  WaveFormat Format;                   // the first 18 bytes of the fmt chunk (16 when it has no more)
  std::span<const uint8_t> FmtChunk;   // the whole fmt chunk body, extra bytes included
  std::span<const uint8_t> Data;       // the data chunk body
};

// Finds "fmt " and then "data" after the 12-byte RIFF/WAVE header, skipping other chunks with their
// pad byte. Raises EInvalidWaveFile for another header, a missing or short fmt chunk, no data chunk,
// or a chunk that runs past the end of the bytes. The spans point into bytes.
TRiffWave ParseRiffWave(std::span<const uint8_t> bytes);

}  // namespace kestrel
