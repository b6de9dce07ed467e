// Streams in the mix: play state, positions, volumes, the end of a stream, handles after
// the engine closes. Runs the mixer by hand in place of an output thread, once the pool has
// decoded ahead what the mix will take.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "engine.h"
#include "fake_decoder.h"

using namespace bassengine;
using basstest::PcmDecoder;
using basstest::SineDecoder;

namespace {

// Engine rate and the rate of most test streams. Byte positions count 2 bytes per sample per
// channel, so one stereo frame is 4 bytes and one mono frame is 2.
constexpr uint32_t kRate = 44100;

// Opens a stereo engine before each test and records every handle it adds in `added`, so Render
// can wait on every stream's queue before mixing.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.Open(kRate, 2); }

  // Fills frames × channels samples with one value. For example, 1000 stereo frames give 2000
  // samples, a length of 4000 bytes, as the end-of-stream test checks.
  uint32_t AddConstant(int16_t value, size_t frames, uint16_t channels = 2, uint32_t rate = kRate) {
    std::vector<int16_t> pcm(frames * channels, value);
    return Add(std::make_unique<PcmDecoder>(pcm, rate, channels));
  }
  uint32_t Add(std::unique_ptr<bassdec::Decoder> decoder, bool decodeOnly = false) {
    uint32_t h = 0;
    // Uses the engine's current epoch, so the stream belongs to the open session. The handle is
    // recorded even if the add fails and leaves it 0.
    EXPECT_EQ(engine.Add(std::make_unique<Stream>(std::move(decoder), decodeOnly), engine.Epoch(), &h), Err::Ok);
    added.push_back(h);
    return h;
  }
  // Renders in pieces the queues can hold, each once the pool has filled them.
  std::vector<float> Render(size_t frames) {
    // Interleaved stereo floats, two per frame, because SetUp opened the engine with 2 channels.
    std::vector<float> out(frames * 2);
    for (size_t done = 0; done < frames;) {
      for (uint32_t h : added) {
        Call(h, [](Stream& s) {
          // Waits up to 10 s for each added stream's queue, paused and decode-only ones included,
          // before any mixing.
          EXPECT_TRUE(s.Queue()->AwaitFull(std::chrono::seconds(10)));
          return Err::Ok;
        });
      }
      // Chunks are at most kRate / 4 = 11025 frames. For example, Render(44110) mixes four chunks
      // of 11025 and then one of 10, waiting on the queues before each chunk.
      const size_t n = std::min<size_t>(frames - done, kRate / 4);
      engine.Render(out.data() + 2 * done, n);
      done += n;
    }
    return out;
  }
  Err Call(uint32_t h, const std::function<Err(Stream&)>& f) { return engine.With(h, f); }
  Err Play(uint32_t h, bool restart = true) {
    return Call(h, [&](Stream& s) { return s.Play(restart, Clock::now()); });
  }
  uint64_t Position(uint32_t h) {
    uint64_t pos = 0;
    // The comma expression stores the position and hands Err::Ok back to With.
    Call(h, [&](Stream& s) { return pos = s.PositionBytes(), Err::Ok; });
    return pos;
  }
  Activity State(uint32_t h) {
    Activity a = Activity::Stopped;
    Call(h, [&](Stream& s) { return a = s.State(), Err::Ok; });
    return a;
  }

  Engine engine;
  std::vector<uint32_t> added;
};

// Each action is followed by 441 rendered frames. The position moves by 441 × 4 bytes only while
// playing, and is read back after each render.
TEST_F(EngineTest, PlayPauseStopAndRestartMoveThePosition) {
  uint32_t h = AddConstant(1000, 10000);
  Render(441);
  EXPECT_EQ(Position(h), 0u) << "advanced before play";
  EXPECT_EQ(State(h), Activity::Stopped);
  // Expected position and state after each action and its render. Restart goes back to 0 before
  // the next 441 frames. The seek to 8000 × 4 + 3 bytes lands on frame 8000, so 441 frames later
  // the position is 8441 × 4.
  struct Step {
    const char* what;
    std::function<Err()> act;
    uint64_t position;
    Activity state;
  } steps[] = {
      {"play", [&] { return Play(h); }, 441 * 4, Activity::Playing},
      {"pause", [&] { return Call(h, [](Stream& s) { return s.Pause(); }); }, 441 * 4, Activity::Paused},
      {"resume", [&] { return Play(h, false); }, 882 * 4, Activity::Playing},
      {"stop", [&] { return Call(h, [](Stream& s) { return s.Stop(); }); }, 882 * 4, Activity::Stopped},
      {"play on", [&] { return Play(h, false); }, 1323 * 4, Activity::Playing},
      {"restart", [&] { return Play(h, true); }, 441 * 4, Activity::Playing},
      {"seek", [&] { return Call(h, [](Stream& s) { return s.SeekBytes(8000 * 4 + 3); }); }, 8441 * 4,
       Activity::Playing},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(steps[i].act(), Err::Ok) << "step " << i << " " << steps[i].what;
    Render(441);
    EXPECT_EQ(Position(h), steps[i].position) << "step " << i << " " << steps[i].what;
    EXPECT_EQ(State(h), steps[i].state) << "step " << i << " " << steps[i].what;
  }
  // One frame past the 10000-frame length is refused.
  EXPECT_EQ(Call(h, [](Stream& s) { return s.SeekBytes(10001 * 4); }), Err::Position);
  EXPECT_EQ(Call(h, [](Stream& s) { return s.Stop(); }), Err::Ok);
  // Pausing a stopped stream is refused.
  EXPECT_EQ(Call(h, [](Stream& s) { return s.Pause(); }), Err::NotPlaying);
}

