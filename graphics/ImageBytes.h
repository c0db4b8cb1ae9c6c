/*
 * Builds and splits integers by shifting single bytes, so neither the host's byte order nor the
 * alignment of p matters; no length is checked, so the caller must guarantee two or four bytes.
 */
#pragma once
// Byte-order helpers shared by the image readers and writers.
#include <cstdint>

namespace kestrel::image_bytes {

inline uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadLE32(const uint8_t* p) {
  // Each byte is widened before shifting, since p[3] promoted to a signed int could overflow at 24
  // bits.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t LoadBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void StoreBE32(uint8_t* p, uint32_t v) {
  // The casts keep the low 8 bits: 0x01020304 is stored as 01 02 03 04.
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
inline void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace kestrel::image_bytes
