// The main window's layout table. Start-up creates the controls from it, the hotkey and custom-slot
// walks rely on its order, and playback takes a clip's name from the effect button's caption.
#include "layout.h"

namespace layout {
namespace {

constexpr int kButtonHeight = 32;

// One effect button, as a row of effect_buttons.tsv (the clip generator reads that file too).
struct ButtonRow {
  int page;
  int top;
  int number;
  const char* caption;
  int left;
  int width;
};

// Pages 1 to 5 in reading order.
constexpr ButtonRow kButtonRows[] = {
#include "effect_buttons.inc"
};

// The order in which the effect buttons stand in the control table, by number.
constexpr int kEffectButtonOrder[] = {
    44,  7,   14,  37,  32,  3,   25,  39,  5,   46,  20,  38,  13,  12,  4,   18,  11,  26,  19,  6,   22,  24,
    34,  23,  21,  35,  31,  29,  30,  28,  36,  33,  40,  42,  41,  9,   16,  17,  10,  2,   45,  15,  8,   1,
    93,  82,  83,  84,  85,  91,  90,  75,  76,  77,  79,  68,  69,  65,  64,  71,  72,  61,  63,  70,  55,  56,
    57,  60,  58,  59,  54,  89,  50,  48,  49,  47,  74,  88,  73,  67,  87,  81,  66,  80,  52,  53,  51,  136,
    135, 134, 131, 130, 129, 128, 138, 124, 123, 122, 133, 115, 121, 120, 119, 118, 117, 132, 126, 127, 116, 102,
    101, 112, 111, 110, 109, 108, 103, 104, 94,  95,  96,  97,  105, 107, 114, 113, 98,  137, 106, 100, 154, 140,
    168, 161, 184, 183, 175, 180, 179, 178, 177, 176, 185, 141, 149, 156, 148, 155, 174, 173, 172, 171, 163, 170,
    162, 169, 181, 186, 142, 145, 151, 153, 150, 165, 157, 144, 152, 160, 158, 166, 164, 159, 167, 230, 231, 232,
    224, 223, 216, 225, 229, 228, 227, 226, 217, 233, 219, 220, 221, 222, 208, 209, 210, 212, 213, 214, 201, 202,
    203, 204, 205, 206, 207, 193, 195, 197, 234, 196, 188, 187, 200, 199, 198, 189, 190, 192, 194, 191,
};

// Custom slot number at each place of page 6 (rows top to bottom, columns left to right).
constexpr int kSlotGrid[6][5] = {
    {1, 11, 10, 12, 13}, {14, 5, 3, 2, 18},   {9, 4, 20, 19, 17},
    {8, 21, 16, 15, 22}, {7, 25, 24, 26, 28}, {6, 23, 27, 30, 29},
};
constexpr int kSlotRows = 6;
constexpr int kSlotColumns = 5;

std::vector<EffectButton> BuildCatalogue() {
  std::vector<EffectButton> list;
  for (const ButtonRow& row : kButtonRows) {
    list.push_back({row.number, row.caption, row.page, {row.left, row.top, row.width, kButtonHeight}});
  }
  return list;
}

Control Make(const char* name, Kind kind, Rect rect, const char* text, bool tabStop = false) {
  return {name, kind, "", 0, rect, text, tabStop, true};
}

// The three support-link buttons sit inside the group box.
Control LinkButton(const char* name, int left, const char* text) {
  return {name, Kind::Button, "分组框1", 0, {left, 16, 112, 36}, text, true, true};
}

Control CustomSlotControl(int slot) {
  return {CustomSlotName(slot), Kind::Button, kTabName, 6, CustomSlotRect(slot), "自定义", true, true};
}

const EffectButton* FindEffectButton(int number) {
  for (const EffectButton& button : EffectCatalogue()) {
    if (button.number == number) return &button;
  }
  return nullptr;
}

std::vector<Control> BuildControls() {
  std::vector<Control> list;
  list.push_back(LinkButton("按钮4", 280, "声卡教学"));
  list.push_back(LinkButton("按钮3", 160, "官方网站"));
  list.push_back(LinkButton("按钮1", 40, "音频购买"));
  list.push_back(Make("标签1", Kind::Label, {16, 80, 456, 42}, "按钮组"));
  for (int slot = 30; slot >= 14; --slot) list.push_back(CustomSlotControl(slot));
  for (int slot = 9; slot >= 2; --slot) list.push_back(CustomSlotControl(slot));
  list.push_back(Make("图片框3", Kind::Picture, {384, 560, 74, 22}, ""));
  for (int slot = 13; slot >= 10; --slot) list.push_back(CustomSlotControl(slot));
  list.push_back(CustomSlotControl(1));
  list.push_back(Make(kTabName, Kind::Tab, {16, 96, 440, 360}, ""));
  for (int number : kEffectButtonOrder) {
    const EffectButton* button = FindEffectButton(number);
    list.push_back(
        {EffectButtonName(number), Kind::Button, kTabName, button->page, button->rect, button->caption, true, true});
  }
  // Not a window: it has no place and is never shown.
  list.push_back({"通用对话框1", Kind::Component, "", 0, {0, 0, 0, 0}, "", false, false});
  list.push_back(Make("按钮_停止播放", Kind::Button, {368, 464, 88, 56}, "停止播放", true));
  list.push_back(Make("标签12", Kind::Label, {16, 503, 78, 16}, "输出音量大小："));
  list.push_back(Make("标签4", Kind::Label, {16, 475, 80, 14}, "输出通道选择："));
  list.push_back(Make("滑块条1", Kind::Slider, {104, 504, 248, 16}, "", true));
  list.push_back(Make("组合框1", Kind::ComboBox, {104, 472, 248, 20}, "", true));
  // Only a target for hotkey notifications, so it stays hidden beyond the right edge.
  Control hotkeyLabel = Make("标签_热键", Kind::Label, {872, 24, 32, 40}, "快捷键");
  hotkeyLabel.visible = false;
  list.push_back(hotkeyLabel);
  // Wider than the window and reaching below it, so only its upper edge shows.
  list.push_back(Make("分组框1", Kind::GroupBox, {-24, 536, 512, 96}, ""));
  return list;
}

}  // namespace

const std::vector<EffectButton>& EffectCatalogue() {
  static const std::vector<EffectButton> catalogue = BuildCatalogue();
  return catalogue;
}

int CustomSlotAt(int row, int column) {
  if (row < 0 || row >= kSlotRows || column < 0 || column >= kSlotColumns) return 0;
  return kSlotGrid[row][column];
}

Rect CustomSlotRect(int slot) {
  for (int row = 0; row < kSlotRows; ++row) {
    for (int column = 0; column < kSlotColumns; ++column) {
      if (kSlotGrid[row][column] == slot) return {8 + 88 * column, 40 + 48 * row, 77, 40};
    }
  }
  return {0, 0, 0, 0};
}

const std::vector<Control>& MainWindowControls() {
  static const std::vector<Control> controls = BuildControls();
  return controls;
}

const std::vector<const char*>& PageTitles() {
  static const std::vector<const char*> titles = {"主持人专用", "MC喊麦专用", "搞笑类音效",
                                                  "人物类音效", "生活类音效", "自定义音效"};
  return titles;
}

std::string EffectButtonName(int number) { return "按钮_音效" + std::to_string(number); }

std::string CustomSlotName(int slot) { return "按钮_自定义音效_" + std::to_string(slot); }

const Control* FindControlSpec(const std::string& name) {
  for (const Control& control : MainWindowControls()) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

}  // namespace layout
