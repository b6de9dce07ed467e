// Byte-order helpers for the parsers.
#pragma once
#include <cstdint>
#include <vector>

namespace bassdec {

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to uint32_t before the 24-bit shift, since an int-promoted byte of 0x80
// or more would not fit a signed int. For example, bytes 78 56 34 12 give 0x12345678.
inline uint32_t ReadLe32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t ReadBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t ReadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
// Appends the low byte first, so ReadLe16 on the two new bytes returns x.
inline void PutLe16(std::vector<uint8_t>* v, uint16_t x) {
  v->push_back(static_cast<uint8_t>(x));
  v->push_back(static_cast<uint8_t>(x >> 8));
}
// Low half first, so 0x12345678 appends 78 56 34 12.
inline void PutLe32(std::vector<uint8_t>* v, uint32_t x) {
  PutLe16(v, static_cast<uint16_t>(x));
  PutLe16(v, static_cast<uint16_t>(x >> 16));
}

}  // namespace bassdec
