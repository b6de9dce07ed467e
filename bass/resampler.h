// Streaming sample-rate converter: windowed-sinc (Kaiser) with a polyphase table, exact
// for ratios of common rates and interpolated between phases for the rest. Equal rates
// pass samples through untouched.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace bassengine {

class Resampler {
 public:
  // Fills up to `frames` interleaved frames; returns the frames given, 0 at the end.
  using Pull = std::function<size_t(float* dst, size_t frames)>;

  Resampler(uint32_t inRate, uint32_t outRate, unsigned channels);

  // Writes up to `frames` output frames; fewer only when the input has ended and its last
  // output frame was written. The output of n input frames is ceil(n * out / in) frames.
  size_t Process(float* out, size_t frames, const Pull& pull);
  // The input frames a Process of `frames` frames pulls beyond those pulled already (0 once the input
  // has ended). A pull that always gives what it is asked for, within that many, never ends the input.
  size_t InputNeeded(size_t frames) const;
  void Reset();

  uint32_t InRate() const { return inRate_; }
  uint32_t OutRate() const { return outRate_; }

 private:
  void BuildTable();
  void FillTo(int64_t lastFrame, const Pull& pull);

  uint32_t inRate_, outRate_;
  unsigned channels_;
  int half_ = 0;  // taps on each side of the centre, in input frames
  int phases_ = 0;
  bool exact_ = false;  // one table row per output phase
  uint32_t gcd_ = 1;
  std::vector<float> table_;   // (phases_ + 1) rows of 2 * half_ taps
  std::vector<float> buffer_;  // input frames from bufferStart_ on
  std::vector<float> coefs_;   // one output frame's interpolated taps
  int64_t bufferStart_ = 0;
  int64_t inputFrames_ = 0;  // frames pulled so far
  bool inputEnded_ = false;
  uint64_t outIndex_ = 0;
};

}  // namespace bassengine
