#include "loudness_meter.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
constexpr double kLoudnessOffset = -0.691;  // BS.1770: makes a 1 kHz sine at 0 dBFS read about -3 LUFS
constexpr size_t kStepsPerBlock = 4;        // 400 ms blocks, a new one every 100 ms

// True peak: between two samples, three points (a quarter, a half, three quarters on) from a
// Kaiser-windowed sinc spanning kTaps samples.
constexpr int kHalfTaps = 12;
constexpr int kTaps = 2 * kHalfTaps;
constexpr int kPhases = 4;
constexpr double kKaiserBeta = 7.0;

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// Tap k (k from -kHalfTaps + 1 to kHalfTaps) for the point t of a sample past sample 0.
double InterpolatingTap(double t, int k) {
  const double u = t - k;
  const double sinc = u == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
  const double r = u / (kHalfTaps + 0.5);
  const double window = r * r >= 1 ? 0.0 : BesselI0(kKaiserBeta * std::sqrt(1 - r * r)) / BesselI0(kKaiserBeta);
  return sinc * window;
}

// BS.1770's channel weights: 1 for left, right and centre, 1.41 for the surrounds, none for the LFE
// of a 5.1 clip (channels in the order L R C LFE Ls Rs). A mono clip counts once.
std::vector<double> ChannelWeights(unsigned channels) {
  if (channels == 6) return {1, 1, 1, 0, 1.41, 1.41};
  if (channels == 5) return {1, 1, 1, 1.41, 1.41};
  return std::vector<double>(channels, 1.0);
}

double BlockLoudness(double meanSquare) { return kLoudnessOffset + 10 * std::log10(meanSquare); }

// The largest interpolated point between samples of a line, for every sample that has its taps on
// both sides in it.
float InterpolatedPeak(const std::vector<float>& line, const std::vector<std::vector<float>>& phases) {
  float peak = 0;
  for (size_t i = kHalfTaps; i + kHalfTaps < line.size(); ++i) {
    const float* window = &line[i - (kHalfTaps - 1)];
    for (const std::vector<float>& taps : phases) {
      float y = 0;
      for (int k = 0; k < kTaps; ++k) y += window[k] * taps[k];
      peak = std::max(peak, std::fabs(y));
    }
  }
  return peak;
}

}  // namespace

double LevellingGainDb(const Loudness& loudness) {
  if (loudness.integratedLufs <= kNoLoudness || loudness.truePeakDb <= kNoLoudness) return 0.0;
  return std::min(kTargetLufs - loudness.integratedLufs, kPeakCeilingDb - loudness.truePeakDb);
}

double LevellingGain(const Loudness& loudness) { return std::pow(10.0, LevellingGainDb(loudness) / 20.0); }

