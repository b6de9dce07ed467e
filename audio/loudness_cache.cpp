#include "loudness_cache.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace audio {

namespace {

constexpr const char* kHeading = "sfxpanel loudness 1";
constexpr const char* kUnreadable = "-";

std::vector<std::string> SplitTabs(const std::string& line, size_t fields) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The path comes last and takes the rest of the line.
  while (parts.size() + 1 < fields) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) return {};
    parts.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  parts.push_back(line.substr(start));
  return parts;
}

bool ReadUnsigned(const std::string& text, uint64_t* value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && end == text.c_str() + text.size();
}

// A figure in dB or LUFS: finite and within what 16-bit or float audio can give.
bool ReadLevel(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && *value > -400 && *value < 400;
}

std::string Level(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

const ClipLoudness* LoudnessTable::Find(const ClipFile& file) const {
  const auto found = entries_.find(file.path);
  if (found == entries_.end() || found->second.size != file.size || found->second.modified != file.modified)
    return nullptr;
  return &found->second.result;
}

void LoudnessTable::Put(const ClipFile& file, const ClipLoudness& result) {
  entries_[file.path] = Entry{file.size, file.modified, result};
}

// size, time, integrated loudness, true peak, path; "-" for the two figures of a file that could
// not be read, and for the loudness of one too quiet or short to have any.
std::string LoudnessTable::ToText() const {
  std::string text = std::string(kHeading) + "\r\n";
  for (const auto& [path, entry] : entries_) {
    const Loudness& l = entry.result.loudness;
    const bool read = entry.result.decodable;
    text += std::to_string(entry.size) + "\t" + std::to_string(entry.modified) + "\t" +
            (read && l.integratedLufs > kNoLoudness ? Level(l.integratedLufs) : kUnreadable) + "\t" +
            (read ? (l.truePeakDb > kNoLoudness ? Level(l.truePeakDb) : "silent") : kUnreadable) + "\t" + path + "\r\n";
  }
  return text;
}

LoudnessTable LoudnessTable::FromText(const std::string& text) {
  LoudnessTable table;
  std::istringstream lines(text);
  std::string line;
  bool headed = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!headed) {
      // Another format, or not this file at all: nothing in it is taken.
      if (line != kHeading) return table;
      headed = true;
      continue;
    }
    const std::vector<std::string> parts = SplitTabs(line, 5);
    if (parts.size() != 5 || parts[4].empty()) continue;
    ClipFile file{parts[4], 0, 0};
    if (!ReadUnsigned(parts[0], &file.size) || !ReadUnsigned(parts[1], &file.modified)) continue;
    ClipLoudness result;
    if (parts[3] == kUnreadable) {
      if (parts[2] != kUnreadable) continue;
      result.decodable = false;
    } else {
      result.decodable = true;
      if (parts[3] != "silent" && !ReadLevel(parts[3], &result.loudness.truePeakDb)) continue;
      if (parts[2] != kUnreadable && !ReadLevel(parts[2], &result.loudness.integratedLufs)) continue;
    }
    table.Put(file, result);
  }
  return table;
}

}  // namespace audio
