// The thread an output runs on, with the events its callers use to command, wake and end it.
// Commands are carried out on the output thread itself and answered; a caller waits for the
// answer a bounded time only, so a device call that hangs never hangs the library's caller.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "backend.h"
#include "win_handles.h"

namespace bassengine {

// Far beyond a device open on a busy machine (Wine's first one takes some 100 ms).
constexpr std::chrono::milliseconds kAnswerLimit{5000};
// How long an output's end is waited for before its thread is let go (see ThreadedOutput).
constexpr std::chrono::milliseconds kJoinLimit{2000};

class OutputThread {
 public:
  enum class Cmd { Run, Stop, Recheck };

  explicit OutputThread(MixTarget& target) : target_(target) {}
  virtual ~OutputThread() = default;
  OutputThread(const OutputThread&) = delete;
  OutputThread& operator=(const OutputThread&) = delete;

  // The thread's work, until `shutdown`.
  virtual void Run() {}

  win::Handle shutdown{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  win::Handle command{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  win::Handle ack{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  win::Handle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  win::Handle finished{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<bool> silenceWanted{false};
  bool Ready() const { return shutdown && command && ack && wake && finished; }

  // The caller's side. Asks the thread and waits for its answer, at most `limit`: false when
  // the answer is no or did not come in time.
  bool Command(Cmd cmd, std::chrono::milliseconds limit = kAnswerLimit);
  void Wake() { SetEvent(wake.Get()); }
  // Nothing written so far is to be heard any more; the output drops it when it can.
  void Silence() {
    silenceWanted = true;
    SetEvent(wake.Get());
  }
  OutputFormat Format() const;

  // The thread's side. The command the `command` event stands for, then its answer.
  Cmd Asked() const;
  void Answer(bool ok);
  void SetFormat(const OutputFormat& format);

  bool Render(float* out, size_t frames) { return target_.Render(out, frames); }
  void Written(size_t aheadFrames = 0) { target_.Written(aheadFrames); }
  void Lost() { target_.Lost(); }
  void Underrun() { target_.Underrun(); }
  MixTarget& Target() { return target_; }

 private:
  MixTarget& target_;
  std::mutex callerMutex_;  // one command at a time
  mutable std::mutex mutex_;
  Cmd cmd_ = Cmd::Stop;
  uint64_t asked_ = 0, answered_ = 0;
  bool result_ = false;
  OutputFormat format_;
};

// An Output whose work runs on an OutputThread. The thread holds the state too, so when it does
// not end within kJoinLimit (a driver call that hangs) it is let go and frees the state itself.
class ThreadedOutput : public Output {
 public:
  ~ThreadedOutput() override;
  const char* Name() const override { return name_; }
  OutputFormat Format() const override { return core_->Format(); }
  bool Start() override { return core_->Command(OutputThread::Cmd::Run); }
  void Wake() override { core_->Wake(); }
  void Silence() override { core_->Silence(); }
  bool Recheck() override;

  // Runs core->Run() on a thread of its own; nullptr when the events or the thread could not be made.
  static std::unique_ptr<ThreadedOutput> Launch(std::shared_ptr<OutputThread> core, const char* name);
  OutputThread& Core() { return *core_; }

 private:
  ThreadedOutput(std::shared_ptr<OutputThread> core, const char* name) : core_(std::move(core)), name_(name) {}
  std::shared_ptr<OutputThread> core_;
  const char* name_;
  std::thread thread_;
};

}  // namespace bassengine
