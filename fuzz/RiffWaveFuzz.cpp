// RIFF wave files: the chunk reader, and the conversion of compressed data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/WaveConverter.h"
#include "sound/RiffWave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  try {
    const kestrel::TRiffWave wave = kestrel::ParseRiffWave(bytes);
    // Both chunks are used as views into the input bytes: the format chunk must not begin before
    // them and the sample data must not end past them, or the run traps before the converter sees
    // the range.
    if (wave.FmtChunk.data() < data || wave.Data.data() + wave.Data.size() > data + size) __builtin_trap();
    if (kestrel::WaveConverter::CanConvert(wave.Format.FormatTag)) {
      kestrel::WaveConverter::Convert(wave.FmtChunk, wave.Data);
    }
  } catch (const kestrel::EInvalidWaveFile&) {
  } catch (const kestrel::EAcmError&) {
  }
  return 0;
}
