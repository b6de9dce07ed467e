// Sample conversion to signed 16-bit: integer PCM of 1 to 4 bytes (8-bit is unsigned), IEEE float of 4 or 8
// bytes. Wider samples are rounded to the nearest 16-bit value and clipped. Portable: no platform headers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace bassdec {

// `samples` samples of `bytes` bytes each from `in` (little-endian) to `out`.
void IntToPcm16(const uint8_t* in, size_t samples, unsigned bytes, int16_t* out);
void FloatToPcm16(const uint8_t* in, size_t samples, unsigned bytes, int16_t* out);

}  // namespace bassdec
