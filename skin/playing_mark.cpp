/*
 * Computes the playing mark's bar and how long until its next filled column; both round the filled
 * width half up the same way.
 */
#include "playing_mark.h"

#include <algorithm>
#include <cmath>

namespace skin {

// Width 100, height 30, fraction 0.5 gives left 4, right 96, top 27, bottom 30, fill floor(46.5) =
// 46, so fillRight is 50.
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

unsigned MarkNextTickMs(int barWidth, double playedMs, double lengthMs, unsigned floorMs, unsigned ceilingMs) {
  // A missing bar, or a length that is not positive or is NaN, gives the floor.
  if (barWidth <= 0 || !(lengthMs > 0)) return floorMs;
  const double played = playedMs > 0 ? std::min(playedMs, lengthMs) : 0.0;
  // The same rounding as MarkBarOf: column k+1 shows once played * width reaches k + 0.5.
  const int fill = static_cast<int>(std::floor(played / lengthMs * barWidth + 0.5));
  // For barWidth 100, length 10000 and played 2000, fill is 20, the next column is due at 2050,
  // and the wait is 50.
  const double dueMs = fill < barWidth ? (fill + 0.5) / barWidth * lengthMs : lengthMs;
  const double waitMs = std::ceil(dueMs - played);
  if (!(waitMs > floorMs)) return floorMs;
  return waitMs < ceilingMs ? static_cast<unsigned>(waitMs) : ceilingMs;
}

}  // namespace skin
