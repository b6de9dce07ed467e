// Maps 32-bit handles to owned objects. A handle carries its slot and the slot's generation,
// so a handle whose object was removed never reaches a later object in the same slot.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace bassengine {

template <typename T>
class HandleTable {
 public:
  static constexpr uint32_t kMaxSlots = 0xFFFE;

  // 0 when the table is full.
  uint32_t Add(std::unique_ptr<T> object) {
    size_t index = 0;
    while (index < slots_.size() && slots_[index].object) ++index;
    if (index == slots_.size()) {
      if (slots_.size() >= kMaxSlots) return 0;
      slots_.push_back(Slot{});
    }
    slots_[index].object = std::move(object);
    return (uint32_t(slots_[index].generation) << 16) | uint32_t(index + 1);
  }

  T* Get(uint32_t handle) const {
    const Slot* slot = Find(handle);
    return slot ? slot->object.get() : nullptr;
  }

  std::unique_ptr<T> Remove(uint32_t handle) {
    Slot* slot = const_cast<Slot*>(Find(handle));
    if (!slot) return nullptr;
    Retire(*slot);
    std::unique_ptr<T> object = std::move(slot->object);
    return object;
  }

  std::vector<std::unique_ptr<T>> RemoveAll() {
    std::vector<std::unique_ptr<T>> all;
    for (Slot& slot : slots_) {
      if (!slot.object) continue;
      Retire(slot);
      all.push_back(std::move(slot.object));
    }
    return all;
  }

  template <typename F>
  void ForEach(F f) const {
    for (const Slot& slot : slots_)
      if (slot.object) f(*slot.object);
  }

 private:
  struct Slot {
    uint16_t generation = 1;
    std::unique_ptr<T> object;
  };

  const Slot* Find(uint32_t handle) const {
    size_t index = (handle & 0xFFFF);
    if (index == 0 || index > slots_.size()) return nullptr;
    const Slot& slot = slots_[index - 1];
    if (!slot.object || slot.generation != (handle >> 16)) return nullptr;
    return &slot;
  }

  static void Retire(Slot& slot) {
    if (++slot.generation == 0) slot.generation = 1;  // generation 0 would allow handle 0
  }

  std::vector<Slot> slots_;
};

}  // namespace bassengine
