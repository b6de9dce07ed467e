// Owners for the Win32 handles and COM pointers the outputs use.
#pragma once
#include <windows.h>
#include <objbase.h>

#include <utility>

namespace bassengine {

// Owns one kernel handle and closes it on destruction or Reset. Both nullptr and
// INVALID_HANDLE_VALUE count as empty, so neither is ever passed to CloseHandle. A move leaves the
// source empty.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE h) : handle_(h) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE h = nullptr) {
    if (*this) CloseHandle(handle_);
    handle_ = h;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Holds one COM reference and releases it on Reset or destruction. It can be neither copied nor
// moved.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // The current pointer is released before its slot is handed out, so a call that fills the
  // out-parameter cannot leak the pointer held before.
  T** Put() {
    Reset();
    return &ptr_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (ptr_) ptr_->Release();
    ptr_ = nullptr;
  }

 private:
  T* ptr_ = nullptr;
};

// COM for the current thread, undone only when this call set it up.
class ComScope {
 public:
  // S_FALSE (COM already set up on this thread) also counts as success and adds to the thread's
  // count, so CoUninitialize is called then too. A failure such as a different threading mode is
  // never undone.
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

class ScopedCoTaskMem {
 public:
  ScopedCoTaskMem() = default;
  // CoTaskMemFree accepts nullptr, so an object that was never filled frees nothing.
  ~ScopedCoTaskMem() { CoTaskMemFree(ptr_); }
  ScopedCoTaskMem(const ScopedCoTaskMem&) = delete;
  ScopedCoTaskMem& operator=(const ScopedCoTaskMem&) = delete;
  template <typename T>
  T** Put() { return reinterpret_cast<T**>(&ptr_); }
  template <typename T>
  T* As() const { return static_cast<T*>(ptr_); }

 private:
  void* ptr_ = nullptr;
};

}  // namespace bassengine
