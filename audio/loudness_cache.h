// The measured loudness of clips, by file: kept between runs in a small text file beside the
// program, so nothing is measured twice. A file is known by its path, size and modification time,
// so a file changed on disk is measured again. No file or window code: tested directly.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "loudness_meter.h"

namespace audio {

// A file as it stands on disk.
struct ClipFile {
  std::string path;
  uint64_t size = 0;
  uint64_t modified = 0;  // last write time, in the system's file-time units
};

struct ClipLoudness {
  bool decodable = false;  // false: the library could not read it; it keeps its plain level
  Loudness loudness{kNoLoudness, kNoLoudness};
};

class LoudnessTable {
 public:
  // What is known of the file, if it is the same file (size and time) that was measured.
  const ClipLoudness* Find(const ClipFile& file) const;
  void Put(const ClipFile& file, const ClipLoudness& result);
  size_t Size() const { return entries_.size(); }

  // One line per file after a heading line; a line that does not read as one is passed over, so a
  // damaged file loses only what it damaged.
  std::string ToText() const;
  static LoudnessTable FromText(const std::string& text);

 private:
  struct Entry {
    uint64_t size;
    uint64_t modified;
    ClipLoudness result;
  };
  std::map<std::string, Entry> entries_;  // by path
};

}  // namespace audio
