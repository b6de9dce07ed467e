// Bindings as text: the stored and held forms, the hotkey and tooltip texts, the settings keys, the
// modifier conversions and the id allocator. No windows.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "binding.h"

namespace {

using hotkeys::HotkeyText;
using hotkeys::ParseHeld;
using hotkeys::ParseStored;
using hotkeys::TooltipText;

// The text TooltipText gives for a button with no hotkey; every case below with a null tooltip
// expects it.
const std::string kNoHotkey = "右键设置快捷键";

// One row of kStoredCases. A vk of 0 with modifiers 0 marks a stored value that gives no hotkey at
// all.
struct StoredCase {
  const char* value;
  int vk;
  int modifiers;
  const char* tooltip;  // what the button shows once registered (or kNoHotkey)
};

// The stored value, what it registers and what its button shows. The modifier bits of 8 and above
// are dropped; a key code outside 1..255 or a modifier value outside 0..255 is no hotkey at all.
const StoredCase kStoredCases[] = {
    {"65", 65, 0, "快捷键:A"},
    {"65,7", 65, 7, "快捷键:Ctrl + Shift + Alt + A"},
    {"112,1", 112, 1, "快捷键:Ctrl + p"},
    {"", 0, 0, nullptr},
    {"0,3", 0, 0, nullptr},
    {",65", 0, 0, nullptr},
    {"65,3", 65, 3, "快捷键:Ctrl + Shift + A"},
    {"49,4", 49, 4, "快捷键:Alt + 1"},
    {"66,2", 66, 2, "快捷键:Shift + B"},
    {"67,5", 67, 5, "快捷键:Ctrl + Alt + C"},
    {"68,6,99", 68, 6, "快捷键:Shift + Alt + D"},  // a third field is ignored
    {" 69 ,1", 69, 1, "快捷键:Ctrl + E"},
    {"７０,１", 70, 1, "快捷键:Ctrl + F"},  // full-width digits read as digits
    {"71x,2y", 71, 2, "快捷键:Shift + G"},  // the leading integer of each field
    {"72,abc", 72, 0, "快捷键:H"},
    {"abc", 0, 0, nullptr},
    {"abc,3", 0, 0, nullptr},
    {"-65,1", 0, 0, nullptr},
    {"256,1", 0, 0, nullptr},
    {"321,1", 0, 0, nullptr},
    {"99999999999999999999,1", 0, 0, nullptr},
    {"255,0", 255, 0, "快捷键:\xff"},
    {"1,0", 1, 0, "快捷键:\x01"},
    {"73,8", 73, 0, "快捷键:I"},
    {"74,9", 74, 1, "快捷键:Ctrl + J"},
    {"75,255", 75, 7, "快捷键:Ctrl + Shift + Alt + K"},
    {"76,256", 0, 0, nullptr},
    {"77,-1", 0, 0, nullptr},
    {"78,-0", 78, 0, "快捷键:N"},
};

// The case index and input go into every failure message, so a failing row can be found in the
// table.
TEST(StoredForm, EachValueGivesItsKeyModifiersAndTooltip) {
  for (size_t i = 0; i < sizeof kStoredCases / sizeof kStoredCases[0]; ++i) {
    const StoredCase& c = kStoredCases[i];
    const hotkeys::StoredBinding stored = ParseStored(c.value);
    EXPECT_EQ(stored.vk, c.vk) << "case " << i << " \"" << c.value << "\"";
    EXPECT_EQ(stored.modifiers, c.modifiers) << "case " << i << " \"" << c.value << "\"";
    // The tooltip is built from the parsed fields rather than from the row's vk, so a wrong parse
    // fails both checks. For example, "74,9" keeps 9 because it is within 0..255, drops bit 8 to
    // leave 1 (Ctrl), and shows as Ctrl + J.
    EXPECT_EQ(TooltipText(stored.vk, stored.modifiers), c.tooltip ? c.tooltip : kNoHotkey)
        << "case " << i << " \"" << c.value << "\"";
  }
}

// vkText and modifierText keep the first two comma-separated fields untouched, spaces and trailing
// letters included. A third field is dropped and a missing field is empty.
TEST(StoredForm, FieldsAreKeptAsRead) {
  // (value, vk text, modifier text)
  const char* const cases[][3] = {
      {"65,3", "65", "3"}, {"65", "65", ""}, {" 65x,3y,9", " 65x", "3y"}, {",", "", ""}, {"", "", ""}, {",7", "", "7"},
  };
  for (const auto& c : cases) {
    const hotkeys::StoredBinding stored = ParseStored(c[0]);
    EXPECT_EQ(stored.vkText, c[1]) << c[0];
    EXPECT_EQ(stored.modifierText, c[2]) << c[0];
  }
}

// Five thousand nines overflow the key code, so there is no key. In "65," followed by sevens, the
// modifier is far above 255, so the whole binding falls to vk 0. Spaces between the key and its
// comma still read as 80.
TEST(StoredForm, ThousandsOfCharactersAreNoHotkeyOrTheirLeadingValue) {
  EXPECT_EQ(ParseStored(std::string(5000, '9')).vk, 0);
  EXPECT_EQ(ParseStored(std::string(5000, 'x')).vk, 0);
  EXPECT_EQ(ParseStored("65," + std::string(5000, '7')).vk, 0);  // the modifier value is out of range
  const hotkeys::StoredBinding padded = ParseStored("80" + std::string(5000, ' ') + ",2");
  EXPECT_EQ(padded.vk, 80);
  EXPECT_EQ(padded.modifiers, 2);
  // With nothing but commas the first field is empty, so there is no key.
  EXPECT_EQ(ParseStored(std::string(3000, ',')).vk, 0);
}

// StoredText always writes both numbers, even a modifier of 0, although ParseStored also accepts a
// bare key.
TEST(StoredForm, WrittenAsDecimalPair) {
  EXPECT_EQ(hotkeys::StoredText(49, 4), "49,4");
  EXPECT_EQ(hotkeys::StoredText(65, 0), "65,0");
  EXPECT_EQ(hotkeys::StoredText(255, 7), "255,7");
}

// HeldText joins the id with the two fields exactly as read, so " 71x" keeps its space and letter,
// and an empty modifier field leaves a trailing comma.
TEST(HeldForm, ComposedFromIdAndTheFieldsAsRead) {
  EXPECT_EQ(hotkeys::HeldText(33001, "65", "3"), "33001,65,3");
  EXPECT_EQ(hotkeys::HeldText(33002, "65", ""), "33002,65,");
  EXPECT_EQ(hotkeys::HeldText(33010, " 71x", "2y"), "33010, 71x,2y");
}

// In the held form the key is cut to one byte: 321 is 0x141, which gives 0x41 = 65. The modifier 9
// is kept whole, unlike in the stored form. A non-numeric id gives 0 while the other fields still
// parse. HeldId must agree with ParseHeld's id in every case.
TEST(HeldForm, ReadBackWithBytesCut) {
  struct Case {
    const char* tag;
    int id, vk, modifiers;
  };
  const Case cases[] = {
      {"33001,65,3", 33001, 65, 3},  {"", 0, 0, 0},
      {"33002,65,", 33002, 65, 0},   {"33003", 33003, 0, 0},
      {"33004,321,9", 33004, 65, 9}, {"33005, 71x,2y", 33005, 71, 2},
      {"x,65,3", 0, 65, 3},          {"33006,65,3,junk", 33006, 65, 3},
  };
  for (const Case& c : cases) {
    const hotkeys::HotkeyBinding held = ParseHeld(c.tag);
    EXPECT_EQ(held.id, c.id) << c.tag;
    EXPECT_EQ(held.vk, c.vk) << c.tag;
    EXPECT_EQ(held.modifiers, c.modifiers) << c.tag;
    EXPECT_EQ(hotkeys::HeldId(c.tag), c.id) << c.tag;
  }
}

// Modifier bits are 1 Ctrl, 2 Shift and 4 Alt, and bit 8 is ignored, so 15 shows like 7. A vk of 0
// gives empty text whatever the modifiers. 112 shows as "p" because the key code is printed as the
// character of that value.
TEST(HotkeyTextTest, ModifiersInFixedOrderThenTheKeyAsOneCharacter) {
  struct Case {
    int vk, modifiers;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, ""},
      {0, 7, ""},
      {65, 0, "A"},
      {65, 1, "Ctrl + A"},
      {65, 2, "Shift + A"},
      {65, 4, "Alt + A"},
      {65, 3, "Ctrl + Shift + A"},
      {65, 6, "Shift + Alt + A"},
      {65, 7, "Ctrl + Shift + Alt + A"},
      {112, 1, "Ctrl + p"},
      {49, 4, "Alt + 1"},
      {65, 8, "A"},
      {65, 15, "Ctrl + Shift + Alt + A"},
  };
  for (const Case& c : cases) EXPECT_EQ(HotkeyText(c.vk, c.modifiers), c.text) << c.vk << "," << c.modifiers;
}

