/*
 * Computes a spectrum by applying a Hann window to kFftSize samples, running an in-place radix-2
 * transform, and scaling the first kFftBins bins so that a sine's amplitude reads directly.
 */
#include "fft.h"

#include <cmath>
#include <complex>
#include <utility>

namespace bassengine {

namespace {

// n must be a power of two; x is overwritten with its own transform.
void Transform(std::complex<double>* x, int n) {
  // With n = 8, i = 1 gives j = 4, so x[1] and x[4] swap.
  for (int i = 1, j = 0; i < n; ++i) {  // bit-reversed order
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  const double pi = std::acos(-1.0);
  for (int len = 2; len <= n; len <<= 1) {
    std::complex<double> step = std::polar(1.0, -2 * pi / len);
    for (int start = 0; start < n; start += len) {
      std::complex<double> w(1.0);
      for (int k = 0; k < len / 2; ++k) {
        std::complex<double> a = x[start + k], b = x[start + k + len / 2] * w;
        x[start + k] = a + b;
        x[start + k + len / 2] = a - b;
        w *= step;
      }
    }
  }
}

}  // namespace

void Fft256Magnitudes(const float* samples, float* magnitudes) {
  const double pi = std::acos(-1.0);
  std::complex<double> x[kFftSize];
  double windowSum = 0;
  for (int i = 0; i < kFftSize; ++i) {
    // Over 256 points the cosine terms cancel, so windowSum comes to 128 and the scale to 1/64.
    double w = 0.5 - 0.5 * std::cos(2 * pi * i / kFftSize);
    windowSum += w;
    x[i] = samples[i] * w;
  }
  Transform(x, kFftSize);
  // A sine of amplitude A puts A/2 * windowSum into its bin.
  const double scale = 2.0 / windowSum;
  for (int k = 0; k < kFftBins; ++k) magnitudes[k] = float(std::abs(x[k]) * scale);
}

}  // namespace bassengine
