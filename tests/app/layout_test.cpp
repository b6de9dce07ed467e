// The main window's layout table against the designed layout: catalogue, grid, control order, custom page.
#include "layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using layout::Control;
using layout::EffectButton;
using layout::Kind;
using layout::Rect;

// Compares all four fields one by one; tests use it with Show so a mismatch names both rectangles.
bool SameRect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Renders a rectangle as {left,top,width,height} for failure messages; a first grid button reads
// {8,32,64,32}.
std::string Show(const Rect& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.width) + "," +
         std::to_string(r.height) + "}";
}

// Indexes the catalogue by button number. If two entries share a number the later one overwrites
// the earlier, so the map ends up smaller than the catalogue; the first test relies on that to
// detect repeats.
std::map<int, const EffectButton*> ByNumber() {
  std::map<int, const EffectButton*> map;
  for (const EffectButton& button : layout::EffectCatalogue()) map[button.number] = &button;
  return map;
}

// Every effect button's caption, by number.
struct NumberCaption {
  int number;
  const char* caption;
};
// One row per catalogue entry, in ascending number order with gaps at the unused numbers; the
// first test requires exactly 218 rows.
const NumberCaption kCaptions[] = {
    {1, "群众笑声"},        {2, "激烈掌声"},       {3, "多人笑声"},       {4, "牵手失败"},        {5, "客串背景"},
    {6, "出场音效"},        {7, "暴笑声"},         {8, "尖叫声"},         {9, "众人笑声"},        {10, "贱笑"},
    {11, "婚礼开场"},       {12, "牵手成功"},      {13, "女嘉宾出场"},    {14, "Readygo"},        {15, "轻微掌声"},
    {16, "欢呼掌声"},       {17, "惊呼声"},        {18, "大气开场"},      {19, "灭灯声音"},       {20, "男嘉宾出场"},
    {21, "鬼叫声女"},       {22, "恐怖奸笑"},      {23, "打饱嗝声"},      {24, "保镖出来"},       {25, "大气开场"},
    {26, "婚礼开场(女声)"}, {28, "鞭打男人"},      {29, "打架现场"},      {30, "打呼噜"},         {31, "做人厚道"},
    {32, "魔幻气氛"},       {33, "男人咳嗽"},      {34, "邪恶的笑"},      {35, "小孩哭声"},       {36, "婴儿笑声"},
    {37, "搞笑2"},          {38, "你到底是谁"},    {39, "鸡叫进行曲"},    {40, "阿德笑"},         {41, "乌鸦飞过"},
    {42, "亲嘴声女"},       {44, "搞笑1"},         {45, "鬼叫声男"},      {46, "Crazy Frog特效"}, {47, "风趣1"},
    {48, "风趣2"},          {49, "风趣3"},         {50, "玛丽过关"},      {51, "救护车"},         {52, "非诚勿扰"},
    {53, "鼓声"},           {54, "搞笑1"},         {55, "搞笑2"},         {56, "搞笑3"},          {57, "搞笑4"},
    {58, "搞笑6"},          {59, "搞笑7"},         {60, "搞笑5"},         {61, "狗屁声"},         {63, "女骚麦"},
    {64, "女孩哭声"},       {65, "娃娃搞笑"},      {66, "英文正数"},      {67, "Cs 音效"},        {68, "战争枪声"},
    {69, "AK47开枪"},       {70, "110热线"},       {71, "新闻联播"},      {72, "DJ搓碟"},         {73, "电话铃声"},
    {74, "缴话费了"},       {75, "Windows"},       {76, "动感片头"},      {77, "汽车漂移"},       {79, "汽车鸣笛"},
    {80, "搓碟"},           {81, "恐怖笛声"},      {82, "卡通声音"},      {83, "蝴蝶泉边"},       {84, "河畔舞曲"},
    {85, "欢快音效"},       {87, "今日说法"},      {88, "恶心放屁"},      {89, "斗地主胜利"},     {90, "阿福搞笑"},
    {91, "牛叫声"},         {93, "重低音类"},      {94, "前奏音效"},      {95, "望春风"},         {96, "狂舞音效"},
    {97, "小孩对骂"},       {98, "奸笑声音"},      {100, "狗叫"},         {101, "DJ磨盘"},        {102, "F1赛车"},
    {103, "DJ开场"},        {104, "搞笑忐忑"},     {105, "警笛音效"},     {106, "直升飞机"},      {107, "搞笑狗叫"},
    {108, "女鬼声"},        {109, "亡灵序曲"},     {110, "卖萌声音"},     {111, "狗喘息声"},      {112, "哆嗦声音"},
    {113, "恐怖音效"},      {114, "打人音效"},     {115, "兹兹声音"},     {116, "笑喷声"},        {117, "滑跤音效"},
    {118, "哆啦A梦"},       {119, "母鸡下蛋"},     {120, "小丸子笑"},     {121, "牙疼声音"},      {122, "男鬼恐怖声"},
    {123, "吹一声口哨"},    {124, "女人的哼叫"},   {126, "噢噢可爱音"},   {127, "遊戲結束"},      {128, "傻傻地笑声"},
    {129, "刷牙齿音效"},    {130, "女孩子的笑声"}, {131, "婴儿打喷嚏"},   {132, "云雀鸟叫声"},    {133, "催眠声音"},
    {134, "宝宝兴奋"},      {135, "沉闷的怪异声"}, {136, "鬼子进村音乐"}, {137, "love you音效"},  {138, "沮丧音"},
    {140, "娃娃搞笑"},      {141, "爽朗笑声"},     {142, "女麦骚"},       {144, "小孩叫声"},      {145, "小孩笑声"},
    {148, "邪恶的笑"},      {149, "羡慕声"},       {150, "鄙视声音"},     {151, "跪下"},          {152, "哈欠声"},
    {153, "心跳声"},        {154, "气泡音"},       {155, "野狼嚎叫"},     {156, "半夜鬼叫"},      {157, "砸玻璃"},
    {158, "敲锣声音"},      {159, "给枪上膛"},     {160, "开枪"},         {161, "葬花吟"},        {162, "旺旺聊天"},
    {163, "新闻转场"},      {164, "群斗剑击"},     {165, "机枪扫射"},     {166, "敲钟声"},        {167, "手枪声音"},
    {168, "雾号报警"},      {169, "防空警报"},     {170, "吹箫声"},       {171, "闪吧音效"},      {172, "发动机音"},
    {173, "地震警报"},      {174, "北国之春"},     {175, "小孩叫声"},     {176, "急刹车"},        {177, "警车呼啸"},
    {178, "防盗器"},        {179, "火车来啦"},     {180, "葫芦丝音"},     {181, "公交报站"},      {183, "小女孩哭声"},
    {184, "小男孩哭声"},    {185, "阿福搞笑"},     {186, "阿德搞笑"},     {187, "冲锋号"},        {188, "刹车"},
    {189, "打雷"},          {190, "大雨"},         {191, "下雨音效"},     {192, "刮风音效"},      {193, "货车鸣笛"},
    {194, "海浪声音"},      {195, "火灾报警"},     {196, "火车鸣笛"},     {197, "鼓声"},          {198, "赌神出场"},
    {199, "倒水"},          {200, "冲马桶"},       {201, "枪声激战"},     {202, "摩托车"},        {203, "阻击枪声"},
    {204, "砸玻璃声"},      {205, "敲锣声"},       {206, "敲门"},         {207, "敲键盘"},        {208, "机枪扫射"},
    {209, "倒硬币"},        {210, "群斗剑击"},     {212, "狼叫"},         {213, "开枪"},          {214, "救护车"},
    {216, "杀猪声"},        {217, "下课铃声"},     {219, "狗叫"},         {220, "打喷嚏"},        {221, "汽发动车"},
    {222, "敲钟声"},        {223, "爆胎漏气"},     {224, "狂暴风声"},     {225, "雷电声音"},      {226, "汽车爆胎"},
    {227, "叮咚开门"},      {228, "敲门声1"},      {229, "浴室喷水"},     {230, "荷兰猪叫"},      {231, "尴尬咚呛声"},
    {232, "摩托车加油门"},  {233, "圣诞节音效"},   {234, "猴子请救兵"},
};

