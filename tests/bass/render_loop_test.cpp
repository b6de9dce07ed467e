// The output's render loop against a device of the test's: one that fails on a chosen call
// (an unplugged device), and one that shows when the loop starts and stops it. The loop's
// handlers are called here in the order the device's periods and the library's wakes would
// come, on a clock the test steps: nothing sleeps, and the machine's own hiccups play no part.
#include <gtest/gtest.h>

#include <windows.h>
#include <audioclient.h>

#include <chrono>
#include <thread>
#include <vector>

#include "counting_target.h"
#include "engine.h"
#include "fake_decoder.h"
#include "render_loop.h"

using namespace bassengine;
using basstest::CountingTarget;
using basstest::PcmDecoder;

namespace {

using std::chrono::milliseconds;

constexpr uint32_t kRate = 48000;
constexpr UINT32 kBufferFrames = 1440, kPeriodFrames = 480;
constexpr UINT32 kRoomyBufferFrames = 9600;  // 200 ms
constexpr milliseconds kPeriod{10};          // kPeriodFrames at kRate

enum Call { kPadding, kGetBuffer, kReleaseBuffer, kStart, kStop, kRest, kCalls };
const char* const kCallNames[kCalls] = {"Padding", "GetBuffer", "ReleaseBuffer", "Start", "Stop", "Rest"};

class SteppedClock : public RenderClock {
 public:
  Clock::time_point Now() override { return now_; }
  void Advance(Clock::duration by) { now_ += by; }

 private:
  Clock::time_point now_ = Clock::time_point() + std::chrono::hours(1);
};

// A device whose queue plays out as the test says. Told to, it fails one call and every call
// after it, as an unplugged device does.
class FakeDevice : public RenderDevice {
 public:
  explicit FakeDevice(UINT32 bufferFrames) : bufferFrames_(bufferFrames), buffer_(size_t(bufferFrames) * 2) {}
  void FailOn(Call call, int nth, HRESULT hr) {
    failCall_ = call;
    failNth_ = nth;
    failHr_ = hr;
  }
  // The device plays `frames` of its queue (if it runs).
  void PlayOut(UINT32 frames) {
    if (started_) queued_ -= std::min(queued_, frames);
  }
  int Calls(Call c) const { return calls_[c]; }
  int AllCalls() const {
    int n = 0;
    for (int c : calls_) n += c;
    return n;
  }
  int StartsWithFramesQueued() const { return startsWithFrames_; }
  UINT32 Queued() const { return queued_; }
  bool Started() const { return started_; }

  HRESULT Padding(UINT32* frames) override {
    if (HRESULT hr = Enter(kPadding); FAILED(hr)) return hr;
    *frames = queued_;
    return S_OK;
  }
  HRESULT GetBuffer(UINT32 frames, BYTE** data) override {
    if (HRESULT hr = Enter(kGetBuffer); FAILED(hr)) return hr;
    if (queued_ + frames > bufferFrames_) return AUDCLNT_E_BUFFER_TOO_LARGE;
    *data = reinterpret_cast<BYTE*>(buffer_.data());
    return S_OK;
  }
  HRESULT ReleaseBuffer(UINT32 frames) override {
    if (HRESULT hr = Enter(kReleaseBuffer); FAILED(hr)) return hr;
    queued_ += frames;
    return S_OK;
  }
  HRESULT Start() override {
    if (HRESULT hr = Enter(kStart); FAILED(hr)) return hr;
    started_ = true;
    startsWithFrames_ += queued_ > 0;
    return S_OK;
  }
  HRESULT Stop() override { return Halt(kStop); }
  HRESULT Rest() override { return Halt(kRest); }

 private:
  HRESULT Halt(Call c) {
    if (HRESULT hr = Enter(c); FAILED(hr)) return hr;
    started_ = false;
    queued_ = 0;
    return S_OK;
  }
  HRESULT Enter(Call c) {
    const int nth = ++calls_[c];
    if (c == failCall_ && nth == failNth_) failed_ = true;
    return failed_ ? failHr_ : S_OK;
  }

