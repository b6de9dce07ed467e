#include "url_source.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace bassengine {

namespace {

constexpr size_t kChunk = 16 * 1024;

class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
  ~InternetHandle() { Close(); }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET Get() const { return h_; }
  HINTERNET Release() { return std::exchange(h_, nullptr); }
  void Close() {
    if (h_) InternetCloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HINTERNET h_;
};

class UrlSource : public DownloadSource {
 public:
  UrlSource(HINTERNET session, HINTERNET request, uint64_t size, DownloadCallback callback, void* user)
      : session_(session), request_(request), size_(size), callback_(callback), user_(user) {
    thread_ = std::thread([this] { Download(); });
  }
  ~UrlSource() override {
    Cancel();
    thread_.join();
    InternetCloseHandle(session_);
  }

  void Cancel() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (cancelled_) return;
      cancelled_ = true;
      done_ = true;
    }
    ready_.notify_all();
    // Closing the request from here ends a read that is waiting on the network.
    InternetCloseHandle(request_);
  }

  size_t Read(void* dst, size_t bytes) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return done_ || data_.size() - std::min<uint64_t>(position_, data_.size()) >= bytes; });
    size_t available = position_ < data_.size() ? size_t(data_.size() - position_) : 0;
    size_t n = std::min(bytes, available);
    if (n) std::memcpy(dst, data_.data() + position_, n);
    position_ += n;
    return n;
  }
  bool Seek(uint64_t offset) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (size_ != bassdec::kUnknownSize && offset > size_) return false;
    ready_.wait(lock, [&] { return done_ || data_.size() >= offset; });
    if (offset > data_.size()) return false;
    position_ = offset;
    return true;
  }
  // Unknown until the download ends, even when the server announced it: a decoder that
  // knows the size looks at the file's end (tags) and would wait for the whole download.
  uint64_t Size() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_ ? size_ : bassdec::kUnknownSize;
  }

 private:
  void Download() {
    std::vector<char> chunk(kChunk);
    for (;;) {
      DWORD got = 0;
      BOOL ok = InternetReadFile(request_, chunk.data(), DWORD(chunk.size()), &got);
      std::lock_guard<std::mutex> lock(mutex_);
      if (cancelled_) break;
      if (!ok || got == 0) {
        size_ = data_.size();  // the end (or a broken connection) fixes the size
        break;
      }
      data_.insert(data_.end(), chunk.data(), chunk.data() + got);
      if (callback_) callback_(chunk.data(), got, user_);
      ready_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    if (callback_ && !cancelled_) callback_(nullptr, 0, user_);
    ready_.notify_all();
  }

  HINTERNET session_, request_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<char> data_;
  uint64_t position_ = 0;
  uint64_t size_;
  bool done_ = false, cancelled_ = false;
  DownloadCallback callback_;
  void* user_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<DownloadSource> OpenUrlSource(const std::string& url, DWORD offset, DownloadCallback callback,
                                              void* user) {
  if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) return nullptr;
  InternetHandle session(InternetOpenA("sfxpanel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.Get()) return nullptr;
  std::string headers;
  if (offset) headers = "Range: bytes=" + std::to_string(offset) + "-\r\n";
  InternetHandle request(InternetOpenUrlA(session.Get(), url.c_str(), headers.empty() ? nullptr : headers.c_str(),
                                          DWORD(headers.size()),
                                          INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI, 0));
  if (!request.Get()) return nullptr;
  DWORD status = 0, len = sizeof status;
  if (!HttpQueryInfoA(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, nullptr) ||
      status < 200 || status > 299)
    return nullptr;
  uint64_t size = bassdec::kUnknownSize;
  char lengthText[32] = {};
  len = sizeof lengthText;
  if (HttpQueryInfoA(request.Get(), HTTP_QUERY_CONTENT_LENGTH, lengthText, &len, nullptr))
    size = std::strtoull(lengthText, nullptr, 10);
  // The source owns both handles from here on.
  HINTERNET r = request.Release();
  return std::make_unique<UrlSource>(session.Release(), r, size, callback, user);
}

}  // namespace bassengine
