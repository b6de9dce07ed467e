// The thread that an output runs on, with the events its callers use to start, stop and
// end it. Commands are carried out on the output thread itself and answered through `ack`.
#pragma once
#include <windows.h>

#include <atomic>
#include <thread>

#include "backend.h"
#include "win_handles.h"

namespace bassengine {

struct OutputThread : BackendDevice {
  win::Handle shutdown{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  win::Handle command{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  win::Handle ack{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  win::Handle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::thread thread;
  std::atomic<bool> wantRunning{false};
  std::atomic<bool> result{false};  // outcome of the last command or of the set-up
  std::atomic<bool> silenceWanted{false};
  MixSource source{};

  bool Render(float* out, size_t frames) { return source.render(source.context, out, frames); }
  void Written(size_t aheadFrames = 0) { source.written(source.context, aheadFrames); }
  void Lost() { source.lost(source.context); }
  void Underrun() { source.underrun(source.context); }
  bool Ready() const { return shutdown && command && ack && wake; }
  // Asks the thread to run or stop and waits for its answer.
  bool Command(bool run) {
    wantRunning = run;
    SetEvent(command.Get());
    WaitForSingleObject(ack.Get(), INFINITE);
    return result;
  }
  void Answer(bool ok) {
    result = ok;
    SetEvent(ack.Get());
  }
  void Wake() { SetEvent(wake.Get()); }
  // Nothing written so far is to be heard any more; the output drops it when it can.
  void Silence() {
    silenceWanted = true;
    SetEvent(wake.Get());
  }
  void Join() {
    SetEvent(shutdown.Get());
    if (thread.joinable()) thread.join();
  }
};

// The Backend table entries every output shares, as each device derives from OutputThread.
inline bool StartOutput(BackendDevice* d) { return static_cast<OutputThread*>(d)->Command(true); }
inline void WakeOutput(BackendDevice* d) { static_cast<OutputThread*>(d)->Wake(); }
inline void SilenceOutput(BackendDevice* d) { static_cast<OutputThread*>(d)->Silence(); }
inline void UninitOutput(BackendDevice* d) {
  static_cast<OutputThread*>(d)->Join();
  delete d;
}

}  // namespace bassengine