  int calls_[kCalls] = {};
  int failCall_ = -1, failNth_ = 0;
  HRESULT failHr_ = S_OK;
  bool failed_ = false;
  bool started_ = false;
  UINT32 queued_ = 0;
  int startsWithFrames_ = 0;
  const UINT32 bufferFrames_;
  std::vector<float> buffer_;
};

// One output: the engine, the loop over a FakeDevice, and the clock they share.
struct Rig {
  explicit Rig(Engine& e, UINT32 bufferFrames = kBufferFrames)
      : engine(e), target(e), output(target), device(bufferFrames), loop(output, device, Shape(bufferFrames), clock) {
    engine.Open(kRate, 2);
  }
  ~Rig() { engine.Close(); }
  static RenderShape Shape(UINT32 bufferFrames) {
    return RenderShape{SampleType::Float32, 2, bufferFrames, kPeriodFrames, kRate};
  }

  uint32_t AddStream(size_t frames) {
    uint32_t h = 0;
    std::vector<int16_t> pcm(frames * 2, 3000);
    EXPECT_EQ(
        engine.Add(std::make_unique<Stream>(std::make_unique<PcmDecoder>(pcm, kRate, 2), false), engine.Epoch(), &h),
        Err::Ok);
    // The loop's periods run far faster than real time: the pool decodes ahead first.
    engine.With(h, [](Stream& s) {
      EXPECT_TRUE(s.Queue()->AwaitFull(std::chrono::seconds(10)));
      return Err::Ok;
    });
    return h;
  }
  Activity State(uint32_t h) {
    Activity a = Activity::Stopped;
    engine.With(h, [&](Stream& s) { return a = s.State(), Err::Ok; });
    return a;
  }
  double StartDelay(uint32_t h) {
    double ms = -1;
    engine.With(h, [&](Stream& s) { return ms = s.StartDelayMs(), Err::Ok; });
    return ms;
  }
  // `late` after the last one, the device's period comes: the device has played what that time
  // held, and the loop is woken for it when it waits for periods (as Run does).
  void Period(milliseconds late = kPeriod) {
    clock.Advance(late);
    device.PlayOut(UINT32(late.count() * kRate / 1000));
    if (loop.WantsPeriods()) loop.OnPeriod();
  }
  // Periods until `done` holds; false when it does not within `limit` periods.
  template <typename Done>
  bool PeriodsUntil(Done done, int limit = 1000) {
    for (int i = 0; i < limit && !done(); ++i) Period();
    return done();
  }

  Engine& engine;
  CountingTarget target;
  OutputThread output;
  FakeDevice device;
  SteppedClock clock;
  RenderLoop loop;
};

TEST(RenderLoop, AFailedDeviceCallEndsTheOutputAndStopsEveryStream) {
  struct Case {
    Call call;
    int nth;
    HRESULT hr;
  } cases[] = {
      {kPadding, 6, AUDCLNT_E_DEVICE_INVALIDATED},
      {kGetBuffer, 4, AUDCLNT_E_DEVICE_INVALIDATED},
      {kReleaseBuffer, 4, E_FAIL},  // any failure, not only the unplugged device's
      {kStart, 1, AUDCLNT_E_DEVICE_INVALIDATED},
  };
  Engine engine;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string row = "row " + std::to_string(i) + " (" + kCallNames[c.call] + " fails)";
    Rig rig(engine);
    rig.device.FailOn(c.call, c.nth, c.hr);
    uint32_t h = rig.AddStream(10 * kRate);
    ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok) << row;
    EXPECT_EQ(rig.loop.OnCommand(true), c.call != kStart) << row << ": the start's answer";
    ASSERT_TRUE(rig.PeriodsUntil([&] { return rig.target.lostCalls > 0; }, 50)) << row << ": the loss was not reported";
    EXPECT_EQ(rig.State(h), Activity::Stopped) << row;
    EXPECT_EQ(engine.Play(h, true, Clock::now()), Err::DeviceLost) << row;
    EXPECT_TRUE(engine.Lost()) << row;
    // The loop waits for commands only (no wakes, no periods, no rest deadline: no busy loop), asks
    // nothing more of the device, and still answers commands (no hang).
    EXPECT_TRUE(rig.loop.Idle()) << row;
    Clock::time_point deadline;
    EXPECT_FALSE(rig.loop.RestDeadline(&deadline)) << row;
    const int calls = rig.device.AllCalls();
    EXPECT_FALSE(rig.loop.OnCommand(true)) << row;
    EXPECT_EQ(rig.device.AllCalls(), calls) << row << ": the loop went on calling a failed device";
    EXPECT_EQ(rig.target.lostCalls, 1) << row;
  }
  // Opened again (as BASS_Init does), a healthy device plays.
  Rig rig(engine);
  EXPECT_FALSE(engine.Lost());
  uint32_t h = rig.AddStream(kRate);
  ASSERT_TRUE(rig.loop.OnCommand(true));
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  rig.loop.OnWake();
  EXPECT_GE(rig.StartDelay(h), 0) << "nothing reached the device after opening again";
}

