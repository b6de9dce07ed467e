// Decoding ahead on a thread: same samples as the decoder gives, seeks, readiness while the
// source waits, and an end that does not hang on a waiting source.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "decode_ahead.h"
#include "fake_decoder.h"

using bassengine::DecodeAhead;
using basstest::PcmDecoder;

namespace {

// A decoder whose reads wait until the test lets `allowed` frames through (a slow download).
class GatedDecoder : public PcmDecoder {
 public:
  using PcmDecoder::PcmDecoder;
  size_t Read(int16_t* dst, size_t frames) override {
    std::unique_lock<std::mutex> lock(mutex_);
    open_.wait(lock, [&] { return cancelled_ || given_ < allowed_; });
    if (cancelled_) return 0;
    size_t n = PcmDecoder::Read(dst, std::min(frames, allowed_ - given_));
    given_ += n;
    return n;
  }
  void Allow(size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    allowed_ += frames;
    open_.notify_all();
  }
  void Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    open_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  size_t allowed_ = 0, given_ = 0;
  bool cancelled_ = false;
};

std::vector<int16_t> Ramp(size_t samples) {
  std::vector<int16_t> v(samples);
  for (size_t i = 0; i < samples; ++i) v[i] = int16_t(i % 30000);
  return v;
}

// Polls until the decoder's thread has queued `frames`, up to a deadline far beyond any stall.
bool WaitReady(const DecodeAhead& d, size_t frames) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!d.Ready(frames)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(DecodeAhead, GivesTheDecodersSamplesInOrderAndAfterSeeks) {
  std::vector<int16_t> pcm = Ramp(50000 * 2);
  DecodeAhead ahead(std::make_unique<PcmDecoder>(pcm, 44100, 2), nullptr);
  EXPECT_EQ(ahead.LengthFrames(), 50000);
  struct Step {
    int64_t seekTo;  // -1: no seek
    size_t frames;
    size_t expectFrom;  // first frame expected
    size_t expectFrames;
  } steps[] = {{-1, 1000, 0, 1000}, {-1, 9000, 1000, 9000}, {30000, 100, 30000, 100},
               {0, 10, 0, 10},      {49990, 50, 49990, 10}, {-1, 50, 50000, 0}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    if (s.seekTo >= 0) {
      ASSERT_TRUE(ahead.SeekFrame(s.seekTo)) << "step " << i;
    }
    std::vector<int16_t> got(s.frames * 2);
    size_t n = ahead.Read(got.data(), s.frames);
    ASSERT_EQ(n, s.expectFrames) << "step " << i;
    for (size_t k = 0; k < n * 2; ++k) ASSERT_EQ(got[k], pcm[s.expectFrom * 2 + k]) << "step " << i << " sample " << k;
  }
  EXPECT_FALSE(ahead.SeekFrame(50001));
  EXPECT_TRUE(ahead.Ready(1000)) << "at the end a read never waits";
}

TEST(DecodeAhead, ReadyOnlyWhenQueuedAndStopsAWaitingSource) {
  auto gated = std::make_unique<GatedDecoder>(Ramp(100000 * 2), 44100, 2);
  GatedDecoder* gate = gated.get();
  {
    DecodeAhead ahead(std::move(gated), [gate] { gate->Cancel(); });
    EXPECT_FALSE(ahead.Ready(1));
    gate->Allow(3000);
    EXPECT_TRUE(WaitReady(ahead, 3000));
    EXPECT_FALSE(ahead.Ready(3001)) << "more queued than decoded";
    std::vector<int16_t> got(3000 * 2);
    EXPECT_EQ(ahead.Read(got.data(), 3000), 3000u);
    EXPECT_FALSE(ahead.Ready(1));
    // Leaving scope while the decoder waits: the cancel callback must free it, or this hangs.
  }
}

}  // namespace
