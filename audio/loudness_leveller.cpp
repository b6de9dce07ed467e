#include "loudness_leveller.h"

#include <chrono>
#include <utility>

#include "clip_loudness.h"

namespace audio {

namespace {

// Results are written to the cache file every this many while measuring goes on, and whenever the
// queue runs dry, so a run that ends early keeps most of its work.
constexpr size_t kSaveEvery = 32;
// How long measuring waits after a button is pressed or a clip asked for: the click's release and
// the clip's start (opening its file, its first periods) are over well within it.
constexpr ULONGLONG kStandAsideMs = 250;

std::string ReadWholeFile(const std::string& path) {
  const win::Handle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string text;
  if (!file) return text;
  char block[16384];
  DWORD got = 0;
  while (ReadFile(file.Get(), block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  return text;
}

// Written beside the cache and moved over it, so a reader never sees half a file.
bool ReplaceFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    const win::Handle file(
        CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    if (!WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
      return false;
    }
  }
  return MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

}  // namespace

bool StatClipFile(const std::string& path, ClipFile* file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  file->path = path;
  file->size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  file->modified = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

LoudnessLeveller::LoudnessLeveller(AudioEngine& engine, std::string cacheFile)
    : engine_(engine), cacheFile_(std::move(cacheFile)) {}

LoudnessLeveller::~LoudnessLeveller() { Stop(); }

void LoudnessLeveller::LoadCache() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loaded_) return;
  }
  LoudnessTable stored = LoudnessTable::FromText(ReadWholeFile(cacheFile_));
  std::lock_guard<std::mutex> lock(mutex_);
  if (loaded_) return;
  table_ = std::move(stored);
  loaded_ = true;
}

void LoudnessLeveller::Measure(const std::vector<std::string>& paths) {
  LoadCache();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.insert(queue_.end(), paths.begin(), paths.end());
  }
  changed_.notify_all();
  if (thread_) return;
  stop_ = false;
  thread_.Reset(CreateThread(nullptr, 0, ThreadMain, this, CREATE_SUSPENDED, nullptr));
  if (!thread_) return;
  // Below the window's thread and the library's output, so measuring only takes idle time.
  SetThreadPriority(thread_.Get(), THREAD_PRIORITY_IDLE);
  ResumeThread(thread_.Get());
}

void LoudnessLeveller::MeasureFirst(const std::string& path) {
  if (path.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_front(path);
  }
  if (thread_) {
    changed_.notify_all();
  } else {
    Measure({});
  }
}

void LoudnessLeveller::StandAside() { asideUntil_ = GetTickCount64() + kStandAsideMs; }

double LoudnessLeveller::GainFor(const std::string& path) {
  StandAside();
  ClipFile file;
  if (!StatClipFile(path, &file)) return 1.0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const ClipLoudness* known = table_.Find(file)) return known->decodable ? LevellingGain(known->loudness) : 1.0;
    // Before the cache is read, the file may well be in it: the queue finds it there.
  }
  MeasureFirst(path);
  return 1.0;
}

void LoudnessLeveller::Stop() {
  if (!thread_) return;
  stop_ = true;
  changed_.notify_all();
  WaitForSingleObject(thread_.Get(), INFINITE);
  thread_.Reset();
}

bool LoudnessLeveller::WaitUntilIdle(DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return loaded_ && queue_.empty() && !busy_; });
}

size_t LoudnessLeveller::MeasuredCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return measured_;
}

DWORD WINAPI LoudnessLeveller::ThreadMain(void* self) {
  static_cast<LoudnessLeveller*>(self)->Run();
  return 0;
}

void LoudnessLeveller::Run() {
  for (;;) {
    std::string path;
    bool save = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The queue ran dry: what was learnt is saved before the thread waits (and counts as idle).
      save = queue_.empty() && unsaved_ > 0;
      if (!save) {
        busy_ = false;
        changed_.notify_all();
        changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) break;
        path = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
      }
    }
    if (save) {
      Save();
      continue;
    }
    ClipFile file;
    if (!StatClipFile(path, &file)) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (table_.Find(file)) continue;
    }
    const ClipMeasurement measured = MeasureClip(engine_, path, [this] { return GoOn(); });
    // Cut short: not kept, so the file is measured again when it is next asked for.
    if (measured.outcome == MeasureOutcome::Interrupted) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      table_.Put(file, ClipLoudness{measured.outcome == MeasureOutcome::Measured, measured.loudness});
      ++measured_;
      save = ++unsaved_ >= kSaveEvery;
    }
    if (save) Save();
  }
  Save();
  std::lock_guard<std::mutex> lock(mutex_);
  busy_ = false;
}

bool LoudnessLeveller::GoOn() {
  for (;;) {
    if (stop_) return false;
    const ULONGLONG now = GetTickCount64(), until = asideUntil_;
    if (now >= until) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(until - now), [this] { return stop_.load(); });
  }
}

void LoudnessLeveller::Save() {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unsaved_ == 0) return;
    unsaved_ = 0;
    text = table_.ToText();
  }
  ReplaceFile(cacheFile_, text);
}

}  // namespace audio