TEST(RenderLoop, AnIdleDeviceIsStoppedAndAPlayStartsItWithTheSoundWritten) {
  Engine engine;
  Rig rig(engine);
  uint32_t h = rig.AddStream(kRate / 10);
  ASSERT_TRUE(rig.loop.OnCommand(true));
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  rig.loop.OnWake();
  // The clip ends, a period finds nothing to play, and the device rests from then.
  ASSERT_TRUE(rig.PeriodsUntil([&] { return rig.State(h) == Activity::Stopped && !rig.loop.WantsPeriods(); }));
  const Clock::time_point ended = rig.clock.Now();
  Clock::time_point deadline;
  ASSERT_TRUE(rig.loop.RestDeadline(&deadline)) << "a resting device is never put to rest";
  EXPECT_EQ(deadline - ended, kIdleStop) << "put to rest after the wrong time";
  EXPECT_EQ(rig.device.Calls(kRest), 0) << "put to rest before the deadline";
  rig.clock.Advance(kIdleStop);
  rig.loop.OnRestDeadline();
  EXPECT_EQ(rig.device.Calls(kRest), 1);
  EXPECT_FALSE(rig.device.Started());
  // At rest nothing is waited for but commands and wakes.
  EXPECT_FALSE(rig.loop.WantsPeriods());
  EXPECT_FALSE(rig.loop.RestDeadline(&deadline));

  // A play starts it again, with the sound already in its buffer, and counts as written once started.
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  rig.loop.OnWake();
  EXPECT_EQ(rig.device.Calls(kStart), 2);
  EXPECT_EQ(rig.device.StartsWithFramesQueued(), 1) << "the restart came before the sound was written";
  EXPECT_GE(rig.StartDelay(h), 0);
  ASSERT_TRUE(rig.PeriodsUntil([&] { return !rig.loop.WantsPeriods(); }));
  ASSERT_TRUE(rig.loop.RestDeadline(&deadline));
  rig.clock.Advance(kIdleStop);
  rig.loop.OnRestDeadline();
  ASSERT_EQ(rig.device.Calls(kRest), 2);

  // A play that ends before the output wakes (stopped at once) leaves the device stopped: the wake
  // looks for sound and starts nothing.
  const int releases = rig.device.Calls(kReleaseBuffer);
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  engine.With(h, [](Stream& s) { return s.Stop(); });
  rig.loop.OnWake();
  EXPECT_GT(rig.device.Calls(kReleaseBuffer), releases) << "the wake did not look for sound";
  EXPECT_EQ(rig.device.Calls(kStart), 2) << "started for nothing";
}

// The panel cuts a clip off by freeing it and playing the next: the old clip's queued tail must
// not be heard first, nor delay the new clip.
TEST(RenderLoop, SilenceDropsWhatTheDeviceHoldsAndTheNextPlayStartsAnEmptyBuffer) {
  Engine engine;
  Rig rig(engine, kRoomyBufferFrames);
  const uint32_t old = rig.AddStream(10 * kRate);
  ASSERT_TRUE(rig.loop.OnCommand(true));
  ASSERT_EQ(engine.Play(old, true, Clock::now()), Err::Ok);
  rig.loop.OnWake();
  for (int i = 0; i < 5; ++i) rig.Period();
  ASSERT_GT(rig.device.Queued(), 0u);
  ASSERT_EQ(rig.device.Calls(kStop), 0);

  std::unique_ptr<Stream> gone;
  ASSERT_EQ(engine.Remove(old, &gone), Err::Ok);
  rig.output.silenceWanted = true;
  rig.loop.OnWake();
  EXPECT_EQ(rig.device.Calls(kStop), 1) << "the freed clip's queued sound was left to play out";
  EXPECT_EQ(rig.device.Queued(), 0u);

  const uint32_t next = rig.AddStream(kRate);
  ASSERT_EQ(engine.Play(next, true, Clock::now()), Err::Ok);
  rig.loop.OnWake();
  EXPECT_EQ(rig.device.Calls(kStart), 2) << "the next play did not start the device again";
  EXPECT_EQ(rig.device.StartsWithFramesQueued(), 1) << "the restart came before the clip was written";
  EXPECT_GE(rig.StartDelay(next), 0);
  EXPECT_EQ(rig.device.Calls(kStop), 1);
}

