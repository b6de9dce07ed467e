// Outputs through their seam, on devices of the test's own: a device that is unplugged and
// plugged in again (the output reopens it by itself and the next play sounds), a default that
// moves, a device back in another format, calls that stay short while the device is away or a
// driver call hangs, the choice among outputs when one opens but cannot start, and the no-sound
// output's rate.
#include <gtest/gtest.h>

#include <windows.h>
#include <audioclient.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "backend.h"
#include "counting_target.h"
#include "device_output.h"
#include "engine.h"
#include "fake_decoder.h"
#include "output_thread.h"

using namespace bassengine;
using basstest::CountingTarget;
using basstest::PcmDecoder;

namespace {

using SteadyClock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Polls from the test's thread, up to a deadline far beyond any stall of these machines.
template <typename Done>
bool PollUntil(Done done, Ms limit = Ms(10000)) {
  const auto end = SteadyClock::now() + limit;
  while (!done()) {
    if (SteadyClock::now() > end) return false;
    Sleep(1);
  }
  return true;
}

double MsSince(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

constexpr uint32_t kRate = 48000;
constexpr UINT32 kBufferFrames = 1440, kPeriodFrames = 480;

// The system as the test sets it: devices by name, present or not, the default among them.
// A device stream opened before an unplug stays broken after the device returns, as under Wine;
// each device counts the frames of sound it was given.
struct FakeSystem {
  std::mutex mutex;
  std::map<std::string, bool> present{{"A", true}, {"B", true}};
  std::map<std::string, int> plugs;  // unplugs so far, per device
  std::map<std::string, size_t> soundFrames;
  std::string byDefault = "A";
  unsigned channels = 2;
  bool startFails = false;
  int opens = 0, openers = 0;
  win::Handle period{CreateEventW(nullptr, FALSE, FALSE, nullptr)};    // the devices' period, set by the test
  win::Handle notHanging{CreateEventW(nullptr, TRUE, TRUE, nullptr)};  // reset: an open hangs

  void Unplug(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    present[name] = false;
    ++plugs[name];
  }
  void Plug(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    present[name] = true;
  }
  size_t Sound(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    return soundFrames[name];
  }
  int Opens() {
    std::lock_guard<std::mutex> lock(mutex);
    return opens;
  }
};

class FakeSession : public RenderSession {
 public:
  FakeSession(FakeSystem& system, std::string name, int plug, unsigned channels)
      : system_(system), name_(std::move(name)), plug_(plug), buffer_(size_t(kBufferFrames) * channels) {
    shape_ = RenderShape{SampleType::Float32, channels, kBufferFrames, kPeriodFrames, kRate};
  }
  const RenderShape& Shape() const override { return shape_; }
  uint32_t LatencyFrames() const override { return kBufferFrames; }
  HANDLE BufferEvent() const override { return system_.period.Get(); }
  // The device plays what it is given at once: its queue is always empty.
  HRESULT Padding(UINT32* frames) override { return *frames = 0, Check(); }
  HRESULT GetBuffer(UINT32, BYTE** data) override {
    *data = reinterpret_cast<BYTE*>(buffer_.data());
    return Check();
  }
  HRESULT ReleaseBuffer(UINT32 frames) override {
    bool sound = false;
    for (size_t i = 0; i < size_t(frames) * shape_.channels; ++i) sound = sound || buffer_[i] != 0;
    std::lock_guard<std::mutex> lock(system_.mutex);
    if (sound) system_.soundFrames[name_] += frames;
    return Working() ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
  }
  HRESULT Start() override {
    std::lock_guard<std::mutex> lock(system_.mutex);
    return Working() && !system_.startFails ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
  }
  HRESULT Stop() override { return Check(); }
  HRESULT Rest() override { return Check(); }

 private:
  bool Working() { return system_.present[name_] && system_.plugs[name_] == plug_; }
  HRESULT Check() {
    std::lock_guard<std::mutex> lock(system_.mutex);
    return Working() ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
  }
  FakeSystem& system_;
  const std::string name_;
  const int plug_;
  RenderShape shape_;
  std::vector<float> buffer_;
};

// Opens the device named `wanted`, or the system's default when it is empty.
class FakeOpener : public DeviceOpener {
 public:
  FakeOpener(FakeSystem& system, std::string wanted) : system_(system), wanted_(std::move(wanted)) {
    std::lock_guard<std::mutex> lock(system_.mutex);
    ++system_.openers;
  }
  ~FakeOpener() override {
    std::lock_guard<std::mutex> lock(system_.mutex);
    --system_.openers;
  }
  std::unique_ptr<RenderSession> Open() override {
    WaitForSingleObject(system_.notHanging.Get(), INFINITE);
    std::lock_guard<std::mutex> lock(system_.mutex);
    const std::string name = wanted_.empty() ? system_.byDefault : wanted_;
    if (!system_.present[name]) return nullptr;
    ++system_.opens;
    opened_ = name;
    return std::make_unique<FakeSession>(system_, name, system_.plugs[name], system_.channels);
  }
  bool Moved() override {
    std::lock_guard<std::mutex> lock(system_.mutex);
    return wanted_.empty() && system_.byDefault != opened_;
  }

 private:
  FakeSystem& system_;
  const std::string wanted_;
  std::string opened_;
};

// The library's side: an engine, its target, and an output opened and started as BASS_Init does.
struct Library {
  explicit Library(FakeSystem& fake, const std::string& device = "") : system(fake) {
    output = OpenDeviceOutput(std::make_unique<FakeOpener>(fake, device), target, changed.Get(), "fake");
    if (!output) return;
    engine.Open(output->Format().rate, output->Format().channels);
    started = output->Start();
  }
  ~Library() {
    output.reset();
    engine.Close();
  }
  uint32_t AddStream(double seconds) {
    uint32_t h = 0;
    std::vector<int16_t> pcm(size_t(seconds * kRate) * 2, 3000);
    EXPECT_EQ(
        engine.Add(std::make_unique<Stream>(std::make_unique<PcmDecoder>(pcm, kRate, 2), false), engine.Epoch(), &h),
        Err::Ok);
    return h;
  }
  // As BASS_ChannelPlay: a play refused for a lost device asks the output to look for it first.
  Err Play(uint32_t h) {
    Err e = engine.Play(h, true, Clock::now());
    if (e == Err::DeviceLost && output->Recheck()) e = engine.Play(h, true, Clock::now());
    if (e == Err::Ok) output->Wake();
    return e;
  }
  Activity State(uint32_t h) {
    Activity a = Activity::Stopped;
    engine.With(h, [&](Stream& s) { return a = s.State(), Err::Ok; });
    return a;
  }
  // Sound reaches `device` (beyond what it had): periods come until it does.
  bool Sounds(const std::string& device) {
    const size_t before = system.Sound(device);
    return PollUntil([&] {
      SetEvent(system.period.Get());
      return system.Sound(device) > before;
    });
  }
  // The device fails under the output: periods come until the output has told the target.
  bool Lost(int times) {
    return PollUntil([&] {
      SetEvent(system.period.Get());
      return target.lostCalls >= times;
    });
  }

  FakeSystem& system;
  Engine engine;
  CountingTarget target{engine};
  win::Handle changed{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::unique_ptr<Output> output;
  bool started = false;
};

TEST(DeviceOutput, AnUnpluggedDeviceIsReopenedOnceBackAndTheNextPlaySounds) {
  FakeSystem system;
  {
    Library lib(system, "A");
    ASSERT_TRUE(lib.output && lib.started);
    const uint32_t h = lib.AddStream(30);
    ASSERT_EQ(lib.Play(h), Err::Ok);
    ASSERT_TRUE(lib.Sounds("A"));

    system.Unplug("A");
    ASSERT_TRUE(lib.Lost(1)) << "the failed device was not reported";
    EXPECT_EQ(lib.State(h), Activity::Stopped);
    // Away: a play is refused with an error at once (the output looks once, and finds nothing).
    const auto t0 = SteadyClock::now();
    EXPECT_EQ(lib.Play(h), Err::DeviceLost);
    EXPECT_LT(MsSince(t0), 1000) << "a play while the device is away waited for the device";
    lib.output->Silence();

    // Back, with no call from the library: the output finds it by itself and the next play sounds
    // on it, not on another device.
    system.Plug("A");
    ASSERT_TRUE(PollUntil([&] { return lib.target.backCalls == 1; })) << "the device's return went unseen";
    EXPECT_FALSE(lib.engine.Lost());
    ASSERT_EQ(lib.Play(h), Err::Ok);
    EXPECT_TRUE(lib.Sounds("A"));
    EXPECT_EQ(system.Sound("B"), 0u);

    // Unplugged and plugged again between two plays: the play itself finds it back.
    const int backs = lib.target.backCalls;
    system.Unplug("A");
    ASSERT_TRUE(lib.Lost(2));
    system.Plug("A");
    EXPECT_EQ(lib.Play(h), Err::Ok) << "the play did not look for the device";
    EXPECT_EQ(lib.target.backCalls, backs + 1);
    EXPECT_TRUE(lib.Sounds("A"));
    EXPECT_EQ(lib.target.reformats, 0);
  }
  EXPECT_EQ(system.openers, 0) << "the output's state outlived it";
}

TEST(DeviceOutput, OnTheDefaultASoundingStreamMovesWithTheDefault) {
  FakeSystem system;
  Library lib(system);  // following the default, A
  ASSERT_TRUE(lib.output && lib.started);
  const uint32_t h = lib.AddStream(30);
  ASSERT_EQ(lib.Play(h), Err::Ok);
  ASSERT_TRUE(lib.Sounds("A"));
  // A notification that changes nothing for this output leaves it where it is.
  SetEvent(lib.changed.Get());
  ASSERT_TRUE(lib.Sounds("A"));
  EXPECT_EQ(system.Opens(), 1);

  {
    std::lock_guard<std::mutex> lock(system.mutex);
    system.byDefault = "B";
  }
  SetEvent(lib.changed.Get());
  ASSERT_TRUE(PollUntil([&] { return system.Opens() == 2; })) << "the new default was not opened";
  EXPECT_TRUE(lib.Sounds("B")) << "the stream did not move to the new default";
  const size_t onA = system.Sound("A");
  EXPECT_TRUE(lib.Sounds("B"));
  EXPECT_EQ(system.Sound("A"), onA) << "still sounding on the old default";
  EXPECT_EQ(lib.State(h), Activity::Playing) << "the move stopped the stream";
  EXPECT_EQ(lib.target.lostCalls, 0);

  // The default unplugged, and another made the default meanwhile (what Windows does).
  system.Unplug("B");
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    system.byDefault = "A";
  }
  ASSERT_TRUE(lib.Lost(1));
  ASSERT_TRUE(PollUntil([&] { return !lib.engine.Lost(); })) << "the new default was not opened after the loss";
  ASSERT_EQ(lib.Play(h), Err::Ok);
  EXPECT_TRUE(lib.Sounds("A"));
}

TEST(DeviceOutput, ADeviceBackInAnotherFormatIsMixedForInThatFormat) {
  FakeSystem system;
  Library lib(system, "A");
  ASSERT_TRUE(lib.output && lib.started);
  ASSERT_EQ(lib.output->Format().channels, 2u);
  const uint32_t h = lib.AddStream(30);
  system.Unplug("A");
  ASSERT_EQ(lib.Play(h), Err::Ok);  // the play finds the device gone only once it is written
  ASSERT_TRUE(lib.Lost(1));
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    system.channels = 6;
  }
  system.Plug("A");
  ASSERT_EQ(lib.Play(h), Err::Ok);
  EXPECT_EQ(lib.target.reformats, 1);
  EXPECT_EQ(lib.output->Format().channels, 6u);
  EXPECT_TRUE(lib.Sounds("A"));
}

TEST(DeviceOutput, ADeviceThatOpensButCannotStartIsTriedAgainAtTheRecheckNotInASpin) {
  FakeSystem system;
  Library lib(system, "A");
  ASSERT_TRUE(lib.output && lib.started);
  const uint32_t h = lib.AddStream(30);
  ASSERT_EQ(lib.Play(h), Err::Ok);
  ASSERT_TRUE(lib.Sounds("A"));
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    system.startFails = true;
  }
  const auto t0 = SteadyClock::now();
  system.Unplug("A");
  system.Plug("A");  // the stream fails; the device opens again at once, and its start fails
  ASSERT_TRUE(lib.Lost(3));
  // The second reopen waited for the next look: a spinning thread would fail three times at once.
  EXPECT_GE(MsSince(t0), double(kRecheck.count())) << "failed three times within one recheck";
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    system.startFails = false;
  }
  ASSERT_TRUE(PollUntil([&] { return lib.Play(h) == Err::Ok; })) << "never started again";
  EXPECT_TRUE(lib.Sounds("A"));
}

