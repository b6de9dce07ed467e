// THD+N and speed of the resampler on a 1 kHz sine, printed for the usual rate pairs.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "resampler.h"
#include "thdn.h"

int main() {
  const unsigned pairs[][2] = {{44100, 48000}, {48000, 44100}, {22050, 48000},
                               {32000, 48000}, {8000, 44100},  {44100, 47999}};
  const double pi = std::acos(-1.0);
  for (const auto& p : pairs) {
    const unsigned in = p[0], out = p[1], seconds = 5;
    // Interleaved stereo, five seconds at the input rate, with both channels carrying the same
    // sine at amplitude 0.5 (-6 dBFS); at 44100 Hz that is 441000 floats.
    std::vector<float> src(size_t(in) * seconds * 2);
    for (size_t i = 0; i < src.size() / 2; ++i)
      src[2 * i] = src[2 * i + 1] = float(0.5 * std::sin(2 * pi * 1000 * i / in));
    bassengine::Resampler r(in, out, 2);
    size_t at = 0;
    // Copies at most `frames` frames from `src` from frame `at` onward and advances `at`, so the
    // count returned falls to 0 once the source is used up.
    bassengine::Resampler::Pull pull = [&](float* dst, size_t frames) {
      size_t n = std::min(frames, src.size() / 2 - at);
      std::copy_n(&src[2 * at], 2 * n, dst);
      at += n;
      return n;
    };
    // Room for one second more than the input lasts, so every frame the resampler gives fits in a
    // single call.
    std::vector<float> result(size_t(out) * (seconds + 1) * 2);
    auto t0 = std::chrono::steady_clock::now();
    size_t frames = r.Process(result.data(), result.size() / 2, pull);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<float> left;
    // Keeps only the left channel and drops half a second at each end, so start-up and tail
    // transients stay out of the figure; at 48000 Hz that is 24000 frames at each end.
    for (size_t i = out / 2; i + out / 2 < frames; ++i) left.push_back(result[2 * i]);
    // The tone is given in cycles per output sample, for example 1000 / 48000 for a 48 kHz output.
    double db = basstest::ThdPlusNoiseDb(left.data(), left.size(), 1000.0 / out);
    std::printf("resampler %5u -> %5u Hz, 1 kHz at -6 dBFS: THD+N %.1f dB; stereo speed %.0fx real time\n", in, out, db,
                seconds / took);
  }
  return 0;
}