// The catalogue and the caption table must both hold 218 entries, and every table row must find
// its number with the same caption.
TEST(EffectCatalogue, HoldsEveryNumberOnceWithItsCaption) {
  const auto& catalogue = layout::EffectCatalogue();
  ASSERT_EQ(catalogue.size(), 218u);
  ASSERT_EQ(std::size(kCaptions), 218u);
  std::map<int, const EffectButton*> byNumber = ByNumber();
  // Equal sizes here mean no number was overwritten in ByNumber, so all 218 numbers are distinct.
  EXPECT_EQ(byNumber.size(), 218u) << "a number stands on more than one button";
  for (size_t i = 0; i < std::size(kCaptions); ++i) {
    auto it = byNumber.find(kCaptions[i].number);
    // A missing number is reported and skipped, so the remaining rows are still checked in the
    // same run.
    if (it == byNumber.end()) {
      ADD_FAILURE() << "row " << i << ": button " << kCaptions[i].number << " missing";
      continue;
    }
    // EXPECT_STREQ compares the characters, not the pointers, so captions stored elsewhere still
    // match.
    EXPECT_STREQ(it->second->caption, kCaptions[i].caption) << "row " << i << ": button " << kCaptions[i].number;
  }
}

// The range 1..234 holds 234 numbers; with 218 in use exactly 16 are left out, the size of this
// set.
TEST(EffectCatalogue, LeavesExactlyTheUnusedNumbersOut) {
  const std::set<int> expected = {27, 43, 62, 78, 86, 92, 99, 125, 139, 143, 146, 147, 182, 211, 215, 218};
  std::map<int, const EffectButton*> byNumber = ByNumber();
  std::set<int> unused;
  for (int n = 1; n <= 234; ++n) {
    if (!byNumber.count(n)) unused.insert(n);
  }
  // The loop above only looks inside 1..234, so a number outside that range would never show up as
  // unused; this loop catches such numbers.
  for (const auto& entry : byNumber) {
    EXPECT_TRUE(entry.first >= 1 && entry.first <= 234) << "number " << entry.first << " out of range";
  }
  EXPECT_EQ(unused, expected);
}

