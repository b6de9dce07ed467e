// One opened stream: its decode queue, play state, volume and the conversion to the output
// format. Not thread-safe on its own: the engine calls it under its lock. Nothing here calls the
// decoder, which runs on the decode pool, apart from the first frames decoded when it is made.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "decode/decoder.h"
#include "decode_queue.h"
#include "errors.h"
#include "fft.h"
#include "position.h"
#include "resampler.h"

namespace bassengine {

using Clock = std::chrono::steady_clock;

enum class Activity { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };

class Stream {
 public:
  // `cancelSource` is given for a decoder whose source may wait (a download): it ends that wait,
  // so that freeing the stream does not wait for the source.
  Stream(std::unique_ptr<bassdec::Decoder> decoder, bool decodeOnly, std::function<void()> cancelSource = nullptr);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Prepares playback into the mixer's format.
  void SetOutput(uint32_t rate, unsigned channels);

  PcmShape Shape() const { return shape_; }
  bool DecodeOnly() const { return decodeOnly_; }
  int64_t LengthBytes() const;  // -1 while unknown
  uint64_t PositionBytes() const;
  // Checked against the length as far as it is known (DecodeQueue::AwaitLength waits for it).
  Err SeekBytes(uint64_t bytes);
  const char* Id3v1() const { return queue_->Id3v1(); }
  // What the decoder gives, for readers and waits outside the engine's lock.
  const std::shared_ptr<DecodeQueue>& Queue() const { return queue_; }

  Err Play(bool restart, Clock::time_point now);
  Err Pause();
  Err Stop();
  Activity State() const;
  bool Running() const { return run_ == Run::Playing; }  // playing or waiting for data

  float volume = 1.0f;

  // Adds `frames` output frames times `gain` into `mix` (interleaved in the output
  // format). A stream that runs out stops by itself; one whose decoder has not queued enough
  // yet sits the period out (stalled) and goes on from there in a later one.
  void MixInto(float* mix, size_t frames, float gain);
  // The output has put what was mixed so far into the device's buffer, at `now`, behind
  // `aheadMs` of sound still to be played.
  void MarkWritten(Clock::time_point now, double aheadMs = 0);

  // The spectrum of the last 256 frames handed to the output, mixed to mono (a
  // decode-only stream decodes the next 256 frames for it).
  void Spectrum(float* magnitudes);
  // Decode-only streams: the next frames, waiting for the decoder (Queue()->Read does the same
  // without the engine's lock).
  size_t Decode(int16_t* dst, size_t frames);
  // Milliseconds from the last Play to the first of its samples being written into the
  // device's buffer; -1 before.
  double StartDelayMs() const { return startDelayMs_; }
  // The same, to the moment its first samples reach the device's play position (what was
  // queued ahead of them added); -1 before.
  double AudibleDelayMs() const { return audibleDelayMs_; }

 private:
  size_t PullSource(float* dst, size_t frames);
  size_t ReadSource(int16_t* dst, size_t frames);
  bool SourceReady(size_t frames) const;

  bool decodeOnly_;
  PcmShape shape_;
  unsigned outChannels_ = 2;
  std::unique_ptr<Resampler> resampler_;
  Resampler::Pull pull_;

  enum class Run { Stopped, Playing, Paused } run_ = Run::Stopped;
  bool stalled_ = false;
  uint64_t seekFrame_ = 0;      // where decoding restarted last
  uint64_t decodedFrames_ = 0;  // frames read from the decoder since then
  uint64_t outFrames_ = 0;      // output frames produced since then
  // The stream's first frames, decoded when it is created: a play from the start mixes them at
  // once, while the queue (which goes on after them) is refilled on the pool.
  std::vector<int16_t> head_;
  uint64_t headFrames_ = 0;
  uint64_t readFrame_ = 0;  // source frame the mix reads next
  std::shared_ptr<DecodeQueue> queue_;
  std::vector<int16_t> pcm_;
  std::vector<float> converted_, mapped_;
  float history_[kFftSize] = {};
  int historyAt_ = 0;
  Clock::time_point playTime_;
  enum class Start { Measured, Awaited, Mixed } start_ = Start::Measured;
  double startDelayMs_ = -1;
  double audibleDelayMs_ = -1;
};

// The spectrum of the next 256 frames `queue` gives (used up, as a decode-only stream's reader
// would), mixed to mono. Waits for the decoder.
void SpectrumOfNext(DecodeQueue& queue, float* magnitudes);

}  // namespace bassengine
