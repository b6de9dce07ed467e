/*
 * Keeps byNumber_, mapping each output's number to what is known of it, and texts_, holding every
 * name and driver text handed out. Remember adds numbers read back from the store, Update marks
 * which known outputs are listed now and numbers the new ones, and At, Default and Highest read
 * the result. Entries are never removed, so a number, once given, keeps its output.
 */
#include "device_numbers.h"

#include <algorithm>

namespace bassengine {

// An equal text already kept is returned again, so repeated updates do not grow texts_; a deque
// never moves its elements on push_back, so every pointer returned stays valid.
const char* DeviceNumbers::Keep(const std::string& text) {
  for (const std::string& kept : texts_)
    if (kept == text) return kept.c_str();
  texts_.push_back(text);
  return texts_.back().c_str();
}

NumberedOutput* DeviceNumbers::Find(const std::wstring& id) {
  for (auto& [number, output] : byNumber_)
    if (output.id == id) return &output;
  return nullptr;
}

int DeviceNumbers::LowestFree() const {
  // Gaps are filled first: with 2 and 4 taken it gives 3.
  int number = kDefaultOutputNumber + 1;
  while (byNumber_.count(number)) ++number;
  return number;
}

void DeviceNumbers::Remember(const std::vector<RememberedNumber>& stored) {
  for (const RememberedNumber& r : stored) {
    if (r.number <= kDefaultOutputNumber || r.id.empty() || byNumber_.count(r.number) || Find(r.id)) continue;
    NumberedOutput& output = byNumber_[r.number];
    output.id = r.id;
    output.name = Keep(r.name);
    // The driver text is the id with each wide character narrowed to a char, as the store keeps
    // nothing else.
    output.driver = Keep(std::string(r.id.begin(), r.id.end()));
  }
}

bool DeviceNumbers::KnowsAll(const std::vector<OutputDevice>& listed) const {
  return std::all_of(listed.begin(), listed.end(), [this](const OutputDevice& d) {
    return std::any_of(byNumber_.begin(), byNumber_.end(), [&](const auto& known) { return known.second.id == d.id; });
  });
}

std::vector<RememberedNumber> DeviceNumbers::Update(const std::vector<OutputDevice>& listed) {
  // Every known output starts as absent; only those found in `listed` are marked present again.
  for (auto& [number, output] : byNumber_) output.present = output.isDefault = false;
  std::vector<const OutputDevice*> fresh;
  for (const OutputDevice& d : listed) {
    NumberedOutput* known = Find(d.id);
    if (!known) {
      fresh.push_back(&d);
      continue;
    }
    known->present = true;
    known->isDefault = d.isDefault;
    // Names handed out earlier stay valid: every text is kept.
    known->name = Keep(d.name);
    known->driver = Keep(d.driver);
  }
  // New outputs A and B, listed in either order while 2 is taken, always get A 3 and B 4.
  std::sort(fresh.begin(), fresh.end(), [](const OutputDevice* a, const OutputDevice* b) {
    return a->name != b->name ? a->name < b->name : a->id < b->id;
  });
  std::vector<RememberedNumber> numbered;
  for (const OutputDevice* d : fresh) {
    // Find catches an id listed twice, because its first copy was numbered earlier in this loop.
    if (d->id.empty() || Find(d->id)) continue;  // nothing to know it by, or listed twice
    const int number = LowestFree();
    NumberedOutput& output = byNumber_[number];
    output.id = d->id;
    output.name = Keep(d->name);
    output.driver = Keep(d->driver);
    output.present = true;
    output.isDefault = d->isDefault;
    numbered.push_back(RememberedNumber{d->id, number, d->name});
  }
  return numbered;
}

const NumberedOutput* DeviceNumbers::At(int number) const {
  auto it = byNumber_.find(number);
  return it == byNumber_.end() ? nullptr : &it->second;
}

const NumberedOutput* DeviceNumbers::Default() const {
  for (const auto& [number, output] : byNumber_)
    if (output.present && output.isDefault) return &output;
  return nullptr;
}

}  // namespace bassengine
