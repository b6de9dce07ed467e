// A stream's decoder, run on the decode pool, and the PCM it has decoded ahead of its reader. The
// decoder is only ever called on a pool thread and never under this queue's lock, so the reader (the
// output's mix, or the caller of a decode-only stream) takes what is queued without waiting for a
// decode or a file read, and freeing a stream never waits for its decoder either.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "decode/decoder.h"
#include "decode_pool.h"

namespace bassengine {

// Interleaved samples in a circle of fixed size.
class PcmRing {
 public:
  explicit PcmRing(size_t capacity) : buf_(capacity) {}
  size_t Size() const { return size_; }
  size_t Room() const { return buf_.size() - size_; }
  void Push(const int16_t* src, size_t n);  // n <= Room()
  void Pop(int16_t* dst, size_t n);         // n <= Size()
  void Clear() { head_ = size_ = 0; }

 private:
  std::vector<int16_t> buf_;
  size_t head_ = 0;  // index of the oldest sample
  size_t size_ = 0;
};

class DecodeQueue : public DecodeJob, public std::enable_shared_from_this<DecodeQueue> {
 public:
  // Frames decoded at a time: small enough that the queue refills in steps, large enough that a
  // decoder call costs little beside its work.
  static constexpr size_t kChunkFrames = 4096;

  // `decoder` gives frame `nextFrame` next; up to `capacityFrames` are queued ahead. `cancelSource`
  // (may be null) ends any wait of the decoder's source (a download), so that closing does not wait
  // for it. `atEnd`: the decoder is known to have given its last frame. Decoding starts at once, on
  // `pool`.
  static std::shared_ptr<DecodeQueue> Start(std::unique_ptr<bassdec::Decoder> decoder, uint64_t nextFrame,
                                            size_t capacityFrames, std::function<void()> cancelSource = nullptr,
                                            bool atEnd = false, DecodePool& pool = DecodePool::Shared());

  DecodeQueue(const DecodeQueue&) = delete;
  DecodeQueue& operator=(const DecodeQueue&) = delete;

  bassdec::PcmFormat Format() const { return format_; }

  // The reader's side: any thread, never a decoder call.
  // Up to `frames` frames of what is queued, without waiting.
  size_t Take(int16_t* dst, size_t frames);
  // Whether a Take of `frames` gives all it asks for, or all the decoder has left (it has ended).
  bool Ready(size_t frames) const;
  // Takes `frames` frames, waiting for them; fewer only at the decoder's end (or once closed).
  size_t Read(int16_t* dst, size_t frames);
  // The next Take gives frame `frame`: what is queued is dropped and the decoder moved on its thread
  // (a frame it cannot reach ends the queue there). Nothing changes when the queue is there already.
  void Restart(uint64_t frame);
  // The frame the next Take gives.
  uint64_t NextFrame() const;

  // The exact length in frames, -1 while unknown.
  int64_t LengthFrames() const;
  // Waits until the length is known, or until only reading to the end can tell it (a download);
  // gives LengthFrames.
  int64_t AwaitLength();
  // The ID3v1 tag the decoder has found, or nullptr. The bytes stay valid as long as the queue.
  const char* Id3v1() const;

  // Waits, up to `timeout`, until the queue holds all it will decode ahead: as much as it takes, or
  // everything up to the decoder's end. False when the time ran out.
  bool AwaitFull(std::chrono::milliseconds timeout) const;

  // The reader is done with the queue: what is queued goes, a waiting Read returns, and the decoder is
  // closed on a pool thread (this call does not wait for that).
  void Close();
  // Waits until the decoder of a closed queue is closed (and its file with it).
  void AwaitClosed() const;

  bool RunStep() override;

 private:
  DecodeQueue(std::unique_ptr<bassdec::Decoder> decoder, uint64_t nextFrame, size_t capacityFrames,
              std::function<void()> cancelSource, bool atEnd, DecodePool& pool);
  // Called with the lock held after anything that may give the decoder work.
  void WakeLocked();
  bool HasWorkLocked() const;
  void NoteDecoderLocked(int64_t length, const char* tag);
  size_t TakeLocked(int16_t* dst, size_t frames);

  const bassdec::PcmFormat format_;
  const size_t capacityFrames_;
  const std::function<void()> cancelSource_;
  DecodePool& pool_;
  // Used by the pool thread that runs the step, outside the lock.
  std::unique_ptr<bassdec::Decoder> decoder_;
  std::vector<int16_t> chunk_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  PcmRing ring_;
  uint64_t nextFrame_;       // frame of the ring's first sample
  uint64_t generation_ = 0;  // changes with every restart: what was decoded before it is dropped
  bool seekPending_ = false;
  uint64_t seekTo_ = 0;
  bool ended_;     // the decoder has given its last frame (since the last restart)
  bool indexing_;  // the decoder may still learn its length by indexing
  bool lengthWanted_ = false;
  bool scheduled_ = false;  // queued on the pool or running a step
  bool closing_ = false;
  bool closed_ = false;  // the decoder is gone
  int64_t length_;
  bool hasId3v1_ = false;
  char id3v1_[128] = {};
};

}  // namespace bassengine
