// Loudness benchmark (not a test): what measuring the clips of a folder costs. Prints the clips'
// playing time; the CPU seconds of one thread to decode them alone (the reference: the library's
// own work) and to decode and measure them, each as a share of the playing time; and, for the
// leveller measuring them all on its low-priority thread, the time it takes and the extra memory
// of the process while it does.
//   loudness_bench <folder holding bass.dll> <music folder> [cache file to leave behind]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "clip_loudness.h"
#include "loudness_leveller.h"

namespace {

double Now() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Seconds(const FILETIME& time) {
  return static_cast<double>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime) / 1e7;
}

// CPU seconds (user and kernel) of the calling thread so far.
double ThreadCpu() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

struct Memory {
  double privateBytes, workingSet;
};

Memory MemoryNow() {
  PROCESS_MEMORY_COUNTERS_EX memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
  return {static_cast<double>(memory.PrivateUsage), static_cast<double>(memory.WorkingSetSize)};
}

std::vector<std::string> ClipsIn(const std::string& folder) {
  std::vector<std::string> clips;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.mp3").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return clips;
  do {
    clips.push_back(folder + "\\" + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(clips.begin(), clips.end());
  return clips;
}

// Reads every clip through the library and throws the samples away: what decoding alone costs.
double DecodeOnly(audio::AudioEngine& engine, const std::vector<std::string>& clips) {
  std::vector<char> buffer(2048 * 4);
  const double before = ThreadCpu();
  for (const std::string& clip : clips) {
    const audio::StreamHandle stream = engine.OpenDecodeStream(clip);
    while (stream) {
      const DWORD got = engine.GetData(stream, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (got == 0 || got == DWORD(-1)) break;
    }
    engine.FreeStream(stream);
  }
  return ThreadCpu() - before;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: loudness_bench <bass folder> <music folder> [cache file]\n");
    return 2;
  }
  audio::SetLibraryFolders(argv[1], "");
  audio::AudioEngine engine;
  if (!engine.Init(0)) return std::printf("the library did not initialise\n"), 1;
  const std::vector<std::string> clips = ClipsIn(argv[2]);
  double playing = 0;
  for (const std::string& clip : clips) {
    const audio::StreamHandle stream = engine.OpenDecodeStream(clip);
    const uint64_t length = engine.GetLength(stream);
    if (length != audio::kNoPosition) playing += engine.BytesToSeconds(stream, length);
    engine.FreeStream(stream);
  }
  std::printf("%zu clips, %.1f s of playing time\n", clips.size(), playing);
  if (clips.empty()) return 1;

  // Twice in turns, so both passes meet the machine alike; the lower of each pair counts.
  double decode = 1e9, measure = 1e9;
  for (int round = 0; round < 2; ++round) {
    decode = std::min(decode, DecodeOnly(engine, clips));
    const double before = ThreadCpu();
    size_t measured = 0;
    for (const std::string& clip : clips)
      measured += audio::MeasureClip(engine, clip, [] { return true; }).outcome == audio::MeasureOutcome::Measured;
    measure = std::min(measure, ThreadCpu() - before);
    if (measured != clips.size()) std::printf("(%zu of %zu clips measured)\n", measured, clips.size());
  }
  std::printf("reference, decoding alone on one thread: %.3f CPU s (%.2f %% of the playing time)\n", decode,
              100 * decode / playing);
  std::printf("decoding and measuring on one thread:   %.3f CPU s (%.2f %% of the playing time; goal under 2 %%: %s)\n",
              measure, 100 * measure / playing, measure / playing < 0.02 ? "met" : "NOT met");
  std::printf("  the meter's own part: %.3f CPU s, measuring costs %.2f times decoding alone\n", measure - decode,
              measure / std::max(decode, 1e-6));

  // The leveller as the panel runs it: its thread, its queue, its cache file written at the end.
  const std::string cache = argc > 3 ? argv[3] : std::string(argv[2]) + "\\loudness_bench.cache";
  DeleteFileA(cache.c_str());
  audio::LoudnessLeveller leveller(engine, cache);
  const Memory before = MemoryNow();
  Memory peak = before;
  const double start = Now();
  leveller.Measure(clips);
  while (!leveller.WaitUntilIdle(2)) {
    const Memory now = MemoryNow();
    peak = {std::max(peak.privateBytes, now.privateBytes), std::max(peak.workingSet, now.workingSet)};
  }
  const double took = Now() - start;
  std::printf(
      "the leveller's thread (idle priority) measured %zu clips in %.2f s; extra memory while measuring, at "
      "most: private %.1f KB, working set %.1f KB (of %.1f KB before)\n",
      leveller.MeasuredCount(), took, (peak.privateBytes - before.privateBytes) / 1024,
      (peak.workingSet - before.workingSet) / 1024, before.workingSet / 1024);
  leveller.Stop();
  if (argc <= 3) DeleteFileA(cache.c_str());
  engine.Free();
  return 0;
}
