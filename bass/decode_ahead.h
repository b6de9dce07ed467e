// Decodes on a thread of its own into a queue, so a decoder that waits for its source
// (a download) never holds up the output thread: the mixer takes only what is queued.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "decode/decoder.h"

namespace bassengine {

class DecodeAhead : public bassdec::Decoder {
 public:
  // `cancelSource` ends any wait of the inner decoder's source, so the thread can stop.
  DecodeAhead(std::unique_ptr<bassdec::Decoder> inner, std::function<void()> cancelSource);
  ~DecodeAhead() override;
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  bassdec::PcmFormat Format() const override { return format_; }
  int64_t LengthFrames() const override;
  size_t Read(int16_t* dst, size_t frames) override;  // waits for `frames` or the end
  // Takes effect on the decoding thread; Ready stays false until it has.
  bool SeekFrame(int64_t frame) override;
  const char* Id3v1() const override;

  // Whether `frames` can be read without waiting.
  bool Ready(size_t frames) const;

 private:
  void Run();

  std::unique_ptr<bassdec::Decoder> inner_;
  std::function<void()> cancelSource_;
  const bassdec::PcmFormat format_;
  const size_t capacity_;  // samples queued at most

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<int16_t> queue_;  // interleaved samples
  bool ended_ = false;
  bool stop_ = false;
  bool seekPending_ = false;
  int64_t seekTo_ = 0;
  int64_t length_ = -1;
  const char* id3v1_ = nullptr;
  std::thread thread_;
};

}  // namespace bassengine
