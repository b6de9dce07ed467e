#include "window_hook.h"

#include <map>
#include <mutex>
#include <utility>

namespace skin {

namespace {

struct Record {
  WNDPROC previous;
  void* owner;  // null: the owner has let go, and messages only pass through
};

using Key = std::pair<HWND, WNDPROC>;

// Every hook the skin objects hold, plus the pass-through ones still chained into live windows.
// Messages come on the windows' own threads, so the table is shared between threads.
struct Table {
  std::mutex lock;
  std::map<Key, Record> records;
};

Table& Hooks() {
  static Table table;
  return table;
}

}  // namespace

WindowHook::WindowHook(HWND window, WNDPROC procedure, void* owner)
    : window_(window), procedure_(procedure), owner_(owner) {
  Table& table = Hooks();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.records.find(Key{window, procedure});
    if (found != table.records.end()) {
      // Already in the window's chain (a pass-through, or another owner's): this owner takes it.
      found->second.owner = owner;
      return;
    }
    // Recorded before the swap: the window may get a message as soon as ours is its procedure.
    table.records[Key{window, procedure}] = Record{nullptr, owner};
  }
  const auto previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  std::lock_guard<std::mutex> guard(table.lock);
  if (!previous) {
    table.records.erase(Key{window, procedure});
    window_ = nullptr;
    return;
  }
  table.records[Key{window, procedure}].previous = previous;
}

WindowHook::~WindowHook() {
  if (!window_) return;
  Table& table = Hooks();
  std::unique_lock<std::mutex> guard(table.lock);
  auto found = table.records.find(Key{window_, procedure_});
  if (found == table.records.end() || found->second.owner != owner_) return;  // gone, or taken over
  const WNDPROC previous = found->second.previous;
  guard.unlock();
  const bool alive = IsWindow(window_) != FALSE;
  const bool current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window_, GWLP_WNDPROC)) == procedure_;
  if (current) SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  guard.lock();
  found = table.records.find(Key{window_, procedure_});
  if (found == table.records.end()) return;
  if (current || !alive) {
    table.records.erase(found);
  } else {
    found->second.owner = nullptr;
  }
}

WindowHook::Found WindowHook::Find(HWND window, WNDPROC procedure) {
  Table& table = Hooks();
  std::lock_guard<std::mutex> guard(table.lock);
  const auto found = table.records.find(Key{window, procedure});
  if (found == table.records.end()) return Found{nullptr, nullptr};
  return Found{found->second.owner, found->second.previous};
}

LRESULT WindowHook::CallPrevious(const Found& found, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!found.previous) return DefWindowProcA(window, message, wParam, lParam);
  return CallWindowProcA(found.previous, window, message, wParam, lParam);
}

LRESULT WindowHook::CallPreviousThenRepaint(const Found& found, HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  const LRESULT result = CallPrevious(found, window, message, wParam, lParam);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return result;
}

LRESULT WindowHook::PassOn(const Found& found, WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                           LPARAM lParam) {
  const LRESULT result = CallPrevious(found, window, message, wParam, lParam);
  if (message == WM_NCDESTROY) Forget(window, procedure);
  return result;
}

void WindowHook::Forget(HWND window, WNDPROC procedure) {
  Table& table = Hooks();
  std::lock_guard<std::mutex> guard(table.lock);
  table.records.erase(Key{window, procedure});
}

}  // namespace skin
