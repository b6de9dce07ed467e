/*
 * Runs the capture dialog for one button's hotkey. Create makes the hidden popup through
 * win::ObjectWindowProc; WM_CREATE builds the label and the two buttons, then OnCreated adds the
 * entry control, preset from the button's tag text. RunModal disables the main window and pumps
 * messages until WM_NCDESTROY clears window_. OK registers the new combination before releasing
 * the old id, then updates the settings value, tag text and tooltip together; an empty entry
 * deletes the setting and clears the tag and tooltip. Cancel, OK, WM_CLOSE, the end of RunModal
 * and the destructor all leave through Close, which re-enables the owner.
 */
#include "hotkey_dialog.h"

#include <commctrl.h>

#include "binding.h"
#include "settings.h"

namespace hotkeys {

namespace {

constexpr const char* kDesignTitle = "设置快捷键";
constexpr const char* kTitlePrefix = "修改快捷键:";
constexpr const char* kRefusedText = "注册快捷键失败！";
constexpr const char* kRefusedCaption = "错误";

// The buffer is the reported length plus one for the terminator, then cut to the count
// GetWindowTextA copied, so a shorter text or a failed read (0) leaves no trailing zeros; length 5
// reserves 6 bytes and keeps 5.
std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], length + 1)));
  return text;
}

// The class wraps the shared ObjectWindowProc, which passes messages on to the HotkeyDialog given
// at creation; a second dialog reuses the class the first one registered.
void RegisterDialogClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = HotkeyDialog::kClassName;
  RegisterClassExA(&windowClass);  // fails harmlessly once registered
}

// Every child gets WS_CHILD | WS_VISIBLE, its id as the menu handle and the stock GUI font; when
// creation fails it returns null and the font is skipped.
HWND MakeChild(HWND parent, DWORD exStyle, const char* className, const char* text, DWORD style, int left, int top,
               int width, int height, int id) {
  HWND child =
      CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (child) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return child;
}

}  // namespace

HotkeyDialog::HotkeyDialog(HotkeyHost& host, HWND target) : host_(host), target_(target) {}

HotkeyDialog::~HotkeyDialog() {
  if (window_) Close();
}

bool HotkeyDialog::Create() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterDialogClass(instance, win::ObjectWindowProc<HotkeyDialog>);
  // Centred on the primary screen: on a screen 1920 pixels wide the left edge is (1920 - 301) / 2
  // = 809.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  // Passing this lets OnWindowCreating store window_ during creation, so WM_CREATE and OnCreated
  // can already use it; the returned handle is not kept, and window_ decides the result.
  CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_APPWINDOW, kClassName, kDesignTitle,
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, left, top, kWidth, kHeight, host_.MainWindow(),
                  nullptr, instance, this);
  return window_ != nullptr;
}

void HotkeyDialog::RunModal() {
  if (!window_) return;
  HWND owner = host_.MainWindow();
  // Disabled while the dialog is open, and enabled again before the dialog goes, so the
  // activation returns to it.
  ownerDisabled_ = owner && IsWindowEnabled(owner);
  if (ownerDisabled_) EnableWindow(owner, FALSE);
  ShowWindow(window_, SW_SHOW);
  SetFocus(entry_);
  MSG message;
  while (window_) {
    // 0 means this loop took WM_QUIT from the queue, so the quit is posted again with its exit
    // code for the caller's loop; -1 is an error and just leaves.
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));  // the outer loop ends too
      break;
    }
    if (got < 0) break;
    // Esc becomes a posted WM_CLOSE before IsDialogMessageA sees it.
    if (OnEscapeKey(message)) continue;
    if (window_ && IsDialogMessageA(window_, &message)) continue;  // Tab, and Enter as OK
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The window still exists here only when the loop broke on a quit or an error.
  if (window_) Close();
}

