// The portable parts of the library: handles, byte arithmetic, mixing, spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_set>

#include "fft.h"
#include "handle_table.h"
#include "mixer.h"
#include "position.h"

using namespace bassengine;

namespace {

// Handles are nonzero and distinct, and a removed one resolves to nothing even after a later Add.
// Neither 0 nor 0xFFFFFFFF ever resolves, and RemoveAll hands back the two still held (b and c)
// and empties the table.
TEST(HandleTable, RemovedHandlesNeverReachLaterObjects) {
  HandleTable<std::string> table;
  uint32_t a = table.Add(std::make_unique<std::string>("a"));
  uint32_t b = table.Add(std::make_unique<std::string>("b"));
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(a, b);
  EXPECT_EQ(*table.Get(a), "a");
  EXPECT_EQ(*table.Remove(a), "a");
  uint32_t c = table.Add(std::make_unique<std::string>("c"));
  EXPECT_NE(c, a);
  EXPECT_EQ(table.Get(a), nullptr);
  EXPECT_EQ(table.Remove(a), nullptr);
  EXPECT_EQ(*table.Get(c), "c");
  EXPECT_EQ(table.Get(0), nullptr);
  EXPECT_EQ(table.Get(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(table.RemoveAll().size(), 2u);
  EXPECT_EQ(table.Get(b), nullptr);
  EXPECT_EQ(table.Get(c), nullptr);
}

TEST(HandleTable, FreedValuesStayUnusedFor2To24Opens) {
  // Some objects stay open throughout, some are freed early; then 2^24 opens, each freed again,
  // as a long session's clicks would do.
  HandleTable<int> table;
  // Of the first 1000 opens, every third one (i % 3 == 0, 334 handles) stays open and the other
  // 666 are removed at once.
  std::unordered_set<uint32_t> freed, live;
  for (int i = 0; i < 1000; ++i) {
    uint32_t h = table.Add(std::make_unique<int>(i));
    ASSERT_NE(h, 0u) << "open " << i;
    if (i % 3 == 0)
      live.insert(h);
    else
      freed.insert(h), table.Remove(h);
  }
  // Runs 16777216 open-and-remove rounds and fails on the first handle that is 0 or equal to any
  // handle from the first 1000 opens.
  for (uint32_t i = 0; i < (1u << 24); ++i) {
    uint32_t h = table.Add(std::make_unique<int>(0));
    if (h == 0 || freed.count(h) || live.count(h))
      FAIL() << "open " << i << ": handle " << h << (h == 0 ? " is 0" : " was handed out before");
    table.Remove(h);
  }
  for (uint32_t h : freed) ASSERT_EQ(table.Get(h), nullptr) << "handle " << h;
  for (uint32_t h : live) ASSERT_NE(table.Get(h), nullptr) << "handle " << h;
}

TEST(HandleTable, PastTheLastValueNeitherZeroNorALiveHandleComesBack) {
  // Started at 0xFFFFFFF0, only 15 values lie above the start, fewer than the 48 opens here, so
  // the handle sequence must pass 0xFFFFFFFF.
  HandleTable<int> table(0xFFFFFFF0u);
  std::unordered_set<uint32_t> live;
  for (int i = 0; i < 8; ++i) live.insert(table.Add(std::make_unique<int>(i)));
  // One of the eight is freed, so its value may come back; the other seven must stay live
  // throughout.
  live.erase(0xFFFFFFF1u);
  table.Remove(0xFFFFFFF1u);
  for (int i = 0; i < 40; ++i) {
    uint32_t h = table.Add(std::make_unique<int>(i));
    ASSERT_NE(h, 0u) << "open " << i;
    ASSERT_EQ(live.count(h), 0u) << "open " << i << ": live handle " << h << " handed out again";
    // Each new handle is removed at once, so it never becomes one of the live ones checked at the
    // end.
    ASSERT_NE(table.Remove(h), nullptr) << "open " << i;
  }
  for (uint32_t h : live) EXPECT_NE(table.Get(h), nullptr) << "handle " << h;
}

TEST(Position, BytesAndSeconds) {
  struct Case {
    uint32_t rate;
    uint16_t channels;
    uint64_t bytes;
    double seconds;
  } cases[] = {
      {44100, 2, 176400, 1.0}, {44100, 1, 88200, 1.0},    {48000, 2, 96000, 0.5},
      {22050, 2, 3, 0.0},      {8000, 1, 16000 * 60, 60}, {44100, 2, 176400ull * 3600 * 10, 36000},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    PcmShape s{c.rate, c.channels};
    EXPECT_DOUBLE_EQ(BytesToSeconds(s, c.bytes), c.seconds) << "row " << i;
    // Bytes truncated to whole frames; in the 22050 Hz stereo row, 3 bytes is less than one 4-byte
    // frame, so 3 / 4 * 4 = 0.
    uint64_t whole = c.bytes / s.BytesPerFrame() * s.BytesPerFrame();
    EXPECT_EQ(SecondsToBytes(s, c.seconds), int64_t(whole)) << "row " << i;
  }
  PcmShape s{44100, 2};
  // Negative, NaN, infinite and out-of-range times all give -1. 1e15 s at 176400 bytes/s is about
  // 1.8e20, past INT64_MAX, while 1000 years is about 5.6e15 bytes and still fits.
  EXPECT_EQ(SecondsToBytes(s, -0.5), -1);
  EXPECT_EQ(SecondsToBytes(s, NAN), -1);
  EXPECT_EQ(SecondsToBytes(s, INFINITY), -1);
  EXPECT_EQ(SecondsToBytes(s, 1e300), -1);  // beyond any byte count, not a wrapped one
  EXPECT_EQ(SecondsToBytes(s, 1e15), -1);
  EXPECT_EQ(SecondsToBytes(s, 3600.0 * 24 * 365 * 1000), int64_t(44100) * 3600 * 24 * 365 * 1000 * 4);
  // 3 / 44100 * 44100 may land just under 3.0 in floating point; the expected 12 bytes are three
  // whole 4-byte frames.
  EXPECT_EQ(SecondsToBytes(s, 1.0 / 44100 * 3), 12);  // no rounding down to frame 2
  EXPECT_EQ(OutputToSourceFrames(48000, 44100, 48000), 44100u);
}

// For x from 0 to 10 in steps of 0.01, the output equals the input up to kLimitKnee, never exceeds
// 1, never falls as x grows, and is odd-symmetric.
TEST(Mixer, SoftLimitKeepsQuietSignalAndBoundsLoudOne) {
  float last = 0;
  for (int i = 0; i <= 1000; ++i) {
    float x = i * 0.01f;  // 0 .. 10
    float y = SoftLimitSample(x);
    if (x <= kLimitKnee) {
      EXPECT_EQ(y, x) << "x=" << x;
    }
    EXPECT_LE(y, 1.0f) << "x=" << x;
    EXPECT_GE(y, last) << "x=" << x << ": not monotonic";
    EXPECT_FLOAT_EQ(SoftLimitSample(-x), -y) << "x=" << x << ": not symmetric";
    last = y;
  }
  // A full-scale sample still comes out above the knee.
  EXPECT_GT(SoftLimitSample(1.0f), kLimitKnee);
}

TEST(Mixer, MapChannels) {
  struct Case {
    unsigned in, out;
    std::vector<float> src, expected;
  } cases[] = {
      {1, 2, {0.5f, -1}, {0.5f, 0.5f, -1, -1}},
      {2, 2, {0.1f, 0.2f}, {0.1f, 0.2f}},
      {2, 1, {0.2f, 0.4f}, {0.3f}},
      {1, 4, {0.25f}, {0.25f * kEqualPowerGain, 0.25f * kEqualPowerGain, 0, 0}},
      {1,
       6,
       {0.5f, 1},
       {0.5f * kEqualPowerGain, 0.5f * kEqualPowerGain, 0, 0, 0, 0, kEqualPowerGain, kEqualPowerGain, 0, 0, 0, 0}},
      {2, 6, {0.1f, 0.2f}, {0.1f, 0.2f, 0, 0, 0, 0}},
      {6, 6, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0.1f, 0.2f, 0, 0, 0, 0}},
      {6, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0.1f, 0.2f}},
  };
  // Mono is copied to both sides, and stereo to mono averages, (0.2 + 0.4) / 2 = 0.3. Mono into
  // four or six channels fills only the front pair, at kEqualPowerGain. Six channels in pass on
  // only their first two.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Filled with 9 so that any sample MapChannels leaves unwritten fails the comparison.
    std::vector<float> out(c.expected.size(), 9.0f);
    MapChannels(c.src.data(), c.in, out.data(), c.out, c.src.size() / c.in);
    for (size_t k = 0; k < out.size(); ++k) EXPECT_FLOAT_EQ(out[k], c.expected[k]) << "row " << i << " sample " << k;
  }
}

