// Rate conversion: exact output lengths, streaming in pieces, and distortion.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "resampler.h"
#include "thdn.h"

using bassengine::Resampler;

namespace {

// Pulls from a vector in pieces of at most `piece` frames, as a decoder would.
struct VectorInput {
  const std::vector<float>& samples;
  unsigned channels;
  size_t piece;
  size_t at = 0;
  // Copies the next run of interleaved frames into dst and moves `at` on; the count is the
  // smallest of what was asked, the piece size and what is left, so 1000 mono samples, piece 500,
  // at 800 and 441 asked give 200, then 0 once the vector is used up.
  size_t operator()(float* dst, size_t frames) {
    size_t n = std::min({frames, piece, samples.size() / channels - at});
    std::copy_n(&samples[at * channels], n * channels, dst);
    at += n;
    return n;
  }
};

// Asks `r` for `request` frames at a time and keeps only the frames each call reports; a call that
// gives fewer than asked ends the loop, so an empty input ends after one call.
std::vector<float> Convert(Resampler& r, const std::vector<float>& in, unsigned channels, size_t piece,
                           size_t request) {
  VectorInput input{in, channels, piece};
  Resampler::Pull pull = [&](float* d, size_t f) { return input(d, f); };
  std::vector<float> out;
  std::vector<float> block(request * channels);
  for (;;) {
    size_t got = r.Process(block.data(), request, pull);
    out.insert(out.end(), block.begin(), block.begin() + got * channels);
    if (got < request) break;
  }
  return out;
}

std::vector<float> SineFloat(double hz, double amplitude, uint32_t rate, size_t frames) {
  const double pi = std::acos(-1.0);
  std::vector<float> v(frames);
  for (size_t i = 0; i < frames; ++i) v[i] = float(amplitude * std::sin(2 * pi * hz * i / rate));
  return v;
}

TEST(Resampler, OutputLengthIsCeilOfTheRateRatio) {
  struct Case {
    uint32_t in, out;
    size_t frames;
    unsigned channels;
  } cases[] = {{44100, 48000, 44100, 2}, {44100, 48000, 1, 1},  {48000, 44100, 48000, 2},
               {22050, 48000, 1000, 1},  {8000, 48000, 777, 2}, {96000, 44100, 9999, 1},
               {44100, 44100, 1234, 2},  {32000, 48000, 0, 2},  {44100, 47999, 44100, 2}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Resampler r(c.in, c.out, c.channels);
    std::vector<float> in(c.frames * c.channels, 0.25f);
    // Pieces of 500 and requests of 441 differ, so input and output run out on different calls.
    size_t outFrames = Convert(r, in, c.channels, 500, 441).size() / c.channels;
    // Ceil of frames * out / in in 64-bit integers: 1 frame at 44100 -> 48000 gives (48000 +
    // 44099) / 44100 = 2, and 0 frames give 0.
    size_t expected = size_t((uint64_t(c.frames) * c.out + c.in - 1) / c.in);
    EXPECT_EQ(outFrames, expected) << "row " << i << ": " << c.in << " -> " << c.out << ", " << c.frames << " frames";
  }
}

TEST(Resampler, PiecesDoNotChangeTheResult) {
  std::vector<float> in = SineFloat(1000, 0.5, 44100, 20000);
  Resampler whole(44100, 48000, 1), pieces(44100, 48000, 1);
  // One call covers everything here, while 37-frame pieces and 113-frame requests cross many
  // boundaries; the floats must match exactly, so state kept between calls may not change any
  // arithmetic.
  std::vector<float> a = Convert(whole, in, 1, 100000, 100000);
  std::vector<float> b = Convert(pieces, in, 1, 37, 113);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "sample " << i;
}

TEST(Resampler, EqualRatesPassSamplesThroughAndResetStartsOver) {
  std::vector<float> in = SineFloat(440, 0.7, 48000, 3000);
  Resampler r(48000, 48000, 1);
  EXPECT_EQ(Convert(r, in, 1, 64, 100), in);
  // The same input must come out unchanged after Reset, so no position or history survives it.
  r.Reset();
  EXPECT_EQ(Convert(r, in, 1, 64, 100), in);
}

TEST(Resampler, ThdPlusNoiseOfOneKilohertz) {
  struct Case {
    uint32_t in, out;
    double limitDb;
  } cases[] = {{44100, 48000, -80},
               {48000, 44100, -80},
               {22050, 48000, -80},
               {32000, 44100, -80},
               {44100, 47999, -80}};  // the last has no short phase period: interpolated table
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Resampler r(c.in, c.out, 1);
    std::vector<float> out = Convert(r, SineFloat(1000, 0.5, c.in, c.in), 1, 512, 480);
    // Skip the filter's run-in and run-out.
    std::vector<float> middle(out.begin() + c.out / 10, out.end() - c.out / 10);
    // A tenth of a second is cut from each end first; the frequency is given per output sample,
    // 1000/48000 for a 48 kHz output.
    double db = basstest::ThdPlusNoiseDb(middle.data(), middle.size(), 1000.0 / c.out);
    EXPECT_LT(db, c.limitDb) << "row " << i << ": " << c.in << " -> " << c.out;
  }
}

TEST(Resampler, KeepsDcAndStereoChannelsApart) {
  std::vector<float> in;
  for (int i = 0; i < 4000; ++i) {
    in.push_back(0.5f);
    in.push_back(-0.25f);
  }
  Resampler r(44100, 48000, 2);
  std::vector<float> out = Convert(r, in, 2, 300, 256);
  // Constant left 0.5 and right -0.25 must hold within 1e-4 away from 200 frames at either end:
  // unit gain at zero frequency and no mixing between channels.
  for (size_t f = 200; f < out.size() / 2 - 200; ++f) {
    ASSERT_NEAR(out[2 * f], 0.5f, 1e-4) << "frame " << f;
    ASSERT_NEAR(out[2 * f + 1], -0.25f, 1e-4) << "frame " << f;
  }
}

}  // namespace
