// Finding MPEG audio frames in a byte range and indexing them: the index gives the exact frame count (so the
// exact length) and the offset of any frame for seeking. Portable: no platform headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpeg_header.h"
#include "reader.h"

namespace bassdec {

// Consecutive frames of one stream that make a sync believable at the start of a file.
constexpr int kSyncFrames = 3;

// Finds the first frame in [from, min(from + searchBytes, end)) that starts a chain of kSyncFrames frames of one
// stream (or a shorter chain that ends exactly at `end`). `end` may be kUnknownSize: the end of the source.
bool FindFirstFrame(Reader* reader, uint64_t from, uint64_t searchBytes, uint64_t end, uint64_t* at,
                    FrameHeader* header);

class FrameIndex {
 public:
  // Indexes frames from `first` (where a frame of stream `ref` starts) up to `end` (or the source's end).
  FrameIndex(Reader* reader, uint64_t first, uint64_t end, const FrameHeader& ref);

  // Scans on until `frames` frames are indexed or the end is reached; true when that many exist.
  bool Extend(size_t frames);
  void ExtendAll() { Extend(SIZE_MAX); }
  bool complete() const { return complete_; }
  size_t size() const { return offsets_.size(); }
  uint64_t offset(size_t frame) const { return offsets_[frame]; }
  // Drops the first frame (a tag frame that carries no audio).
  void DropFirst();

 private:
  bool Step();

  Reader* reader_;
  uint64_t end_;
  FrameHeader ref_;
  uint64_t pos_;  // where the next frame is looked for
  bool complete_ = false;
  std::vector<uint64_t> offsets_;
};

}  // namespace bassdec
