// Even loudness: while it is on, every clip plays at one gain of its own that brings it to
// -16 LUFS (as far as its true peak allows), on top of the slider. Clips are measured on a
// background thread at low priority, so a click never waits: a clip not measured yet plays at its
// plain level. Results are kept in a cache file in the program folder (written whole, through a
// temporary file), so nothing is measured twice; a file the library cannot read keeps its level.
#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "loudness_cache.h"
#include "win_handles.h"

namespace audio {

// The file as it stands on disk now; false when there is none.
bool StatClipFile(const std::string& path, ClipFile* file);

class LoudnessLeveller {
 public:
  // cacheFile: the cache's full path. Nothing is read or started until Measure.
  LoudnessLeveller(AudioEngine& engine, std::string cacheFile);
  ~LoudnessLeveller();  // stops the thread
  LoudnessLeveller(const LoudnessLeveller&) = delete;
  LoudnessLeveller& operator=(const LoudnessLeveller&) = delete;

  // Reads the cache file (once; Measure does it too), so clips measured in earlier runs have
  // their gain from the first click. A small file: well under a millisecond.
  void LoadCache();
  // Queues files to measure, in order, behind those queued already; starts the thread if needed.
  void Measure(const std::vector<std::string>& paths);
  // Queues one file ahead of every other (a file just assigned or dropped).
  void MeasureFirst(const std::string& path);
  // The gain of the file as it stands on disk now; 1 until it is measured (then it is queued
  // first), and for a file that cannot be read. Asked as a clip starts, so measuring stands aside
  // for a moment: the library decodes a read under the lock its output takes, and the machine may
  // have a core or two to share.
  double GainFor(const std::string& path);
  // A clip is about to be asked for (a button is pressed): measuring waits from now on.
  void StandAside();
  // Ends the thread after the read it is in (a few milliseconds at most), saving what it learnt.
  void Stop();

  // Tests and benchmarks: waits until the queue is empty and nothing is being measured, up to
  // timeoutMs; false on timeout.
  bool WaitUntilIdle(DWORD timeoutMs);
  // Files measured by this object's thread (not taken from the cache).
  size_t MeasuredCount();

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run();
  // Between two reads: waits while a clip starts; false once asked to stop.
  bool GoOn();
  void Save();

  AudioEngine& engine_;
  const std::string cacheFile_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  LoudnessTable table_;
  bool loaded_ = false;  // the cache file has been read into table_
  bool busy_ = false;    // a file is being measured
  size_t measured_ = 0;
  size_t unsaved_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<ULONGLONG> asideUntil_{0};  // GetTickCount64 time until which measuring waits
  win::Handle thread_;
};

}  // namespace audio
