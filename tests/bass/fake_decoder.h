// Test-only decoder over PCM held in memory.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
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

// Lets a decoder's reads through up to a number of frames; a read beyond waits for the test (a stalled disk or
// download). Shared, so the test keeps it after the decoder has gone to the library.
class Gate {
 public:
  explicit Gate(size_t allowed = SIZE_MAX) : allowed_(allowed) {}
  // Lets `frames` more through; SIZE_MAX opens the gate for good.
  void Allow(size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    allowed_ = frames == SIZE_MAX || allowed_ > SIZE_MAX - frames ? SIZE_MAX : allowed_ + frames;
    changed_.notify_all();
  }
  // Ends every wait for good, as a cancelled download does: reads give nothing from now on.
  void Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }
  // Waits until reads may go on; gives how many of `frames` the read may take (0 once cancelled).
  size_t Pass(size_t frames) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return cancelled_ || given_ < allowed_; });
    --waiting_;
    if (cancelled_) return 0;
    const size_t n = std::min(frames, allowed_ - given_);
    given_ += n;
    return n;
  }
  // Waits until a read is held at the gate; false after `timeout`.
  bool AwaitHeld(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return waiting_ > 0 && given_ >= allowed_; });
  }
  size_t Given() {
    std::lock_guard<std::mutex> lock(mutex_);
    return given_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t allowed_, given_ = 0;
  int waiting_ = 0;
  bool cancelled_ = false;
};

// PCM behind a gate.
class GatedDecoder : public PcmDecoder {
 public:
  GatedDecoder(std::vector<int16_t> pcm, uint32_t rate, uint16_t channels, std::shared_ptr<Gate> gate)
      : PcmDecoder(std::move(pcm), rate, channels), gate_(std::move(gate)) {}
  size_t Read(int16_t* dst, size_t frames) override {
    const size_t n = gate_->Pass(frames);
    return n ? PcmDecoder::Read(dst, n) : 0;
  }

 private:
  std::shared_ptr<Gate> gate_;
};

// Mono or multichannel ramp: sample i is i modulo 20000 (below the limiter's knee), so any lost or repeated sample
// shows.
inline std::vector<int16_t> Ramp(size_t samples) {
  std::vector<int16_t> v(samples);
  for (size_t i = 0; i < samples; ++i) v[i] = int16_t(i % 20000);
  return v;
}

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