LRESULT HotkeyDialog::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      MakeChild(window, 0, "Static", "设置快捷键:", SS_LEFT, 8, 16, 80, 22, kLabelId);
      MakeChild(window, 0, "Button", "确定", WS_TABSTOP | BS_DEFPUSHBUTTON, 24, 56, 88, 24, kOkId);
      MakeChild(window, 0, "Button", "取消", WS_TABSTOP | BS_PUSHBUTTON, 176, 56, 88, 24, kCancelId);
      OnCreated();
      return 0;
    case WM_COMMAND:
      // Only clicks on OK and Cancel act; other command notifications are absorbed.
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kOkId) OnOkClicked();
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCancelId) OnCancelClicked();
      return 0;
    // Names OK as the default button, which IsDialogMessageA uses when Enter is pressed.
    case DM_GETDEFID: return MAKELRESULT(kOkId, DC_HASDEFID);
    case WM_CLOSE:
      OnCancelClicked();  // the close box and Esc: as Cancel
      return 0;
    // Clearing both handles ends RunModal's loop and makes IsOpen false, whatever destroyed the
    // window.
    case WM_NCDESTROY:
      window_ = nullptr;
      entry_ = nullptr;
      return DefWindowProcA(window, message, wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

void HotkeyDialog::OnCreated() {
  // The title is the prefix plus the target button's own caption.
  SetWindowTextA(window_, (kTitlePrefix + TextOf(target_)).c_str());
  // The held tag presets the entry: tag "33005,65,3" (Ctrl+Shift) becomes vk 65 with entry flags
  // 2|1 = 3, so the entry shows Ctrl+Shift+A.
  const HotkeyBinding held = ParseHeld(host_.Tag(target_));
  captured_.virtualKey = static_cast<UINT>(held.vk);
  captured_.modifiers = static_cast<UINT>(EntryFlags(held.modifiers));
  entry_ = MakeChild(window_, WS_EX_CLIENTEDGE, HOTKEY_CLASSA, "", WS_TABSTOP | WS_CLIPSIBLINGS | WS_BORDER, 96, 16,
                     184, 22, kEntryId);
  // Second in the tab order, after the label, so Tab goes entry, OK, Cancel.
  SetWindowPos(entry_, GetDlgItem(window_, kLabelId), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // HKM_SETHOTKEY takes the key in the low byte and the flags in the high byte, the same layout
  // HKM_GETHOTKEY returns.
  SendMessageA(entry_, HKM_SETHOTKEY, MAKEWORD(captured_.virtualKey, captured_.modifiers), 0);
}

void HotkeyDialog::OnOkClicked() {
  const auto value = static_cast<WORD>(SendMessageA(entry_, HKM_GETHOTKEY, 0, 0));
  captured_.virtualKey = LOBYTE(value);
  captured_.modifiers = HIBYTE(value);
  const auto key = HotkeySettingOf(host_.NameOf(target_));
  // A target with no settings key changes nothing and leaves the dialog open.
  if (!key) return;
  const std::string path = settings::HotkeyPath(host_.ProgramFolder());
  const int vk = static_cast<int>(captured_.virtualKey);
  const int heldId = HeldId(host_.Tag(target_));
  if (vk != 0) {
    // Entry flags back to the program's code, with HOTKEYF_EXT dropped: flags 2|4 (Ctrl+Alt)
    // become 1 + 4 = 5.
    const int modifiers = ModifiersFromEntry(static_cast<int>(captured_.modifiers));
    // The new combination first: if it is refused, the old binding is still whole.
    const int id = RegisterHotkey(host_, vk, modifiers);
    // The refused id stays used up, and the dialog remains open so another combination can be
    // tried.
    if (id == 0) {
      MessageBoxA(nullptr, kRefusedText, kRefusedCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
      return;
    }
    UnregisterHotkey(host_, heldId);
    // The stored value, tag text and tooltip change only after the system has accepted the key, so
    // all three describe the same registered binding.
    settings::Write(path, *key, StoredText(vk, modifiers));
    host_.SetTag(target_, HeldText(id, std::to_string(vk), std::to_string(modifiers)));
    SetButtonTooltip(host_, target_, TooltipText(vk, modifiers));
  } else {
    // An emptied entry unbinds: setting removed, id released, tag blanked and the tooltip back to
    // the right-click hint.
    settings::DeleteSetting(path, key->section, key->name);
    UnregisterHotkey(host_, heldId);
    host_.SetTag(target_, "");
    SetButtonTooltip(host_, target_, kNoHotkeyTooltip);
  }
  Close();
}

void HotkeyDialog::OnCancelClicked() { Close(); }

bool HotkeyDialog::OnEscapeKey(const MSG& message) {
  // Only an Esc key-down aimed at the dialog or one of its children counts; Esc for any other
  // window goes on to normal dispatch.
  if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || !window_) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  PostMessageA(window_, WM_CLOSE, 0, 0);
  return true;
}

void HotkeyDialog::Close() {
  // Clearing the flag keeps a second Close from enabling the owner again, and a main window
  // already disabled at opening stays disabled.
  if (ownerDisabled_) EnableWindow(host_.MainWindow(), TRUE);
  ownerDisabled_ = false;
  if (window_) DestroyWindow(window_);
}

void OpenHotkeyDialog(HotkeyHost& host, HWND button) {
  // Only the effect buttons and the stop button have bindings; the custom slots never get here.
  if (!button || !HotkeySettingOf(host.NameOf(button))) return;
  // The dialog lives on this stack frame for the whole modal run, so its destructor closes
  // whatever is still open.
  HotkeyDialog dialog(host, button);
  if (dialog.Create()) dialog.RunModal();
}

}  // namespace hotkeys
