// The mix takes only what is decoded: a decoder held up (a stalled disk or download) leaves its own
// stream waiting while the others play every period in full, and calls on the engine neither wait
// for it nor for any decode. Seeks and ends come out exact through the queue.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "engine.h"
#include "fake_decoder.h"

using namespace bassengine;
using basstest::Gate;
using basstest::GatedDecoder;
using basstest::PcmDecoder;
using basstest::Ramp;

namespace {

constexpr uint32_t kRate = 44100;
constexpr size_t kPeriod = 441;                           // 10 ms
constexpr size_t kHead = 4410;                            // what a stream decodes when it is made
constexpr auto kPrompt = std::chrono::milliseconds(100);  // far beyond any call that does not wait

class StallTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.Open(kRate, 2); }

  uint32_t Add(std::unique_ptr<bassdec::Decoder> decoder) {
    uint32_t h = 0;
    EXPECT_EQ(engine.Add(std::make_unique<Stream>(std::move(decoder), false), engine.Epoch(), &h), Err::Ok);
    return h;
  }
  std::shared_ptr<DecodeQueue> QueueOf(uint32_t h) {
    std::shared_ptr<DecodeQueue> q;
    engine.With(h, [&](Stream& s) { return q = s.Queue(), Err::Ok; });
    return q;
  }
  void AwaitFull(uint32_t h) { ASSERT_TRUE(QueueOf(h)->AwaitFull(std::chrono::seconds(10))); }
  Err Call(uint32_t h, const std::function<Err(Stream&)>& f) { return engine.With(h, f); }
  Activity State(uint32_t h) {
    Activity a = Activity::Stopped;
    Call(h, [&](Stream& s) { return a = s.State(), Err::Ok; });
    return a;
  }
  uint64_t Position(uint32_t h) {
    uint64_t pos = 0;
    Call(h, [&](Stream& s) { return pos = s.PositionBytes(), Err::Ok; });
    return pos;
  }
  std::vector<float> Render(size_t frames) {
    std::vector<float> out(frames * 2);
    engine.Render(out.data(), frames);
    return out;
  }
  // How long `f` took.
  static std::chrono::steady_clock::duration Timed(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::steady_clock::now() - start;
  }

  Engine engine;
};

// The left channel of `out` holds the mono ramp from frame `from` (plus `offset`).
void ExpectRamp(const std::vector<float>& out, size_t from, const std::string& what, float offset = 0) {
  for (size_t i = 0; i < out.size() / 2; ++i) {
    const float want = float((from + i) % 20000) / 32768.0f + offset;
    ASSERT_NEAR(out[2 * i], want, 0.25f / 32768) << what << ": output frame " << i;
  }
}

TEST_F(StallTest, OthersPlayEveryPeriodInFullWhileADecoderStallsAndCallsDoNotWait) {
  const uint32_t steady = Add(std::make_unique<PcmDecoder>(Ramp(3 * kRate), kRate, 1));
  // Its decoder gives the head and a little more, then stalls in a read.
  auto gate = std::make_shared<Gate>(kHead + 5000);
  const uint32_t stalled = Add(std::make_unique<GatedDecoder>(std::vector<int16_t>(5 * kRate, 1000), kRate, 1, gate));
  ASSERT_TRUE(gate->AwaitHeld());
  AwaitFull(steady);
  Call(stalled, [](Stream& s) { return s.volume = 0, Err::Ok; });  // heard or not, it must not disturb the other
  ASSERT_EQ(engine.Play(steady, true, Clock::now()), Err::Ok);
  ASSERT_EQ(engine.Play(stalled, true, Clock::now()), Err::Ok);

  // Half a second of periods, with the calls a panel makes meanwhile.
  std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"set volume", [&] { Call(steady, [](Stream& s) { return s.volume = 1, Err::Ok; }); }},
      {"play the stalled stream again", [&] { engine.Play(stalled, false, Clock::now()); }},
      {"state", [&] { State(stalled); }},
      {"position", [&] { Position(stalled); }},
      {"length", [&] { Call(stalled, [](Stream& s) { return s.LengthBytes(), Err::Ok; }); }},
      {"seek the stalled stream", [&] { Call(stalled, [](Stream& s) { return s.SeekBytes(2 * (kHead + 5000)); }); }},
  };
  for (size_t period = 0; period < 50; ++period) {
    std::vector<float> out;
    EXPECT_LT(Timed([&] { out = Render(kPeriod); }), kPrompt) << "period " << period;
    ExpectRamp(out, period * kPeriod, "period " + std::to_string(period));
    if (period % 8 == 4 && !calls.empty()) {
      EXPECT_LT(Timed(calls.front().second), kPrompt) << calls.front().first;
      calls.erase(calls.begin());
    }
  }
  EXPECT_EQ(State(stalled), Activity::Stalled);
  EXPECT_EQ(Position(stalled), 2u * (kHead + 5000)) << "the stalled stream moved on without its samples";
  EXPECT_EQ(State(steady), Activity::Playing);
  EXPECT_TRUE(engine.Sounding());

  // Freed while its decoder still waits: neither the removal nor the stream's end waits for it.
  std::shared_ptr<DecodeQueue> queue = QueueOf(stalled);
  std::unique_ptr<Stream> removed;
  EXPECT_LT(Timed([&] { EXPECT_EQ(engine.Remove(stalled, &removed), Err::Ok); }), kPrompt);
  EXPECT_LT(Timed([&] { removed.reset(); }), kPrompt);
  ExpectRamp(Render(kPeriod), 50 * kPeriod, "after the free");
  gate->Allow(SIZE_MAX);
  queue->AwaitClosed();  // the decoder is closed on the pool once its read returns
}