// Buttons are grouped by caption text. With 218 buttons and 14 captions used twice, 218 − 14 = 204
// distinct captions remain.
TEST(EffectCatalogue, FourteenCaptionsAreSharedByTwoButtons) {
  const std::set<std::pair<int, int>> expected = {{18, 25},   {37, 55},   {44, 54},   {34, 148},  {51, 214},
                                                  {53, 197},  {65, 140},  {90, 185},  {100, 219}, {144, 175},
                                                  {160, 213}, {164, 210}, {165, 208}, {166, 222}};
  std::map<std::string, std::vector<int>> numbersByCaption;
  for (const EffectButton& button : layout::EffectCatalogue()) {
    numbersByCaption[button.caption].push_back(button.number);
  }
  EXPECT_EQ(numbersByCaption.size(), 204u);
  std::set<std::pair<int, int>> shared;
  for (const auto& entry : numbersByCaption) {
    // The vector is copied and sorted so each pair is stored as (smaller, larger), the order used
    // in the expected set.
    std::vector<int> numbers = entry.second;
    std::sort(numbers.begin(), numbers.end());
    // front() is safe because every vector in the map received at least one number when it was
    // created.
    EXPECT_LE(numbers.size(), 2u) << "caption of button " << numbers.front() << " stands on " << numbers.size();
    if (numbers.size() == 2) shared.insert({numbers[0], numbers[1]});
  }
  EXPECT_EQ(shared, expected);
}