TEST(DeviceOutput, CallsStayShortWhileADriverCallHangs) {
  FakeSystem system;
  {
    Library lib(system, "A");
    ASSERT_TRUE(lib.output && lib.started);
    const uint32_t h = lib.AddStream(30);
    system.Unplug("A");
    ResetEvent(system.notHanging.Get());  // every open from now on hangs in the driver
    ASSERT_EQ(lib.Play(h), Err::Ok);
    ASSERT_TRUE(lib.Lost(1));  // and the output's reopen hangs
    // What the library calls meanwhile comes back, with a no where an answer was due. The bounds
    // are the output's own limits (1 s for a recheck, 2 s for the end) with room for a busy machine.
    struct Call {
      const char* what;
      std::function<bool()> call;
      bool expected;
    } calls[] = {
        {"Recheck", [&] { return lib.output->Recheck(); }, false},
        {"Wake", [&] { return lib.output->Wake(), true; }, true},
        {"Silence", [&] { return lib.output->Silence(), true; }, true},
        {"play", [&] { return lib.Play(h) == Err::Ok; }, false},
    };
    for (const Call& c : calls) {
      const auto t0 = SteadyClock::now();
      EXPECT_EQ(c.call(), c.expected) << c.what;
      EXPECT_LT(MsSince(t0), 5000) << c.what;
    }
    const auto t0 = SteadyClock::now();
    lib.output.reset();
    EXPECT_LT(MsSince(t0), 10000) << "the end waited for the hanging call";
  }
  // The call returns at last: the thread it was on ends and frees the output's state.
  SetEvent(system.notHanging.Get());
  EXPECT_TRUE(PollUntil([&] {
    std::lock_guard<std::mutex> lock(system.mutex);
    return system.openers == 0;
  })) << "the let-go thread never ended";
}