TEST_F(EngineTest, StreamStopsByItselfAtItsEndAndKeepsItsLength) {
  // 1000 frames, fewer than the 1500 rendered, so the stream runs out mid-chunk.
  uint32_t h = AddConstant(1000, 1000);
  Play(h);
  std::vector<float> out = Render(1500);
  EXPECT_EQ(State(h), Activity::Stopped);
  EXPECT_EQ(Position(h), 1000u * 4);
  // Frame 999 is the last with sound; frame 1000 must already be silence.
  EXPECT_NE(out[2 * 999], 0.0f);
  EXPECT_EQ(out[2 * 1000], 0.0f) << "sound past the end";
  int64_t length = 0;
  Call(h, [&](Stream& s) { return length = s.LengthBytes(), Err::Ok; });
  EXPECT_EQ(length, 4000);
  // At the end, playing on does nothing; only a restart (true) sounds again.
  Play(h, false);  // at the end: nothing more to play
  Render(100);
  EXPECT_EQ(State(h), Activity::Stopped);
  Play(h, true);
  EXPECT_NE(Render(100)[0], 0.0f);
}

TEST_F(EngineTest, VolumesScaleAndStreamsAdd) {
  // One stream at full volume adds 4000 / 32768 to each channel. Stream b is mono at 22050 Hz but
  // must reach both sides at the same level. The row {0.5, 2, 0.5} gives (0.5 + 2) × 0.5 = 1.25
  // units.
  const float unit = 4000 / 32768.0f;
  struct Case {
    float volumeA, volumeB, master;
    float expected;  // in units of one stream at full volume
  } cases[] = {{1, 0, 1, 1}, {0, 0, 1, 0},    {0.5f, 0, 1, 0.5f},    {2, 0, 1, 2},
               {1, 1, 1, 2}, {1, 1, 0.5f, 1}, {0.5f, 2, 0.5f, 1.25f}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Fresh streams for each row. Both are removed at the end of the row, so only these two sum at
    // frame 300.
    uint32_t a = AddConstant(4000, 1000), b = AddConstant(4000, 1000, 1, 22050);
    Call(a, [&](Stream& s) { return s.volume = c.volumeA, Err::Ok; });
    Call(b, [&](Stream& s) { return s.volume = c.volumeB, Err::Ok; });
    engine.SetMasterVolume(c.master);
    Play(a);
    Play(b);
    std::vector<float> out = Render(400);
    EXPECT_NEAR(out[2 * 300], c.expected * unit, 1e-4) << "row " << i << " left";
    EXPECT_NEAR(out[2 * 300 + 1], c.expected * unit, 1e-4) << "row " << i << " right";
    std::unique_ptr<Stream> gone;
    engine.Remove(a, &gone);
    engine.Remove(b, &gone);
  }
}

// Four streams at ±30000 × 5 cancel in pairs. The loud one, 32000 × 8 / 32768 ≈ 7.8 full scale,
// must come out limited near 1 rather than folded to a negative or small value.
TEST_F(EngineTest, OverloadIsLimitedNotWrapped) {
  for (int i = 0; i < 4; ++i) {
    uint32_t h = AddConstant(i % 2 ? 30000 : -30000, 500);
    Call(h, [](Stream& s) { return s.volume = 5, Err::Ok; });
    Play(h);
  }
  uint32_t loud = AddConstant(32000, 500);
  Call(loud, [](Stream& s) { return s.volume = 8, Err::Ok; });
  Play(loud);
  std::vector<float> out = Render(400);
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_LE(out[i], 1.0f) << "sample " << i;
    ASSERT_GT(out[i], 0.9f) << "sample " << i << ": loud sum lost its sign or level";
  }
}