// Each row gives a page, its inclusive number range and its button count. For page 1, 1..46 is 46
// numbers minus the unused 27 and 43, giving 44. The counts add up to 218.
TEST(EffectCatalogue, PagesHoldTheirNumberRanges) {
  struct Case {
    int page, first, last;
    size_t count;
  };
  const Case cases[] = {{1, 1, 46, 44}, {2, 47, 93, 43}, {3, 94, 138, 43}, {4, 139, 186, 43}, {5, 187, 234, 45}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    size_t count = 0;
    for (const EffectButton& button : layout::EffectCatalogue()) {
      // Buttons inside the range must be on the page. The count below also includes buttons of
      // that page from outside the range, so together the two checks allow nothing to stray in
      // either direction.
      bool inRange = button.number >= cases[i].first && button.number <= cases[i].last;
      if (inRange) {
        EXPECT_EQ(button.page, cases[i].page) << "row " << i << ": button " << button.number;
      }
      if (button.page == cases[i].page) ++count;
    }
    EXPECT_EQ(count, cases[i].count) << "row " << i << ": page " << cases[i].page;
  }
}

// The grid rows of each page, top to bottom, by button number.
struct GridPage {
  int page;
  std::vector<std::vector<int>> rows;
};
// Pages 1, 2, 4 and 5 have six grid rows and page 3 has five. Numbers follow screen position, not
// numeric order.
const GridPage kGrid[] = {
    {1,
     {{40, 33, 28, 21, 18, 1},
      {41, 34, 29, 22, 5, 2},
      {42, 35, 30, 23, 19, 3},
      {44, 36, 31, 25, 24, 16},
      {45, 37, 32, 11, 8, 15},
      {6, 12, 4, 10, 9, 17}}},
    {2,
     {{47, 48, 49, 50, 51, 52},
      {54, 55, 56, 57, 60, 58},
      {61, 88, 63, 64, 65, 66},
      {68, 69, 70, 71, 72, 73},
      {75, 76, 77, 53, 79, 80},
      {82, 83, 84, 85, 81, 87}}},
    {3,
     {{94, 95, 96, 97, 98, 107},
      {101, 102, 103, 104, 105, 106},
      {108, 109, 110, 111, 112, 113},
      {115, 116, 117, 118, 119, 120},
      {133, 134, 114, 121, 100, 127}}},
    {4,
     {{140, 141, 142, 153, 144, 145},
      {160, 148, 149, 150, 151, 152},
      {154, 155, 156, 157, 158, 159},
      {161, 162, 163, 164, 165, 166},
      {168, 169, 170, 171, 172, 173},
      {175, 176, 177, 178, 179, 180}}},
    {5,
     {{187, 188, 189, 190, 191, 192},
      {193, 195, 196, 197, 198, 199},
      {201, 202, 203, 204, 205, 206},
      {208, 209, 210, 212, 213, 214},
      {216, 217, 222, 219, 220, 221},
      {223, 224, 225, 226, 227, 228}}},
};

