#include "render_loop.h"

#include <algorithm>
#include <vector>

#include "mixer.h"

namespace bassengine {

namespace {

// The measured lateness fades by this much per period (to half in about six minutes at 10 ms
// periods), so one bad moment does not keep the queue deep for ever, while a machine that stalls
// now and then keeps a queue for its stalls. A deeper queue costs little: a stop, and a clip that
// cuts another off, drop what the device holds (see `silenceWanted`).
constexpr double kLatenessFade = 0.99998;

}  // namespace

RenderLoop::RenderLoop(OutputThread& output, RenderDevice& device, const RenderShape& shape, RenderClock& clock)
    : output_(output), device_(device), shape_(shape), clock_(clock) {
  scratch_.resize(size_t(shape.bufferFrames) * shape.channels);
  // With room for less than three periods, keeping one free would risk running dry.
  const UINT32 period = shape.periodFrames;
  periodLimit_ = period && shape.bufferFrames >= 3 * period ? shape.bufferFrames - period : shape.bufferFrames;
  playSlice_ = std::max<UINT32>(1, period / 4);
  lateFrames_ = period;  // until measured
}

UINT32 RenderLoop::QueueTarget() const {
  const double wanted = shape_.periodFrames + 1.5 * lateFrames_;
  const UINT32 floor = std::min(2 * shape_.periodFrames, periodLimit_);
  return std::max(floor, std::min(periodLimit_, UINT32(wanted)));
}

RenderLoop::Filled RenderLoop::Fill(Limit limit) {
  const Clock::time_point asked = clock_.Now();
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
  if (playing && padding > 0 && std::chrono::duration<double>(clock_.Now() - asked).count() * shape_.rate > padding)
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
      if (!resting_) restSince_ = clock_.Now();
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

bool RenderLoop::OnCommand(bool run) {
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
  const Clock::time_point now = clock_.Now();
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

bool RenderLoop::RestDeadline(Clock::time_point* when) const {
  if (Idle() || !started_ || !resting_) return false;
  *when = restSince_ + kIdleStop;
  return true;
}

void RenderLoop::OnRestDeadline() { StopDevice(true); }

RenderLoop::End RenderLoop::Run(HANDLE bufferEvent, HANDLE changed) {
  for (;;) {
    // A resting output lets its buffer run dry (the device plays silence) until woken, and
    // stops the device after a while; a play wakes a running one too, so it need not wait for
    // the next period.
    HANDLE waits[5] = {output_.shutdown.Get(), output_.command.Get(), output_.wake.Get()};
    DWORD count = 3;
    const DWORD changedAt = changed ? count++ : MAXDWORD;
    if (changed) waits[changedAt] = changed;
    const DWORD periodAt = WantsPeriods() ? count++ : MAXDWORD;
    if (periodAt != MAXDWORD) waits[periodAt] = bufferEvent;
    DWORD timeout = INFINITE;
    Clock::time_point deadline;
    if (RestDeadline(&deadline)) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_.Now()).count();
      timeout = left > 0 ? DWORD(left) : 0;
    }
    const DWORD r = WaitForMultipleObjects(count, waits, FALSE, timeout);
    if (r == WAIT_OBJECT_0) {
      if (started_) device_.Stop();
      return End::Shutdown;
    }
    if (r == WAIT_OBJECT_0 + 1) {
      const OutputThread::Cmd cmd = output_.Asked();
      // A recheck finds the device open: this loop runs on it.
      output_.Answer(cmd == OutputThread::Cmd::Recheck ? !failed_ : OnCommand(cmd == OutputThread::Cmd::Run));
    } else if (r == WAIT_OBJECT_0 + 2) {
      OnWake();
    } else if (r == WAIT_OBJECT_0 + changedAt) {
      return End::Changed;
    } else if (r == WAIT_OBJECT_0 + periodAt) {
      OnPeriod();
    } else if (r == WAIT_TIMEOUT) {
      OnRestDeadline();  // idle long enough
    } else {
      Fail();  // a wait failure: the output cannot go on here
    }
    if (failed_) return End::Failed;
  }
}

}  // namespace bassengine
