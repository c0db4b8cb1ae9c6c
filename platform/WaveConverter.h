#pragma once
// Conversion of compressed wave data (ADPCM, mu-law, A-law, GSM) to 16-bit PCM.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Exception.h"

namespace kestrel {

// A failed conversion; the message names the compression-manager-like result ("ACMERR_NOTPOSSIBLE").
class EAcmError : public Exception {
public:
  explicit EAcmError(const std::string& resultName)
      : Exception("ACM Error\r(" + resultName + ")"), resultName_(resultName) {}
  const std::string& ResultName() const { return resultName_; }

private:
  std::string resultName_;
};

struct ConvertedWave {
  WaveFormat format;  // PCM, 16 bits, the source's channels and rate
  std::vector<uint8_t> data;
};

namespace WaveConverter {

constexpr uint16_t kMsAdpcm = 0x0002;
constexpr uint16_t kALaw = 0x0006;
constexpr uint16_t kMuLaw = 0x0007;
constexpr uint16_t kImaAdpcm = 0x0011;
constexpr uint16_t kGsm610 = 0x0031;

// True for the compressed format tags Convert understands.
bool CanConvert(uint16_t formatTag);

// fmtChunk is the whole body of the file's fmt chunk (format record with its extra bytes), data the
// body of its data chunk. Raises EAcmError when the data cannot be converted.
ConvertedWave Convert(std::span<const uint8_t> fmtChunk, std::span<const uint8_t> data);

}  // namespace WaveConverter

}  // namespace kestrel