// An output of the test's that opens or not, and starts or not.
class ChoiceOutput : public Output {
 public:
  explicit ChoiceOutput(bool starts) : starts_(starts) {}
  const char* Name() const override { return "choice"; }
  OutputFormat Format() const override { return OutputFormat{kRate, 2, kPeriodFrames, kBufferFrames}; }
  bool Start() override { return starts_; }
  void Wake() override {}
  void Silence() override {}
  bool Recheck() override { return true; }

 private:
  bool starts_;
};

TEST(OutputChoice, ADeviceThatOpensButCannotStartIsPassedOverAsOneThatDoesNotOpen) {
  enum Kind { kNoOpen, kNoStart, kWorks };
  struct Case {
    std::vector<Kind> candidates;
    Err result;
    int chosen;  // index of the candidate kept, -1 for none
    int prepares, undos;
  } cases[] = {
      {{kNoStart, kWorks}, Err::Ok, 1, 2, 1},
      {{kNoOpen, kNoStart, kWorks}, Err::Ok, 2, 2, 1},
      {{kWorks, kNoStart}, Err::Ok, 0, 1, 0},
      {{kNoStart, kNoStart}, Err::Start, -1, 2, 2},
      {{kNoOpen, kNoStart}, Err::Start, -1, 1, 1},
      {{kNoOpen}, Err::Driver, -1, 0, 0},
      {{}, Err::Driver, -1, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::vector<OutputOpener> candidates;
    std::vector<const Output*> made(c.candidates.size(), nullptr);
    for (size_t k = 0; k < c.candidates.size(); ++k) {
      candidates.push_back([&, k]() -> std::unique_ptr<Output> {
        if (c.candidates[k] == kNoOpen) return nullptr;
        auto output = std::make_unique<ChoiceOutput>(c.candidates[k] == kWorks);
        made[k] = output.get();
        return output;
      });
    }
    int prepares = 0, undos = 0;
    std::unique_ptr<Output> opened;
    EXPECT_EQ(OpenFirstStarting(
                  candidates, [&](const OutputFormat& f) { prepares += f.rate == kRate; }, [&] { ++undos; }, &opened),
              c.result)
        << "row " << i;
    EXPECT_EQ(opened.get(), c.chosen < 0 ? nullptr : made[size_t(c.chosen)]) << "row " << i;
    EXPECT_EQ(prepares, c.prepares) << "row " << i;
    EXPECT_EQ(undos, c.undos) << "row " << i;
  }
}

TEST(NullOutput, RatesOutOfRangeAreBroughtIntoOneThatMixesWholePeriodsCheaply) {
  struct Case {
    uint32_t asked, rate;
  } cases[] = {{1, 8000}, {50, 8000}, {8000, 8000}, {44100, 44100}, {48000, 48000}, {10000000, 48000}};
  for (const Case& c : cases) {
    Engine engine;
    CountingTarget target(engine);
    std::unique_ptr<Output> output = OpenNullOutput(c.asked, target);
    ASSERT_TRUE(output) << c.asked;
    const OutputFormat f = output->Format();
    EXPECT_EQ(f.rate, c.rate) << c.asked;
    EXPECT_EQ(f.periodFrames, c.rate / 100) << c.asked;
    engine.Open(f.rate, f.channels);
    ASSERT_TRUE(output->Start()) << c.asked;
    // A stream's position moves on.
    std::vector<int16_t> pcm(size_t(kRate) * 2, 3000);
    uint32_t h = 0;
    ASSERT_EQ(
        engine.Add(std::make_unique<Stream>(std::make_unique<PcmDecoder>(pcm, kRate, 2), false), engine.Epoch(), &h),
        Err::Ok);
    ASSERT_EQ(engine.Play(h, true, Clock::now()), Err::Ok);
    output->Wake();
    EXPECT_TRUE(PollUntil([&] {
      uint64_t at = 0;
      engine.With(h, [&](Stream& s) { return at = s.PositionBytes(), Err::Ok; });
      return at > 0;
    })) << c.asked
        << ": the position stays at 0";
    output.reset();
    engine.Close();
  }
}

}  // namespace