// Buttons of the free rows, in reading order.
struct FreeButton {
  int page, number, top, left, width;
};
// Each entry gives page, number, top, left and width; the height is always 32. Free rows start
// below the grid: at 272 and 312 on full pages, and at 232 on page 3, whose fifth and last grid
// row ends at 224.
const FreeButton kFree[] = {
    {1, 46, 272, 8, 96},    {1, 38, 272, 112, 83},  {1, 39, 272, 209, 75},  {1, 14, 272, 291, 72},
    {1, 7, 272, 368, 64},   {1, 13, 312, 8, 72},    {1, 26, 312, 88, 96},   {1, 20, 312, 192, 83},
    {2, 89, 272, 8, 75},    {2, 90, 272, 96, 83},   {2, 91, 272, 184, 83},  {2, 74, 272, 280, 64},
    {2, 93, 272, 355, 80},  {2, 67, 312, 8, 72},    {2, 59, 312, 88, 80},   {3, 128, 232, 8, 75},
    {3, 129, 232, 91, 77},  {3, 130, 232, 179, 85}, {3, 131, 232, 275, 72}, {3, 132, 232, 355, 77},
    {3, 135, 272, 8, 83},   {3, 136, 272, 96, 91},  {3, 137, 272, 195, 85}, {3, 138, 272, 288, 64},
    {3, 126, 272, 355, 77}, {3, 124, 312, 8, 77},   {3, 122, 312, 96, 83},  {3, 123, 312, 187, 77},
    {4, 167, 272, 8, 64},   {4, 183, 272, 81, 74},  {4, 184, 272, 163, 77}, {4, 185, 272, 257, 85},
    {4, 186, 272, 356, 75}, {4, 174, 312, 8, 64},   {4, 181, 312, 80, 64},  {5, 230, 272, 8, 75},
    {5, 231, 272, 88, 91},  {5, 232, 272, 184, 83}, {5, 233, 272, 275, 77}, {5, 234, 272, 363, 69},
    {5, 229, 312, 8, 64},   {5, 200, 312, 80, 64},  {5, 194, 312, 152, 64}, {5, 207, 312, 224, 64},
};

// Each grid cell's rectangle comes from its row and column alone. Row 2, column 3 is {8+216,
// 32+80, 64, 32} = {224,112,64,32}.
TEST(EffectCatalogue, GridRowsFollowTheGrid) {
  std::map<int, const EffectButton*> byNumber = ByNumber();
  for (const GridPage& grid : kGrid) {
    for (size_t r = 0; r < grid.rows.size(); ++r) {
      // A short row would make the column loop read past the end of the row vector, so the row
      // length is asserted first.
      ASSERT_EQ(grid.rows[r].size(), 6u);
      for (size_t c = 0; c < 6; ++c) {
        int number = grid.rows[r][c];
        // Button 6 is the one narrower button of a grid row.
        Rect expected = {8 + 72 * static_cast<int>(c), 32 + 40 * static_cast<int>(r), number == 6 ? 61 : 64, 32};
        ASSERT_TRUE(byNumber.count(number)) << "page " << grid.page << " row " << r << ": button " << number;
        // operator[] is safe here only because the line above asserted that the number exists;
        // otherwise it would insert a null pointer.
        const EffectButton& button = *byNumber[number];
        EXPECT_EQ(button.page, grid.page) << "button " << number;
        EXPECT_TRUE(SameRect(button.rect, expected))
            << "page " << grid.page << " row " << r << " column " << c << ": button " << number << " got "
            << Show(button.rect) << ", expected " << Show(expected);
      }
    }
  }
}

// Free buttons have no column rule, so each one's left and width come from its table entry.
TEST(EffectCatalogue, FreeRowsHaveTheirOwnLeftsAndWidths) {
  std::map<int, const EffectButton*> byNumber = ByNumber();
  for (size_t i = 0; i < std::size(kFree); ++i) {
    const FreeButton& free = kFree[i];
    ASSERT_TRUE(byNumber.count(free.number)) << "row " << i << ": button " << free.number;
    const EffectButton& button = *byNumber[free.number];
    Rect expected = {free.left, free.top, free.width, 32};
    EXPECT_EQ(button.page, free.page) << "row " << i << ": button " << free.number;
    EXPECT_TRUE(SameRect(button.rect, expected))
        << "row " << i << ": button " << free.number << " got " << Show(button.rect) << ", expected " << Show(expected);
  }
}

