// The main window's layout table. Start-up creates the controls from it, the hotkey and custom-slot
// walks rely on its order, and playback takes a clip's name from the effect button's caption.
#include "layout.h"

namespace layout {
namespace {

constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 32;
constexpr int kGridLeft = -1;  // left edge follows from the button's column in a grid row
constexpr int kGridFirstLeft = 8;
constexpr int kGridColumnStep = 72;

struct Cell {
  int number;
  const char* caption;
  int left = kGridLeft;
  int width = kButtonWidth;
};

struct Row {
  int page;
  int top;
  std::vector<Cell> cells;
};

// Pages 1 to 5 in reading order. Grid rows give only number and caption; free rows give each
// button's left edge and, where it is not 64, its width.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // Page 1, "主持人专用".
      {1, 32, {
          {40, "阿德笑"}, {33, "男人咳嗽"}, {28, "鞭打男人"}, {21, "鬼叫声女"}, {18, "大气开场"}, {1, "群众笑声"},
      }},
      {1, 72, {
          {41, "乌鸦飞过"}, {34, "邪恶的笑"}, {29, "打架现场"}, {22, "恐怖奸笑"}, {5, "客串背景"}, {2, "激烈掌声"},
      }},
      {1, 112, {
          {42, "亲嘴声女"}, {35, "小孩哭声"}, {30, "打呼噜"}, {23, "打饱嗝声"}, {19, "灭灯声音"}, {3, "多人笑声"},
      }},
      {1, 152, {
          {44, "搞笑1"}, {36, "婴儿笑声"}, {31, "做人厚道"}, {25, "大气开场"}, {24, "保镖出来"}, {16, "欢呼掌声"},
      }},
      {1, 192, {
          {45, "鬼叫声男"}, {37, "搞笑2"}, {32, "魔幻气氛"}, {11, "婚礼开场"}, {8, "尖叫声"}, {15, "轻微掌声"},
      }},
      {1, 232, {
          {6, "出场音效", kGridLeft, 61}, {12, "牵手成功"}, {4, "牵手失败"}, {10, "贱笑"}, {9, "众人笑声"},
          {17, "惊呼声"},
      }},
      {1, 272, {
          {46, "Crazy Frog特效", 8, 96}, {38, "你到底是谁", 112, 83}, {39, "鸡叫进行曲", 209, 75},
          {14, "Readygo", 291, 72}, {7, "暴笑声", 368},
      }},
      {1, 312, {{13, "女嘉宾出场", 8, 72}, {26, "婚礼开场(女声)", 88, 96}, {20, "男嘉宾出场", 192, 83}}},
      // Page 2, "MC喊麦专用".
      {2, 32, {{47, "风趣1"}, {48, "风趣2"}, {49, "风趣3"}, {50, "玛丽过关"}, {51, "救护车"}, {52, "非诚勿扰"}}},
      {2, 72, {{54, "搞笑1"}, {55, "搞笑2"}, {56, "搞笑3"}, {57, "搞笑4"}, {60, "搞笑5"}, {58, "搞笑6"}}},
      {2, 112, {
          {61, "狗屁声"}, {88, "恶心放屁"}, {63, "女骚麦"}, {64, "女孩哭声"}, {65, "娃娃搞笑"}, {66, "英文正数"},
      }},
      {2, 152, {
          {68, "战争枪声"}, {69, "AK47开枪"}, {70, "110热线"}, {71, "新闻联播"}, {72, "DJ搓碟"}, {73, "电话铃声"},
      }},
      {2, 192, {{75, "Windows"}, {76, "动感片头"}, {77, "汽车漂移"}, {53, "鼓声"}, {79, "汽车鸣笛"}, {80, "搓碟"}}},
      {2, 232, {
          {82, "卡通声音"}, {83, "蝴蝶泉边"}, {84, "河畔舞曲"}, {85, "欢快音效"}, {81, "恐怖笛声"}, {87, "今日说法"},
      }},
      {2, 272, {
          {89, "斗地主胜利", 8, 75}, {90, "阿福搞笑", 96, 83}, {91, "牛叫声", 184, 83}, {74, "缴话费了", 280},
          {93, "重低音类", 355, 80},
      }},
      {2, 312, {{67, "Cs 音效", 8, 72}, {59, "搞笑7", 88, 80}}},
      // Page 3, "搞笑类音效".
      {3, 32, {
          {94, "前奏音效"}, {95, "望春风"}, {96, "狂舞音效"}, {97, "小孩对骂"}, {98, "奸笑声音"}, {107, "搞笑狗叫"},
      }},
      {3, 72, {
          {101, "DJ磨盘"}, {102, "F1赛车"}, {103, "DJ开场"}, {104, "搞笑忐忑"}, {105, "警笛音效"}, {106, "直升飞机"},
      }},
      {3, 112, {
          {108, "女鬼声"}, {109, "亡灵序曲"}, {110, "卖萌声音"}, {111, "狗喘息声"}, {112, "哆嗦声音"},
          {113, "恐怖音效"},
      }},
      {3, 152, {
          {115, "兹兹声音"}, {116, "笑喷声"}, {117, "滑跤音效"}, {118, "哆啦A梦"}, {119, "母鸡下蛋"},
          {120, "小丸子笑"},
      }},
      {3, 192, {
          {133, "催眠声音"}, {134, "宝宝兴奋"}, {114, "打人音效"}, {121, "牙疼声音"}, {100, "狗叫"},
          {127, "遊戲結束"},
      }},
      {3, 232, {
          {128, "傻傻地笑声", 8, 75}, {129, "刷牙齿音效", 91, 77}, {130, "女孩子的笑声", 179, 85},
          {131, "婴儿打喷嚏", 275, 72}, {132, "云雀鸟叫声", 355, 77},
      }},
      {3, 272, {
          {135, "沉闷的怪异声", 8, 83}, {136, "鬼子进村音乐", 96, 91}, {137, "love you音效", 195, 85},
          {138, "沮丧音", 288}, {126, "噢噢可爱音", 355, 77},
      }},
      {3, 312, {{124, "女人的哼叫", 8, 77}, {122, "男鬼恐怖声", 96, 83}, {123, "吹一声口哨", 187, 77}}},
      // Page 4, "人物类音效".
      {4, 32, {
          {140, "娃娃搞笑"}, {141, "爽朗笑声"}, {142, "女麦骚"}, {153, "心跳声"}, {144, "小孩叫声"},
          {145, "小孩笑声"},
      }},
      {4, 72, {{160, "开枪"}, {148, "邪恶的笑"}, {149, "羡慕声"}, {150, "鄙视声音"}, {151, "跪下"}, {152, "哈欠声"}}},
      {4, 112, {
          {154, "气泡音"}, {155, "野狼嚎叫"}, {156, "半夜鬼叫"}, {157, "砸玻璃"}, {158, "敲锣声音"},
          {159, "给枪上膛"},
      }},
      {4, 152, {
          {161, "葬花吟"}, {162, "旺旺聊天"}, {163, "新闻转场"}, {164, "群斗剑击"}, {165, "机枪扫射"},
          {166, "敲钟声"},
      }},
      {4, 192, {
          {168, "雾号报警"}, {169, "防空警报"}, {170, "吹箫声"}, {171, "闪吧音效"}, {172, "发动机音"},
          {173, "地震警报"},
      }},
      {4, 232, {
          {175, "小孩叫声"}, {176, "急刹车"}, {177, "警车呼啸"}, {178, "防盗器"}, {179, "火车来啦"},
          {180, "葫芦丝音"},
      }},
      {4, 272, {
          {167, "手枪声音", 8}, {183, "小女孩哭声", 81, 74}, {184, "小男孩哭声", 163, 77},
          {185, "阿福搞笑", 257, 85}, {186, "阿德搞笑", 356, 75},
      }},
      {4, 312, {{174, "北国之春", 8}, {181, "公交报站", 80}}},
      // Page 5, "生活类音效".
      {5, 32, {{187, "冲锋号"}, {188, "刹车"}, {189, "打雷"}, {190, "大雨"}, {191, "下雨音效"}, {192, "刮风音效"}}},
      {5, 72, {
          {193, "货车鸣笛"}, {195, "火灾报警"}, {196, "火车鸣笛"}, {197, "鼓声"}, {198, "赌神出场"}, {199, "倒水"},
      }},
      {5, 112, {
          {201, "枪声激战"}, {202, "摩托车"}, {203, "阻击枪声"}, {204, "砸玻璃声"}, {205, "敲锣声"}, {206, "敲门"},
      }},
      {5, 152, {
          {208, "机枪扫射"}, {209, "倒硬币"}, {210, "群斗剑击"}, {212, "狼叫"}, {213, "开枪"}, {214, "救护车"},
      }},
      {5, 192, {
          {216, "杀猪声"}, {217, "下课铃声"}, {222, "敲钟声"}, {219, "狗叫"}, {220, "打喷嚏"}, {221, "汽发动车"},
      }},
      {5, 232, {
          {223, "爆胎漏气"}, {224, "狂暴风声"}, {225, "雷电声音"}, {226, "汽车爆胎"}, {227, "叮咚开门"},
          {228, "敲门声1"},
      }},
      {5, 272, {
          {230, "荷兰猪叫", 8, 75}, {231, "尴尬咚呛声", 88, 91}, {232, "摩托车加油门", 184, 83},
          {233, "圣诞节音效", 275, 77}, {234, "猴子请救兵", 363, 69},
      }},
      {5, 312, {{229, "浴室喷水", 8}, {200, "冲马桶", 80}, {194, "海浪声音", 152}, {207, "敲键盘", 224}}},
  };
  return rows;
}

