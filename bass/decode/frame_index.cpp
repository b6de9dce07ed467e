#include "frame_index.h"

namespace bassdec {
namespace {

// The header of a frame at `pos` that lies wholly before `end`; false otherwise.
bool FrameAt(Reader* r, uint64_t pos, uint64_t end, FrameHeader* h) {
  if (end != kUnknownSize && pos + 4 > end) return false;
  size_t got = 0;
  const uint8_t* p = r->Peek(pos, 4, &got);
  if (got < 4 || !ParseFrameHeader(p, h)) return false;
  if (end != kUnknownSize) return pos + h->frameBytes <= end;
  size_t last = 0;
  r->Peek(pos + h->frameBytes - 1, 1, &last);  // the whole frame is there
  return last == 1;
}

bool AtEnd(Reader* r, uint64_t pos, uint64_t end) {
  if (end != kUnknownSize) return pos == end;
  size_t got = 0;
  r->Peek(pos, 1, &got);
  return got == 0;
}

// `frames` frames of stream `ref` follow one another from `pos` (the first is already known to be one), or
// fewer reach the end exactly.
bool Chain(Reader* r, uint64_t pos, uint64_t end, const FrameHeader& ref, int frames) {
  pos += ref.frameBytes;
  for (int i = 1; i < frames; ++i) {
    FrameHeader h;
    if (!FrameAt(r, pos, end, &h)) return AtEnd(r, pos, end);
    if (!h.SameStream(ref)) return false;
    pos += h.frameBytes;
  }
  return true;
}

}  // namespace

bool FindFirstFrame(Reader* reader, uint64_t from, uint64_t searchBytes, uint64_t end, uint64_t* at,
                    FrameHeader* header) {
  const uint64_t limit = end == kUnknownSize || end - from > searchBytes ? from + searchBytes : end;
  for (uint64_t pos = from; pos < limit; ++pos) {
    size_t got = 0;
    const uint8_t* p = reader->Peek(pos, 1, &got);
    if (got == 0) return false;
    if (p[0] != 0xFF) continue;
    FrameHeader h;
    if (FrameAt(reader, pos, end, &h) && Chain(reader, pos, end, h, kSyncFrames)) {
      *at = pos;
      *header = h;
      return true;
    }
  }
  return false;
}

FrameIndex::FrameIndex(Reader* reader, uint64_t first, uint64_t end, const FrameHeader& ref)
    : reader_(reader), end_(end), ref_(ref), pos_(first) {}

void FrameIndex::DropFirst() {
  if (!offsets_.empty()) offsets_.erase(offsets_.begin());
}

bool FrameIndex::Extend(size_t frames) {
  while (offsets_.size() < frames && !complete_) {
    if (!Step()) complete_ = true;
  }
  return offsets_.size() >= frames;
}

// Indexes one more frame; false at the end. A frame of another stream, or bytes that are no frame, start a
// resync: the next frame of this stream that is followed by another (or by the end).
bool FrameIndex::Step() {
  FrameHeader h;
  if (FrameAt(reader_, pos_, end_, &h) && h.SameStream(ref_)) {
    offsets_.push_back(pos_);
    pos_ += h.frameBytes;
    return true;
  }
  for (uint64_t pos = pos_ + 1;; ++pos) {
    if (end_ != kUnknownSize && pos + 4 > end_) return false;
    size_t got = 0;
    const uint8_t* p = reader_->Peek(pos, 1, &got);
    if (got == 0) return false;
    if (p[0] != 0xFF || !FrameAt(reader_, pos, end_, &h) || !h.SameStream(ref_)) continue;
    if (Chain(reader_, pos, end_, h, 2)) {
      offsets_.push_back(pos);
      pos_ = pos + h.frameBytes;
      return true;
    }
  }
}

}  // namespace bassdec
