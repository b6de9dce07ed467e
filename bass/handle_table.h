// Maps 32-bit handles to owned objects. Handles are handed out in turn, so the value of a removed
// object comes back only after 2^32 - 1 more adds: a stale handle kept by a caller reaches
// nothing for as long as any program runs.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace bassengine {

template <typename T>
class HandleTable {
 public:
  static constexpr size_t kMaxObjects = 0xFFFE;

  // The first handle is `last` + 1 (tests start near the wrap).
  explicit HandleTable(uint32_t last = 0) : last_(last) {}

  // 0 when the table is full.
  uint32_t Add(std::unique_ptr<T> object) {
    if (objects_.size() >= kMaxObjects) return 0;
    do ++last_;
    while (last_ == 0 || objects_.count(last_));  // after a wrap, values still live are skipped
    objects_.emplace(last_, std::move(object));
    return last_;
  }

  T* Get(uint32_t handle) const {
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second.get();
  }

  std::unique_ptr<T> Remove(uint32_t handle) {
    auto it = objects_.find(handle);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

  std::vector<std::unique_ptr<T>> RemoveAll() {
    std::vector<std::unique_ptr<T>> all;
    for (auto& entry : objects_) all.push_back(std::move(entry.second));
    objects_.clear();
    return all;
  }

  // In the order the objects were added (until the values wrap).
  template <typename F>
  void ForEach(F f) const {
    for (const auto& entry : objects_) f(*entry.second);
  }

 private:
  std::map<uint32_t, std::unique_ptr<T>> objects_;
  uint32_t last_;
};

}  // namespace bassengine
