// The output's render loop against a device of the test's: one that fails on a chosen call
// (an unplugged device), and one that shows when the loop starts and stops it.
#include <gtest/gtest.h>

#include <windows.h>
#include <audioclient.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine.h"
#include "fake_decoder.h"
#include "render_loop.h"

using namespace bassengine;
using basstest::PcmDecoder;

namespace {

constexpr uint32_t kRate = 48000;
constexpr UINT32 kBufferFrames = 1440, kPeriodFrames = 480;
constexpr UINT32 kRoomyBufferFrames = 9600;  // 200 ms

enum Call { kPadding, kGetBuffer, kReleaseBuffer, kStart, kStop, kRest, kCalls };
const char* const kCallNames[kCalls] = {"Padding", "GetBuffer", "ReleaseBuffer", "Start", "Stop", "Rest"};

// A device that plays one period per tick of the test's clock while started. Told to, it fails
// one call and every call after it, as an unplugged device does.
class FakeDevice : public RenderDevice {
 public:
  explicit FakeDevice(UINT32 bufferFrames) : bufferFrames_(bufferFrames), buffer_(size_t(bufferFrames) * 2) {}
  void FailOn(Call call, int nth, HRESULT hr) {
    failCall_ = call;
    failNth_ = nth;
    failHr_ = hr;
  }
  // The device's period: plays a period's frames, then signals the loop.
  void Tick(HANDLE bufferEvent) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (started_) queued_ -= std::min(queued_, kPeriodFrames);
    }
    SetEvent(bufferEvent);
  }
  int Calls(Call c) const { return calls_[c]; }
  int AllCalls() const {
    int n = 0;
    for (const auto& c : calls_) n += c;
    return n;
  }
  int StartsWithFramesQueued() const { return startsWithFrames_; }
  UINT32 MostQueued() const { return mostQueued_; }

  HRESULT Padding(UINT32* frames) override {
    if (HRESULT hr = Enter(kPadding); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(mutex_);
    *frames = queued_;
    return S_OK;
  }
  HRESULT GetBuffer(UINT32 frames, BYTE** data) override {
    if (HRESULT hr = Enter(kGetBuffer); FAILED(hr)) return hr;
    if (frames > bufferFrames_) return AUDCLNT_E_BUFFER_TOO_LARGE;
    *data = reinterpret_cast<BYTE*>(buffer_.data());
    return S_OK;
  }
  HRESULT ReleaseBuffer(UINT32 frames) override {
    if (HRESULT hr = Enter(kReleaseBuffer); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(mutex_);
    queued_ += frames;
    mostQueued_ = std::max<UINT32>(mostQueued_, queued_);
    return S_OK;
  }
  HRESULT Start() override {
    if (HRESULT hr = Enter(kStart); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = true;
    startsWithFrames_ += queued_ > 0;
    return S_OK;
  }
  HRESULT Stop() override { return Halt(kStop); }
  HRESULT Rest() override { return Halt(kRest); }

 private:
  HRESULT Halt(Call c) {
    if (HRESULT hr = Enter(c); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = false;
    queued_ = 0;
    return S_OK;
  }
  HRESULT Enter(Call c) {
    const int nth = ++calls_[c];
    if (c == failCall_ && nth == failNth_) failed_ = true;
    return failed_ ? failHr_ : S_OK;
  }

  std::atomic<int> calls_[kCalls] = {};
  int failCall_ = -1, failNth_ = 0;
  HRESULT failHr_ = S_OK;
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  bool started_ = false;
  UINT32 queued_ = 0;
  std::atomic<int> startsWithFrames_{0};
  std::atomic<UINT32> mostQueued_{0};
  const UINT32 bufferFrames_;
  std::vector<float> buffer_;
};

template <typename F>
bool PollUntil(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(2);
  }
  return true;
}

// One output: the engine, the loop on its thread over a FakeDevice, and the device's clock.
struct Rig {
  explicit Rig(Engine& e, UINT32 bufferFrames = kBufferFrames, DWORD tickMs = 5) : engine(e), device(bufferFrames) {
    engine.Open(kRate, 2);
    output.source = MixSource{[](void* c, float* out, size_t frames) { return Of(c).engine.Render(out, frames); },
                              [](void* c, size_t ahead) {
                                Of(c).engine.Written(ahead);
                                if (DWORD ms = Of(c).stallAfterWrite.exchange(0)) Sleep(ms);  // the thread woken late
                              },
                              [](void* c) {
                                ++Of(c).lostCalls;
                                Of(c).engine.OutputLost();
                              },
                              [](void* c) { Of(c).engine.CountUnderrun(); }, this};
    const RenderShape shape{SampleType::Float32, 2, bufferFrames, kPeriodFrames, kRate};
    output.thread = std::thread([this, shape] { RunRenderLoop(output, device, shape, tick.Get()); });
    clock = std::thread([this, tickMs] {
      while (WaitForSingleObject(stopClock.Get(), tickMs) == WAIT_TIMEOUT) device.Tick(tick.Get());
    });
  }
  ~Rig() {
    output.Join();
    SetEvent(stopClock.Get());
    clock.join();
    engine.Close();
  }
  static Rig& Of(void* context) { return *static_cast<Rig*>(context); }

  uint32_t AddStream(size_t frames) {
    uint32_t h = 0;
    std::vector<int16_t> pcm(frames * 2, 3000);
    EXPECT_EQ(
        engine.Add(std::make_unique<Stream>(std::make_unique<PcmDecoder>(pcm, kRate, 2), false), engine.Epoch(), &h),
        Err::Ok);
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

  Engine& engine;
  FakeDevice device;
  OutputThread output;
  win::Handle tick{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  win::Handle stopClock{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::thread clock;
  std::atomic<int> lostCalls{0};
  std::atomic<DWORD> stallAfterWrite{0};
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
    EXPECT_EQ(rig.output.Command(true), c.call != kStart) << row << ": the start's answer";
    ASSERT_TRUE(PollUntil([&] { return rig.lostCalls > 0; }, std::chrono::milliseconds(3000)))
        << row << ": the output did not report the loss";
    EXPECT_EQ(rig.State(h), Activity::Stopped) << row;
    EXPECT_EQ(engine.Play(h, true, Clock::now()), Err::DeviceLost) << row;
    EXPECT_TRUE(engine.Lost()) << row;
    // Nothing more is asked of the device, though its clock goes on ticking (no busy loop), and
    // commands are still answered (no hang).
    const int calls = rig.device.AllCalls();
    Sleep(100);
    EXPECT_EQ(rig.device.AllCalls(), calls) << row << ": the loop went on calling a failed device";
    EXPECT_FALSE(rig.output.Command(true)) << row;
    EXPECT_EQ(rig.lostCalls.load(), 1) << row;
  }
  // Opened again (as BASS_Init does), a healthy device plays.
  Rig rig(engine);
  EXPECT_FALSE(engine.Lost());
  uint32_t h = rig.AddStream(kRate);
  ASSERT_TRUE(rig.output.Command(true));
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  rig.output.Wake();
  EXPECT_TRUE(PollUntil([&] { return rig.StartDelay(h) >= 0; }, std::chrono::milliseconds(3000)))
      << "nothing reached the device after opening again";
}

TEST(RenderLoop, AnIdleDeviceIsStoppedAndAPlayStartsItWithTheSoundWritten) {
  Engine engine;
  Rig rig(engine);
  uint32_t h = rig.AddStream(kRate / 10);
  ASSERT_TRUE(rig.output.Command(true));
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  rig.output.Wake();
  ASSERT_TRUE(PollUntil([&] { return rig.State(h) == Activity::Stopped; }, std::chrono::milliseconds(3000)));
  // Stopped a while after the sound ends, and then nothing runs.
  const auto ended = std::chrono::steady_clock::now();
  ASSERT_TRUE(PollUntil([&] { return rig.device.Calls(kRest) == 1; }, kIdleStop + std::chrono::milliseconds(2000)))
      << "the idle device was not put to rest";
  EXPECT_GE(std::chrono::steady_clock::now() - ended, kIdleStop - std::chrono::milliseconds(100))
      << "stopped before the idle time was up";
  const int calls = rig.device.AllCalls();
  Sleep(100);
  EXPECT_EQ(rig.device.AllCalls(), calls) << "the loop kept calling the stopped device";

  // A play starts it again, with the sound already in its buffer, and counts as written once started.
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  rig.output.Wake();
  ASSERT_TRUE(PollUntil([&] { return rig.StartDelay(h) >= 0; }, std::chrono::milliseconds(3000)));
  EXPECT_EQ(rig.device.Calls(kStart), 2);
  EXPECT_EQ(rig.device.StartsWithFramesQueued(), 1) << "the restart came before the sound was written";
  // A play that ends before the output wakes (stopped at once) leaves the device stopped.
  ASSERT_TRUE(PollUntil([&] { return rig.device.Calls(kRest) == 2; }, kIdleStop + std::chrono::milliseconds(2000)));
  const int releases = rig.device.Calls(kReleaseBuffer);
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  engine.With(h, [](Stream& s) { return s.Stop(); });
  rig.output.Wake();
  ASSERT_TRUE(PollUntil([&] { return rig.device.Calls(kReleaseBuffer) > releases; }, std::chrono::milliseconds(1000)))
      << "the wake did not look for sound";
  Sleep(50);  // the start would follow at once
  EXPECT_EQ(rig.device.Calls(kStart), 2) << "started for nothing";
}

// The panel cuts a clip off by freeing it and playing the next: the old clip's queued tail must
// not be heard first, nor delay the new clip.
TEST(RenderLoop, SilenceDropsWhatTheDeviceHoldsAndTheNextPlayStartsAnEmptyBuffer) {
  Engine engine;
  Rig rig(engine, kRoomyBufferFrames, 10);
  const uint32_t old = rig.AddStream(10 * kRate);
  ASSERT_TRUE(rig.output.Command(true));
  ASSERT_EQ(engine.Play(old, true, Clock::now()), Err::Ok);
  rig.output.Wake();
  ASSERT_TRUE(PollUntil([&] { return rig.device.Calls(kReleaseBuffer) >= 5; }, std::chrono::milliseconds(3000)));
  ASSERT_EQ(rig.device.Calls(kStop), 0);

  std::unique_ptr<Stream> gone;
  ASSERT_EQ(engine.Remove(old, &gone), Err::Ok);
  rig.output.Silence();
  ASSERT_TRUE(PollUntil([&] { return rig.device.Calls(kStop) == 1; }, std::chrono::milliseconds(3000)))
      << "the freed clip's queued sound was left to play out";

  const uint32_t next = rig.AddStream(kRate);
  const int startsWithSound = rig.device.StartsWithFramesQueued();
  ASSERT_EQ(engine.Play(next, true, Clock::now()), Err::Ok);
  rig.output.Wake();
  ASSERT_TRUE(PollUntil([&] { return rig.device.Calls(kStart) == 2; }, std::chrono::milliseconds(3000)))
      << "the next play did not start the device again";
  EXPECT_EQ(rig.device.StartsWithFramesQueued(), startsWithSound + 1) << "the restart came before the clip was written";
  ASSERT_TRUE(PollUntil([&] { return rig.StartDelay(next) >= 0; }, std::chrono::milliseconds(3000)));
  EXPECT_EQ(rig.device.Calls(kStop), 1);
}

TEST(RenderLoop, AnUnderrunIsCountedAndDeepensTheQueueSoTheNextStallPassesUnheard) {
  Engine engine;
  Rig rig(engine, kRoomyBufferFrames, 10);  // a period per 10 ms: the device's real pace
  uint32_t h = rig.AddStream(20 * kRate);
  ASSERT_TRUE(rig.output.Command(true));
  ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
  rig.output.Wake();
  ASSERT_TRUE(PollUntil([&] { return rig.device.Calls(kReleaseBuffer) >= 10; }, std::chrono::milliseconds(3000)));
  // 80 ms late: more than the queue a steady thread needs, so the device runs dry.
  rig.stallAfterWrite = 80;
  ASSERT_TRUE(PollUntil([&] { return engine.Underruns() >= 1; }, std::chrono::milliseconds(3000)))
      << "the device ran dry unseen";
  // The queue now holds more than that lateness...
  EXPECT_TRUE(PollUntil([&] { return rig.device.MostQueued() >= 80 * kRate / 1000; }, std::chrono::milliseconds(3000)))
      << "most queued " << rig.device.MostQueued() << " frames";
  // ...so a stall of half of it (plus this machine's own hiccups of up to 70 ms) passes unheard.
  const uint32_t underruns = engine.Underruns();
  const int writes = rig.device.Calls(kReleaseBuffer);
  rig.stallAfterWrite = 40;
  ASSERT_TRUE(PollUntil([&] { return rig.stallAfterWrite == 0 && rig.device.Calls(kReleaseBuffer) > writes + 5; },
                        std::chrono::milliseconds(3000)));
  EXPECT_EQ(engine.Underruns(), underruns);
  EXPECT_EQ(rig.State(h), Activity::Playing);
  // A play over it is queued behind what is already there, and its audible delay says so.
  uint32_t over = rig.AddStream(kRate / 10);
  ASSERT_EQ(engine.Play(over, true, Clock::now()), Err::Ok);
  rig.output.Wake();
  double audible = -1, written = -1;
  ASSERT_TRUE(PollUntil(
      [&] {
        engine.With(over, [&](Stream& s) { return audible = s.AudibleDelayMs(), written = s.StartDelayMs(), Err::Ok; });
        return audible >= 0;
      },
      std::chrono::milliseconds(3000)));
  EXPECT_GE(audible - written, 1000.0 * kPeriodFrames / kRate) << "written " << written << " ms, audible " << audible;
}

}  // namespace
