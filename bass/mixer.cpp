#include "mixer.h"

#include <cmath>
#include <cstring>

namespace bassengine {

void ClearBuffer(float* dst, size_t samples) { std::memset(dst, 0, samples * sizeof(float)); }

void MixAdd(float* dst, const float* src, size_t samples, float gain) {
  for (size_t i = 0; i < samples; ++i) dst[i] += src[i] * gain;
}

float SoftLimitSample(float x) {
  float a = std::fabs(x);
  if (a <= kLimitKnee) return x;
  const float room = 1.0f - kLimitKnee;
  float bent = kLimitKnee + room * std::tanh((a - kLimitKnee) / room);
  return x < 0 ? -bent : bent;
}

void SoftLimit(float* buffer, size_t samples) {
  for (size_t i = 0; i < samples; ++i) buffer[i] = SoftLimitSample(buffer[i]);
}

void MapChannels(const float* in, unsigned inChannels, float* out, unsigned outChannels, size_t frames) {
  for (size_t f = 0; f < frames; ++f) {
    const float* src = in + f * inChannels;
    float* dst = out + f * outChannels;
    if (outChannels == 1) {
      float sum = 0;
      for (unsigned c = 0; c < inChannels; ++c) sum += src[c];
      dst[0] = sum / inChannels;
      continue;
    }
    // Front left and right only: the centre, LFE and surround speakers of a multichannel output stay
    // silent, as a stereo source sounds on them in the system's own shared mode.
    for (unsigned c = 0; c < outChannels; ++c) dst[c] = 0.0f;
    if (inChannels == 1) {
      // Mono on a stereo output keeps its level in both channels; on more speakers it goes to the
      // front pair at equal power (-3 dB each).
      const float level = outChannels == 2 ? src[0] : src[0] * kEqualPowerGain;
      dst[0] = dst[1] = level;
    } else {
      dst[0] = src[0];
      dst[1] = src[1];
    }
  }
}

void Int16ToFloat(const int16_t* in, float* out, size_t samples) {
  for (size_t i = 0; i < samples; ++i) out[i] = in[i] * (1.0f / 32768.0f);
}

void FloatToInt16(const float* in, int16_t* out, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    float v = std::lrint(in[i] * 32768.0f);
    out[i] = int16_t(v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v);
  }
}

void FloatToInt32(const float* in, int32_t* out, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    double v = std::floor(double(in[i]) * 2147483648.0 + 0.5);
    out[i] = int32_t(v > 2147483647.0 ? 2147483647.0 : v < -2147483648.0 ? -2147483648.0 : v);
  }
}

}  // namespace bassengine
