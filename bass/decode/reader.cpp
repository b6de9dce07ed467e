#include "reader.h"

#include <algorithm>
#include <cstring>

namespace bassdec {

Reader::Reader(std::unique_ptr<ByteSource> source) : source_(std::move(source)), size_(source_->Size()) {}

bool Reader::Fill(uint64_t offset, size_t bytes) {
  if (offset >= bufStart_ && offset + bytes <= bufStart_ + bufLen_) return true;
  if (size_ != kUnknownSize && offset >= size_) return false;
  if (buf_.empty()) buf_.resize(2 * kWindow);
  // Keep what overlaps the request (the common case: walking forward over a window edge).
  size_t keep = 0;
  if (offset >= bufStart_ && offset < bufStart_ + bufLen_) {
    keep = static_cast<size_t>(bufStart_ + bufLen_ - offset);
    memmove(buf_.data(), buf_.data() + (offset - bufStart_), keep);
  }
  bufStart_ = offset;
  bufLen_ = keep;
  const uint64_t readFrom = offset + keep;
  if (sourcePos_ != readFrom) {
    if (!source_->Seek(readFrom)) return false;
    sourcePos_ = readFrom;
  }
  // A source of unknown size (a download) is read little further than asked: the rest of a window may be
  // still on its way, and waiting for it would hold up the decoder (and an open, for the whole window).
  size_t want = buf_.size() - keep;
  if (size_ == kUnknownSize) want = std::min(want, std::max(bytes > keep ? bytes - keep : 0, kStreamRead));
  const size_t got = source_->Read(buf_.data() + keep, want);
  sourcePos_ += got;
  bufLen_ += got;
  if (got < want && size_ == kUnknownSize) size_ = readFrom + got;
  return bufLen_ >= bytes;
}

const uint8_t* Reader::Peek(uint64_t offset, size_t bytes, size_t* got) {
  bytes = std::min(bytes, kMaxPeek);
  Fill(offset, bytes);
  if (offset < bufStart_ || offset >= bufStart_ + bufLen_) {
    *got = 0;
    return nullptr;
  }
  *got = std::min<uint64_t>(bytes, bufStart_ + bufLen_ - offset);
  return buf_.data() + (offset - bufStart_);
}

size_t Reader::ReadAt(uint64_t offset, void* dst, size_t bytes) {
  size_t done = 0;
  while (done < bytes) {
    size_t got = 0;
    const uint8_t* p = Peek(offset + done, std::min(bytes - done, kMaxPeek), &got);
    if (got == 0) break;
    memcpy(static_cast<uint8_t*>(dst) + done, p, got);
    done += got;
  }
  return done;
}

namespace {

class Memory : public ByteSource {
 public:
  Memory(const void* data, uint64_t bytes) : data_(static_cast<const uint8_t*>(data)), size_(bytes) {}
  size_t Read(void* dst, size_t bytes) override {
    bytes = static_cast<size_t>(std::min<uint64_t>(bytes, size_ - pos_));
    if (bytes) memcpy(dst, data_ + pos_, bytes);
    pos_ += bytes;
    return bytes;
  }
  bool Seek(uint64_t offset) override {
    if (offset > size_) return false;
    pos_ = offset;
    return true;
  }
  uint64_t Size() const override { return size_; }

 private:
  const uint8_t* data_;
  uint64_t size_, pos_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> MemorySource(const void* data, uint64_t bytes) {
  if (!data) bytes = 0;
  return std::make_unique<Memory>(data, bytes);
}

}  // namespace bassdec
