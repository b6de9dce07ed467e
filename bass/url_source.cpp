#include "url_source.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "win_handles.h"

namespace bassengine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunk = 16 * 1024;

struct InternetHandleTraits {
  using Value = HINTERNET;
  static HINTERNET None() { return nullptr; }
  static bool Valid(HINTERNET h) { return h != nullptr; }
  static void Free(HINTERNET h) { InternetCloseHandle(h); }
};
// A WinINet session or request, closed with InternetCloseHandle.
using InternetHandle = win::Owner<InternetHandleTraits>;

// What a download shares with its network thread. That thread may outlive the stream: a WinINet
// call waiting on a silent server cannot be cut short (under Wine neither the timeouts set below
// nor closing its handle from another thread end it), so no caller ever waits for the thread.
// It owns its WinINet handles, and ends once its call returns and it sees the cancel.
struct Transfer {
  std::string url, headers;
  DownloadCallback callback = nullptr;
  void* user = nullptr;

  std::mutex mutex;
  std::condition_variable changed;
  enum class Stage { Connecting, Failed, Receiving, Ended } stage = Stage::Connecting;
  std::vector<char> data;
  bool cancelled = false;
  bool inCallback = false;  // the callback runs now, outside the lock
  DWORD threadId = 0;
};

bool StatusIsSuccess(HINTERNET request) {
  DWORD status = 0, len = sizeof status;
  return HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, nullptr) &&
         status >= 200 && status <= 299;
}

// Hands a block (or the end: nullptr) to the callback, with no lock held, unless cancelled.
// False when cancelled.
bool Deliver(Transfer& t, const char* block, DWORD length) {
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.cancelled) return false;
    t.inCallback = t.callback != nullptr;
  }
  if (!t.callback) return true;
  t.callback(block, length, t.user);
  std::lock_guard<std::mutex> lock(t.mutex);
  t.inCallback = false;
  t.changed.notify_all();
  return true;
}

void Receive(Transfer& t) {
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    t.threadId = GetCurrentThreadId();
  }
  InternetHandle session(InternetOpenA("sfxpanel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  InternetHandle request;
  if (session.Get()) {
    // Where the system honours these, a silent server also ends this thread's calls.
    DWORD ms = DWORD(kUrlOpenTimeout.count());
    for (DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
      InternetSetOptionA(session.Get(), option, &ms, sizeof ms);
    request.Reset(InternetOpenUrlA(session.Get(), t.url.c_str(), t.headers.empty() ? nullptr : t.headers.c_str(),
                                   DWORD(t.headers.size()),
                                   INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI, 0));
  }
  const bool answered = request.Get() && StatusIsSuccess(request.Get());
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    t.stage = answered ? Transfer::Stage::Receiving : Transfer::Stage::Failed;
    t.changed.notify_all();
    if (!answered || t.cancelled) return;
  }
  std::vector<char> chunk(kChunk);
  for (;;) {
    DWORD got = 0;
    const bool more = InternetReadFile(request.Get(), chunk.data(), DWORD(chunk.size()), &got) && got > 0;
    {
      std::lock_guard<std::mutex> lock(t.mutex);
      if (t.cancelled) return;
      if (more)
        t.data.insert(t.data.end(), chunk.data(), chunk.data() + got);
      else
        t.stage = Transfer::Stage::Ended;  // the end, or a broken connection: either fixes the size
      t.changed.notify_all();
    }
    if (!Deliver(t, more ? chunk.data() : nullptr, more ? got : 0) || !more) return;
  }
}

struct ThreadStart {
  std::shared_ptr<Transfer> transfer;
  HMODULE module;  // this library, held loaded while the thread runs
};

void RunTransfer(void* param) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(param));
  Receive(*start->transfer);
}

