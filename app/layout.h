// The main window's fixed layout as data: every control, the effect catalogue and the custom slots.
// Portable (no window code), so the tables are tested directly. Texts are GBK (the ANSI code page).
#pragma once
#include <string>
#include <vector>

namespace layout {

constexpr int kMainWidth = 472;
constexpr int kMainHeight = 610;
constexpr const char* kTabName = "高级选择夹1";
constexpr int kPageCount = 6;

enum class Kind {
  Label,      // "Static"
  Tab,        // "SysTabControl32"
  Button,     // "Button" (push button)
  ComboBox,   // "ComboBox" (drop-down list)
  Slider,     // "msctls_trackbar32"
  GroupBox,   // "Button" with BS_GROUPBOX
  Picture,    // "Static" with SS_BITMAP
  Component,  // not a window (the open-file dialog component)
};

struct Rect {
  int left, top, width, height;
};

struct Control {
  std::string name;  // layout name, e.g. "按钮_音效1"
  Kind kind;
  std::string parent;  // layout name of the parent; empty for the main window
  int page;            // 1..6 for controls on a page of the tab control, 0 otherwise
  Rect rect;           // relative to the parent's client area
  std::string text;    // design caption
  bool tabStop;
  bool visible;
};

struct EffectButton {
  int number;           // the number in "按钮_音效<n>"
  const char* caption;  // also the clip's file name without ".mp3"
  int page;             // 1..5
  Rect rect;            // relative to the tab control
};

// The 218 effect buttons, page by page in reading order.
const std::vector<EffectButton>& EffectCatalogue();

// Slot number (1..30) at grid place (row 0..5, column 0..4) of the custom page.
int CustomSlotAt(int row, int column);
Rect CustomSlotRect(int slot);

// Every control of the main window in control-table order (the order start-up walks them).
const std::vector<Control>& MainWindowControls();

// The six page titles, in page order.
const std::vector<const char*>& PageTitles();

std::string EffectButtonName(int number);  // "按钮_音效<n>"
std::string CustomSlotName(int slot);      // "按钮_自定义音效_<n>"

// Finds a control by layout name; nullptr when there is none.
const Control* FindControlSpec(const std::string& name);

}  // namespace layout
