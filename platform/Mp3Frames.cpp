#include "platform/Mp3Frames.h"

#include <cstring>
#include <optional>

namespace kestrel {

namespace {

struct FrameHeader {
  int versionBits = 0;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
  int layer = 0;
  int sampleRate = 0;
  bool mono = false;
  bool crc = false;
  size_t length = 0;

  bool SameStream(const FrameHeader& other) const {
    return versionBits == other.versionBits && layer == other.layer && sampleRate == other.sampleRate;
  }
};

// Kilobits per second by bitrate index 1..14: MPEG-1 layers I, II, III, then MPEG-2 and 2.5
// layer I, then their layers II and III.
constexpr int kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

// The frame header at the position; free-format frames (no bitrate) are not taken, as their
// length cannot be told from the header.
std::optional<FrameHeader> ReadHeader(std::span<const uint8_t> bytes, size_t at) {
  if (at >= bytes.size() || bytes.size() - at < 4) return std::nullopt;
  const uint8_t* p = bytes.data() + at;
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
  FrameHeader header;
  header.versionBits = (p[1] >> 3) & 3;
  const int layerBits = (p[1] >> 1) & 3;
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  if (header.versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
    return std::nullopt;
  }
  const bool mpeg1 = header.versionBits == 3;
  header.layer = 4 - layerBits;
  const int row = mpeg1 ? header.layer - 1 : (header.layer == 1 ? 3 : 4);
  const int64_t bitrate = int64_t{kBitrates[row][bitrateIndex]} * 1000;
  header.sampleRate = kSampleRates[rateIndex] >> (mpeg1 ? 0 : header.versionBits == 2 ? 1 : 2);
  const int padding = (p[2] >> 1) & 1;
  int64_t length = 0;
  if (header.layer == 1) {
    length = (12 * bitrate / header.sampleRate + padding) * 4;
  } else if (header.layer == 3 && !mpeg1) {
    length = 72 * bitrate / header.sampleRate + padding;
  } else {
    length = 144 * bitrate / header.sampleRate + padding;
  }
  header.length = static_cast<size_t>(length);
  header.mono = (p[3] >> 6) == 3;
  header.crc = (p[1] & 1) == 0;
  return header;
}

bool HasAt(std::span<const uint8_t> bytes, size_t at, const char* text) {
  const size_t n = std::strlen(text);
  return at <= bytes.size() && bytes.size() - at >= n && std::memcmp(bytes.data() + at, text, n) == 0;
}

// The whole length of an ID3v2 tag at the position, or 0.
size_t Id3v2Length(std::span<const uint8_t> bytes, size_t at) {
  if (!HasAt(bytes, at, "ID3") || bytes.size() - at < 10) return 0;
  const uint8_t* p = bytes.data() + at;
  if (p[3] == 0xFF || p[4] == 0xFF || ((p[6] | p[7] | p[8] | p[9]) & 0x80)) return 0;
  const size_t size = (size_t{p[6]} << 21) | (size_t{p[7]} << 14) | (size_t{p[8]} << 7) | p[9];
  const size_t footer = (p[5] & 0x10) ? 10 : 0;
  return 10 + size + footer;
}

// A layer III frame that carries the encoder's Xing, Info or VBRI header instead of sound.
bool IsInfoFrame(std::span<const uint8_t> bytes, size_t at, const FrameHeader& header) {
  if (header.layer != 3) return false;
  const size_t sideInfo = header.versionBits == 3 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  const size_t tag = at + 4 + (header.crc ? 2 : 0) + sideInfo;
  return HasAt(bytes, tag, "Xing") || HasAt(bytes, tag, "Info") || HasAt(bytes, at + 36, "VBRI");
}

}  // namespace

bool StartsAsMp3(std::span<const uint8_t> bytes) {
  size_t at = 0;
  bool tagged = false;
  while (const size_t tag = Id3v2Length(bytes, at)) {
    if (tag > bytes.size() - at) return false;
    at += tag;
    tagged = true;
  }
  if (tagged) {
    while (at < bytes.size() && bytes[at] == 0) ++at;  // padding some taggers leave after the tag
  }
  const std::optional<FrameHeader> first = ReadHeader(bytes, at);
  if (!first) return false;
  const int needed = tagged ? 1 : IsInfoFrame(bytes, at, *first) ? 2 : 3;
  FrameHeader frame = *first;
  for (int count = 1; count < needed; ++count) {
    at += frame.length;
    const size_t left = at <= bytes.size() ? bytes.size() - at : 0;
    if (at == bytes.size() || (left == 128 && HasAt(bytes, at, "TAG"))) return true;
    const std::optional<FrameHeader> next = ReadHeader(bytes, at);
    if (!next || !next->SameStream(*first)) return false;
    frame = *next;
  }
  return true;
}

}  // namespace kestrel