DWORD WINAPI TransferThread(void* param) {
  HMODULE module = static_cast<ThreadStart*>(param)->module;
  RunTransfer(param);  // every object of the thread is gone when this returns
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

// Any address inside this library, to find its module by.
const char kModuleAnchor = 0;

bool StartTransfer(std::shared_ptr<Transfer> transfer) {
  // The thread may still wait on a server after the program has let go of the library.
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&kModuleAnchor), &pinned);
  win::Module module(pinned);
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(transfer), module.Get()});
  win::Handle thread(CreateThread(nullptr, 0, TransferThread, start.get(), 0, nullptr));
  if (!thread) return false;
  // The thread's now, and it lets go of the module as it ends.
  start.release();
  module.Release();
  return true;
}

class UrlSource : public DownloadSource {
 public:
  UrlSource(std::shared_ptr<Transfer> transfer, Clock::time_point deadline)
      : t_(std::move(transfer)), deadline_(deadline) {}
  ~UrlSource() override {
    Cancel();
    // A callback that is running may use the caller's `user`, which may go once the stream is
    // freed: it ends first, unless this is that callback freeing its own stream.
    std::unique_lock<std::mutex> lock(t_->mutex);
    if (GetCurrentThreadId() != t_->threadId) t_->changed.wait(lock, [&] { return !t_->inCallback; });
  }

  void Cancel() override {
    std::lock_guard<std::mutex> lock(t_->mutex);
    t_->cancelled = true;
    t_->changed.notify_all();
  }

  void EndOpening() override {
    std::lock_guard<std::mutex> lock(t_->mutex);
    opening_ = false;
  }

  size_t Read(void* dst, size_t bytes) override {
    std::unique_lock<std::mutex> lock(t_->mutex);
    Await(lock, [&] { return Available() >= bytes; });
    size_t n = size_t(std::min<uint64_t>(bytes, Available()));
    if (n) std::memcpy(dst, t_->data.data() + position_, n);
    position_ += n;
    return n;
  }

  bool Seek(uint64_t offset) override {
    std::unique_lock<std::mutex> lock(t_->mutex);
    Await(lock, [&] { return t_->data.size() >= offset; });
    if (offset > t_->data.size()) return false;
    position_ = offset;
    return true;
  }

  // Unknown until the download ends, even when the server announced it: a decoder that
  // knows the size looks at the file's end (tags) and would wait for the whole download.
  uint64_t Size() const override {
    std::lock_guard<std::mutex> lock(t_->mutex);
    return t_->stage == Transfer::Stage::Ended ? t_->data.size() : bassdec::kUnknownSize;
  }

 private:
  uint64_t Available() const { return position_ < t_->data.size() ? t_->data.size() - position_ : 0; }

  // Waits until `enough`, the end, a cancel, or (while opening) the deadline.
  template <typename F>
  void Await(std::unique_lock<std::mutex>& lock, F enough) {
    auto over = [&] { return t_->cancelled || t_->stage == Transfer::Stage::Ended || enough(); };
    if (opening_)
      t_->changed.wait_until(lock, deadline_, over);
    else
      t_->changed.wait(lock, over);
  }

  std::shared_ptr<Transfer> t_;
  Clock::time_point deadline_;
  bool opening_ = true;
  uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<DownloadSource> OpenUrlSource(const std::string& url, DWORD offset, DownloadCallback callback,
                                              void* user, std::chrono::steady_clock::time_point deadline, Err* error) {
  *error = Err::FileOpen;
  if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) return nullptr;
  auto transfer = std::make_shared<Transfer>();
  transfer->url = url;
  if (offset) transfer->headers = "Range: bytes=" + std::to_string(offset) + "-\r\n";
  transfer->callback = callback;
  transfer->user = user;
  if (!StartTransfer(transfer)) return nullptr;
  std::unique_lock<std::mutex> lock(transfer->mutex);
  if (!transfer->changed.wait_until(lock, deadline, [&] { return transfer->stage != Transfer::Stage::Connecting; })) {
    transfer->cancelled = true;  // the thread ends whenever its call returns
    *error = Err::Timeout;
    return nullptr;
  }
  if (transfer->stage == Transfer::Stage::Failed) return nullptr;
  lock.unlock();
  *error = Err::Ok;
  return std::make_unique<UrlSource>(std::move(transfer), deadline);
}

}  // namespace bassengine
