/*
 * Splits the bytes of a RIFF wave file into format fields and views of its fmt and data chunks.
 * ParseRiffWave checks the header, then calls FindChunk twice with one shared position, so data is
 * only looked for after fmt. The chunk bodies are not copied: the caller must keep the bytes alive
 * as long as the result is used.
 */
#include "sound/RiffWave.h"

#include <cstring>

namespace kestrel {

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Answers the body of the first chunk with the id at or after position, and moves position past it.
std::span<const uint8_t> FindChunk(std::span<const uint8_t> bytes, size_t& position, const char* id) {
  for (;;) {
    if (bytes.size() - position < 8) throw EInvalidWaveFile();
    const uint8_t* header = bytes.data() + position;
    const uint64_t size = U32(header + 4);
    const uint64_t left = bytes.size() - position - 8;
    if (std::memcmp(header, id, 4) == 0) {
      if (size > left) throw EInvalidWaveFile();
      position += 8 + size + (size & 1);
      // An odd-sized last chunk may lack its pad byte; without this cap, the subtraction at the
      // top of the loop would wrap round on the next search.
      if (position > bytes.size()) position = bytes.size();
      return bytes.subspan(static_cast<size_t>(header + 8 - bytes.data()), static_cast<size_t>(size));
    }
    const uint64_t skip = size + (size & 1);
    if (skip > left) throw EInvalidWaveFile();
    position += 8 + static_cast<size_t>(skip);
  }
}

}  // namespace

TRiffWave ParseRiffWave(std::span<const uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    throw EInvalidWaveFile();
  }
  size_t position = 12;
  TRiffWave wave;
  wave.FmtChunk = FindChunk(bytes, position, "fmt ");
  if (wave.FmtChunk.size() < 16) throw EInvalidWaveFile();
  const uint8_t* f = wave.FmtChunk.data();
  wave.Format.FormatTag = U16(f);
  wave.Format.Channels = U16(f + 2);
  wave.Format.SamplesPerSec = U32(f + 4);
  wave.Format.AvgBytesPerSec = U32(f + 8);
  wave.Format.BlockAlign = U16(f + 12);
  wave.Format.BitsPerSample = U16(f + 14);
  // A 16-byte fmt body ends before this field, so ExtraSize then keeps its initial value.
  if (wave.FmtChunk.size() >= 18) wave.Format.ExtraSize = U16(f + 16);
  wave.Data = FindChunk(bytes, position, "data");
  return wave;
}

}  // namespace kestrel
