// Owners for COM: interface pointers, the apartment of a thread, CoTaskMem blocks.
#pragma once
#include <windows.h>
#include <objbase.h>

#include <utility>

namespace win {

// Holds one reference to an interface and releases it.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(Interface* pointer) : pointer_(pointer) {}
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }

  Interface* Get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For calls that hand out a new reference through an out parameter.
  Interface** Put() {
    Reset();
    return &pointer_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (pointer_) pointer_->Release();
    pointer_ = nullptr;
  }

 private:
  Interface* pointer_ = nullptr;
};

// COM on the current thread, undone only when this call set it up.
class ComScope {
 public:
  explicit ComScope(DWORD model = COINIT_MULTITHREADED) : result_(CoInitializeEx(nullptr, model)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool Ok() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

// A block handed out by a COM call, freed with CoTaskMemFree.
template <typename Value>
class CoTaskMem {
 public:
  CoTaskMem() = default;
  ~CoTaskMem() { CoTaskMemFree(pointer_); }
  CoTaskMem(const CoTaskMem&) = delete;
  CoTaskMem& operator=(const CoTaskMem&) = delete;
  Value* Get() const { return pointer_; }
  Value* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  Value** Put() {
    CoTaskMemFree(pointer_);
    pointer_ = nullptr;
    return &pointer_;
  }

 private:
  Value* pointer_ = nullptr;
};

}  // namespace win
