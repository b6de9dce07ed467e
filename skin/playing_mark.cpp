#include "playing_mark.h"

#include <algorithm>
#include <cmath>

namespace skin {

MarkBar MarkBarOf(int width, int height, double fraction) {
  const int left = kMarkInset;
  const int right = std::max(left, width - kMarkInset);
  const int bottom = std::max(0, height);
  const int top = std::max(0, bottom - kMarkHeight);
  // NaN counts as nothing played.
  const double played = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
  const int fill = static_cast<int>(std::floor(played * (right - left) + 0.5));
  return MarkBar{left, top, right, bottom, left + fill};
}

}  // namespace skin