// The expected order walks each page in turn: all grid rows top to bottom, then that page's free
// buttons in table order. The catalogue must list its entries in exactly that sequence.
TEST(EffectCatalogue, ListsButtonsPageByPageInReadingOrder) {
  std::vector<int> expected;
  for (const GridPage& grid : kGrid) {
    for (const auto& row : grid.rows) expected.insert(expected.end(), row.begin(), row.end());
    for (const FreeButton& free : kFree) {
      if (free.page == grid.page) expected.push_back(free.number);
    }
  }
  std::vector<int> actual;
  for (const EffectButton& button : layout::EffectCatalogue()) actual.push_back(button.number);
  EXPECT_EQ(actual, expected);
}

// The limits 440×360 are the size of the tab control 高级选择夹1, so button rectangles are in the tab's
// coordinates. Overlap is checked for each pair on the same page.
TEST(EffectCatalogue, ButtonsOfAPageNeitherOverlapNorLeaveTheTabControl) {
  const auto& catalogue = layout::EffectCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const Rect& a = catalogue[i].rect;
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.width > 0 && a.height > 0 && a.left + a.width <= 440 &&
                a.top + a.height <= 360)
        << "button " << catalogue[i].number << " at " << Show(a);
    for (size_t j = i + 1; j < catalogue.size(); ++j) {
      if (catalogue[j].page != catalogue[i].page) continue;
      const Rect& b = catalogue[j].rect;
      // Two rectangles are apart when one lies wholly left of, right of, above or below the other.
      // Because <= is used, edges that touch still count as apart.
      bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left || a.top + a.height <= b.top ||
                   b.top + b.height <= a.top;
      EXPECT_TRUE(apart) << "buttons " << catalogue[i].number << " " << Show(a) << " and " << catalogue[j].number << " "
                         << Show(b);
    }
  }
}

