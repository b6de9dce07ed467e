// Test-only decoder over PCM held in memory.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "decode/decoder.h"

namespace basstest {

class PcmDecoder : public bassdec::Decoder {
 public:
  PcmDecoder(std::vector<int16_t> pcm, uint32_t rate, uint16_t channels)
      : pcm_(std::move(pcm)), format_{rate, channels} {}
  bassdec::PcmFormat Format() const override { return format_; }
  int64_t LengthFrames() const override { return int64_t(Frames()); }
  size_t Read(int16_t* dst, size_t frames) override {
    size_t n = std::min(frames, Frames() - at_);
    std::memcpy(dst, pcm_.data() + at_ * format_.channels, n * format_.channels * sizeof(int16_t));
    at_ += n;
    return n;
  }
  bool SeekFrame(int64_t frame) override {
    if (frame < 0 || size_t(frame) > Frames()) return false;
    at_ = size_t(frame);
    return true;
  }
  const char* Id3v1() const override { return nullptr; }

 private:
  size_t Frames() const { return pcm_.size() / format_.channels; }
  std::vector<int16_t> pcm_;
  bassdec::PcmFormat format_;
  size_t at_ = 0;
};

// `frames` frames of a sine in every channel.
inline std::vector<int16_t> Sine(double hz, double amplitude, uint32_t rate, uint16_t channels, size_t frames) {
  const double pi = std::acos(-1.0);
  std::vector<int16_t> out(frames * channels);
  for (size_t f = 0; f < frames; ++f)
    for (uint16_t c = 0; c < channels; ++c)
      out[f * channels + c] = int16_t(std::lrint(amplitude * 32767 * std::sin(2 * pi * hz * f / rate)));
  return out;
}

inline std::unique_ptr<bassdec::Decoder> SineDecoder(double hz, double amplitude, uint32_t rate, uint16_t channels,
                                                     size_t frames) {
  return std::make_unique<PcmDecoder>(Sine(hz, amplitude, rate, channels, frames), rate, channels);
}

}  // namespace basstest
