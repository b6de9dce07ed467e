// Loudness of a clip as ITU-R BS.1770-4 and EBU R128 define it: integrated loudness (K-weighted,
// 400 ms blocks every 100 ms, the absolute gate at -70 LUFS and the relative gate 10 LU below the
// absolutely gated level) and true peak (the signal oversampled 4x). Fed interleaved float frames
// (full scale 1.0) at any rate and channel count. No window or library code: tested directly.
#pragma once
#include <cstddef>
#include <vector>

namespace audio {

// What is known of a clip's loudness once measured.
struct Loudness {
  double integratedLufs;  // kNoLoudness when no block passed the gates (silence, under 400 ms)
  double truePeakDb;      // dBTP; kNoLoudness for digital silence
};

constexpr double kNoLoudness = -1e9;
constexpr double kTargetLufs = -16.0;
constexpr double kPeakCeilingDb = -1.0;

// The one gain, in dB, that brings a clip to kTargetLufs without its true peak passing
// kPeakCeilingDb: min(-16 - I, -1 - TP). 0 for a clip with no measured loudness.
double LevellingGainDb(const Loudness& loudness);
// The same as a factor on the amplitude.
double LevellingGain(const Loudness& loudness);

// A second-order section in direct form I, coefficients normalised to a0 = 1.
struct Biquad {
  double b0, b1, b2, a1, a2;
};

// The two K-weighting stages (the head's shelf, then the high-pass) for a sample rate: the
// analogue prototype behind BS.1770's 48 kHz coefficients, brought to the rate by the bilinear
// transform, so 48000 gives the published values.
Biquad KWeightingShelf(double rate);
Biquad KWeightingHighPass(double rate);

class LoudnessMeter {
 public:
  LoudnessMeter(double rate, unsigned channels);

  // Interleaved frames, channels samples each.
  void Add(const float* frames, size_t frameCount);
  Loudness Result() const;

 private:
  struct ChannelState {
    double shelf[4] = {};  // x1 x2 y1 y2 of each stage
    double highPass[4] = {};
  };
  double Filter(ChannelState& state, double x) const;
  void EndStep();
  void TrackPeak(const float* frames, size_t frameCount);

  unsigned channels_;
  Biquad shelf_, highPass_;
  std::vector<ChannelState> states_;
  std::vector<double> weights_;
  size_t stepFrames_;  // 100 ms
  size_t inStep_ = 0;
  double stepEnergy_ = 0;           // weighted sum of squares over the step so far
  std::vector<double> steps_;       // the last four steps' energies (one block)
  std::vector<double> blockMeans_;  // mean weighted square of every 400 ms block

  // True peak: the last taps of each channel and three interpolating phases between samples.
  std::vector<std::vector<float>> phases_;  // phase p: the point p/4 of a sample after the middle tap
  float phaseGain_ = 0;                     // the largest sum of |taps| over the phases
  std::vector<float> history_;              // per channel, the last kTaps samples, oldest first
  float peak_ = 0;
};

}  // namespace audio