// The order in which the effect buttons stand in the control table, by number.
constexpr int kEffectButtonOrder[] = {
    44, 7, 14, 37, 32, 3, 25, 39, 5, 46, 20, 38, 13, 12, 4, 18, 11, 26, 19, 6, 22, 24, 34, 23, 21, 35, 31, 29,
    30, 28, 36, 33, 40, 42, 41, 9, 16, 17, 10, 2, 45, 15, 8, 1, 93, 82, 83, 84, 85, 91, 90, 75, 76, 77, 79, 68,
    69, 65, 64, 71, 72, 61, 63, 70, 55, 56, 57, 60, 58, 59, 54, 89, 50, 48, 49, 47, 74, 88, 73, 67, 87, 81, 66,
    80, 52, 53, 51, 136, 135, 134, 131, 130, 129, 128, 138, 124, 123, 122, 133, 115, 121, 120, 119, 118, 117,
    132, 126, 127, 116, 102, 101, 112, 111, 110, 109, 108, 103, 104, 94, 95, 96, 97, 105, 107, 114, 113, 98,
    137, 106, 100, 154, 140, 168, 161, 184, 183, 175, 180, 179, 178, 177, 176, 185, 141, 149, 156, 148, 155,
    174, 173, 172, 171, 163, 170, 162, 169, 181, 186, 142, 145, 151, 153, 150, 165, 157, 144, 152, 160, 158,
    166, 164, 159, 167, 230, 231, 232, 224, 223, 216, 225, 229, 228, 227, 226, 217, 233, 219, 220, 221, 222,
    208, 209, 210, 212, 213, 214, 201, 202, 203, 204, 205, 206, 207, 193, 195, 197, 234, 196, 188, 187, 200,
    199, 198, 189, 190, 192, 194, 191,
};

// Custom slot number at each place of page 6 (rows top to bottom, columns left to right).
constexpr int kSlotGrid[6][5] = {
    {1, 11, 10, 12, 13},  {14, 5, 3, 2, 18},    {9, 4, 20, 19, 17},
    {8, 21, 16, 15, 22},  {7, 25, 24, 26, 28},  {6, 23, 27, 30, 29},
};
constexpr int kSlotRows = 6;
constexpr int kSlotColumns = 5;

std::vector<EffectButton> BuildCatalogue() {
  std::vector<EffectButton> list;
  for (const Row& row : Rows()) {
    for (size_t column = 0; column < row.cells.size(); ++column) {
      const Cell& cell = row.cells[column];
      int left = cell.left == kGridLeft ? kGridFirstLeft + kGridColumnStep * static_cast<int>(column) : cell.left;
      list.push_back({cell.number, cell.caption, row.page, {left, row.top, cell.width, kButtonHeight}});
    }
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
    list.push_back({EffectButtonName(number), Kind::Button, kTabName, button->page, button->rect, button->caption,
                    true, true});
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
