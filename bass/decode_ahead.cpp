/*
 * Keeps a second of decoding ahead of the caller: a thread of its own pulls chunks from the inner
 * decoder into a bounded queue of interleaved samples, while Read, SeekFrame and Ready only touch
 * that queue and the flags under mutex_, with changed_ waking either side. A seek is only recorded
 * as seekPending_ and seekTo_; Run carries it out and drops any chunk decoded while it was
 * pending. The destructor sets stop_, wakes the thread, cancels the source, then joins.
 */
#include "decode_ahead.h"

#include <algorithm>
#include <vector>

namespace bassengine {

namespace {
constexpr size_t kChunkFrames = 4096;
// Samples, not frames: 44100 Hz stereo gives 44100 * 2 * 2 = 176400 samples.
constexpr uint32_t kQueueSeconds = 2;
}  // namespace

DecodeAhead::DecodeAhead(std::unique_ptr<bassdec::Decoder> inner, std::function<void()> cancelSource)
    : inner_(std::move(inner)),
      cancelSource_(std::move(cancelSource)),
      format_(inner_->Format()),
      capacity_(size_t(format_.rate) * format_.channels * kQueueSeconds),
      length_(inner_->LengthFrames()),
      id3v1_(inner_->Id3v1()) {
  thread_ = std::thread([this] { Run(); });
}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // Run may be blocked in the inner Read, without the lock, waiting for the source; cancelling
  // lets that return so join does not hang.
  if (cancelSource_) cancelSource_();
  thread_.join();
}

void DecodeAhead::Run() {
  const unsigned ch = format_.channels;
  std::vector<int16_t> chunk(kChunkFrames * ch);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (seekPending_) {
      seekPending_ = false;
      int64_t to = seekTo_;
      // The inner decoder is used without the lock, so callers of Read or Ready are not held up by
      // a slow seek.
      lock.unlock();
      bool ok = inner_->SeekFrame(to);
      lock.lock();
      if (seekPending_) continue;  // asked again meanwhile
      queue_.clear();
      ended_ = !ok;  // a failed seek leaves nothing to play
      changed_.notify_all();
      continue;
    }
    // Sleeps while full or ended; Read, SeekFrame and the destructor wake it.
    if (ended_ || queue_.size() >= capacity_) {
      changed_.wait(lock);
      continue;
    }
    lock.unlock();
    size_t got = inner_->Read(chunk.data(), kChunkFrames);
    int64_t length = inner_->LengthFrames();
    const char* tag = inner_->Id3v1();
    lock.lock();
    length_ = length;
    id3v1_ = tag;
    if (seekPending_) continue;  // decoded from before the seek
    queue_.insert(queue_.end(), chunk.begin(), chunk.begin() + got * ch);
    // A read of nothing marks the end, so Read stops waiting and returns what is left.
    if (got == 0) ended_ = true;
    changed_.notify_all();
  }
}

int64_t DecodeAhead::LengthFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return length_;
}

const char* DecodeAhead::Id3v1() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return id3v1_;
}

size_t DecodeAhead::Read(int16_t* dst, size_t frames) {
  const unsigned ch = format_.channels;
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns short only at the end or on stop; a pending seek keeps it waiting.
  changed_.wait(lock, [&] { return stop_ || (!seekPending_ && (ended_ || queue_.size() >= frames * ch)); });
  size_t n = std::min(frames * ch, queue_.size());
  std::copy_n(queue_.begin(), n, dst);
  queue_.erase(queue_.begin(), queue_.begin() + n);
  changed_.notify_all();  // room for more
  return n / ch;
}

bool DecodeAhead::SeekFrame(int64_t frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  // While the length is unknown (-1), any frame from 0 is taken; a seek past the data shows up
  // later as ended_ with an empty queue.
  if (frame < 0 || (length_ >= 0 && frame > length_)) return false;
  seekPending_ = true;
  seekTo_ = frame;
  queue_.clear();
  ended_ = false;
  changed_.notify_all();
  return true;
}

bool DecodeAhead::Ready(size_t frames) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !seekPending_ && (ended_ || queue_.size() >= frames * format_.channels);
}

}  // namespace bassengine