// The shelf: f0 1681.97 Hz, +4 dB, Q 0.7072; the high-pass: f0 38.14 Hz, Q 0.5003. The shelf's
// band gain Vb = Vh^0.49967 is what makes the 48 kHz result the published one.
Biquad KWeightingShelf(double rate) {
  const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  const double k = std::tan(kPi * f0 / rate);
  const double vh = std::pow(10.0, gainDb / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
          2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad KWeightingHighPass(double rate) {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(kPi * f0 / rate);
  const double a0 = 1.0 + k / q + k * k;
  return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

LoudnessMeter::LoudnessMeter(double rate, unsigned channels)
    : channels_(channels ? channels : 1),
      shelf_(KWeightingShelf(rate)),
      highPass_(KWeightingHighPass(rate)),
      states_(channels_),
      weights_(ChannelWeights(channels_)),
      stepFrames_(std::max<size_t>(1, static_cast<size_t>(std::lround(rate * 0.1)))),
      history_(static_cast<size_t>(kTaps) * channels_, 0.0f) {
  for (int p = 1; p < kPhases; ++p) {
    std::vector<float> taps(kTaps);
    double sum = 0;
    for (int i = 0; i < kTaps; ++i) sum += InterpolatingTap(double(p) / kPhases, i - kHalfTaps + 1);
    float absSum = 0;
    for (int i = 0; i < kTaps; ++i) {
      // Each phase passes a constant unchanged.
      taps[i] = static_cast<float>(InterpolatingTap(double(p) / kPhases, i - kHalfTaps + 1) / sum);
      absSum += std::fabs(taps[i]);
    }
    phaseGain_ = std::max(phaseGain_, absSum);
    phases_.push_back(std::move(taps));
  }
}

double LoudnessMeter::Filter(ChannelState& s, double x) const {
  const Biquad& a = shelf_;
  const double y = a.b0 * x + a.b1 * s.shelf[0] + a.b2 * s.shelf[1] - a.a1 * s.shelf[2] - a.a2 * s.shelf[3];
  s.shelf[1] = s.shelf[0];
  s.shelf[0] = x;
  s.shelf[3] = s.shelf[2];
  s.shelf[2] = y;
  const Biquad& b = highPass_;
  const double z = b.b0 * y + b.b1 * s.highPass[0] + b.b2 * s.highPass[1] - b.a1 * s.highPass[2] - b.a2 * s.highPass[3];
  s.highPass[1] = s.highPass[0];
  s.highPass[0] = y;
  s.highPass[3] = s.highPass[2];
  s.highPass[2] = z;
  return z;
}

void LoudnessMeter::EndStep() {
  steps_.push_back(stepEnergy_);
  stepEnergy_ = 0;
  inStep_ = 0;
  if (steps_.size() > kStepsPerBlock) steps_.erase(steps_.begin());
  if (steps_.size() == kStepsPerBlock) {
    double sum = 0;
    for (double e : steps_) sum += e;
    blockMeans_.push_back(sum / double(kStepsPerBlock * stepFrames_));
  }
}

void LoudnessMeter::Add(const float* frames, size_t frameCount) {
  TrackPeak(frames, frameCount);
  for (size_t f = 0; f < frameCount; ++f) {
    const float* frame = frames + f * channels_;
    for (unsigned c = 0; c < channels_; ++c) {
      if (weights_[c] == 0) continue;
      const double z = Filter(states_[c], frame[c]);
      stepEnergy_ += weights_[c] * z * z;
    }
    if (++inStep_ == stepFrames_) EndStep();
  }
}

void LoudnessMeter::TrackPeak(const float* frames, size_t frameCount) {
  if (frameCount == 0) return;
  float loudest = 0;
  for (size_t i = 0; i < frameCount * channels_; ++i) loudest = std::max(loudest, std::fabs(frames[i]));
  for (float h : history_) loudest = std::max(loudest, std::fabs(h));
  peak_ = std::max(peak_, loudest);
  // No point between these samples can pass the peak already found: nothing to interpolate.
  const bool interpolate = loudest * phaseGain_ > peak_;
  std::vector<float> line(kTaps + frameCount);
  for (unsigned c = 0; c < channels_; ++c) {
    float* history = &history_[static_cast<size_t>(c) * kTaps];
    std::copy(history, history + kTaps, line.begin());
    for (size_t f = 0; f < frameCount; ++f) line[kTaps + f] = frames[f * channels_ + c];
    // The points after sample i need kHalfTaps - 1 samples before it and kHalfTaps after, so
    // the last kHalfTaps samples' points wait for the next read (or the end).
    if (interpolate) peak_ = std::max(peak_, InterpolatedPeak(line, phases_));
    std::copy(line.end() - kTaps, line.end(), history);
  }
}

Loudness LoudnessMeter::Result() const {
  // The clip's end: its last samples' points, with silence after them (as before its start).
  float peak = peak_;
  std::vector<float> line(2 * kTaps, 0.0f);
  for (unsigned c = 0; c < channels_; ++c) {
    std::copy(history_.begin() + c * kTaps, history_.begin() + (c + 1) * kTaps, line.begin());
    peak = std::max(peak, InterpolatedPeak(line, phases_));
  }
  Loudness result{kNoLoudness, peak > 0 ? 20 * std::log10(double(peak)) : kNoLoudness};
  double sum = 0;
  size_t count = 0;
  for (double z : blockMeans_) {
    if (z > 0 && BlockLoudness(z) > kAbsoluteGateLufs) sum += z, ++count;
  }
  if (count == 0) return result;
  const double relativeGate = BlockLoudness(sum / double(count)) + kRelativeGateLu;
  sum = 0;
  count = 0;
  for (double z : blockMeans_) {
    if (z > 0 && BlockLoudness(z) > kAbsoluteGateLufs && BlockLoudness(z) > relativeGate) sum += z, ++count;
  }
  if (count > 0) result.integratedLufs = BlockLoudness(sum / double(count));
  return result;
}

}  // namespace audio