TEST(Mixer, SampleConversionsClampAndRound) {
  struct Case {
    float in;
    int16_t out16;
  } cases[] = {{0, 0},        {0.5f, 16384},   {-1.0f, -32768},   {1.0f, 32767},
               {2.0f, 32767}, {-3.0f, -32768}, {1.0f / 65536, 0}, {3.0f / 65536, 2}};
  // Scaled by 32768 and clamped: 0.5 gives 16384, while 1.0 and above give 32767. 1/65536 scales
  // to 0.5 and 3/65536 to 1.5, which come out as 0 and 2, so halves round to even.
  for (size_t i = 0; i < std::size(cases); ++i) {
    int16_t got = 0;
    FloatToInt16(&cases[i].in, &got, 1);
    EXPECT_EQ(got, cases[i].out16) << "row " << i << " in " << cases[i].in;
  }
  float big[2] = {4.0f, -4.0f};
  int32_t out32[2];
  // Inputs of ±4 saturate at the int32 limits instead of wrapping.
  FloatToInt32(big, out32, 2);
  EXPECT_EQ(out32[0], INT32_MAX);
  EXPECT_EQ(out32[1], INT32_MIN);
  int16_t pcm[3] = {-32768, 0, 16384};
  float f[3];
  // Divided by 32768, so -32768 gives exactly -1 and 16384 gives 0.5.
  Int16ToFloat(pcm, f, 3);
  EXPECT_EQ(f[0], -1.0f);
  EXPECT_EQ(f[1], 0.0f);
  EXPECT_EQ(f[2], 0.5f);
}

