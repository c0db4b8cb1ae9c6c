// MP3 files: the check of the first frames, then the decoder over whatever it lets through.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Mp3Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    int rate = 0;
    const std::vector<float> samples = kestrel::Mp3Stream::DecodeAll(std::vector<uint8_t>(data, data + size), &rate);
    if (rate <= 0 || samples.size() % 2 != 0) __builtin_trap();
  } catch (const kestrel::EMp3StreamError&) {
  }
  return 0;
}