// Effect buttons in control-table order, by number.
const int kEffectOrder[] = {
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

// Builds the control name of a custom-page slot, such as Slot(7).
std::string Slot(int n) { return "按钮_自定义音效_" + std::to_string(n); }
// Builds the control name of an effect button from its catalogue number.
std::string Effect(int n) { return "按钮_音效" + std::to_string(n); }

// The full table has 4 + 25 + 1 + 5 + 1 + 218 + 8 = 262 rows. The 30 slots are split by the
// picture box: 30 down to 14 and 9 down to 2 before it, then 13 to 10 and 1 after it.
TEST(MainWindowControls, StandInControlTableOrder) {
  ASSERT_EQ(std::size(kEffectOrder), 218u);
  std::vector<std::string> expected = {"按钮4", "按钮3", "按钮1", "标签1"};
  for (int n : {30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 9, 8, 7, 6, 5, 4, 3, 2}) {
    expected.push_back(Slot(n));
  }
  expected.push_back("图片框3");
  for (int n : {13, 12, 11, 10, 1}) expected.push_back(Slot(n));
  expected.push_back("高级选择夹1");
  for (int n : kEffectOrder) expected.push_back(Effect(n));
  for (const char* name :
       {"通用对话框1", "按钮_停止播放", "标签12", "标签4", "滑块条1", "组合框1", "标签_热键", "分组框1"}) {
    expected.push_back(name);
  }
  const auto& controls = layout::MainWindowControls();
  // The sizes must match before the loop, so the index stays valid for both vectors.
  ASSERT_EQ(controls.size(), expected.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(controls[i].name, expected[i]) << "row " << i;
  }
}

TEST(MainWindowControls, FixedControlsHaveTheirPlacesAndTexts) {
  // Rows are listed as name, kind, parent, page, rect, text, tab stop, visible. The three buttons
  // under 分组框1 hold rectangles relative to that group box.
  const Control expected[] = {
      {"按钮4", Kind::Button, "分组框1", 0, {280, 16, 112, 36}, "声卡教学", true, true},
      {"按钮3", Kind::Button, "分组框1", 0, {160, 16, 112, 36}, "官方网站", true, true},
      {"按钮1", Kind::Button, "分组框1", 0, {40, 16, 112, 36}, "音频购买", true, true},
      {"标签1", Kind::Label, "", 0, {16, 80, 456, 42}, "按钮组", false, true},
      {"图片框3", Kind::Picture, "", 0, {384, 560, 74, 22}, "", false, true},
      {"高级选择夹1", Kind::Tab, "", 0, {16, 96, 440, 360}, "", false, true},
      {"通用对话框1", Kind::Component, "", 0, {0, 0, 0, 0}, "", false, false},
      {"按钮_停止播放", Kind::Button, "", 0, {368, 464, 88, 56}, "停止播放", true, true},
      {"标签12", Kind::Label, "", 0, {16, 503, 78, 16}, "输出音量大小：", false, true},
      {"标签4", Kind::Label, "", 0, {16, 475, 80, 14}, "输出通道选择：", false, true},
      {"滑块条1", Kind::Slider, "", 0, {104, 504, 248, 16}, "", true, true},
      {"组合框1", Kind::ComboBox, "", 0, {104, 472, 248, 20}, "", true, true},
      {"标签_热键", Kind::Label, "", 0, {872, 24, 32, 40}, "快捷键", false, false},
      {"分组框1", Kind::GroupBox, "", 0, {-24, 536, 512, 96}, "", false, true},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Control& want = expected[i];
    const Control* got = layout::FindControlSpec(want.name);
    ASSERT_NE(got, nullptr) << "row " << i;
    EXPECT_EQ(got->name, want.name) << "row " << i;
    EXPECT_EQ(got->kind, want.kind) << "row " << i;
    EXPECT_EQ(got->parent, want.parent) << "row " << i;
    EXPECT_EQ(got->page, want.page) << "row " << i;
    EXPECT_TRUE(SameRect(got->rect, want.rect))
        << "row " << i << ": got " << Show(got->rect) << ", expected " << Show(want.rect);
    EXPECT_EQ(got->text, want.text) << "row " << i;
    EXPECT_EQ(got->tabStop, want.tabStop) << "row " << i;
    EXPECT_EQ(got->visible, want.visible) << "row " << i;
  }
  // 按钮2 has no row; 27 is an unused effect number; slot 31 is beyond the 30 custom slots.
  EXPECT_EQ(layout::FindControlSpec("按钮2"), nullptr);
  EXPECT_EQ(layout::FindControlSpec(Effect(27)), nullptr);
  EXPECT_EQ(layout::FindControlSpec(Slot(31)), nullptr);
}

// Each catalogue entry must have a matching control row on the tab control that repeats its page,
// rectangle and caption, so the two tables cannot drift apart.
TEST(MainWindowControls, EffectButtonsAreTabPagePushButtons) {
  std::map<int, const EffectButton*> byNumber = ByNumber();
  for (const auto& entry : byNumber) {
    const EffectButton& button = *entry.second;
    const Control* control = layout::FindControlSpec(Effect(button.number));
    ASSERT_NE(control, nullptr) << "button " << button.number;
    EXPECT_EQ(control->kind, Kind::Button) << "button " << button.number;
    EXPECT_EQ(control->parent, "高级选择夹1") << "button " << button.number;
    EXPECT_EQ(control->page, button.page) << "button " << button.number;
    EXPECT_TRUE(SameRect(control->rect, button.rect)) << "button " << button.number;
    EXPECT_EQ(control->text, button.caption) << "button " << button.number;
    EXPECT_TRUE(control->tabStop && control->visible) << "button " << button.number;
  }
}

// Slot numbers of the custom page: rows top to bottom, columns left to right.
const int kSlots[6][5] = {
    {1, 11, 10, 12, 13}, {14, 5, 3, 2, 18},   {9, 4, 20, 19, 17},
    {8, 21, 16, 15, 22}, {7, 25, 24, 26, 28}, {6, 23, 27, 30, 29},
};

// CustomSlotAt maps a cell to a slot number, and CustomSlotRect maps a slot back to its rectangle:
// left 8+88c, top 40+48r, size 77×40. Row 1, column 2 is slot 3 at {184,88,77,40}.
TEST(CustomPage, SlotsStandAtTheirPlaces) {
  std::map<int, int> seen;
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 5; ++c) {
      int slot = layout::CustomSlotAt(r, c);
      EXPECT_EQ(slot, kSlots[r][c]) << "row " << r << " column " << c;
      // Counting each slot seen lets the checks after the loop prove the 30 cells cover slots
      // 1..30 exactly once.
      ++seen[slot];
      Rect expected = {8 + 88 * c, 40 + 48 * r, 77, 40};
      Rect rect = layout::CustomSlotRect(kSlots[r][c]);
      EXPECT_TRUE(SameRect(rect, expected))
          << "slot " << kSlots[r][c] << ": got " << Show(rect) << ", expected " << Show(expected);
      const Control* control = layout::FindControlSpec(Slot(kSlots[r][c]));
      ASSERT_NE(control, nullptr) << "slot " << kSlots[r][c];
      EXPECT_EQ(control->kind, Kind::Button) << "slot " << kSlots[r][c];
      EXPECT_EQ(control->parent, "高级选择夹1") << "slot " << kSlots[r][c];
      EXPECT_EQ(control->page, 6) << "slot " << kSlots[r][c];
      EXPECT_TRUE(SameRect(control->rect, expected)) << "slot " << kSlots[r][c];
      EXPECT_EQ(control->text, "自定义") << "slot " << kSlots[r][c];
      EXPECT_TRUE(control->tabStop && control->visible) << "slot " << kSlots[r][c];
    }
  }
  // seen[slot] inserts a zero for any slot that never appeared, so the size check below fails only
  // for slot numbers outside 1..30.
  for (int slot = 1; slot <= 30; ++slot) EXPECT_EQ(seen[slot], 1) << "slot " << slot;
  EXPECT_EQ(seen.size(), 30u);
}

