#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace bassengine {

namespace {

constexpr int kZeroCrossings = 32;          // per side, at the cut-off frequency
constexpr int kPhases = 512;                // interpolated table when the ratio has no short period
constexpr uint32_t kMaxExactPhases = 4096;  // up to this many phases, one exact row per phase
constexpr double kKaiserBeta = 9.0;         // about 90 dB stop band
constexpr double kPassFraction = 0.95;      // cut-off as a share of the lower Nyquist
constexpr size_t kPullChunk = 1024;

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

}  // namespace

Resampler::Resampler(uint32_t inRate, uint32_t outRate, unsigned channels)
    : inRate_(inRate), outRate_(outRate), channels_(channels) {
  if (inRate_ != outRate_) BuildTable();
  Reset();
}

void Resampler::BuildTable() {
  const double pi = std::acos(-1.0);
  // Cut-off relative to the input rate's Nyquist frequency.
  double cutoff = kPassFraction * std::min(1.0, double(outRate_) / inRate_);
  half_ = int(std::ceil(kZeroCrossings / cutoff));
  // Output instants fall on multiples of 1/(out/gcd) of an input frame: with few enough of
  // them every phase gets its own row and needs no interpolation.
  uint32_t a = inRate_, b = outRate_;
  while (b) a = std::exchange(b, a % b);
  gcd_ = a;
  exact_ = outRate_ / gcd_ <= kMaxExactPhases;
  phases_ = exact_ ? int(outRate_ / gcd_) : kPhases;
  const int taps = 2 * half_;
  table_.assign(size_t(phases_ + 1) * taps, 0.0f);
  const double i0Beta = BesselI0(kKaiserBeta);
  for (int p = 0; p <= phases_; ++p) {
    for (int m = 0; m < taps; ++m) {
      // Distance from the output instant to input frame m of the window.
      double d = (m - half_ + 1) - double(p) / phases_;
      double r = d / half_;
      double window = std::fabs(r) >= 1 ? 0 : BesselI0(kKaiserBeta * std::sqrt(1 - r * r)) / i0Beta;
      double arg = pi * cutoff * d;
      double sinc = d == 0 ? 1 : std::sin(arg) / arg;
      table_[size_t(p) * taps + m] = float(cutoff * sinc * window);
    }
  }
}

void Resampler::Reset() {
  outIndex_ = 0;
  inputFrames_ = 0;
  inputEnded_ = false;
  // Frames before the start are silence.
  bufferStart_ = -half_;
  buffer_.assign(size_t(half_) * channels_, 0.0f);
}

void Resampler::FillTo(int64_t lastFrame, const Pull& pull) {
  while (!inputEnded_ && bufferStart_ + int64_t(buffer_.size() / channels_) <= lastFrame) {
    size_t old = buffer_.size();
    buffer_.resize(old + kPullChunk * channels_);
    size_t got = pull(buffer_.data() + old, kPullChunk);
    buffer_.resize(old + got * channels_);
    inputFrames_ += got;
    if (got == 0) inputEnded_ = true;
  }
}

size_t Resampler::InputNeeded(size_t frames) const {
  if (inputEnded_ || frames == 0) return 0;
  if (inRate_ == outRate_) return frames;
  // Process fills to the last output frame's centre plus half the taps; the buffer ends at inputFrames_.
  const int64_t last = int64_t((outIndex_ + frames - 1) * inRate_ / outRate_) + half_;
  return last < inputFrames_ ? 0 : size_t(last - inputFrames_ + 1);
}

size_t Resampler::Process(float* out, size_t frames, const Pull& pull) {
  if (inRate_ == outRate_) {
    size_t done = 0;
    while (done < frames && !inputEnded_) {
      size_t got = pull(out + done * channels_, frames - done);
      if (got == 0) inputEnded_ = true;
      done += got;
    }
    return done;
  }
  const int taps = 2 * half_;
  size_t done = 0;
  for (; done < frames; ++done, ++outIndex_) {
    uint64_t pos = outIndex_ * inRate_;
    int64_t centre = int64_t(pos / outRate_);
    FillTo(centre + half_, pull);
    if (inputEnded_ && pos >= uint64_t(inputFrames_) * outRate_) break;

    int p;
    float a = 0;
    if (exact_) {
      p = int((pos % outRate_) / gcd_);
    } else {
      double phase = double(pos % outRate_) / outRate_ * phases_;
      p = std::min(int(phase), phases_ - 1);
      a = float(phase - p);
    }
    const float* row0 = &table_[size_t(p) * taps];
    const float* row1 = row0 + taps;
    int64_t first = centre - half_ + 1;  // input frame under tap 0
    // Taps that reach past the input's end see silence.
    const int64_t base = first - bufferStart_;
    const int end = int(std::min<int64_t>(taps, int64_t(buffer_.size() / channels_) - base));
    const float* src = buffer_.data() + size_t(base) * channels_;
    if (!exact_) {
      coefs_.resize(size_t(taps));
      for (int m = 0; m < end; ++m) coefs_[size_t(m)] = row0[m] + a * (row1[m] - row0[m]);
      row0 = coefs_.data();
    }
    float* dst = out + done * channels_;
    if (channels_ == 2) {
      float left = 0, right = 0;
      for (int m = 0; m < end; ++m) {
        left += row0[m] * src[2 * m];
        right += row0[m] * src[2 * m + 1];
      }
      dst[0] = left;
      dst[1] = right;
    } else {
      for (unsigned c = 0; c < channels_; ++c) {
        float sum = 0;
        for (int m = 0; m < end; ++m) sum += row0[m] * src[size_t(m) * channels_ + c];
        dst[c] = sum;
      }
    }
    // Drop input that no later output frame can reach.
    int64_t keepFrom = first;
    if (keepFrom - bufferStart_ > 4096) {
      size_t drop = size_t(keepFrom - bufferStart_);
      buffer_.erase(buffer_.begin(), buffer_.begin() + drop * channels_);
      bufferStart_ = keepFrom;
    }
  }
  return done;
}

}  // namespace bassengine
