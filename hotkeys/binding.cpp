/*
 * Converts hotkey bindings between their text forms and their working forms: "vk,modifiers" in the
 * settings, "id,vk,modifiers" in a control's tag, the shown and tooltip texts, and the two flag
 * sets the MOD_ and HOTKEYF_ constants name. Modifiers are kept in the program's own kCtrl, kShift
 * and kAlt bits, which each conversion maps one by one to the other set. HotkeySettingOf maps a
 * button's layout name to the setting key of its hotkey.
 */
#include "binding.h"

#include "integer_rule.h"

namespace hotkeys {

namespace {

// Splits at "," into at most count fields; missing fields are empty, text after the last field's
// comma is dropped.
template <size_t count>
void SplitFields(const std::string& text, std::string (&fields)[count]) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    // A start past the end means an earlier field ran to the end of the text, so every later field
    // is empty. For example, "65" gives "65" and then "".
    if (start > text.size()) {
      fields[i].clear();
      continue;
    }
    const size_t comma = text.find(',', start);
    fields[i] = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Text that ends in a comma leaves start at exactly size(), so the next field is an empty
    // substring, not a cleared one.
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
  }
}

bool IsKeyCode(int vk) { return vk >= 1 && vk <= 255; }

constexpr unsigned kModAlt = 0x1;      // MOD_ALT
constexpr unsigned kModControl = 0x2;  // MOD_CONTROL
constexpr unsigned kModShift = 0x4;    // MOD_SHIFT

constexpr int kEntryShift = 0x1;    // HOTKEYF_SHIFT
constexpr int kEntryControl = 0x2;  // HOTKEYF_CONTROL
constexpr int kEntryAlt = 0x4;      // HOTKEYF_ALT

}  // namespace

StoredBinding ParseStored(const std::string& value) {
  std::string fields[2];
  SplitFields(value, fields);
  StoredBinding stored;
  stored.vkText = fields[0];
  stored.modifierText = fields[1];
  const int vk = settings::ParseInteger(stored.vkText);
  const int modifiers = settings::ParseInteger(stored.modifierText);
  // On a bad key code or modifier value, vk and modifiers keep their defaults, but the raw texts
  // are still kept.
  if (!IsKeyCode(vk) || modifiers < 0 || modifiers > 255) return stored;
  stored.vk = vk;
  // Modifier bits outside kKnownModifiers are dropped.
  stored.modifiers = modifiers & kKnownModifiers;
  return stored;
}

std::string StoredText(int vk, int modifiers) { return std::to_string(vk) + "," + std::to_string(modifiers); }

std::string HeldText(int id, const std::string& vkText, const std::string& modifierText) {
  return std::to_string(id) + "," + vkText + "," + modifierText;
}

HotkeyBinding ParseHeld(const std::string& tag) {
  std::string fields[3];
  SplitFields(tag, fields);
  HotkeyBinding held;
  held.id = settings::ParseInteger(fields[0]);
  // Unlike ParseStored, nothing is checked here; only the low byte of each number is kept.
  held.vk = settings::ParseInteger(fields[1]) & 0xFF;
  held.modifiers = settings::ParseInteger(fields[2]) & 0xFF;
  return held;
}

int HeldId(const std::string& tag) { return settings::ParseInteger(tag); }

std::string HotkeyText(int vk, int modifiers) {
  if (!IsKeyCode(vk)) return "";
  std::string text;
  if (modifiers & kCtrl) text += "Ctrl + ";
  if (modifiers & kShift) text += "Shift + ";
  if (modifiers & kAlt) text += "Alt + ";
  // The key code is shown as the character with that value, after the modifiers in the order Ctrl,
  // Shift, Alt. For example, 0x41 with kCtrl gives "Ctrl + A".
  text += static_cast<char>(vk);
  return text;
}

std::string TooltipText(int vk, int modifiers) {
  if (!IsKeyCode(vk)) return kNoHotkeyTooltip;
  return kTooltipPrefix + HotkeyText(vk, modifiers);
}

unsigned RegistrationFlags(int modifiers) {
  unsigned flags = 0;
  if (modifiers & kCtrl) flags |= kModControl;
  if (modifiers & kShift) flags |= kModShift;
  if (modifiers & kAlt) flags |= kModAlt;
  return flags;
}

int EntryFlags(int modifiers) {
  int flags = 0;
  if (modifiers & kCtrl) flags |= kEntryControl;
  if (modifiers & kShift) flags |= kEntryShift;
  if (modifiers & kAlt) flags |= kEntryAlt;
  return flags;
}

// This is the reverse of EntryFlags. Each flag adds its bit once, so the sum is the same as an OR.
int ModifiersFromEntry(int flags) {
  int modifiers = 0;
  if (flags & kEntryShift) modifiers += kShift;
  if (flags & kEntryControl) modifiers += kCtrl;
  if (flags & kEntryAlt) modifiers += kAlt;
  return modifiers;
}

std::optional<settings::Key> HotkeySettingOf(const std::string& layoutName) {
  if (layoutName == kStopButton) return settings::StopHotkeyKey();
  const std::string prefix = kEffectButtonPrefix;
  // A name equal to the prefix alone has no number and is rejected.
  if (layoutName.size() <= prefix.size() || layoutName.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string digits = layoutName.substr(prefix.size());
  // At most three decimal digits, so std::stoi can neither throw nor overflow here. For example, a
  // suffix of "12" gives EffectHotkeyKey(12).
  if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return settings::EffectHotkeyKey(std::stoi(digits));
}

std::string HotkeyKey(const std::string& layoutName) {
  const auto key = HotkeySettingOf(layoutName);
  // A name with no hotkey setting gives the empty string.
  return key ? key->name : std::string();
}

}  // namespace hotkeys
