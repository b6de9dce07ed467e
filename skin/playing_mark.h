// The playing mark: a thin bar along the bottom edge of the button whose clip sounds, filled from
// the left as the clip plays. Its rules (where the bar lies, how far it is filled, which button
// holds it) are plain arithmetic, kept apart from the drawing so they are tested directly.
#pragma once

namespace skin {

constexpr int kMarkHeight = 3;  // pixel rows, the button's last ones
constexpr int kMarkInset = 4;   // pixels kept free at each end, clear of the face's rounded corners

// The bar of a button of the given size, in the button's client coordinates: the whole bar
// (left..right, top..bottom) and the end of its filled part (left..fillRight). The fraction is
// clamped to 0..1; a button too small for a bar gets an empty one.
struct MarkBar {
  int left, top, right, bottom;
  int fillRight;
};
MarkBar MarkBarOf(int width, int height, double fraction);

// How long until a bar `barWidth` pixels long gains its next filled column, for a clip `playedMs`
// into its `lengthMs` (the last column is due at the clip's end), kept within floorMs..ceilingMs.
// The mark's timer waits that long, so a long clip wakes the program only when there is a
// column to draw; an unknown length (0) gives floorMs.
unsigned MarkNextTickMs(int barWidth, double playedMs, double lengthMs, unsigned floorMs, unsigned ceilingMs);

// Which button holds the mark. Button is any handle-like value; Button{} is none. The mark
// follows the clip: a clip started from a button moves it there (the clip before was cut off), a
// clip that did not open or was started from no button leaves it nowhere, and a clip that is over
// (ended, stopped, or gone with the output) takes it away.
template <typename Button>
class MarkHolder {
 public:
  void ClipStarted(Button from, bool opened) { holder_ = opened ? from : Button{}; }
  void ClipOver() { holder_ = Button{}; }
  Button Holder() const { return holder_; }
  bool Held() const { return holder_ != Button{}; }

 private:
  Button holder_{};
};

}  // namespace skin