TEST_F(StallTest, AStalledStreamGoesOnWhereItStoppedOnceItsDecoderCatchesUp) {
  auto gate = std::make_shared<Gate>(kHead + 1000);
  const uint32_t h = Add(std::make_unique<GatedDecoder>(Ramp(kRate), kRate, 1, gate));
  ASSERT_TRUE(gate->AwaitHeld());
  engine.Play(h, true, Clock::now());
  // The first samples come at once, with the pool's thread held up: they were decoded at the open.
  ExpectRamp(Render(kHead), 0, "the head");
  ExpectRamp(Render(1000), kHead, "the rest of what was queued");
  EXPECT_EQ(Render(kPeriod), std::vector<float>(2 * kPeriod, 0.0f)) << "a stalled stream gave sound";
  EXPECT_EQ(State(h), Activity::Stalled);
  gate->Allow(SIZE_MAX);
  AwaitFull(h);
  ExpectRamp(Render(kPeriod), kHead + 1000, "after the stall");
  EXPECT_EQ(State(h), Activity::Playing);
}

TEST_F(StallTest, SeeksWhileQueuedPlayFromTheNewPlaceOnly) {
  struct Row {
    const char* what;
    size_t allowed;  // frames the decoder gives before it stalls
    uint64_t seekTo;
  } rows[] = {
      {"into the head", SIZE_MAX, 1000},
      {"past what is queued", SIZE_MAX, 2 * kRate},
      {"back into what was queued", SIZE_MAX, kHead + 2000},
      {"while a read is held", kHead + 5000, 50000},
  };
  for (const Row& r : rows) {
    auto gate = std::make_shared<Gate>(r.allowed);
    const uint32_t h = Add(std::make_unique<GatedDecoder>(Ramp(3 * kRate), kRate, 1, gate));
    if (r.allowed == SIZE_MAX) {
      AwaitFull(h);
    } else {
      ASSERT_TRUE(gate->AwaitHeld()) << r.what;
    }
    engine.Play(h, true, Clock::now());
    ExpectRamp(Render(3000), 0, r.what + std::string(": before the seek"));
    ASSERT_EQ(Call(h, [&](Stream& s) { return s.SeekBytes(2 * r.seekTo); }), Err::Ok) << r.what;
    gate->Allow(SIZE_MAX);
    AwaitFull(h);
    ExpectRamp(Render(8000), size_t(r.seekTo), r.what);
    EXPECT_EQ(Position(h), 2 * (r.seekTo + 8000)) << r.what;
    std::unique_ptr<Stream> gone;
    engine.Remove(h, &gone);
  }
}

TEST_F(StallTest, EndsExactlyThroughTheQueue) {
  struct Row {
    size_t frames;
    uint32_t rate;
    size_t outFrames;  // what the stream gives at the output's rate
  } rows[] = {{1000, kRate, 1000},
              {kHead, kRate, kHead},
              {kHead + 1, kRate, kHead + 1},
              {3 * kRate + 17, kRate, 3 * kRate + 17},
              {kRate + 1, 22050, 2 * kRate + 2}};
  for (const Row& r : rows) {
    const uint32_t h = Add(std::make_unique<PcmDecoder>(std::vector<int16_t>(r.frames, 8000), r.rate, 1));
    engine.Play(h, true, Clock::now());
    size_t sounding = 0, periods = 0;
    while (State(h) != Activity::Stopped && periods++ < 1000) {
      AwaitFull(h);
      for (float v : Render(kPeriod)) sounding += v != 0.0f;
    }
    // Resampled, the last frame's filter tail may reach a frame past the end at a very low level.
    EXPECT_NEAR(double(sounding / 2), double(r.outFrames), r.rate == kRate ? 0 : 2) << r.frames << " at " << r.rate;
    EXPECT_EQ(Position(h), 2u * r.frames) << r.frames << " at " << r.rate;
    std::unique_ptr<Stream> gone;
    engine.Remove(h, &gone);
  }
}

}  // namespace