// Titles are in page order, so index i is page i+1; the sixth title belongs to the custom page.
TEST(PageTitles, SixTitlesInPageOrder) {
  const std::vector<std::string> expected = {"主持人专用", "MC喊麦专用", "搞笑类音效",
                                             "人物类音效", "生活类音效", "自定义音效"};
  const auto& titles = layout::PageTitles();
  ASSERT_EQ(titles.size(), expected.size());
  for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(titles[i], expected[i]) << "page " << i + 1;
}

// Texts reach the window system and the file system as GBK bytes.
TEST(Texts, AreGbkBytes) {
  // at() throws when a number is missing, so the test fails instead of dereferencing a missing
  // entry.
  std::map<int, const EffectButton*> byNumber = ByNumber();
  struct Case {
    std::string actual, expected;
  };
  const Case cases[] = {
      {byNumber.at(1)->caption, "\xC8\xBA\xD6\xDA\xD0\xA6\xC9\xF9"},    // 群众笑声
      {byNumber.at(127)->caption, "\xDF\x5B\x91\xF2\xBD\x59\xCA\xF8"},  // 遊戲結束
      {byNumber.at(67)->caption, "Cs \xD2\xF4\xD0\xA7"},                // Cs 音效
      {layout::EffectButtonName(5),
       "\xB0\xB4\xC5\xA5_\xD2\xF4\xD0\xA7"
       "5"},                                                                 // 按钮_音效5
      {layout::FindControlSpec(Slot(7))->text, "\xD7\xD4\xB6\xA8\xD2\xE5"},  // 自定义
  };
  // std::string equality compares byte by byte, so any difference in encoding makes the row fail.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "row " << i;
}

}  // namespace