// Bits of the stored code map to RegisterHotKey's MOD_ flags and to the hotkey control's HOTKEYF_
// flags. Bit 8 has no counterpart in either, so 9 maps like 1. The way back through
// ModifiersFromEntry is checked only below 8, because the dropped bit cannot return.
TEST(ModifierFlags, EachEncodingMapsBitForBit) {
  struct Case {
    int modifiers;
    unsigned registration;
    int entry;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, MOD_CONTROL, HOTKEYF_CONTROL},
      {2, MOD_SHIFT, HOTKEYF_SHIFT},
      {4, MOD_ALT, HOTKEYF_ALT},
      {3, MOD_CONTROL | MOD_SHIFT, HOTKEYF_CONTROL | HOTKEYF_SHIFT},
      {7, MOD_CONTROL | MOD_SHIFT | MOD_ALT, HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_ALT},
      {8, 0, 0},
      {9, MOD_CONTROL, HOTKEYF_CONTROL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hotkeys::RegistrationFlags(c.modifiers), c.registration) << c.modifiers;
    EXPECT_EQ(hotkeys::EntryFlags(c.modifiers), c.entry) << c.modifiers;
    if (c.modifiers < 8) {
      EXPECT_EQ(hotkeys::ModifiersFromEntry(c.entry), c.modifiers) << c.modifiers;
    }
  }
  // The entry's extended-key flag has no counterpart in the stored code.
  EXPECT_EQ(hotkeys::ModifiersFromEntry(HOTKEYF_EXT), 0);
  // HOTKEYF_EXT is dropped and only Alt's 4 remains.
  EXPECT_EQ(hotkeys::ModifiersFromEntry(HOTKEYF_EXT | HOTKEYF_ALT), 4);
}

