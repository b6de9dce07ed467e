#include "device_output.h"

#include "output_thread.h"

namespace bassengine {

namespace {

class DeviceThread : public OutputThread {
 public:
  DeviceThread(std::unique_ptr<DeviceOpener> opener, MixTarget& target, HANDLE changed)
      : OutputThread(target), opener_(std::move(opener)), changed_(changed) {}

  void Run() override {
    const std::shared_ptr<void> scope = opener_->SetUpThread();
    Serve();
    session_.reset();
    opener_.reset();  // its system objects go on this thread, before `scope` is undone
  }

 private:
  void Serve();
  bool AwaitDevice();
  bool TryOpen();
  void Use(std::unique_ptr<RenderSession> opened);

  std::unique_ptr<DeviceOpener> opener_;
  HANDLE changed_;
  std::unique_ptr<RenderSession> session_;
  bool running_ = false;  // as the library last asked
  bool everOpened_ = false;
  bool lost_ = false;  // the target was told so, and not yet that the device is back
  std::chrono::steady_clock::time_point lastFailure_;
};

void DeviceThread::Serve() {
  SystemClock clock;
  for (;;) {
    if (!session_) {
      if (!AwaitDevice()) return;
      continue;
    }
    RenderLoop loop(*this, *session_, session_->Shape(), clock);
    RenderLoop::End end = RenderLoop::End::Failed;
    std::unique_ptr<RenderSession> next;
    // Reopened while the library had it running: running again, whether or not anything plays.
    if (!running_ || loop.OnCommand(true)) {
      for (;;) {
        end = loop.Run(session_->BufferEvent(), changed_);
        if (end != RenderLoop::End::Changed) break;
        if (!opener_->Moved()) continue;
        // The new default; one that does not open leaves the output where it is.
        if ((next = opener_->Open())) break;
      }
    }
    running_ = loop.Running();
    if (end == RenderLoop::End::Shutdown) return;
    session_.reset();  // a moved output's old device stream ends before the new one starts
    if (next) {
      Use(std::move(next));
      continue;
    }
    // Failed: the loop told the target. A device that failed on a format change or a driver
    // restart opens again at once; one that fails again straight away (it opens but cannot
    // start) waits for the next look, so the thread never spins between the two.
    lost_ = true;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFailure_ >= kRecheck) TryOpen();
    lastFailure_ = now;
  }
}

// Until a session is open or shutdown (false). Answers commands meanwhile: no to a start,
// whether the device opened to a recheck.
bool DeviceThread::AwaitDevice() {
  HANDLE waits[3] = {shutdown.Get(), command.Get(), changed_};
  const DWORD count = changed_ ? 3 : 2;
  // Before the first open there is nothing to look for until asked.
  const DWORD timeout = everOpened_ ? DWORD(kRecheck.count()) : INFINITE;
  const DWORD r = WaitForMultipleObjects(count, waits, FALSE, timeout);
  if (r == WAIT_OBJECT_0) return false;
  if (r == WAIT_OBJECT_0 + 1) {
    switch (Asked()) {
      case Cmd::Run: running_ = true, Answer(false); break;
      case Cmd::Stop: running_ = false, Answer(true); break;
      case Cmd::Recheck: Answer(TryOpen()); break;
    }
  } else if (r == WAIT_OBJECT_0 + 2 || r == WAIT_TIMEOUT) {
    if (everOpened_) TryOpen();
  } else {
    return false;  // a wait failure: nothing sensible to do but end
  }
  return true;
}

// The mix follows a device that reopened in another format.
void DeviceThread::Use(std::unique_ptr<RenderSession> opened) {
  const RenderShape& shape = opened->Shape();
  const OutputFormat was = Format();
  if (everOpened_ && (shape.rate != was.rate || shape.channels != was.channels))
    Target().Reformat(shape.rate, shape.channels);
  SetFormat(OutputFormat{shape.rate, shape.channels, shape.periodFrames, opened->LatencyFrames()});
  session_ = std::move(opened);
  everOpened_ = true;
}

bool DeviceThread::TryOpen() {
  std::unique_ptr<RenderSession> opened = opener_->Open();
  if (!opened) return false;
  Use(std::move(opened));
  if (lost_) Target().Back();
  lost_ = false;
  return true;
}

}  // namespace

std::unique_ptr<Output> OpenDeviceOutput(std::unique_ptr<DeviceOpener> opener, MixTarget& target, HANDLE changed,
                                         const char* name) {
  if (!opener) return nullptr;
  std::unique_ptr<ThreadedOutput> output =
      ThreadedOutput::Launch(std::make_shared<DeviceThread>(std::move(opener), target, changed), name);
  // The first open, on the output's thread like every later one.
  if (!output || !output->Core().Command(OutputThread::Cmd::Recheck, kAnswerLimit)) return nullptr;
  return output;
}

}  // namespace bassengine
