// Checks of the caller's memory before the library reads or writes it, so an address nothing
// backs (a null or low pointer, a block already released) is answered with an error code
// instead of a crash. A block freed to a heap that keeps it committed cannot be told apart.
#pragma once
#include <windows.h>

#include <cstdint>

namespace bassengine {

// Whether the `size` bytes at `p` are committed and readable (or writable).
inline bool CallerMemory(const void* p, uint64_t size, bool write) {
  if (!p) return false;
  uintptr_t at = uintptr_t(p);
  if (size == 0) size = 1;
  if (size > uint64_t(UINTPTR_MAX - at)) return false;
  const uintptr_t end = at + uintptr_t(size);
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                         PAGE_EXECUTE_WRITECOPY;
  const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  while (at < end) {
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region)) return false;
    if (region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
    if (!(region.Protect & (write ? writable : readable))) return false;
    at = uintptr_t(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

template <typename T>
bool CallerCanWrite(T* p) {
  return CallerMemory(p, sizeof(T), true);
}

// Whether a text of `Char`s ending in a zero can be read at `p`, region by region.
template <typename Char>
bool CallerText(const Char* p) {
  if (!CallerMemory(p, sizeof(Char), false)) return false;
  const Char* at = p;
  for (;;) {
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(at, &region, sizeof region)) return false;
    const uintptr_t regionEnd = uintptr_t(region.BaseAddress) + region.RegionSize;
    // Whole characters within this region; one that straddles its end is checked with the next.
    while (uintptr_t(at) + sizeof(Char) <= regionEnd) {
      if (*at == 0) return true;
      ++at;
    }
    if (!CallerMemory(at, sizeof(Char), false)) return false;
  }
}

}  // namespace bassengine