TEST_F(EngineTest, HandlesFailOnceRemovedOrClosed) {
  // b is never removed, so it is the one stream Close hands back.
  uint32_t a = AddConstant(1, 100), b = AddConstant(1, 100);
  std::unique_ptr<Stream> removed;
  EXPECT_EQ(engine.Remove(a, &removed), Err::Ok);
  EXPECT_EQ(engine.Remove(a, &removed), Err::Handle);
  EXPECT_EQ(Play(a), Err::Handle);
  // Handle 0 is refused like a removed one.
  EXPECT_EQ(Play(0), Err::Handle);
  // Epoch of the session about to close; a stream added with it after reopening must be refused.
  uint64_t before = engine.Epoch();
  EXPECT_EQ(engine.Close().size(), 1u);
  EXPECT_EQ(Play(b), Err::Init);
  engine.Open(kRate, 2);
  EXPECT_EQ(Play(b), Err::Handle) << "a handle from before the close came back";
  uint32_t h = 0;
  auto late = std::make_unique<Stream>(SineDecoder(1000, 0.5, kRate, 1, 10), false);
  EXPECT_EQ(engine.Add(std::move(late), before, &h), Err::Init) << "stream of an earlier session accepted";
}

// Whether anything still sounds decides if a stop or a free may drop what the device holds.
TEST_F(EngineTest, SoundingWhileAnyStreamPlays) {
  const uint32_t a = AddConstant(1000, kRate), b = AddConstant(1000, kRate);
  std::vector<int16_t> pcm(1000 * 2, 1000);
  // A decode-only stream stays in the mix for the whole table but is never played. The first step
  // shows it does not make the engine sound.
  Add(std::make_unique<PcmDecoder>(pcm, kRate, 2), true);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool sounding;
  };
  const Step steps[] = {
      {"nothing played yet", [] {}, false},
      {"a plays", [&] { Play(a); }, true},
      {"b plays too", [&] { Play(b); }, true},
      {"a stopped, b plays on", [&] { Call(a, [](Stream& s) { return s.Stop(); }); }, true},
      {"b paused", [&] { Call(b, [](Stream& s) { return s.Pause(); }); }, false},
      {"b resumed", [&] { Play(b, false); }, true},
      {"b removed",
       [&] {
         std::unique_ptr<Stream> gone;
         engine.Remove(b, &gone);
       },
       false},
      {"a played to its end",
       [&] {
         Play(a);
         // a holds kRate frames, so kRate + 10 frames run it to its end and it stops by itself.
         Render(kRate + 10);
       },
       false},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(engine.Sounding(), step.sounding) << step.what;
  }
}

TEST_F(EngineTest, DecodeOnlyStreamsAreReadNotPlayed) {
  std::vector<int16_t> pcm = basstest::Sine(1000, 0.5, kRate, 2, 5000);
  const uint32_t h = Add(std::make_unique<PcmDecoder>(pcm, kRate, 2), true);
  // A decode-only stream cannot be played; it is only read through Decode.
  EXPECT_EQ(Play(h), Err::DecodeOnly);
  std::vector<int16_t> got(6000 * 2);
  size_t frames = 0;
  // Asks for 6000 frames. Only the 5000 the decoder holds come back, and the position moves by
  // 5000 × 4 bytes.
  Call(h, [&](Stream& s) { return frames = s.Decode(got.data(), 6000), Err::Ok; });
  ASSERT_EQ(frames, 5000u);
  // Drops the 1000 unfilled frames so only decoded samples are compared.
  got.resize(pcm.size());
  EXPECT_EQ(got, pcm);
  EXPECT_EQ(Position(h), 5000u * 4);
}

