// Decoding ahead on the pool: the decoder's samples in order and after restarts, readiness while
// the source waits, lengths learnt by indexing on the pool, and a close that never waits for the
// decoder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "decode_queue.h"
#include "fake_decoder.h"

using bassengine::DecodeQueue;
using basstest::Gate;
using basstest::GatedDecoder;
using basstest::PcmDecoder;
using basstest::Ramp;

namespace {

// One second of frames at the decoders' rate, also passed as the last argument of every Start
// below.
constexpr size_t kSecond = 44100;

TEST(DecodeQueue, GivesTheDecodersSamplesInOrderAndAfterRestarts) {
  const std::vector<int16_t> pcm = Ramp(50000 * 2);
  auto queue = DecodeQueue::Start(std::make_unique<PcmDecoder>(pcm, kSecond, 2), 0, kSecond);
  EXPECT_EQ(queue->LengthFrames(), 50000);
  struct Step {
    int64_t restartAt;  // -1: none
    size_t frames;
    size_t expectFrom;  // first frame expected
    size_t expectFrames;
  } steps[] = {{-1, 1000, 0, 1000}, {-1, 9000, 1000, 9000}, {30000, 100, 30000, 100},
               {0, 10, 0, 10},      {49990, 50, 49990, 10}, {-1, 50, 50000, 0},
               {50001, 10, 0, 0},   {-1, 48000, 10, 0},     {10, 48000, 10, 48000}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    // Restart returns nothing, so its effect shows only in the reads: a restart at 50001, past the
    // 50000-frame end, makes reads give nothing until the restart at 10 brings frames back.
    if (s.restartAt >= 0) queue->Restart(uint64_t(s.restartAt));
    std::vector<int16_t> got(s.frames * 2);
    // A read stops at the end: from 49990, asking for 50 gives only the 10 frames left.
    const size_t n = queue->Read(got.data(), s.frames);
    ASSERT_EQ(n, s.expectFrames) << "step " << i;
    for (size_t k = 0; k < n * 2; ++k) ASSERT_EQ(got[k], pcm[s.expectFrom * 2 + k]) << "step " << i << " sample " << k;
  }
  // The last restart put the queue at frame 10 and 48000 frames were read after it, so 10 + 48000
  // = 48010.
  EXPECT_EQ(queue->NextFrame(), 48010u);
  queue->Close();
}

TEST(DecodeQueue, ReadyOnlyWhenQueuedAndStopsAWaitingSource) {
  // A gate of 0 lets no frame through, so the pool thread is held in its first read until Allow.
  auto gate = std::make_shared<Gate>(0);
  auto queue = DecodeQueue::Start(std::make_unique<GatedDecoder>(Ramp(100000 * 2), kSecond, 2, gate), 0, kSecond,
                                  [gate] { gate->Cancel(); });
  ASSERT_TRUE(gate->AwaitHeld());
  EXPECT_FALSE(queue->Ready(1));
  gate->Allow(3000);
  // The thread is held again only after it has queued the 3000 frames it was let through, so Ready
  // is checked on a settled queue without polling.
  ASSERT_TRUE(gate->AwaitHeld()) << "the pool thread did not come back for more";
  EXPECT_TRUE(queue->Ready(3000));
  EXPECT_FALSE(queue->Ready(3001)) << "more queued than decoded";
  std::vector<int16_t> got(3000 * 2);
  // Take gives only what is queued: asking for 3001 yields the 3000 there are.
  EXPECT_EQ(queue->Take(got.data(), 3001), 3000u);
  // Ramp writes each sample's own index below 30000, so sample 2 * 2999 + 1 = 5999 reads 5999.
  EXPECT_EQ(got[2 * 2999 + 1], int16_t(2 * 2999 + 1));
  EXPECT_FALSE(queue->Ready(1));
  EXPECT_EQ(queue->Take(got.data(), 10), 0u) << "a take waited for the decoder";
  // Closed while the decoder waits: the cancel frees it, or the wait below never ends.
  queue->Close();
  queue->AwaitClosed();
}

TEST(DecodeQueue, ARestartDuringADecodeDropsWhatThatDecodeGives) {
  // The first 1000 frames pass, and the read that follows is held at the gate.
  auto gate = std::make_shared<Gate>(1000);
  const std::vector<int16_t> pcm = Ramp(60000);
  auto queue = DecodeQueue::Start(std::make_unique<GatedDecoder>(pcm, kSecond, 1, gate), 0, kSecond);
  ASSERT_TRUE(gate->AwaitHeld());  // frames 0-999 queued, a read from 1000 held
  queue->Restart(20000);
  // The queued frames 0-999 are dropped at the restart, before the held read returns.
  EXPECT_FALSE(queue->Ready(1)) << "frames from before the restart still queued";
  // The held read now returns frames from 1000 on, which predate the restart; the samples checked
  // below prove they were dropped. The stream is mono, so frames and samples coincide.
  gate->Allow(SIZE_MAX);
  std::vector<int16_t> got(5000);
  ASSERT_EQ(queue->Read(got.data(), 5000), 5000u);
  for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], pcm[20000 + k]) << "sample " << k;
  queue->Close();
}

