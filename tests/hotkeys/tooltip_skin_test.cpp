// The buttons' tooltips (told of the mouse by the message loop) on buttons the skin hooks (it swaps
// their window procedures): whichever comes first, the skin still sees the mouse and draws the hot
// look, the tooltip still pops up over the button, and clicks still reach the window.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hotkeys.h"
#include "test_host.h"
#include "test_panel.h"

namespace {

using hotkeystest::PumpUntil;
using skintest::TestHost;

// Only what the tooltips need of the main window.
class SkinHost : public hotkeys::HotkeyHost {
 public:
  explicit SkinHost(HWND main) : main_(main) {}
  HWND MainWindow() const override { return main_; }
  std::string ProgramFolder() const override { return ""; }
  std::vector<HWND> ButtonsNamed(const std::string&) const override { return {}; }
  HWND Find(const std::string&) const override { return nullptr; }
  std::string NameOf(HWND) const override { return ""; }
  std::string Tag(HWND) const override { return ""; }
  void SetTag(HWND, const std::string&) override {}
  void RouteEvents(HWND, HWND) override {}
  void PlayEffectButton(HWND) override {}
  void StopClip() override {}

 private:
  HWND main_;
};

void NoStripCallback(int) {}

std::vector<DWORD> PixelsOf(HWND window) {
  UpdateWindow(window);
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  HDC copy = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  SelectObject(copy, previous);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<size_t>(client.right) * client.bottom);
  GetDIBits(copy, bitmap, 0, client.bottom, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(window, dc);
  return pixels;
}

HWND TooltipOf(HWND owner) {
  for (HWND window = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); window;
       window = FindWindowExA(nullptr, window, TOOLTIPS_CLASSA, nullptr)) {
    if (GetWindow(window, GW_OWNER) == owner) return window;
  }
  return nullptr;
}

std::string TextOf(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The pointer moves onto the button: the skin's hot look is drawn and the tooltip shows the text.
void ExpectHoverAndClick(TestHost& host, HWND button, const std::string& tip, const char* label) {
  HWND tooltip = TooltipOf(host.main);
  ASSERT_NE(tooltip, nullptr) << label;
  SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, 50);
  // Off the button first, so the skin's look and the tooltip start from rest.
  SetCursorPos(0, 0);
  SendMessageA(button, WM_MOUSELEAVE, 0, 0);
  SendMessageA(tooltip, TTM_POP, 0, 0);
  const std::vector<DWORD> rest = PixelsOf(button);

  RECT rect{};
  GetWindowRect(button, &rect);
  SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  const int x = (rect.right - rect.left) / 2;
  const int y = (rect.bottom - rect.top) / 2;
  // As the message loop delivers it: the outermost procedure first, whichever that is.
  PostMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tooltip) != FALSE; })) << label << ": the tooltip pops up";
  EXPECT_EQ(TextOf(tooltip), tip) << label;
  EXPECT_NE(PixelsOf(button), rest) << label << ": the skin draws the hot look";
  EXPECT_TRUE(GetWindowLongA(button, GWL_STYLE) & BS_OWNERDRAW) << label << ": dressed by the skin";

  const int id = GetDlgCtrlID(button);
  host.log.clickedIds.clear();
  SendMessageA(button, BM_CLICK, 0, 0);
  EXPECT_EQ(std::count(host.log.clickedIds.begin(), host.log.clickedIds.end(), id), 1) << label << ": one click";
  SetCursorPos(0, 0);
}

TEST(TooltipOverSkin, TooltipAddedToAButtonTheSkinHasDressed) {
  TestHost host;
  host.Skin(NoStripCallback);
  host.Show();
  SkinHost tips(host.main);
  HWND button = host.effectButtons[0];
  hotkeys::SetButtonTooltip(tips, button, "快捷键:Ctrl + Shift + A");
  ExpectHoverAndClick(host, button, "快捷键:Ctrl + Shift + A", "dressed first");
  // Setting the text again replaces it.
  hotkeys::SetButtonTooltip(tips, button, "右键设置快捷键");
  ExpectHoverAndClick(host, button, "右键设置快捷键", "text replaced");
  EXPECT_EQ(SendMessageA(TooltipOf(host.main), TTM_GETTOOLCOUNT, 0, 0), 1);
}

// The buttons of pages 2 to 5 are hidden at start-up: they get their tooltips first and are
// dressed by the skin only when first shown.
TEST(TooltipOverSkin, ButtonDressedAfterItGotItsTooltip) {
  TestHost host;
  HWND hidden =
      CreateWindowExA(0, "Button", "狗叫", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 24, 200, 64, 32, host.main,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(1100)), GetModuleHandleA(nullptr), nullptr);
  host.Skin(NoStripCallback);
  host.Show();
  SkinHost tips(host.main);
  hotkeys::SetButtonTooltip(tips, hidden, "快捷键:Alt + 1");
  ShowWindow(hidden, SW_SHOWNA);
  EXPECT_TRUE(PumpUntil([&] { return (GetWindowLongA(hidden, GWL_STYLE) & BS_OWNERDRAW) != 0; }))
      << "the skin dresses the button once shown";
  ExpectHoverAndClick(host, hidden, "快捷键:Alt + 1", "tooltip first");
}

// A main window made again (as in a second test of one process) gets a tooltip control of its own.
TEST(TooltipOverSkin, EachMainWindowHasItsOwnTooltipControl) {
  HWND first = nullptr;
  {
    TestHost host;
    SkinHost tips(host.main);
    hotkeys::SetButtonTooltip(tips, host.effectButtons[0], "快捷键:A");
    first = TooltipOf(host.main);
    ASSERT_NE(first, nullptr);
  }
  EXPECT_FALSE(IsWindow(first)) << "the tooltip control goes with its main window";
  TestHost host;
  SkinHost tips(host.main);
  hotkeys::SetButtonTooltip(tips, host.effectButtons[1], "快捷键:B");
  HWND second = TooltipOf(host.main);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SendMessageA(second, TTM_GETTOOLCOUNT, 0, 0), 1);
}

}  // namespace
