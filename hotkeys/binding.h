// A button's hotkey binding as text: the stored form "vk,modifiers" in the settings file, the held
// form "id,vk,modifiers" in the button's tag text, the hotkey text shown in its tooltip, and the
// conversions between the program's modifier code and the system's two flag sets. Portable: no
// window code.
#pragma once
#include <optional>
#include <string>

#include "settings.h"

namespace hotkeys {

// The program's own modifier code: Ctrl 1, Shift 2, Alt 4, added together.
constexpr int kCtrl = 1;
constexpr int kShift = 2;
constexpr int kAlt = 4;
constexpr int kKnownModifiers = kCtrl | kShift | kAlt;

constexpr int kFirstHotkeyId = 33001;

constexpr const char* kEffectButtonPrefix = "按钮_音效";
constexpr const char* kFirstEffectButton = "按钮_音效1";
constexpr const char* kStopButton = "按钮_停止播放";

constexpr const char* kTooltipPrefix = "快捷键:";
constexpr const char* kNoHotkeyTooltip = "右键设置快捷键";

struct HotkeyBinding {
  int id = 0;  // 0: not registered
  int vk = 0;  // 0: no hotkey
  int modifiers = 0;
};

// A stored value as read. Its two fields are kept as they were read, since the held form repeats
// them. vk is 0 (no hotkey) for a value without leading digits and also for one nobody could mean:
// a key code outside 1..255 or a modifier value that is negative or above 255. Of the modifier
// value only the Ctrl, Shift and Alt bits count; the bits of 8 and above are dropped.
struct StoredBinding {
  std::string vkText;
  std::string modifierText;
  int vk = 0;
  int modifiers = 0;
};
StoredBinding ParseStored(const std::string& value);
// "vk,modifiers" in decimal, as the dialog writes it.
std::string StoredText(int vk, int modifiers);

// "id,vkText,modifierText".
std::string HeldText(int id, const std::string& vkText, const std::string& modifierText);
// The held form read back: id as the leading integer, vk and modifiers each cut to one byte
// (an empty tag gives 0, 0, 0).
HotkeyBinding ParseHeld(const std::string& tag);
int HeldId(const std::string& tag);

// "Ctrl + Shift + Alt + " as set, then the key as the one character whose code is vk (no key-name
// table: 112, F1, shows as "p"). Empty when vk is 0.
std::string HotkeyText(int vk, int modifiers);
// The tooltip of a button with this binding: "快捷键:" and the hotkey text, or "右键设置快捷键"
// when vk is 0.
std::string TooltipText(int vk, int modifiers);

// RegisterHotKey's flags (MOD_CONTROL 2, MOD_SHIFT 4, MOD_ALT 1) for the known modifier bits.
unsigned RegistrationFlags(int modifiers);
// The hotkey entry control's flags (HOTKEYF_CONTROL 2, HOTKEYF_SHIFT 1, HOTKEYF_ALT 4) and back;
// HOTKEYF_EXT (8) has no counterpart and is dropped.
int EntryFlags(int modifiers);
int ModifiersFromEntry(int flags);

// The settings key of a button's binding by its layout name: "btn" and the number that ends an
// effect button's name, "btn_stop" for the stop button; none for any other control.
std::optional<settings::Key> HotkeySettingOf(const std::string& layoutName);
// The key's name alone ("btn123"), empty for a control that has no binding.
std::string HotkeyKey(const std::string& layoutName);

// Hands out registration ids from 33001 upwards; every id once only, used or refused.
class IdAllocator {
 public:
  int Take() { return next_++; }
  // 0 before the first id.
  int Last() const { return next_ == kFirstHotkeyId ? 0 : next_ - 1; }
  bool Issued(int id) const { return id >= kFirstHotkeyId && id < next_; }

 private:
  int next_ = kFirstHotkeyId;
};

}  // namespace hotkeys
