#include "hotkeys.h"

#include <commctrl.h>

#include <unordered_set>

#include "binding.h"
#include "settings.h"

namespace hotkeys {

static_assert(kCtrl == 1 && kShift == 2 && kAlt == 4, "the stored modifier code");

namespace {

IdAllocator& Ids() {
  static IdAllocator ids;
  return ids;
}

// The one tooltip control of the main window and the buttons it already has as tools. A new
// main window (the old one gone with its tooltip) gets a new one.
struct SharedTooltip {
  HWND window = nullptr;
  HWND owner = nullptr;
  std::unordered_set<HWND> tools;
};

SharedTooltip& Tooltip() {
  static SharedTooltip tooltip;
  return tooltip;
}

HWND TooltipFor(HWND mainWindow) {
  SharedTooltip& tooltip = Tooltip();
  if (tooltip.window && IsWindow(tooltip.window) && tooltip.owner == mainWindow) return tooltip.window;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  tooltip.tools.clear();
  tooltip.owner = mainWindow;
  tooltip.window = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mainWindow, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
  return tooltip.window;
}

// One button's binding from the settings file, registered; the tag text and tooltip follow.
void RegisterStoredBinding(HotkeyHost& host, const settings::Section& hotkeySection, HWND button) {
  const auto key = HotkeySettingOf(host.NameOf(button));
  if (!key) return;
  const StoredBinding stored = ParseStored(hotkeySection.Get(*key));
  if (stored.vk == 0) {
    SetButtonTooltip(host, button, kNoHotkeyTooltip);
    return;
  }
  const int id = RegisterHotkey(host, stored.vk, stored.modifiers);
  if (id == 0) return;  // refused: silent, and the stored value stays
  host.SetTag(button, HeldText(id, stored.vkText, stored.modifierText));
  SetButtonTooltip(host, button, TooltipText(stored.vk, stored.modifiers));
}

}  // namespace

int RegisterHotkey(HotkeyHost& host, int vk, int modifiers) {
  const int id = Ids().Take();
  if (!RegisterHotKey(host.MainWindow(), id, RegistrationFlags(modifiers), static_cast<UINT>(vk))) return 0;
  return id;
}

void UnregisterHotkey(HotkeyHost& host, int id) {
  if (id != 0) UnregisterHotKey(host.MainWindow(), id);
}

int LastIssuedId() { return Ids().Last(); }

bool IsIssuedId(int id) { return Ids().Issued(id); }

void SetButtonTooltip(HotkeyHost& host, HWND button, const std::string& text) {
  HWND tooltip = TooltipFor(host.MainWindow());
  if (!tooltip || !button) return;
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;  // understood by every common-controls version
  // No TTF_SUBCLASS: subclassing each of the 219 buttons was a twentieth of the start, so the
  // message loop relays the mouse instead (RelayToTooltip).
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = host.MainWindow();
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = const_cast<char*>(text.c_str());
  auto& tools = Tooltip().tools;
  if (tools.count(button)) {
    SendMessageA(tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  } else if (SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) {
    tools.insert(button);
  }
}

void RelayToTooltip(const MSG& message) {
  if (message.message < WM_MOUSEFIRST || message.message > WM_MOUSELAST) return;
  const SharedTooltip& tooltip = Tooltip();
  if (!tooltip.window || !tooltip.tools.count(message.hwnd)) return;
  SendMessageA(tooltip.window, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
}

void RegisterStoredHotkeys(HotkeyHost& host) {
  const settings::Section hotkeys = settings::Section::Read(settings::HotkeyPath(host.ProgramFolder()), "hotkey");
  HWND first = host.Find(kFirstEffectButton);
  for (HWND button : host.ButtonsNamed(kEffectButtonPrefix)) {
    RegisterStoredBinding(host, hotkeys, button);
    if (button != first) host.RouteEvents(button, first);
  }
  if (HWND stop = host.Find(kStopButton)) RegisterStoredBinding(host, hotkeys, stop);
}

void DispatchHotkey(HotkeyHost& host, int id) {
  if (id == 0) return;
  if (HWND stop = host.Find(kStopButton); stop && HeldId(host.Tag(stop)) == id) {
    host.StopClip();
    return;
  }
  // No index from id to button: the tags are read afresh at each press.
  for (HWND button : host.ButtonsNamed(kEffectButtonPrefix)) {
    if (HeldId(host.Tag(button)) == id) {
      host.PlayEffectButton(button);
      return;
    }
  }
}

}  // namespace hotkeys
