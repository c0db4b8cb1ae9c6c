/*
 * Decodes compressed wave data to 16-bit PCM by building a small RIFF/WAVE image in memory and
 * letting libsndfile decode it. Convert checks the format tag, writes the image into a VirtualFile
 * and opens it through the callbacks, which share that object's bytes and position. The open sound
 * handle keeps using the VirtualFile, so that object must outlive it.
 */
#include "platform/WaveConverter.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace kestrel::WaveConverter {

namespace {

// A RIFF file of just the fmt and data chunks, read by libsndfile through virtual I/O.
struct VirtualFile {
  std::vector<uint8_t> bytes;
  sf_count_t position = 0;
};

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  // Least significant byte first, as RIFF needs on any host: 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<VirtualFile*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<VirtualFile*>(user);
  sf_count_t target = offset;
  if (whence == SEEK_CUR) target += file->position;
  if (whence == SEEK_END) target += static_cast<sf_count_t>(file->bytes.size());
  if (target < 0) return -1;
  file->position = target;
  return target;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user) {
  auto* file = static_cast<VirtualFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
  // A position at or past the end gives 0. With 100 bytes and position 90, a request for 64 copies
  // 10; at position 120 it copies none.
  const sf_count_t n = std::clamp<sf_count_t>(size - file->position, 0, count);
  if (n > 0) std::memcpy(buffer, file->bytes.data() + file->position, static_cast<size_t>(n));
  file->position += n;
  return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return static_cast<VirtualFile*>(user)->position; }

}  // namespace

bool CanConvert(uint16_t formatTag) {
  return formatTag == kMsAdpcm || formatTag == kALaw || formatTag == kMuLaw || formatTag == kImaAdpcm ||
         formatTag == kGsm610;
}

ConvertedWave Convert(std::span<const uint8_t> fmtChunk, std::span<const uint8_t> data) {
  if (fmtChunk.size() < 16 || fmtChunk.size() > 0x10000 || data.size() > UINT32_MAX - 64) {
    throw EAcmError("MMSYSERR_INVALPARAM");
  }
  const uint16_t tag = static_cast<uint16_t>(fmtChunk[0] | (fmtChunk[1] << 8));
  if (!CanConvert(tag)) throw EAcmError("ACMERR_NOTPOSSIBLE");

  VirtualFile file;
  // An odd chunk is followed by a pad byte that the RIFF size counts but the chunk's own size does
  // not: 17 fmt bytes are recorded as 17 but take up 18, and with 100 data bytes the RIFF size is
  // 4 + 8 + 18 + 8 + 100 = 138.
  const size_t fmtPadded = fmtChunk.size() + (fmtChunk.size() & 1);
  file.bytes.reserve(12 + 8 + fmtPadded + 8 + data.size());
  PutTag(file.bytes, "RIFF");
  PutU32(file.bytes, static_cast<uint32_t>(4 + 8 + fmtPadded + 8 + data.size()));
  PutTag(file.bytes, "WAVE");
  PutTag(file.bytes, "fmt ");
  PutU32(file.bytes, static_cast<uint32_t>(fmtChunk.size()));
  file.bytes.insert(file.bytes.end(), fmtChunk.begin(), fmtChunk.end());
  if (fmtChunk.size() & 1) file.bytes.push_back(0);
  PutTag(file.bytes, "data");
  PutU32(file.bytes, static_cast<uint32_t>(data.size()));
  file.bytes.insert(file.bytes.end(), data.begin(), data.end());

  SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
  SF_INFO info{};
  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sound) throw EAcmError("ACMERR_NOTPOSSIBLE");
  // The handle is a raw pointer, so it has to be closed by hand before the throw.
  if (info.channels < 1 || info.channels > 2 || info.samplerate < 1 || info.samplerate > 100000) {
    sf_close(sound);
    throw EAcmError("ACMERR_NOTPOSSIBLE");
  }

  ConvertedWave result;
  result.format.FormatTag = 1;
  result.format.Channels = static_cast<uint16_t>(info.channels);
  result.format.SamplesPerSec = static_cast<uint32_t>(info.samplerate);
  result.format.BitsPerSample = 16;
  result.format.BlockAlign = static_cast<uint16_t>(2 * info.channels);
  result.format.AvgBytesPerSec = result.format.SamplesPerSec * result.format.BlockAlign;

  // The frame count in the header may be a guess; read until the decoder stops.
  std::vector<short> block(4096 * static_cast<size_t>(info.channels));
  for (;;) {
    // sf_readf_short counts frames, not samples, which is why block holds 4096 times the channel
    // count.
    const sf_count_t frames = sf_readf_short(sound, block.data(), 4096);
    if (frames <= 0) break;
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(info.channels);
    for (size_t i = 0; i < samples; ++i) {
      // Going through uint16_t gives a plain byte split for negative samples: -2 is 0xFFFE and is
      // stored as FE FF.
      const auto value = static_cast<uint16_t>(block[i]);
      result.data.push_back(static_cast<uint8_t>(value & 0xFF));
      result.data.push_back(static_cast<uint8_t>(value >> 8));
    }
  }
  sf_close(sound);
  return result;
}

}  // namespace kestrel::WaveConverter
