/*
 * Converts interleaved little-endian integer or floating-point samples to signed 16-bit, rounding
 * and clipping into range. Each call reads `samples` values spaced `bytes` apart.
 */
#include "pcm_convert.h"

#include <cmath>
#include <cstring>

namespace bassdec {
namespace {

int16_t Clip(int64_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

int16_t FromFloat(double x) {
  if (!(x == x)) return 0;  // NaN
  // Rounds half up. For example, 0.5 gives 16384, and 1.0 gives 32768, which clips to 32767.
  const double v = std::floor(x * 32768.0 + 0.5);
  return v < -32768.0 ? -32768 : v > 32767.0 ? 32767 : static_cast<int16_t>(v);
}

}  // namespace

void IntToPcm16(const uint8_t* in, size_t samples, unsigned bytes, int16_t* out) {
  for (size_t i = 0; i < samples; ++i, in += bytes) {
    switch (bytes) {
      // 8-bit samples are unsigned around 128, so 0 maps to -32768 and 255 to 32512.
      case 1: out[i] = static_cast<int16_t>((in[0] - 128) * 256); break;
      case 2: out[i] = static_cast<int16_t>(in[0] | (in[1] << 8)); break;
      case 3: {
        const int32_t v =
            static_cast<int32_t>((uint32_t{in[0]} << 8) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 24)) >> 8;
        // Adding 128 rounds before the low 8 bits are dropped, so 0x7FFFFF gives 32768, which Clip
        // brings back to 32767.
        out[i] = Clip((int64_t{v} + 128) >> 8);
        break;
      }
      default: {
        const int32_t v = static_cast<int32_t>(in[0] | (in[1] << 8) | (in[2] << 16) | (uint32_t{in[3]} << 24));
        // Same as 24-bit: adding 32768 rounds before the low 16 bits are dropped, and Clip catches
        // the top value's overflow.
        out[i] = Clip((int64_t{v} + 32768) >> 16);
        break;
      }
    }
  }
}

void FloatToPcm16(const uint8_t* in, size_t samples, unsigned bytes, int16_t* out) {
  for (size_t i = 0; i < samples; ++i, in += bytes) {
    if (bytes == 8) {
      double d;
      memcpy(&d, in, 8);
      out[i] = FromFloat(d);
    } else {
      float f;
      memcpy(&f, in, 4);
      out[i] = FromFloat(f);
    }
  }
}

}  // namespace bassdec
