#include "output_thread.h"

namespace bassengine {

bool OutputThread::Command(Cmd cmd, std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> caller(callerMutex_);
  uint64_t mine;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cmd_ = cmd;
    mine = ++asked_;
  }
  SetEvent(command.Get());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // An answer to an earlier command that came after its caller gave up is not this one's.
      if (answered_ == mine) return result_;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || WaitForSingleObject(ack.Get(), DWORD(left)) == WAIT_FAILED) return false;
  }
}

OutputThread::Cmd OutputThread::Asked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cmd_;
}

void OutputThread::Answer(bool ok) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = ok;
    answered_ = asked_;
  }
  SetEvent(ack.Get());
}

OutputFormat OutputThread::Format() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return format_;
}

void OutputThread::SetFormat(const OutputFormat& format) {
  std::lock_guard<std::mutex> lock(mutex_);
  format_ = format;
}

std::unique_ptr<ThreadedOutput> ThreadedOutput::Launch(std::shared_ptr<OutputThread> core, const char* name) {
  if (!core || !core->Ready()) return nullptr;
  std::unique_ptr<ThreadedOutput> output(new ThreadedOutput(core, name));
  output->thread_ = std::thread([core] {
    core->Run();
    SetEvent(core->finished.Get());
  });
  return output;
}

ThreadedOutput::~ThreadedOutput() {
  SetEvent(core_->shutdown.Get());
  if (!thread_.joinable()) return;
  if (WaitForSingleObject(core_->finished.Get(), DWORD(kJoinLimit.count())) == WAIT_OBJECT_0)
    thread_.join();
  else
    thread_.detach();  // it holds the state it uses, and frees it when the call it hangs in returns
}

// A look for the device is one open attempt: short, and the caller (a play) waits for it.
bool ThreadedOutput::Recheck() { return core_->Command(OutputThread::Cmd::Recheck, std::chrono::milliseconds(1000)); }

}  // namespace bassengine