TEST_F(EngineTest, SpectrumFollowsWhatPlaysAndStartDelayIsMeasured) {
  // Bin 16 at 44100 Hz: 16 * 44100 / 256 Hz.
  const uint32_t h = Add(SineDecoder(16 * 44100.0 / 256, 0.5, kRate, 2, 44100));
  double delay = 0;
  Call(h, [&](Stream& s) { return delay = s.StartDelayMs(), Err::Ok; });
  // Negative before any play.
  EXPECT_LT(delay, 0);
  Play(h);
  Render(1024);
  Call(h, [&](Stream& s) { return delay = s.StartDelayMs(), Err::Ok; });
  // Still negative after mixing, until Written reports that the output took the frames.
  EXPECT_LT(delay, 0) << "measured before the output wrote the frames";
  engine.Written();
  Call(h, [&](Stream& s) { return delay = s.StartDelayMs(), Err::Ok; });
  EXPECT_GE(delay, 0);
  float mags[kFftBins];
  Call(h, [&](Stream& s) { return s.Spectrum(mags), Err::Ok; });
  int peak = 0;
  // Starts from bin 0 as the first candidate peak. An amplitude-0.5 sine must peak at bin 16 with
  // magnitude near 0.5.
  for (int k = 1; k < kFftBins; ++k)
    if (mags[k] > mags[peak]) peak = k;
  EXPECT_EQ(peak, 16);
  EXPECT_NEAR(mags[16], 0.5, 0.01);
}

// Counts the calls made on the thread that made it (the caller's): those a play would wait for.
class CountingDecoder : public PcmDecoder {
 public:
  using PcmDecoder::PcmDecoder;
  // The comma expression counts the call, then forwards it.
  size_t Read(int16_t* dst, size_t frames) override { return Count(&reads), PcmDecoder::Read(dst, frames); }
  bool SeekFrame(int64_t frame) override { return Count(&seeks), PcmDecoder::SeekFrame(frame); }
  std::atomic<int> reads{0}, seeks{0};

 private:
  void Count(std::atomic<int>* calls) {
    if (std::this_thread::get_id() == caller_) ++*calls;
  }
  // Set at construction on the test's thread. Reads and seeks the pool makes on its own threads
  // are not counted.
  const std::thread::id caller_ = std::this_thread::get_id();
};

// Mono ramp: sample i is i modulo 20000, so any lost or repeated frame shows.
std::vector<int16_t> Ramp(size_t frames) {
  std::vector<int16_t> pcm(frames);
  // Values stay below 20000, within int16.
  for (size_t i = 0; i < frames; ++i) pcm[i] = int16_t(i % 20000);
  return pcm;
}

void ExpectRamp(const std::vector<float>& out, size_t from, size_t frames, const char* what) {
  for (size_t i = 0; i < frames; ++i) {
    // Only the left channel is checked. The tolerance is a quarter of one sample step, so a single
    // lost or repeated frame fails the check.
    float want = float((from + i) % 20000) / 32768.0f;
    ASSERT_NEAR(out[2 * i], want, 0.25f / 32768) << what << ": output frame " << i;
  }
}

TEST_F(EngineTest, PlaysFromTheFirstSampleAndRestartsWithoutDecodingOnTheCallersThread) {
  const size_t length = 3 * kRate;
  auto owned = std::make_unique<CountingDecoder>(Ramp(length), kRate, 1);
  CountingDecoder* decoder = owned.get();  // lives as long as the stream
  const uint32_t h = Add(std::move(owned));
  // A constant 1 in each channel adds 1 / 32768. It lasts 2 s, so it plays through the first play
  // and the later half second, until it is stopped before the restart.
  uint32_t other = AddConstant(1, 2 * kRate);
  Play(other);
  Render(1000);  // another stream already playing

  Play(h);
  std::vector<float> out = Render(kRate);  // well past what was decoded ahead
  // Removes the other stream's share so the output can be compared with the bare ramp.
  for (float& v : out) v -= 1 / 32768.0f;  // the other stream's share
  ExpectRamp(out, 0, kRate, "first play");

  // Far from the start now: a restart plays the start again, and the decoder is moved on the
  // pool, never on the caller's thread.
  Render(kRate / 2);
  // Counts so far on the test's thread. The restart below must add none.
  int reads = decoder->reads, seeks = decoder->seeks;
  Call(other, [](Stream& s) { return s.Stop(); });
  ASSERT_EQ(Play(h, true), Err::Ok);
  EXPECT_EQ(decoder->reads, reads) << "the play decoded";
  EXPECT_EQ(decoder->seeks, seeks) << "the play moved the decoder";
  EXPECT_EQ(decoder->seeks, 0) << "the caller's thread moved the decoder";
  out = Render(kRate);
  ExpectRamp(out, 0, kRate, "restart");
  // One second of mono: kRate frames × 2 bytes.
  EXPECT_EQ(Position(h), uint64_t(kRate) * 2);

  // A seek inside the head works the same way.
  ASSERT_EQ(Call(h, [](Stream& s) { return s.SeekBytes(1000 * 2); }), Err::Ok);
  out = Render(kRate);
  ExpectRamp(out, 1000, kRate, "seek into the head");
}

}  // namespace
