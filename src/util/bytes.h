// Little-endian encode/decode of fixed-width fields. Every field of every on-disk record goes
// through these helpers; no struct is ever cast over a buffer.
#pragma once

#include <cstdint>
#include <cstring>

namespace zun {

// Each decoder puts the byte at the lowest address into the least significant position, and each
// encoder writes the bytes in that same order, so decoding what was encoded gives back the value.
inline uint16_t DecodeFixed16(const uint8_t* p) {
  // The bytes 0x34 0x12 decode to 0x1234. The shift happens in int, and the cast keeps the low 16
  // bits.
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t DecodeFixed32(const uint8_t* p) {
  // Each byte is widened to 32 bits before it is shifted, so p[3] << 24 is done unsigned, never in
  // a signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t DecodeFixed64(const uint8_t* p) {
  // The first four bytes form the low word and the next four the high word.
  return static_cast<uint64_t>(DecodeFixed32(p)) |
         (static_cast<uint64_t>(DecodeFixed32(p + 4)) << 32);
}
// The bits are reinterpreted, not converted: FF FF FF FF decodes to -1.
inline int32_t DecodeInt32(const uint8_t* p) { return static_cast<int32_t>(DecodeFixed32(p)); }
inline double DecodeDouble(const uint8_t* p) {
  // The double's bits are carried as a 64-bit integer and moved with memcpy rather than a pointer
  // cast.
  uint64_t bits = DecodeFixed64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline void EncodeFixed16(uint8_t* p, uint16_t v) {
  // The cast keeps only the low 8 bits of each shifted value.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void EncodeFixed32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void EncodeFixed64(uint8_t* p, uint64_t v) {
  EncodeFixed32(p, static_cast<uint32_t>(v));
  EncodeFixed32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void EncodeInt32(uint8_t* p, int32_t v) { EncodeFixed32(p, static_cast<uint32_t>(v)); }
inline void EncodeDouble(uint8_t* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  EncodeFixed64(p, bits);
}

}  // namespace zun