// Only a name made of the 按钮_音效 prefix and digits alone gets a key, which is "btn" plus those
// digits. The stop button gets btn_stop. Custom buttons, a missing number, trailing letters and
// other controls all get an empty key.
TEST(SettingsKey, ByTheNumberThatEndsTheName) {
  // (layout name, key; empty: no binding)
  const char* const cases[][2] = {
      {"按钮_音效1", "btn1"},
      {"按钮_音效7", "btn7"},
      {"按钮_音效12", "btn12"},
      {"按钮_音效123", "btn123"},
      {"按钮_音效234", "btn234"},
      {"按钮_停止播放", "btn_stop"},
      {"按钮_自定义音效_1", ""},
      {"按钮_自定义音效_30", ""},
      {"按钮_音效", ""},
      {"按钮_音效1x", ""},
      {"按钮1", ""},
      {"标签_热键", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hotkeys::HotkeyKey(c[0]), c[1]) << c[0];
  // HotkeySettingOf gives the whole setting: the "hotkey" section and a null default value.
  const auto key = hotkeys::HotkeySettingOf("按钮_音效123");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->section, "hotkey");
  EXPECT_EQ(key->defaultValue, nullptr);
}

// A fresh allocator has issued nothing: Last is 0 and no id counts as issued. Take counts up from
// 33001, and Issued is true only from 33001 through Last, so 33000, 33004, 0 and negative ids are
// all false.
TEST(IdAllocatorTest, CountsUpFrom33001AndKnowsWhatItIssued) {
  hotkeys::IdAllocator ids;
  EXPECT_EQ(ids.Last(), 0);
  EXPECT_FALSE(ids.Issued(33001));
  EXPECT_EQ(ids.Take(), 33001);
  EXPECT_EQ(ids.Take(), 33002);
  EXPECT_EQ(ids.Take(), 33003);
  EXPECT_EQ(ids.Last(), 33003);
  // (id, issued)
  const std::pair<int, bool> cases[] = {{33000, false}, {33001, true}, {33002, true},  {33003, true},
                                        {33004, false}, {0, false},    {-33001, false}};
  for (const auto& [id, issued] : cases) EXPECT_EQ(ids.Issued(id), issued) << id;
}

}  // namespace
