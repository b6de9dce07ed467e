// Spectrum of 256 samples for level meters and visualisers.
#pragma once

namespace bassengine {

constexpr int kFftSize = 256;
constexpr int kFftBins = kFftSize / 2;

// Applies a Hann window to `samples` (kFftSize values) and writes kFftBins magnitudes:
// bin k covers k * rate / 256 Hz; a full-scale sine at a bin's centre reads 1.0 there.
void Fft256Magnitudes(const float* samples, float* magnitudes);

}  // namespace bassengine
