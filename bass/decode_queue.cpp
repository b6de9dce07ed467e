/*
 * Keeps a decoder working ahead of its reader on the decode pool. The reader's side (Take, Read,
 * Restart, Close) only changes state under mutex_ and calls WakeLocked, which puts the queue on
 * the pool whenever HasWorkLocked finds something to do. Each RunStep does at most one of closing,
 * seeking, decoding one chunk or indexing, calls the decoder with the lock released, and compares
 * generation_ afterwards so that the result of a step overtaken by a Restart is dropped.
 * scheduled_ stays true from scheduling until a step returns false, and changed_ is notified after
 * steps for the waiting readers.
 */
#include "decode_queue.h"

#include <algorithm>
#include <cstring>

namespace bassengine {

namespace {
// MPEG frames indexed in one step (about 50 s of audio at 44.1 kHz): a few milliseconds of work.
constexpr size_t kIndexStepFrames = 2000;
}  // namespace

// Copies in up to two pieces, from the tail to the buffer's end and then the rest from index 0.
// With 8 slots, head_ 6, size_ 1 and n 4: tail is 7, first is 1, the other 3 go to slots 0 to 2,
// and size_ becomes 5.
void PcmRing::Push(const int16_t* src, size_t n) {
  size_t tail = (head_ + size_) % buf_.size();
  const size_t first = std::min(n, buf_.size() - tail);
  std::memcpy(buf_.data() + tail, src, first * sizeof(int16_t));
  std::memcpy(buf_.data(), src + first, (n - first) * sizeof(int16_t));
  size_ += n;
}

// Mirrors Push: reads from head_ to the buffer's end, then from index 0, and head_ moves on modulo
// the buffer size.
void PcmRing::Pop(int16_t* dst, size_t n) {
  const size_t first = std::min(n, buf_.size() - head_);
  std::memcpy(dst, buf_.data() + head_, first * sizeof(int16_t));
  std::memcpy(dst + first, buf_.data(), (n - first) * sizeof(int16_t));
  head_ = (head_ + n) % buf_.size();
  size_ -= n;
}

std::shared_ptr<DecodeQueue> DecodeQueue::Start(std::unique_ptr<bassdec::Decoder> decoder, uint64_t nextFrame,
                                                size_t capacityFrames, std::function<void()> cancelSource, bool atEnd,
                                                DecodePool& pool) {
  // Built with new because the constructor is private; shared_from_this in WakeLocked needs an
  // owning shared_ptr, so the first wake comes only after construction.
  std::shared_ptr<DecodeQueue> queue(
      new DecodeQueue(std::move(decoder), nextFrame, capacityFrames, std::move(cancelSource), atEnd, pool));
  // Holding the lock means a step that starts at once on a pool thread blocks until scheduled_ is
  // set.
  std::lock_guard<std::mutex> lock(queue->mutex_);
  queue->WakeLocked();
  return queue;
}

// format_ reads the parameter because it is declared, and so initialised, before decoder_. The
// ring holds at least two chunks: a capacityFrames of 1000 becomes 8192. indexing_ takes what
// IndexStep returns for a step of zero frames.
DecodeQueue::DecodeQueue(std::unique_ptr<bassdec::Decoder> decoder, uint64_t nextFrame, size_t capacityFrames,
                         std::function<void()> cancelSource, bool atEnd, DecodePool& pool)
    : format_(decoder->Format()),
      capacityFrames_(std::max(capacityFrames, 2 * kChunkFrames)),
      cancelSource_(std::move(cancelSource)),
      pool_(pool),
      decoder_(std::move(decoder)),
      chunk_(kChunkFrames * format_.channels),
      ring_(capacityFrames_ * format_.channels),
      nextFrame_(nextFrame),
      ended_(atEnd),
      indexing_(decoder_->IndexStep(0)),
      length_(decoder_->LengthFrames()) {
  // Also copies an ID3v1 tag the decoder may have found on opening; no other thread can see the
  // queue yet.
  NoteDecoderLocked(length_, decoder_->Id3v1());
}

// The length always follows the decoder's latest answer, but only the first tag is copied (128
// bytes); a later one never overwrites the bytes Id3v1 has handed out.
void DecodeQueue::NoteDecoderLocked(int64_t length, const char* tag) {
  length_ = length;
  if (tag && !hasId3v1_) {
    std::memcpy(id3v1_, tag, sizeof id3v1_);
    hasId3v1_ = true;
  }
}

// Decoding counts as work only when a whole chunk fits: with 2 channels that is 8192 free samples.
bool DecodeQueue::HasWorkLocked() const {
  return closing_ || seekPending_ || indexing_ || (!ended_ && ring_.Room() >= kChunkFrames * format_.channels);
}

void DecodeQueue::WakeLocked() {
  // The queue is handed to the pool at most once at a time, and never after its decoder is gone.
  if (scheduled_ || closed_ || !HasWorkLocked()) return;
  scheduled_ = true;
  pool_.Schedule(shared_from_this());
}

size_t DecodeQueue::TakeLocked(int16_t* dst, size_t frames) {
  // Counts in whole frames: with 2 channels and 10 samples queued, a request for 8 frames gives 5.
  // Taking frees room, so the decoder may be woken.
  const size_t n = std::min(frames, ring_.Size() / format_.channels);
  ring_.Pop(dst, n * format_.channels);
  nextFrame_ += n;
  WakeLocked();
  return n;
}

size_t DecodeQueue::Take(int16_t* dst, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  return TakeLocked(dst, frames);
}

bool DecodeQueue::Ready(size_t frames) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_ || ring_.Size() >= frames * format_.channels;
}