TEST(Fft, SinePeaksAtItsBin) {
  const double pi = std::acos(-1.0);
  struct Case {
    double bin;  // sine frequency in bins
    double amplitude;
  } cases[] = {{4, 1.0}, {10, 0.5}, {32, 0.25}, {100, 1.0}, {127, 0.8}, {20.5, 1.0}};
  // The peak bin must lie within half a bin of the sine's frequency. The 20.5 row sits between
  // bins, so only its peak position is checked.
  for (size_t i = 0; i < std::size(cases); ++i) {
    float samples[kFftSize], mags[kFftBins];
    for (int n = 0; n < kFftSize; ++n)
      samples[n] = float(cases[i].amplitude * std::sin(2 * pi * cases[i].bin * n / kFftSize + 0.3));
    Fft256Magnitudes(samples, mags);
    int peak = 0;
    for (int k = 1; k < kFftBins; ++k)
      if (mags[k] > mags[peak]) peak = k;
    EXPECT_NEAR(peak, cases[i].bin, 0.5) << "row " << i;
    if (cases[i].bin == std::floor(cases[i].bin)) {
      EXPECT_NEAR(mags[peak], cases[i].amplitude, 0.01) << "row " << i;
      // Hann leaks into the two neighbours only.
      int far = peak > 10 ? peak - 5 : peak + 5;
      EXPECT_LT(mags[far], 1e-4) << "row " << i << " bin " << far;
    }
  }
  float silence[kFftSize] = {}, mags[kFftBins];
  Fft256Magnitudes(silence, mags);
  // Silence must give exactly zero in every bin.
  for (int k = 0; k < kFftBins; ++k) EXPECT_EQ(mags[k], 0.0f) << "bin " << k;
}

}  // namespace
