// A few shared threads that run the streams' decoders, so that neither the output thread nor a
// caller of the library ever waits for a decode or a file read.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace bassengine {

// Something with decoding to do, run in steps so that one busy decoder never holds up another.
class DecodeJob {
 public:
  virtual ~DecodeJob() = default;
  // Does one bounded step of work; true when there is more to do at once (the job is queued again
  // behind the others), false when it waits for its reader (it is queued again by Schedule).
  virtual bool RunStep() = 0;
};

class DecodePool {
 public:
  // Threads kept however idle; more start while every thread is busy (a decoder waiting for a
  // slow file or download), up to kMaxWorkers, and end again after a while with nothing to do.
  static constexpr size_t kMinWorkers = 3;
  static constexpr size_t kMaxWorkers = 8;

  // The library's pool. It is never destroyed: its threads may outlive any caller.
  static DecodePool& Shared();

  // Queues `job` to run its steps until it has nothing more to do. The caller makes sure a job is
  // queued at most once at a time.
  void Schedule(std::shared_ptr<DecodeJob> job);

 private:
  DecodePool() = default;
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<DecodeJob>> jobs_;
  size_t workers_ = 0;
  size_t idle_ = 0;
};

}  // namespace bassengine
