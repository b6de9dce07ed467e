#include "render_loop.h"

#include <algorithm>
#include <vector>

#include "mixer.h"

namespace bassengine {

namespace {

using Clock = std::chrono::steady_clock;

// The measured lateness fades by this much per period (to half in about six minutes at 10 ms
// periods), so one bad moment does not keep the queue deep for ever, while a machine that stalls
// now and then keeps a queue for its stalls. A deeper queue costs little: a stop, and a clip that
// cuts another off, drop what the device holds (see `silenceWanted`).
constexpr double kLatenessFade = 0.99998;

class RenderLoop {
 public:
  RenderLoop(OutputThread& output, RenderDevice& device, const RenderShape& shape, HANDLE bufferEvent)
      : output_(output), device_(device), shape_(shape), bufferEvent_(bufferEvent) {
    scratch_.resize(size_t(shape.bufferFrames) * shape.channels);
    // With room for less than three periods, keeping one free would risk running dry.
    const UINT32 period = shape.periodFrames;
    periodLimit_ = period && shape.bufferFrames >= 3 * period ? shape.bufferFrames - period : shape.bufferFrames;
    playSlice_ = std::max<UINT32>(1, period / 4);
    lateFrames_ = period;  // until measured
  }
  void Run();

 private:
  // The period's fill tops the queue up to QueueTarget, which leaves at least a period free, so
  // a play can be written at once. A play's fill tops it up as far, or adds a short slice beyond
  // when it is that full already, so a few plays in a row each find room. Nothing is written
  // when nothing plays: an idle buffer drains.
  enum class Limit { Period, Play };
  enum class Filled { Sound, NoRoom, Silence, Failed };
  Filled Fill(Limit limit);
  UINT32 QueueTarget() const;
  void OnPeriod();
  bool Command(bool run);
  void OnWake();
  bool StartDevice(bool evenIfSilent);
  void StopDevice(bool rest);
  void After(Filled filled);
  void Fail();

  OutputThread& output_;
  RenderDevice& device_;
  const RenderShape shape_;
  HANDLE bufferEvent_;
  std::vector<float> scratch_;
  UINT32 periodLimit_ = 0;
  UINT32 playSlice_ = 1;
  UINT32 ahead_ = 0;  // queued before the last frames written
  double lateFrames_ = 0;
  Clock::time_point lastPeriod_;
  bool measuring_ = false;  // the last wake was a period's, with something playing

