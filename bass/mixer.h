// Float mixing of the playing streams into one device buffer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace bassengine {

// Level above which the limiter starts to bend the signal.
constexpr float kLimitKnee = 0.9f;

void ClearBuffer(float* dst, size_t samples);
void MixAdd(float* dst, const float* src, size_t samples, float gain);
// Bends everything above the knee smoothly towards full scale, so any overload stays
// inside [-1, 1] instead of clipping hard or wrapping.
void SoftLimit(float* buffer, size_t samples);
float SoftLimitSample(float x);

// Each of two speakers at -3 dB: the power of one.
constexpr float kEqualPowerGain = 0.70710678f;

// Spreads `frames` frames of `inChannels` into `outChannels`: stereo (or the first two of more)
// goes to front left and right, mono to both of them (at -3 dB each on more than two speakers),
// and every other output channel stays silent; a mono output gets the mean.
void MapChannels(const float* in, unsigned inChannels, float* out, unsigned outChannels, size_t frames);

void Int16ToFloat(const int16_t* in, float* out, size_t samples);
void FloatToInt16(const float* in, int16_t* out, size_t samples);
void FloatToInt32(const float* in, int32_t* out, size_t samples);

}  // namespace bassengine