// A file of known size whose length comes from indexing: -1 until enough steps have run.
class IndexingDecoder : public PcmDecoder {
 public:
  // Reports no length until `steps` index steps with frames have run, and counts the steps run on
  // the thread that built it.
  IndexingDecoder(std::vector<int16_t> pcm, int steps, std::atomic<int>* stepsOnCaller)
      : PcmDecoder(std::move(pcm), kSecond, 1),
        left_(steps),
        caller_(std::this_thread::get_id()),
        stepsOnCaller_(stepsOnCaller) {}
  int64_t LengthFrames() const override { return left_ > 0 ? -1 : PcmDecoder::LengthFrames(); }
  bool IndexStep(size_t frames) override {
    // The decoder is built on the test's thread, so any step counted here ran off the pool.
    if (frames > 0 && std::this_thread::get_id() == caller_) ++*stepsOnCaller_;
    if (frames > 0 && left_ > 0) --left_;
    // True while more steps are needed before the length is known.
    return left_ > 0;
  }

 private:
  int left_;
  std::thread::id caller_;
  std::atomic<int>* stepsOnCaller_;
};

TEST(DecodeQueue, LengthIsLearntOnThePoolAndAwaitedOnlyWhenIndexingCanTell) {
  std::atomic<int> stepsOnCaller{0};
  auto indexed = DecodeQueue::Start(std::make_unique<IndexingDecoder>(Ramp(7000), 50, &stepsOnCaller), 0, kSecond);
  // Ramp(7000) in mono is 7000 frames; AwaitLength waits for the indexing on the pool to tell it.
  EXPECT_EQ(indexed->AwaitLength(), 7000);
  EXPECT_EQ(indexed->LengthFrames(), 7000);
  // Zero shows that all 50 steps ran on the pool, none on the caller.
  EXPECT_EQ(stepsOnCaller, 0);
  indexed->Close();

  // A download of unknown length learns it only by reading to its end: no wait for that.
  auto gate = std::make_shared<Gate>(0);
  class Download : public GatedDecoder {
   public:
    using GatedDecoder::GatedDecoder;
    int64_t LengthFrames() const override { return -1; }
  };
  auto download = DecodeQueue::Start(std::make_unique<Download>(Ramp(7000), kSecond, 1, gate), 0, kSecond,
                                     [gate] { gate->Cancel(); });
  ASSERT_TRUE(gate->AwaitHeld());
  // Indexing cannot give this length, so AwaitLength answers -1 at once while the decoder is still
  // held.
  EXPECT_EQ(download->AwaitLength(), -1);
  download->Close();
  download->AwaitClosed();
}

TEST(DecodeQueue, ClosesTheDecoderOnThePoolWithoutWaitingForIt) {
  struct Row {
    const char* what;
    size_t allowed;  // frames let through before the decoder stalls
  } rows[] = {{"idle, queue full", SIZE_MAX}, {"decoder stalled in a read", 100}};
  for (const Row& r : rows) {
    std::thread::id closedOn;
    // SIZE_MAX never holds the decoder; 100 holds it in a read after 100 frames.
    auto gate = std::make_shared<Gate>(r.allowed);
    class Both : public GatedDecoder {
     public:
      Both(std::vector<int16_t> pcm, std::shared_ptr<Gate> gate, std::thread::id* closedOn)
          : GatedDecoder(std::move(pcm), kSecond, 1, std::move(gate)), closedOn_(closedOn) {}
      // The decoder's destruction records the thread it ran on.
      ~Both() override { *closedOn_ = std::this_thread::get_id(); }

     private:
      std::thread::id* closedOn_;
    };
    auto queue = DecodeQueue::Start(std::make_unique<Both>(Ramp(3 * kSecond), gate, &closedOn), 0, kSecond);
    if (r.allowed == SIZE_MAX) {
      ASSERT_TRUE(queue->AwaitFull(std::chrono::seconds(10))) << r.what;
    } else {
      ASSERT_TRUE(gate->AwaitHeld()) << r.what;
    }
    const auto before = std::chrono::steady_clock::now();
    queue->Close();
    // The close must return at once, even with the decoder held in a read.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100)) << r.what;
    std::vector<int16_t> got(10);
    EXPECT_EQ(queue->Read(got.data(), 10), 0u) << r.what << ": a closed queue still gives";
    // Freeing a held read lets the pool end the decoder, which AwaitClosed waits for.
    gate->Allow(SIZE_MAX);
    queue->AwaitClosed();
    EXPECT_NE(closedOn, std::thread::id()) << r.what;
    EXPECT_NE(closedOn, std::this_thread::get_id()) << r.what << ": closed on the caller's thread";
  }
}

}  // namespace