size_t DecodeQueue::Read(int16_t* dst, size_t frames) {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t done = 0;
  while (done < frames) {
    changed_.wait(lock, [&] { return closing_ || ended_ || ring_.Size() > 0; });
    const size_t got = TakeLocked(dst + done * format_.channels, frames - done);
    // After the wait, nothing to take means ended_ or closing_ was set.
    if (got == 0) break;  // the end, or closed
    done += got;
  }
  return done;
}

void DecodeQueue::Restart(uint64_t frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closing_ || frame == nextFrame_) return;
  // A decode step running outside the lock sees the new generation and drops its chunk instead of
  // pushing it after the clear.
  ++generation_;
  ring_.Clear();
  nextFrame_ = frame;
  seekTo_ = frame;
  seekPending_ = true;
  ended_ = false;
  WakeLocked();
}

uint64_t DecodeQueue::NextFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return nextFrame_;
}

int64_t DecodeQueue::LengthFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return length_;
}

int64_t DecodeQueue::AwaitLength() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Can still return -1 when indexing gives up or the queue closes.
  if (length_ < 0 && indexing_ && !closing_) {
    lengthWanted_ = true;  // indexing goes before decoding ahead now
    WakeLocked();
    changed_.wait(lock, [&] { return length_ >= 0 || !indexing_ || closing_; });
  }
  return length_;
}

const char* DecodeQueue::Id3v1() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hasId3v1_ ? id3v1_ : nullptr;
}

bool DecodeQueue::AwaitFull(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    // A pending seek never counts as full, as the ring was just cleared and holds nothing of the
    // new position.
    return closing_ || (!seekPending_ && (ended_ || ring_.Room() < kChunkFrames * format_.channels));
  });
}

void DecodeQueue::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The notify ends any Read or AwaitLength wait, and closing_ counts as work, so the wake always
  // schedules the step that destroys the decoder.
  if (closing_) return;
  closing_ = true;
  ring_.Clear();
  // Under the lock: the decoder, which owns the source, is only destroyed once a step has seen closing_.
  if (cancelSource_) cancelSource_();
  changed_.notify_all();
  WakeLocked();
}

void DecodeQueue::AwaitClosed() const {
  std::unique_lock<std::mutex> lock(mutex_);
  // closed_ is set only by the RunStep that destroyed the decoder after Close.
  changed_.wait(lock, [&] { return closed_; });
}

// The order of the checks is the priority: close, seek, decode (unless a length is awaited while
// indexing), index; returning false clears scheduled_ so the next WakeLocked schedules again.
bool DecodeQueue::RunStep() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (closing_) {
    // Moved out under the lock, then destroyed unlocked, since closing its source may block.
    std::unique_ptr<bassdec::Decoder> decoder = std::move(decoder_);
    lock.unlock();
    decoder.reset();  // its file or download closes here, on this thread
    lock.lock();
    closed_ = true;
    scheduled_ = false;
    changed_.notify_all();
    return false;
  }
  // Captured before unlocking; a Restart meanwhile raises generation_, which the checks after
  // relocking compare with.
  const uint64_t generation = generation_;
  if (seekPending_) {
    seekPending_ = false;
    const uint64_t to = seekTo_;
    lock.unlock();
    const bool ok = decoder_->SeekFrame(int64_t(to));
    lock.lock();
    // A seek overtaken by a newer Restart leaves ended_ alone; that Restart set seekPending_
    // again, so the next step seeks anew.
    if (generation == generation_) {
      ended_ = !ok;  // a frame the decoder cannot reach leaves nothing to play
      changed_.notify_all();
    }
    return true;
  }
  const size_t ch = format_.channels;
  const bool decode = !ended_ && ring_.Room() >= kChunkFrames * ch;
  if (decode && !(lengthWanted_ && indexing_)) {
    lock.unlock();
    // Decodes into chunk_, not the ring, since a Restart may clear the ring while the lock is
    // released.
    const size_t got = decoder_->Read(chunk_.data(), kChunkFrames);
    const int64_t length = decoder_->LengthFrames();
    const char* tag = decoder_->Id3v1();
    lock.lock();
    NoteDecoderLocked(length, tag);
    if (generation == generation_) {  // else restarted meanwhile: decoded from before
      // The chunk always fits: room was at least a chunk before unlocking, and only Take and
      // Restart touched the ring meanwhile, both of which free room.
      ring_.Push(chunk_.data(), got * ch);
      if (got == 0) ended_ = true;
    }
    changed_.notify_all();
    return true;
  }
  if (indexing_) {
    lock.unlock();
    const bool more = decoder_->IndexStep(kIndexStepFrames);
    const int64_t length = decoder_->LengthFrames();
    lock.lock();
    NoteDecoderLocked(length, nullptr);
    indexing_ = more;
    // Once indexing stops, AwaitLength's wait ends and decoding comes first again, even when the
    // length stays -1.
    if (!more) lengthWanted_ = false;
    changed_.notify_all();
    return true;
  }
  // Nothing to do: the next Take, Restart or Close wakes the queue again.
  scheduled_ = false;
  return false;
}

}  // namespace bassengine
