/*
 * Implements the test helpers: a temporary folder holding the settings file, and a panel window
 * that plays the host role for the hotkeys code, keeping tags, routes, played captions and stops
 * in memory. The panel's window procedure hands WM_HOTKEY with an issued id to the dispatch, so a
 * registered hotkey reaches PlayEffectButton or StopClip. Tooltip reads find the tooltip control
 * the panel window owns on this thread and ask it for one button's tool. Pump and PumpUntil drain
 * the thread's queue, relaying each message to the tooltip first, which tests need after injected
 * keys.
 */
#include "test_panel.h"

#include <commctrl.h>

#include <functional>

#include "binding.h"

namespace hotkeystest {

// Order matters: the start-up tests rely on 44 before 7 and 123 before 12, and each button gets
// control id 2001 onward in this order.
const std::vector<ButtonSpec> kPanelButtons = {
    {"按钮_音效44", "搞笑1"},      {"按钮_音效7", "暴笑声"},   {"按钮_音效123", "吹一声口哨"},
    {"按钮_音效12", "牵手成功"},   {"按钮_音效1", "群众笑声"}, {"按钮_自定义音效_1", "自定义"},
    {"按钮_停止播放", "停止播放"},
};

namespace {

constexpr char kClassName[] = "HotkeysTestPanel";

void RegisterPanelClass(WNDPROC procedure) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);  // fails harmlessly when already registered
}

}  // namespace

TestFolder::TestFolder() {
  char temp[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, temp);
  static int serial = 0;
  // Process id plus serial keeps folders apart across panels and parallel test processes; the
  // second folder in process 1234 ends in "hotkeys-test-1234-2".
  path_ = std::string(temp) + "hotkeys-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  CreateDirectoryA(path_.c_str(), nullptr);
  // The trailing backslash lets SettingsFile append the file name directly; the destructor strips
  // it again for RemoveDirectoryA.
  path_ += "\\";
}

TestFolder::~TestFolder() {
  DeleteFileA(SettingsFile().c_str());
  // RemoveDirectoryA succeeds only on an empty folder, so any file besides the settings file keeps
  // the folder.
  RemoveDirectoryA(path_.substr(0, path_.size() - 1).c_str());
}

std::string TestFolder::Read() const {
  // FILE_SHARE_WRITE allows the read while another handle still has the file open for writing.
  HANDLE file = CreateFileA(SettingsFile().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

void TestFolder::Write(const std::string& text) const {
  // CREATE_ALWAYS truncates, so each Write replaces the whole file.
  HANDLE file = CreateFileA(SettingsFile().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

TestPanel::TestPanel(const hotkeystest::TestFolder& folder, const std::vector<ButtonSpec>& buttons, bool shown)
    : folder_(folder.Path()) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_HOTKEY_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterPanelClass(WindowProc);
  window_ = CreateWindowExA(0, kClassName, "", WS_POPUP | (shown ? WS_VISIBLE : 0), 100, 100, 472, 610, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  // Messages sent during CreateWindowExA arrive before this pointer is stored, which is why
  // WindowProc checks panel for null.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  int id = 2000;
  int left = 8;
  for (const ButtonSpec& spec : buttons) {
    HWND button =
        CreateWindowExA(0, "Button", spec.caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, left, 40, 64, 32, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(++id)), GetModuleHandleA(nullptr), nullptr);
    buttons_.emplace_back(spec.name, button);
    // Buttons sit in one row, 64 px wide with a 2 px gap.
    left += 66;
  }
}

TestPanel::~TestPanel() {
  // The hotkeys of the window go with it.
  if (IsWindow(window_)) DestroyWindow(window_);
}

LRESULT CALLBACK TestPanel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* panel = reinterpret_cast<TestPanel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // As the program's main window does it: issued ids go to the dispatch, others are ignored.
  if (panel && message == WM_HOTKEY) {
    ++panel->hotkeyMessages;
    const int id = static_cast<int>(wParam);
    // Ids not issued by the hotkeys code are counted in hotkeyMessages but never dispatched.
    if (hotkeys::IsIssuedId(id)) hotkeys::DispatchHotkey(*panel, id);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<HWND> TestPanel::ButtonsNamed(const std::string& prefix) const {
  std::vector<HWND> found;
  for (const auto& [name, button] : buttons_)
    if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(button);
  return found;
}

HWND TestPanel::Find(const std::string& layoutName) const {
  for (const auto& [name, button] : buttons_)
    if (name == layoutName) return button;
  return nullptr;
}

std::string TestPanel::NameOf(HWND control) const {
  for (const auto& [name, button] : buttons_)
    if (button == control) return name;
  return "";
}

std::string TestPanel::Tag(HWND control) const {
  const auto found = tags_.find(control);
  // A control never given a tag reads as "".
  return found == tags_.end() ? "" : found->second;
}

void TestPanel::PlayEffectButton(HWND button) {
  char caption[256] = "";
  // Captions longer than 255 bytes are cut.
  GetWindowTextA(button, caption, sizeof caption);
  played.push_back(caption);
}

namespace {

struct TooltipSearch {
  HWND owner;
  HWND found;
};

BOOL CALLBACK FindTooltipOf(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<TooltipSearch*>(lParam);
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  // The owner check picks the panel's own tooltip control, not one owned by another window on this
  // thread.
  if (lstrcmpiA(name, TOOLTIPS_CLASSA) == 0 && GetWindow(window, GW_OWNER) == search->owner) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND TestPanel::TooltipWindow() const {
  TooltipSearch search{window_, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindTooltipOf, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::optional<std::string> TestPanel::Tooltip(HWND button) const {
  HWND tooltip = TooltipWindow();
  if (!tooltip) return std::nullopt;
  char text[1024] = "";
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.hwnd = window_;
  // A tool is looked up by the panel window plus the button handle as its id.
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = text;
  // TTM_GETTOOLINFOA fails when the button is no tool, giving std::nullopt.
  if (!SendMessageA(tooltip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool))) return std::nullopt;
  text[0] = '\0';
  tool.lpszText = text;
  // wParam carries the buffer size so longer texts are cut rather than overrun.
  SendMessageA(tooltip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
  return std::string(text);
}

bool CombinationTaken(int vk, int modifiers) {
  constexpr int kProbeId = 0xBF00;
  // Registering for the thread succeeds only if no one holds the combination; the probe is then
  // released at once so it takes nothing.
  if (RegisterHotKey(nullptr, kProbeId, hotkeys::RegistrationFlags(modifiers), static_cast<UINT>(vk))) {
    UnregisterHotKey(nullptr, kProbeId);
    return false;
  }
  return true;
}

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Relaying before dispatch lets the tooltip see mouse messages meant for the buttons.
    hotkeys::RelayToTooltip(message);  // as the program's message loop does
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    // On timeout the condition is checked once more, so a change made by the last pump still
    // counts.
    if (GetTickCount() - start > timeoutMs) return condition();
    // Waits at most 20 ms for new input instead of spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  return true;
}

}  // namespace hotkeystest