  bool running_ = false;  // as the library last asked
  bool started_ = false;  // the device stream runs
  bool resting_ = false;  // the last fill found nothing playing
  bool failed_ = false;
  Clock::time_point restSince_;
};

UINT32 RenderLoop::QueueTarget() const {
  const double wanted = shape_.periodFrames + 1.5 * lateFrames_;
  const UINT32 floor = std::min(2 * shape_.periodFrames, periodLimit_);
  return std::max(floor, std::min(periodLimit_, UINT32(wanted)));
}

RenderLoop::Filled RenderLoop::Fill(Limit limit) {
  const Clock::time_point asked = Clock::now();
  UINT32 padding = 0;
  if (FAILED(device_.Padding(&padding))) return Filled::Failed;
  // Something played at the last fill, and the device ran dry before this one (or runs dry
  // before this one is written, checked below).
  const bool playing = started_ && !resting_;
  if (playing && padding == 0) output_.Underrun();
  UINT32 top = QueueTarget();
  if (limit == Limit::Play) top = std::min(shape_.bufferFrames, std::max(top, padding + playSlice_));
  if (padding >= top) return Filled::NoRoom;  // whether anything plays is learnt next period
  const UINT32 frames = top - padding;
  BYTE* data = nullptr;
  if (FAILED(device_.GetBuffer(frames, &data))) return Filled::Failed;
  const size_t samples = size_t(frames) * shape_.channels;
  float* mix = shape_.type == SampleType::Float32 ? reinterpret_cast<float*>(data) : scratch_.data();
  if (!output_.Render(mix, frames)) return SUCCEEDED(device_.ReleaseBuffer(0)) ? Filled::Silence : Filled::Failed;
  if (shape_.type == SampleType::Int16) FloatToInt16(mix, reinterpret_cast<int16_t*>(data), samples);
  if (shape_.type == SampleType::Int32) FloatToInt32(mix, reinterpret_cast<int32_t*>(data), samples);
  if (FAILED(device_.ReleaseBuffer(frames))) return Filled::Failed;
  ahead_ = padding;
  if (playing && padding > 0 && std::chrono::duration<double>(Clock::now() - asked).count() * shape_.rate > padding)
    output_.Underrun();
  return Filled::Sound;
}

void RenderLoop::After(Filled filled) {
  switch (filled) {
    case Filled::Failed: Fail(); return;
    case Filled::Sound:
      output_.Written(ahead_);
      resting_ = false;
      return;
    case Filled::NoRoom: resting_ = false; return;
    case Filled::Silence:
      if (!resting_) restSince_ = Clock::now();
      resting_ = true;
      return;
  }
}

// What plays is written before the start, so it is not preceded by a period of silence. The
// frames count as written once the device runs.
bool RenderLoop::StartDevice(bool evenIfSilent) {
  const Filled filled = Fill(Limit::Play);
  if (filled == Filled::Failed) return Fail(), false;
  if (filled == Filled::Silence && !evenIfSilent) return true;  // the play ended before it was heard
  if (FAILED(device_.Start())) return Fail(), false;
  started_ = true;
  resting_ = false;
  After(filled);
  return true;
}

void RenderLoop::StopDevice(bool rest) {
  if (!started_) return;
  started_ = false;
  measuring_ = false;
  if (FAILED(rest ? device_.Rest() : device_.Stop())) Fail();
}

bool RenderLoop::Command(bool run) {
  if (failed_) return false;
  if (run && !running_) {
    running_ = true;
    return StartDevice(true);  // started even with nothing to play, which shows the device works
  }
  if (!run && running_) {
    running_ = false;
    StopDevice(false);
  }
  return !failed_;
}

void RenderLoop::OnPeriod() {
  const Clock::time_point now = Clock::now();
  const bool playing = !resting_;
  if (measuring_) {
    const double late = std::chrono::duration<double>(now - lastPeriod_).count() * shape_.rate - shape_.periodFrames;
    lateFrames_ = std::max(late, lateFrames_ * kLatenessFade);
  }
  lastPeriod_ = now;
  After(Fill(Limit::Period));
  measuring_ = playing && !resting_;
}

void RenderLoop::OnWake() {
  // Stopping empties the device's buffer; what plays now (if anything) is then written into
  // the empty buffer before the start, as for a play from rest.
  if (output_.silenceWanted.exchange(false)) StopDevice(false);
  if (started_)
    After(Fill(Limit::Play));
  else
    StartDevice(false);
}

void RenderLoop::Fail() {
  failed_ = true;
  if (started_) device_.Stop();  // may fail too: the device is gone either way
  started_ = false;
  output_.Lost();
}

void RenderLoop::Run() {
  for (;;) {
    // A resting output lets its buffer run dry (the device plays silence) until woken, and
    // stops the device after a while; a play wakes a running one too, so it need not wait for
    // the next period. A failed one only answers commands, until it is shut down.
    HANDLE waits[4] = {output_.shutdown.Get(), output_.command.Get(), output_.wake.Get(), bufferEvent_};
    const bool active = running_ && !failed_;
    const DWORD count = !active ? 2 : started_ && !resting_ ? 4 : 3;
    DWORD timeout = INFINITE;
    if (active && started_ && resting_) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(restSince_ + kIdleStop - Clock::now()).count();
      timeout = left > 0 ? DWORD(left) : 0;
    }
    const DWORD r = WaitForMultipleObjects(count, waits, FALSE, timeout);
    if (r == WAIT_OBJECT_0) break;
    if (r == WAIT_OBJECT_0 + 1)
      output_.Answer(Command(output_.wantRunning));
    else if (r == WAIT_OBJECT_0 + 2)
      OnWake();
    else if (r == WAIT_OBJECT_0 + 3)
      OnPeriod();
    else if (r == WAIT_TIMEOUT)
      StopDevice(true);  // idle long enough
    else
      break;  // a wait failure: nothing sensible to do but end
  }
  if (started_) device_.Stop();
}

}  // namespace

void RunRenderLoop(OutputThread& output, RenderDevice& device, const RenderShape& shape, HANDLE bufferEvent) {
  RenderLoop(output, device, shape, bufferEvent).Run();
}

}  // namespace bassengine