TEST(RenderLoop, AnUnderrunIsCountedAndDeepensTheQueueSoTheNextStallPassesUnheard) {
  Engine engine;
  Rig rig(engine, kRoomyBufferFrames);
  uint32_t h = rig.AddStream(20 * kRate);
  ASSERT_TRUE(rig.loop.OnCommand(true));
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  rig.loop.OnWake();
  for (int i = 0; i < 10; ++i) rig.Period();
  ASSERT_EQ(engine.Underruns(), 0u) << "periods on time ran the device dry";
  // The thread woken 80 ms late: more than the queue a steady thread needs, so the device ran dry.
  rig.Period(milliseconds(90));
  EXPECT_EQ(engine.Underruns(), 1u) << "the device ran dry unseen";
  // The queue now holds more than that lateness...
  EXPECT_GE(rig.device.Queued(), 80 * kRate / 1000) << "queued after the stall";
  for (int i = 0; i < 10; ++i) rig.Period();
  EXPECT_GE(rig.device.Queued(), 80 * kRate / 1000) << "queued ten periods later";
  // ...so a stall of half of it passes unheard.
  rig.Period(milliseconds(50));
  for (int i = 0; i < 10; ++i) rig.Period();
  EXPECT_EQ(engine.Underruns(), 1u);
  EXPECT_EQ(rig.State(h), Activity::Playing);
  // A play over it is queued behind what is already there, and its audible delay says so.
  uint32_t over = rig.AddStream(kRate / 10);
  ASSERT_EQ(engine.Play(over, true, Clock::now()), Err::Ok);
  rig.loop.OnWake();
  double audible = -1, written = -1;
  engine.With(over, [&](Stream& s) { return audible = s.AudibleDelayMs(), written = s.StartDelayMs(), Err::Ok; });
  ASSERT_GE(audible, 0);
  EXPECT_GE(audible - written, 1000.0 * kPeriodFrames / kRate) << "written " << written << " ms, audible " << audible;
}

// Polls from the test's thread while the loop runs on its own, up to a deadline far beyond any stall.
template <typename Done>
bool PollUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(1);
  }
  return true;
}

// Run itself: the shutdown, command, wake and period events reach their handlers, and it returns
// for a change of the system's devices (to be called again) and for a failed device.
TEST(RenderLoop, RunAnswersCommandsWritesOnWakesAndEndsOnShutdownChangeOrFailure) {
  Engine engine;
  Rig rig(engine);
  win::Handle period(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  win::Handle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  RenderLoop::End end = RenderLoop::End::Failed;
  auto run = [&] { return std::thread([&] { end = rig.loop.Run(period.Get(), changed.Get()); }); };
  std::thread thread = run();
  const uint32_t h = rig.AddStream(10 * kRate);
  EXPECT_TRUE(rig.output.Command(OutputThread::Cmd::Run));  // waits for the loop's answer
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  rig.output.Wake();
  EXPECT_TRUE(PollUntil([&] { return rig.StartDelay(h) >= 0; })) << "the wake wrote nothing";
  SetEvent(period.Get());
  SetEvent(changed.Get());
  thread.join();
  EXPECT_EQ(end, RenderLoop::End::Changed);
  EXPECT_TRUE(rig.device.Started()) << "a change of the system's devices stopped the device by itself";
  thread = run();
  EXPECT_TRUE(rig.output.Command(OutputThread::Cmd::Recheck)) << "a recheck of a working device";
  EXPECT_TRUE(rig.output.Command(OutputThread::Cmd::Stop));
  EXPECT_FALSE(rig.device.Started()) << "the stop command did not stop the device";
  SetEvent(rig.output.shutdown.Get());
  thread.join();
  EXPECT_EQ(end, RenderLoop::End::Shutdown);

  // A device that fails at the start: the answer is no, the target is told, and Run returns.
  Rig failing(engine);
  failing.device.FailOn(kStart, 1, AUDCLNT_E_DEVICE_INVALIDATED);
  thread = std::thread([&] { end = failing.loop.Run(period.Get(), nullptr); });
  EXPECT_FALSE(failing.output.Command(OutputThread::Cmd::Run));
  thread.join();
  EXPECT_EQ(end, RenderLoop::End::Failed);
  EXPECT_EQ(failing.target.lostCalls, 1);
}

}  // namespace
