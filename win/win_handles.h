// Owners for kernel handles, global memory and windows. Each frees exactly what it was given.
#pragma once
#include <windows.h>

#include <utility>

namespace win {

// The one shape every owner here takes: Get, Release (give up without freeing), Reset (free, then
// hold another), movable, not copyable. Traits::Free frees a value that is not Traits::None().
template <typename Traits>
class Owner {
 public:
  using Value = typename Traits::Value;

  Owner() = default;
  explicit Owner(Value value) : value_(value) {}
  ~Owner() { Reset(); }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  Owner(Owner&& other) noexcept : value_(other.Release()) {}
  Owner& operator=(Owner&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  Value Get() const { return value_; }
  explicit operator bool() const { return Traits::Valid(value_); }
  Value Release() { return std::exchange(value_, Traits::None()); }
  void Reset(Value value = Traits::None()) {
    if (Traits::Valid(value_)) Traits::Free(value_);
    value_ = value;
  }

 private:
  Value value_ = Traits::None();
};

struct KernelHandleTraits {
  using Value = HANDLE;
  static HANDLE None() { return nullptr; }
  static bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Free(HANDLE h) { CloseHandle(h); }
};
// A handle closed with CloseHandle (thread, event, file...). INVALID_HANDLE_VALUE counts as none.
using Handle = Owner<KernelHandleTraits>;

struct GlobalBlockTraits {
  using Value = HGLOBAL;
  static HGLOBAL None() { return nullptr; }
  static bool Valid(HGLOBAL h) { return h != nullptr; }
  static void Free(HGLOBAL h) { GlobalFree(h); }
};
// A GlobalAlloc block; Release it when something (a stream, the clipboard) takes it over.
using GlobalBlock = Owner<GlobalBlockTraits>;

struct WindowTraits {
  using Value = HWND;
  static HWND None() { return nullptr; }
  static bool Valid(HWND h) { return h != nullptr; }
  static void Free(HWND h) {
    if (IsWindow(h)) DestroyWindow(h);
  }
};
// A window we created and destroy with us (unless it went first).
using Window = Owner<WindowTraits>;

struct ModuleTraits {
  using Value = HMODULE;
  static HMODULE None() { return nullptr; }
  static bool Valid(HMODULE h) { return h != nullptr; }
  static void Free(HMODULE h) { FreeLibrary(h); }
};
// A library loaded with LoadLibrary, freed with FreeLibrary.
using Module = Owner<ModuleTraits>;

}  // namespace win
