// Files as byte sources, on the system's file functions (ANSI paths are in the system code page).
#include <windows.h>

#include <algorithm>
#include <utility>

#include "../decoder.h"
#include "win_handles.h"

namespace bassdec {
namespace {

// A span of a file, length_ bytes from offset_; positions in Read and Seek count from the start of
// the span.
class FileSource : public ByteSource {
 public:
  FileSource(win::Handle file, uint64_t offset, uint64_t length)
      : file_(std::move(file)), offset_(offset), length_(length) {
    // Puts the file pointer at offset_, so that the first Read starts at the span's start.
    Seek(0);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  size_t Read(void* dst, size_t bytes) override {
    // Clamped to the rest of the span: length_ 100, pos_ 90, 50 asked gives 10.
    bytes = static_cast<size_t>(std::min<uint64_t>(bytes, length_ - pos_));
    size_t done = 0;
    while (done < bytes) {
      DWORD got = 0;
      // ReadFile takes a DWORD count, so large reads go in pieces of at most 1 GiB; a failure or a
      // read of nothing stops early with what was read.
      const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes - done, 1u << 30));
      if (!ReadFile(file_.Get(), static_cast<char*>(dst) + done, want, &got, nullptr) || got == 0) break;
      done += got;
    }
    pos_ += done;
    return done;
  }

  bool Seek(uint64_t offset) override {
    // The end itself (offset == length_) is a valid position.
    if (offset > length_) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset_ + offset);
    if (!SetFilePointerEx(file_.Get(), at, nullptr, FILE_BEGIN)) return false;
    pos_ = offset;
    return true;
  }

  uint64_t Size() const override { return length_; }

 private:
  win::Handle file_;
  uint64_t offset_, length_, pos_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const void* path, bool widePath, uint64_t offset, uint64_t length) {
  if (!path) return nullptr;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  win::Handle file(widePath ? CreateFileW(static_cast<const wchar_t*>(path), GENERIC_READ, share, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                            : CreateFileA(static_cast<const char*>(path), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) return nullptr;
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  // An offset past the end gives an empty source; a length of 0 means the rest of the file, and a
  // longer one is cut to it.
  offset = std::min(offset, total);
  const uint64_t rest = total - offset;
  return std::make_unique<FileSource>(std::move(file), offset, length == 0 ? rest : std::min(length, rest));
}

}  // namespace bassdec
