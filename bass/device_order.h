// The library's device numbering: the default output first, then the others sorted by
// name (then id), so numbers stay the same whatever order the system lists them in.
#pragma once
#include <algorithm>
#include <vector>

#include "backend.h"

namespace bassengine {

inline std::vector<OutputDevice> NumberDevices(std::vector<OutputDevice> found) {
  std::stable_sort(found.begin(), found.end(), [](const OutputDevice& a, const OutputDevice& b) {
    if (a.isDefault != b.isDefault) return a.isDefault;
    if (a.name != b.name) return a.name < b.name;
    return a.id < b.id;
  });
  // Only one can be the default; a list without one takes its first entry.
  for (size_t i = 0; i < found.size(); ++i) found[i].isDefault = (i == 0);
  return found;
}

}  // namespace bassengine
