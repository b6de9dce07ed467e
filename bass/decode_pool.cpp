#include "decode_pool.h"

#include <chrono>
#include <thread>

namespace bassengine {

namespace {
// How long a thread beyond the kept ones waits for work before it ends.
constexpr std::chrono::seconds kSpareIdle{2};
}  // namespace

DecodePool& DecodePool::Shared() {
  static DecodePool* pool = new DecodePool;
  return *pool;
}

void DecodePool::Schedule(std::shared_ptr<DecodeJob> job) {
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    // A job waits behind busy threads only while no more may start.
    if (idle_ < jobs_.size() && workers_ < kMaxWorkers) {
      ++workers_;
      ++idle_;
      start = true;
    }
  }
  if (start) {
    // The pool lives as long as the process, so its threads need no join.
    std::thread([this] { Work(); }).detach();
  } else {
    wake_.notify_one();
  }
}

void DecodePool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      if (!wake_.wait_for(lock, kSpareIdle, [&] { return !jobs_.empty(); }) && workers_ > kMinWorkers) {
        --workers_;
        --idle_;
        return;
      }
      continue;
    }
    std::shared_ptr<DecodeJob> job = std::move(jobs_.front());
    jobs_.pop_front();
    --idle_;
    lock.unlock();
    const bool more = job->RunStep();
    if (!more) job.reset();  // may be the last owner of a freed stream's queue: not under the lock
    lock.lock();
    ++idle_;
    // Behind the jobs that waited meanwhile: one busy decoder takes its turn like the others.
    if (more) jobs_.push_back(std::move(job));
  }
}

}  // namespace bassengine
