// The skin layer driven through messages in a window laid out like the main window.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "button_face.h"
#include "gdi_object_count.h"
#include "gdiplus_session.h"
#include "skin.h"
#include "page_tabs.h"
#include "test_host.h"

namespace {

using skintest::Pump;
using skintest::TestHost;

// The strip's callback has no context, so it reports here.
struct StripReport {
  int calls = 0;
  int lastItem = 0;
};
StripReport stripReport;

void RecordStripItem(int item) {
  ++stripReport.calls;
  stripReport.lastItem = item;
}

LPARAM ClientPoint(int x, int y) { return MAKELPARAM(x, y); }

LPARAM ScreenPoint(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return MAKELPARAM(point.x, point.y);
}

void Click(HWND window, int x, int y, UINT down = WM_LBUTTONDOWN) {
  SendMessageA(window, down, MK_LBUTTON, ClientPoint(x, y));
  SendMessageA(window, WM_LBUTTONUP, 0, ClientPoint(x, y));
}

// A bitmap's or a window's pixels as 32-bit top-down rows.
std::vector<DWORD> PixelsOf(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info = skin::TopDownInfo(width, height);
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  if (!GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS)) pixels.clear();
  for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

// What a window shows, once it has painted everything pending.
std::vector<DWORD> Shown(HWND window) {
  UpdateWindow(window);
  RECT client{};
  GetClientRect(window, &client);
  HDC windowDc = GetDC(window);
  HDC copyDc = CreateCompatibleDC(windowDc);
  HBITMAP copy = CreateCompatibleBitmap(windowDc, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(copyDc, copy);
  BitBlt(copyDc, 0, 0, client.right, client.bottom, windowDc, 0, 0, SRCCOPY);
  SelectObject(copyDc, previous);
  std::vector<DWORD> pixels = PixelsOf(copyDc, copy, client.right, client.bottom);
  DeleteObject(copy);
  DeleteDC(copyDc);
  ReleaseDC(window, windowDc);
  return pixels;
}

// One shown, skinned host for the whole suite: showing a window under Wine takes a while. Each
// test leaves the window as it found it (restored, first tab selected).
class SkinnedHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared = new TestHost;
    shared->Skin(RecordStripItem);
    shared->Show();
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  void SetUp() override {
    host.pageStrip->Select(1);
    host.log = skintest::HostLog{};
    stripReport = StripReport{};
  }
  static TestHost* shared;
  TestHost& host = *shared;
};
TestHost* SkinnedHost::shared = nullptr;

TEST(PageStripItems, FirstTabAddedIsSelected) {
  TestHost host;
  stripReport = StripReport{};
  host.Skin(RecordStripItem);
  EXPECT_EQ(host.pageStrip->ItemCount(), 6);
  EXPECT_EQ(host.pageStrip->SelectedItem(), 1);
  EXPECT_EQ(stripReport.calls, 0);
}

// Tabs are 70 pixels wide and 3 apart, drawn in the lower 28 pixels of the 42-pixel label.
TEST_F(SkinnedHost, StripClickSelectsTheTabUnderThePointer) {
  struct Case {
    int x, y;
    int item;  // 0: nothing is chosen
  };
  const Case cases[] = {
      {0, 30, 1},   {35, 30, 1},  {69, 30, 1},  {70, 30, 0},  {72, 30, 0},  {73, 30, 2},
      {142, 30, 2}, {143, 30, 0}, {146, 30, 3}, {219, 30, 4}, {300, 30, 5}, {365, 30, 6},
      {434, 41, 6}, {435, 30, 0}, {450, 30, 0}, {35, 14, 1},  {35, 13, 0},  {200, 2, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    host.pageStrip->Select(c.item == 1 ? 2 : 1);
    const int before = host.pageStrip->SelectedItem();
    stripReport = StripReport{};
    Click(host.strip, c.x, c.y);
    if (c.item == 0) {
      EXPECT_EQ(stripReport.calls, 0) << "case " << i << " at x " << c.x << ": got item " << stripReport.lastItem
                                      << ", expected none";
      EXPECT_EQ(host.pageStrip->SelectedItem(), before) << "case " << i << " at x " << c.x;
    } else {
      EXPECT_EQ(stripReport.calls, 1) << "case " << i << " at x " << c.x;
      EXPECT_EQ(stripReport.lastItem, c.item) << "case " << i << " at x " << c.x;
      EXPECT_EQ(host.pageStrip->SelectedItem(), c.item) << "case " << i << " at x " << c.x;
    }
  }
}

TEST_F(SkinnedHost, StripSelectCallsBackOnlyForItemsItHas) {
  const struct {
    int item;
    int expectedSelected;
    int expectedCalls;
  } cases[] = {{4, 4, 1}, {6, 6, 1}, {0, 6, 0}, {7, 6, 0}, {-1, 6, 0}, {1, 1, 1}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    stripReport = StripReport{};
    host.pageStrip->Select(cases[i].item);
    EXPECT_EQ(host.pageStrip->SelectedItem(), cases[i].expectedSelected)
        << "case " << i << ": Select(" << cases[i].item << ")";
    EXPECT_EQ(stripReport.calls, cases[i].expectedCalls) << "case " << i << ": Select(" << cases[i].item << ")";
  }
}

// A plain label lets clicks fall through; the strip must take them.
TEST_F(SkinnedHost, StripTakesItsOwnClicks) {
  EXPECT_EQ(SendMessageA(host.strip, WM_NCHITTEST, 0, ScreenPoint(host.strip, 100, 30)), HTCLIENT);
  POINT inTab4{16 + 3 * 73 + 35, 80 + 30};
  ClientToScreen(host.main, &inTab4);
  EXPECT_EQ(WindowFromPoint(inTab4), host.strip);
}

TEST_F(SkinnedHost, CaptionBarDragsTheWindowAndTheRestIsClient) {
  const struct {
    int x, y;
    LRESULT expected;
  } cases[] = {
      {2, 2, HTCAPTION},   {200, 12, HTCAPTION}, {406, 12, HTCAPTION}, {200, 24, HTCAPTION},
      {200, 25, HTCLIENT}, {423, 12, HTCLIENT},  {455, 12, HTCLIENT},  {300, 300, HTCLIENT},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const LRESULT got = SendMessageA(host.main, WM_NCHITTEST, 0, ScreenPoint(host.main, cases[i].x, cases[i].y));
    EXPECT_EQ(got, cases[i].expected) << "case " << i << " at (" << cases[i].x << "," << cases[i].y << ")";
  }
}

TEST_F(SkinnedHost, CloseButtonRequestsCloseOnlyWhenReleasedOnIt) {
  const struct {
    int downX, upX;
    int expectedCloses;
  } cases[] = {{455, 455, 1}, {445, 468, 1}, {455, 300, 0}, {455, 423, 0}, {300, 455, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    host.log.closeRequests = 0;
    SendMessageA(host.main, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(cases[i].downX, 12));
    SendMessageA(host.main, WM_LBUTTONUP, 0, ClientPoint(cases[i].upX, 12));
    EXPECT_EQ(host.log.closeRequests, cases[i].expectedCloses)
        << "case " << i << ": pressed at x " << cases[i].downX << ", released at x " << cases[i].upX;
    EXPECT_TRUE(IsWindowVisible(host.main)) << "case " << i;
    EXPECT_FALSE(IsIconic(host.main)) << "case " << i;
  }
}

TEST_F(SkinnedHost, MinimiseButtonMinimises) {
  Click(host.main, 423, 12);
  EXPECT_TRUE(IsIconic(host.main));
  EXPECT_EQ(host.log.closeRequests, 0);
  ShowWindow(host.main, SW_RESTORE);
  EXPECT_FALSE(IsIconic(host.main));
}

TEST_F(SkinnedHost, WindowIsBorderlessWithTheProgramIcon) {
  RECT window{}, client{};
  GetWindowRect(host.main, &window);
  GetClientRect(host.main, &client);
  EXPECT_EQ(window.right - window.left, 472);
  EXPECT_EQ(window.bottom - window.top, 610);
  EXPECT_EQ(client.right, 472);
  EXPECT_EQ(client.bottom, 610);
  EXPECT_EQ(GetWindowTextLengthA(host.main), 0);
  const HICON programIcon = LoadIconA(GetModuleHandleA(nullptr), "DEFAULT_ICON");
  ASSERT_NE(programIcon, nullptr);
  EXPECT_EQ(host.windowSkin->Icon(), programIcon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(host.main, WM_GETICON, ICON_BIG, 0)), programIcon);
  EXPECT_NE(SendMessageA(host.main, WM_GETICON, ICON_SMALL, 0), 0);
}

// Owner drawing must not take the clicks away from the program, nor a quick second click.
TEST_F(SkinnedHost, ButtonClicksStillReachTheProgram) {
  for (size_t i = 0; i < host.effectButtons.size(); ++i) {
    const LONG type = GetWindowLongA(host.effectButtons[i], GWL_STYLE) & BS_TYPEMASK;
    EXPECT_EQ(type, BS_OWNERDRAW) << "button " << i;
  }
  char caption[64] = {};
  GetWindowTextA(host.effectButtons[0], caption, sizeof caption);
  EXPECT_STREQ(caption, "群众笑声");
  EXPECT_EQ(GetWindowLongA(host.group, GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);

  const struct {
    HWND button;
    UINT secondDown;  // 0: a single click
    size_t expectedClicks;
    WORD id;
  } cases[] = {
      {host.effectButtons[0], 0, 1, skintest::kFirstEffectId},
      {host.effectButtons[2], WM_LBUTTONDBLCLK, 2, skintest::kFirstEffectId + 2},
      {host.stopButton, 0, 1, skintest::kStopButtonId},
      {host.linkButtons[2], WM_LBUTTONDBLCLK, 2, skintest::kLinkButtonId},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    host.log.clickedIds.clear();
    Click(cases[i].button, 10, 10);
    if (cases[i].secondDown) Click(cases[i].button, 10, 10, cases[i].secondDown);
    EXPECT_EQ(host.log.clickedIds.size(), cases[i].expectedClicks) << "case " << i;
    for (WORD id : host.log.clickedIds) EXPECT_EQ(id, cases[i].id) << "case " << i;
  }
  host.log.clickedIds.clear();
  SendMessageA(host.effectButtons[1], BM_CLICK, 0, 0);
  ASSERT_EQ(host.log.clickedIds.size(), 1u);
  EXPECT_EQ(host.log.clickedIds[0], skintest::kFirstEffectId + 1);
}

TEST_F(SkinnedHost, LabelsAndSliderAreDrawnOverTheBackground) {
  HDC dc = GetDC(host.main);
  const struct {
    HWND control;
    const char* name;
    bool nullBrush;
    bool transparent;
  } cases[] = {
      {host.outputLabel, "output label", true, true},
      {host.volumeLabel, "volume label", true, true},
      {host.slider, "slider", false, false},
      {host.plainLabel, "plain label", false, false},
  };
  const HBRUSH nullBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SetBkMode(dc, OPAQUE);
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(host.main, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(cases[i].control)));
    EXPECT_NE(brush, nullptr) << "case " << i << " (" << cases[i].name << ")";
    EXPECT_EQ(brush == nullBrush, cases[i].nullBrush) << "case " << i << " (" << cases[i].name << ")";
    EXPECT_EQ(GetBkMode(dc) == TRANSPARENT, cases[i].transparent) << "case " << i << " (" << cases[i].name << ")";
  }
  // The slider's brush is the backdrop, not the system's grey.
  const auto sliderBrush = reinterpret_cast<HBRUSH>(
      SendMessageA(host.main, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(host.slider)));
  EXPECT_NE(sliderBrush, GetSysColorBrush(COLOR_BTNFACE));
  LOGBRUSH info{};
  GetObjectA(sliderBrush, sizeof info, &info);
  EXPECT_EQ(info.lbStyle, static_cast<UINT>(BS_PATTERN));
  ReleaseDC(host.main, dc);
}

// What the window shows is the picture with the panels' tint blended over it: the tab control and
// the group box paint no grey of their own.
TEST_F(SkinnedHost, PanelsTintThePictureUnderThem) {
  size_t bytes = 0;
  const void* jpeg = skin::BackgroundJpeg(&bytes);
  skin::Bitmap picture = skin::DecodePicture(jpeg, bytes);
  ASSERT_TRUE(picture);
  HDC pictureDc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(pictureDc, picture.Get());
  RedrawWindow(host.main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  HDC windowDc = GetDC(host.main);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const struct {
    int x, y;
    const char* where;
    COLORREF tint;
    int opacity;
  } cases[] = {
      {300, 60, "under the title", 0, 0},   {200, 300, "tab control", face, 100},
      {420, 200, "tab control", face, 100}, {200, 600, "group box", face, 30},
      {10, 560, "group box", face, 30},     {200, 10, "caption bar", RGB(0, 0, 0), 110},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const COLORREF under = GetPixel(pictureDc, c.x - 1, c.y);  // the picture is centred: 1 pixel in
    const COLORREF shown = GetPixel(windowDc, c.x, c.y);
    const auto blend = [&](int tint, int picturePart) {
      return (tint * c.opacity + picturePart * (255 - c.opacity)) / 255;
    };
    const int expected[3] = {blend(GetRValue(c.tint), GetRValue(under)), blend(GetGValue(c.tint), GetGValue(under)),
                             blend(GetBValue(c.tint), GetBValue(under))};
    const int got[3] = {GetRValue(shown), GetGValue(shown), GetBValue(shown)};
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(got[channel], expected[channel], 3)
          << "case " << i << " (" << c.where << " at " << c.x << "," << c.y << "), channel " << channel << ": got 0x"
          << std::hex << shown << ", expected R" << std::dec << expected[0] << " G" << expected[1] << " B"
          << expected[2];
    }
  }
  ReleaseDC(host.main, windowDc);
  SelectObject(pictureDc, previous);
  DeleteDC(pictureDc);
}

// Painting everything over and over, in every button state, must not leak GDI objects. Button faces are
// kept per size and look, so one pass first draws every face there is; after it the count must hold.
TEST_F(SkinnedHost, RepaintingLeaksNoGdiObjects) {
  const auto paintEveryLook = [&] {
    for (HWND button : host.effectButtons) {
      SendMessageA(button, WM_MOUSEMOVE, 0, ClientPoint(5, 5));
      RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      SendMessageA(button, BM_SETSTATE, TRUE, 0);
      RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      SendMessageA(button, BM_SETSTATE, FALSE, 0);
      SendMessageA(button, WM_MOUSELEAVE, 0, 0);
    }
    SendMessageA(host.main, WM_MOUSEMOVE, 0, ClientPoint(455, 12));
    RedrawWindow(host.main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SendMessageA(host.main, WM_MOUSELEAVE, 0, 0);
    RedrawWindow(host.main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  };
  paintEveryLook();
  Pump();
  const DWORD before = gdicount::ObjectsInUse();
  ASSERT_GT(before, 0u) << "no way to count GDI objects";
  for (int pass = 0; pass < 3; ++pass) paintEveryLook();
  Pump();
  const DWORD after = gdicount::ObjectsInUse();
  EXPECT_LE(after, before + 2) << "before " << before << ", after " << after;
}

// The upper rows of a button, above its caption: its face alone.
std::vector<DWORD> FaceRows(HWND button) {
  RECT client{};
  GetClientRect(button, &client);
  const std::vector<DWORD> pixels = Shown(button);
  const size_t rows = std::min<size_t>(6, pixels.size() / std::max<LONG>(client.right, 1));
  return std::vector<DWORD>(pixels.begin(), pixels.begin() + rows * client.right);
}

// Button faces are drawn once per size and look and reused: every look must still show, and
// going back to a look must show exactly what it showed before.
TEST_F(SkinnedHost, ButtonLooksFollowHoverAndPress) {
  HWND button = host.effectButtons[3];
  const std::vector<DWORD> idle = FaceRows(button);
  ASSERT_FALSE(idle.empty());
  SendMessageA(button, WM_MOUSEMOVE, 0, ClientPoint(5, 5));
  const std::vector<DWORD> hot = FaceRows(button);
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  const std::vector<DWORD> pressed = FaceRows(button);
  SendMessageA(button, BM_SETSTATE, FALSE, 0);
  const std::vector<DWORD> hotAgain = FaceRows(button);
  SendMessageA(button, WM_MOUSELEAVE, 0, 0);
  const std::vector<DWORD> idleAgain = FaceRows(button);
  EXPECT_NE(hot, idle);
  EXPECT_NE(pressed, hot);
  EXPECT_NE(pressed, idle);
  EXPECT_EQ(hotAgain, hot);
  EXPECT_EQ(idleAgain, idle);
  // The disabled button, of the same size, has a face of its own.
  EXPECT_NE(FaceRows(host.disabledButton), idle);
}

// A caption changed while the program runs is what the button shows at once.
TEST_F(SkinnedHost, ButtonShowsItsCaptionWhenItChanges) {
  HWND button = host.effectButtons[0];
  const std::vector<DWORD> before = Shown(button);
  SetWindowTextA(button, "打呼噜");
  const std::vector<DWORD> renamed = Shown(button);
  SetWindowTextA(button, "AK47开枪");
  const std::vector<DWORD> renamedAgain = Shown(button);
  SetWindowTextA(button, "群众笑声");
  const std::vector<DWORD> restored = Shown(button);
  EXPECT_NE(renamed, before);
  EXPECT_NE(renamedAgain, renamed);
  EXPECT_NE(renamedAgain, before);
  EXPECT_EQ(restored, before);
}

DWORD PixelOf(COLORREF colour) { return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour); }

// The playing mark is a bar along the button's bottom edge: the accent colour up to the fraction,
// a faint trace of it over the rest of the bar, and the rest of the button as it was. Moved to
// another button, or to none, it leaves the button as it was before.
TEST_F(SkinnedHost, PlayingMarkIsAnAccentBarAlongTheBottomEdge) {
  HWND button = host.effectButtons[1];
  HWND other = host.effectButtons[6];  // a wider one
  RECT client{};
  GetClientRect(button, &client);
  const int width = client.right;
  const std::vector<DWORD> plain = Shown(button);
  const std::vector<DWORD> otherPlain = Shown(other);
  ASSERT_EQ(plain.size(), static_cast<size_t>(width) * client.bottom);
  const DWORD accent = PixelOf(skin::kAccentColour);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), accent), 0) << "the plain face has no accent pixel";

  const double fractions[] = {0.0, 0.1, 0.5, 0.75, 1.0, 0.2};  // the last one: the clip started again
  for (double fraction : fractions) {
    SCOPED_TRACE("fraction " + std::to_string(fraction));
    host.windowSkin->ShowPlayingMark(button, fraction);
    const std::vector<DWORD> shown = Shown(button);
    ASSERT_EQ(shown.size(), plain.size());
    const skin::MarkBar bar = skin::MarkBarOf(width, client.bottom, fraction);
    EXPECT_EQ(bar.bottom, client.bottom) << "the bar ends at the bottom edge";
    int filled = 0, traced = 0, changedOutside = 0;
    for (int y = 0; y < client.bottom; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        const bool inBar = y >= bar.top && y < bar.bottom && x >= bar.left && x < bar.right;
        if (!inBar) {
          changedOutside += shown[i] != plain[i];
        } else if (x < bar.fillRight) {
          filled += shown[i] == accent;
        } else {
          traced += shown[i] != plain[i] && shown[i] != accent;
        }
      }
    }
    EXPECT_EQ(filled, (bar.fillRight - bar.left) * (bar.bottom - bar.top)) << "accent pixels in the filled part";
    EXPECT_EQ(traced, (bar.right - bar.fillRight) * (bar.bottom - bar.top)) << "traced pixels in the rest of the bar";
    EXPECT_EQ(changedOutside, 0) << "pixels changed outside the bar";
  }
  EXPECT_EQ(Shown(other), otherPlain) << "the other button has no mark";

  // Moved: the first button is as it was, the other shows the bar.
  host.windowSkin->ShowPlayingMark(other, 0.5);
  EXPECT_EQ(Shown(button), plain);
  const std::vector<DWORD> otherMarked = Shown(other);
  EXPECT_GT(std::count(otherMarked.begin(), otherMarked.end(), accent), 0);
  // None: both as they were.
  host.windowSkin->ShowPlayingMark(nullptr, 0.0);
  EXPECT_EQ(Shown(button), plain);
  EXPECT_EQ(Shown(other), otherPlain);
  // A window that is none of the skinned window's buttons gets no mark; the button that had it loses it.
  host.windowSkin->ShowPlayingMark(button, 1.0);
  host.windowSkin->ShowPlayingMark(host.main, 1.0);
  EXPECT_EQ(Shown(button), plain);
  host.windowSkin->ShowPlayingMark(nullptr, 0.0);
}

// The page strip's callback stands for the program showing the chosen page's buttons.
HWND stripPageButton = nullptr;
void ShowStripPageButton(int) { ShowWindow(stripPageButton, SW_SHOWNA); }

LONG ButtonType(HWND button) { return GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK; }

// Buttons hidden when the window is dressed (the other pages') look like the rest once shown,
// whether the program shows one itself or the page strip's page change does.
TEST(HiddenButtons, AreDressedWhenShown) {
  TestHost host;
  const DWORD hidden = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
  stripPageButton = CreateWindowExA(0, "Button", "掌声", hidden, 24, 168, 64, 32, host.main, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
  HWND shownDirectly = CreateWindowExA(0, "Button", "欢呼", hidden, 96, 168, 64, 32, host.main, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
  host.Skin(ShowStripPageButton);
  host.Show();
  const COLORREF grey = GetSysColor(COLOR_BTNFACE);
  const auto expectDressed = [grey](HWND button, const char* how) {
    ASSERT_TRUE(IsWindowVisible(button)) << how;
    EXPECT_EQ(ButtonType(button), BS_OWNERDRAW) << how;
    const std::vector<DWORD> face = FaceRows(button);
    ASSERT_GT(face.size(), 64u * 4) << how;
    const DWORD middle = face[64 * 4 + 32];  // row 4, in the face's gloss
    EXPECT_NE(RGB(GetBValue(middle), GetGValue(middle), GetRValue(middle)), grey) << how;
  };
  ShowWindow(shownDirectly, SW_SHOWNA);
  Pump();
  expectDressed(shownDirectly, "shown directly");
  host.pageStrip->Select(2);
  Pump();
  expectDressed(stripPageButton, "shown by the strip's page change");
  stripPageButton = nullptr;
}

// A caller that hands in its push buttons gets those dressed and no others; what is not a push
// button of the window, or is hidden, is treated as it is when the skin finds the buttons itself.
TEST(HandedInButtons, AreTheOnesDressed) {
  skin::WindowSkin windowSkin;
  windowSkin.StartUp(GetModuleHandleA(nullptr));
  TestHost host;
  TestHost other;
  HWND hidden = CreateWindowExA(0, "Button", "掌声", WS_CHILD | BS_PUSHBUTTON, 24, 168, 64, 32, host.main, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  skin::FrameOptions frame;
  frame.pushButtons = {host.effectButtons[0], host.effectButtons[1], hidden, host.combo, host.group,
                       other.effectButtons[0]};
  ASSERT_TRUE(windowSkin.SkinTopLevel(host.main, frame));
  const struct {
    HWND button;
    LONG type;
    const char* what;
  } cases[] = {
      {host.effectButtons[0], BS_OWNERDRAW, "handed in"},
      {host.effectButtons[1], BS_OWNERDRAW, "handed in"},
      {host.effectButtons[2], BS_PUSHBUTTON, "not handed in"},
      {host.group, BS_GROUPBOX, "a group box handed in"},
      {other.effectButtons[0], BS_PUSHBUTTON, "another window's button handed in"},
      {hidden, BS_PUSHBUTTON, "hidden: waits for its page"},
  };
  for (const auto& c : cases) EXPECT_EQ(ButtonType(c.button), c.type) << c.what;
  host.Show();
  ShowWindow(hidden, SW_SHOWNA);
  UpdateWindow(hidden);
  Pump();
  EXPECT_EQ(ButtonType(hidden), BS_OWNERDRAW) << "hidden, once shown";
  DestroyWindow(other.main);
  DestroyWindow(host.main);
  Pump();
}

// The skin gives the window the program's icons unless its class already carries those very
// icons, which the window then shows.
TEST(WindowIcons, AreSetUnlessTheClassCarriesThem) {
  skin::WindowSkin windowSkin;
  windowSkin.StartUp(GetModuleHandleA(nullptr));
  const HICON big = windowSkin.Icon();
  const HICON small = windowSkin.SmallIcon();
  ASSERT_NE(big, nullptr);
  ASSERT_NE(small, nullptr);
  const HICON otherIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32516));  // IDI_INFORMATION
  const struct {
    const char* className;
    HICON classBig, classSmall;
    bool windowGetsIcons;
  } cases[] = {
      {"IconlessClass", nullptr, nullptr, true},
      {"ProgramIconClass", big, small, false},
      {"OtherIconClass", otherIcon, otherIcon, true},
      {"BigOnlyClass", big, big, true},
  };
  for (const auto& c : cases) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = c.classBig;
    windowClass.hIconSm = c.classSmall;
    windowClass.lpszClassName = c.className;
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, c.className, "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr) << c.className;
    ASSERT_TRUE(windowSkin.SkinTopLevel(window, skin::FrameOptions{})) << c.className;
    const auto iconOf = [window](WPARAM which) {
      return reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, which, 0));
    };
    EXPECT_EQ(iconOf(ICON_BIG), c.windowGetsIcons ? big : nullptr) << c.className;
    EXPECT_EQ(iconOf(ICON_SMALL), c.windowGetsIcons ? small : nullptr) << c.className;
    DestroyWindow(window);
    UnregisterClassA(c.className, GetModuleHandleA(nullptr));
  }
}

// Captions of up to six Chinese characters fit a 64-pixel button on one line.
TEST(CaptionFonts, CaptionsFitTheirButtons) {
  skin::GdiplusSession gdiplus(skin::GdiplusEntryPoints::System());
  ASSERT_TRUE(gdiplus.Start());
  skin::CaptionFonts fonts;
  HDC dc = GetDC(nullptr);
  const struct {
    const char* caption;
    int buttonWidth;
  } cases[] = {{"群众笑声", 64},       {"女孩子的笑声", 64},   {"摩托车加油门", 64}, {"AK47开枪", 64},
               {"Crazy Frog特效", 96}, {"婚礼开场(女声)", 96}, {"主持人专用", 70},   {"MC喊麦专用", 70}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    HFONT font = fonts.Fit(dc, cases[i].caption, skin::CaptionRoom(cases[i].buttonWidth));
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, cases[i].caption, static_cast<int>(std::strlen(cases[i].caption)), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The face must have the Chinese glyphs, not boxes.
    WCHAR wide[32] = {};
    const int length = MultiByteToWideChar(936, 0, cases[i].caption, -1, wide, 32) - 1;
    WORD glyphs[32] = {};
    GetGlyphIndicesW(dc, wide, length, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    EXPECT_LE(size.cx, skin::CaptionRoom(cases[i].buttonWidth)) << "case " << i;
    EXPECT_LE(metrics.tmHeight, 32 - 4) << "case " << i;
    for (int g = 0; g < length; ++g) EXPECT_NE(glyphs[g], 0xFFFF) << "case " << i << ", character " << g;
  }
  ReleaseDC(nullptr, dc);
}

TEST(Background, IsA470By610Jpeg) {
  size_t bytes = 0;
  const auto* jpeg = static_cast<const unsigned char*>(skin::BackgroundJpeg(&bytes));
  ASSERT_NE(jpeg, nullptr);
  ASSERT_GT(bytes, 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[bytes - 2], 0xFF);
  EXPECT_EQ(jpeg[bytes - 1], 0xD9);
  skin::GdiplusSession gdiplus(skin::GdiplusEntryPoints::System());
  ASSERT_TRUE(gdiplus.Start());
  skin::Bitmap picture = skin::DecodePicture(jpeg, bytes);
  ASSERT_TRUE(picture);
  BITMAP info{};
  GetObjectA(picture.Get(), sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 470);
  EXPECT_EQ(info.bmHeight, 610);
}

// The program shows the background from pixels decoded when it was built; they must be the
// JPEG's (decoders may round a channel differently by one).
TEST(Background, BuiltInPixelsAreTheJpegs) {
  size_t bytes = 0;
  const void* jpeg = skin::BackgroundJpeg(&bytes);
  skin::GdiplusSession gdiplus(skin::GdiplusEntryPoints::System());
  ASSERT_TRUE(gdiplus.Start());
  skin::Bitmap decoded = skin::DecodePicture(jpeg, bytes);
  skin::Bitmap builtIn = skin::BackgroundBitmap();
  ASSERT_TRUE(decoded);
  ASSERT_TRUE(builtIn);
  BITMAP info{};
  GetObjectA(builtIn.Get(), sizeof info, &info);
  ASSERT_EQ(info.bmWidth, 470);
  ASSERT_EQ(info.bmHeight, 610);
  HDC screen = GetDC(nullptr);
  const std::vector<DWORD> expected = PixelsOf(screen, decoded.Get(), 470, 610);
  const std::vector<DWORD> got = PixelsOf(screen, builtIn.Get(), 470, 610);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(got.size(), expected.size());
  ASSERT_FALSE(got.empty());
  size_t mismatches = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((got[i] >> shift) & 0xFF);
      const int b = static_cast<int>((expected[i] >> shift) & 0xFF);
      if (std::abs(a - b) > 1 && mismatches++ < 5) {
        ADD_FAILURE() << "pixel " << i % 470 << "," << i / 470 << ": 0x" << std::hex << got[i] << " instead of 0x"
                      << expected[i];
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// Records the GDI+ start-up and shut-down calls instead of making them.
struct GdiplusCalls {
  int startups = 0;
  int shutdowns = 0;
  UINT32 version = 0;
  bool debugCallback = false;
  BOOL suppressBackgroundThread = TRUE;
  BOOL suppressExternalCodecs = TRUE;
  ULONG_PTR shutdownToken = 0;
};
GdiplusCalls gdiplusCalls;
constexpr ULONG_PTR kFakeToken = 0x5EED;

Gdiplus::Status WINAPI RecordStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                                     Gdiplus::GdiplusStartupOutput*) {
  ++gdiplusCalls.startups;
  gdiplusCalls.version = input->GdiplusVersion;
  gdiplusCalls.debugCallback = input->DebugEventCallback != nullptr;
  gdiplusCalls.suppressBackgroundThread = input->SuppressBackgroundThread;
  gdiplusCalls.suppressExternalCodecs = input->SuppressExternalCodecs;
  *token = kFakeToken;
  return Gdiplus::Ok;
}

void WINAPI RecordShutdown(ULONG_PTR token) {
  ++gdiplusCalls.shutdowns;
  gdiplusCalls.shutdownToken = token;
}

TEST(WindowSkinLifetime, StartsGdiplusOnceAndShutsItDownWhenDestroyed) {
  gdiplusCalls = GdiplusCalls{};
  {
    skin::WindowSkin windowSkin(skin::GdiplusEntryPoints{RecordStartup, RecordShutdown});
    EXPECT_EQ(gdiplusCalls.startups, 0);
    windowSkin.StartUp(GetModuleHandleA(nullptr));
    windowSkin.StartUp(GetModuleHandleA(nullptr));
    EXPECT_EQ(gdiplusCalls.startups, 1);
    EXPECT_EQ(gdiplusCalls.shutdowns, 0);
    EXPECT_EQ(gdiplusCalls.version, 1u);
    EXPECT_FALSE(gdiplusCalls.debugCallback);
    EXPECT_FALSE(gdiplusCalls.suppressBackgroundThread);
    EXPECT_FALSE(gdiplusCalls.suppressExternalCodecs);
  }
  EXPECT_EQ(gdiplusCalls.shutdowns, 1);
  EXPECT_EQ(gdiplusCalls.shutdownToken, kFakeToken);
}

TEST(WindowSkinLifetime, NeverStartedMeansNeverShutDown) {
  gdiplusCalls = GdiplusCalls{};
  { skin::WindowSkin windowSkin(skin::GdiplusEntryPoints{RecordStartup, RecordShutdown}); }
  EXPECT_EQ(gdiplusCalls.startups, 0);
  EXPECT_EQ(gdiplusCalls.shutdowns, 0);
}

// When the skin goes before the window, the window is left plain and working.
TEST(WindowSkinLifetime, SkinReleasedBeforeTheWindowLeavesItPlain) {
  stripReport = StripReport{};
  TestHost host;
  host.Skin(RecordStripItem);
  host.Show();
  host.pageStrip.reset();
  host.windowSkin.reset();
  EXPECT_EQ(SendMessageA(host.main, WM_NCHITTEST, 0, ScreenPoint(host.main, 200, 12)), HTCLIENT);
  EXPECT_EQ(GetWindowLongA(host.effectButtons[0], GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  Click(host.effectButtons[0], 10, 10);
  ASSERT_EQ(host.log.clickedIds.size(), 1u);
  Click(host.strip, 35, 30);
  EXPECT_EQ(stripReport.calls, 0);
  RedrawWindow(host.main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The windows the skin hooks, with the procedures they had before it.
struct HookedWindows {
  explicit HookedWindows(const TestHost& host)
      : windows{
            host.main,      host.strip, host.tab, host.group, host.outputLabel, host.volumeLabel, host.effectButtons[0],
            host.stopButton} {
    for (HWND window : windows) procedures.push_back(GetWindowLongPtrA(window, GWLP_WNDPROC));
  }
  std::vector<HWND> windows;
  std::vector<LONG_PTR> procedures;
};

TEST(WindowHooks, SkinObjectsPutTheWindowsProceduresBack) {
  TestHost host;
  const HookedWindows before(host);
  host.Skin(RecordStripItem);
  host.Show();
  for (size_t i = 0; i < before.windows.size(); ++i) {
    EXPECT_NE(GetWindowLongPtrA(before.windows[i], GWLP_WNDPROC), before.procedures[i]) << "window " << i;
  }
  host.pageStrip.reset();
  host.windowSkin.reset();
  for (size_t i = 0; i < before.windows.size(); ++i) {
    EXPECT_EQ(GetWindowLongPtrA(before.windows[i], GWLP_WNDPROC), before.procedures[i]) << "window " << i;
  }
}

// A procedure something else puts over the skin's, passing every message on.
struct OuterHook {
  WNDPROC next = nullptr;
  int messages = 0;
};
OuterHook outerHook;

LRESULT CALLBACK OuterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++outerHook.messages;
  return CallWindowProcA(outerHook.next, window, message, wParam, lParam);
}

// The skin cannot take its procedure out from under one hooked over it: that one stays, and the
// skin's only passes messages on, so the window behaves as a plain one.
TEST(WindowHooks, AProcedureHookedOverTheSkinsStaysWhenTheSkinGoes) {
  stripReport = StripReport{};
  TestHost host;
  host.Skin(RecordStripItem);
  host.Show();
  outerHook = OuterHook{};
  outerHook.next =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(host.main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OuterProc)));
  ASSERT_NE(outerHook.next, nullptr);
  EXPECT_EQ(SendMessageA(host.main, WM_NCHITTEST, 0, ScreenPoint(host.main, 200, 12)), HTCAPTION);
  host.pageStrip.reset();
  host.windowSkin.reset();
  EXPECT_EQ(GetWindowLongPtrA(host.main, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OuterProc));
  outerHook.messages = 0;
  EXPECT_EQ(SendMessageA(host.main, WM_NCHITTEST, 0, ScreenPoint(host.main, 200, 12)), HTCLIENT);
  EXPECT_EQ(outerHook.messages, 1);
  Click(host.effectButtons[0], 10, 10);
  ASSERT_EQ(host.log.clickedIds.size(), 1u) << "the button's click reaches the window's own procedure";
  EXPECT_EQ(host.log.clickedIds[0], skintest::kFirstEffectId);
  RedrawWindow(host.main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The window can be skinned again, through the procedure left in its chain.
  host.windowSkin = std::make_unique<skin::WindowSkin>();
  skin::FrameOptions frame;
  frame.jpeg = skin::BackgroundJpeg(&frame.jpegBytes);
  ASSERT_TRUE(host.windowSkin->SkinTopLevel(host.main, frame));
  EXPECT_EQ(SendMessageA(host.main, WM_NCHITTEST, 0, ScreenPoint(host.main, 200, 12)), HTCAPTION);
  DestroyWindow(host.main);
  Pump();
}

// Windows that go before their skin objects take their hooks with them; the objects can still dress
// other windows and let them go cleanly.
TEST(WindowHooks, WindowsDestroyedBeforeTheSkinTakeTheirHooksWithThem) {
  TestHost host;
  host.Skin(RecordStripItem);
  host.Show();
  const HWND button = host.effectButtons[0];
  SendMessageA(button, WM_MOUSEMOVE, 0, ClientPoint(5, 5));
  DestroyWindow(host.main);
  Pump();
  EXPECT_FALSE(IsWindow(button));
  TestHost next;
  const HookedWindows before(next);
  skin::FrameOptions frame;
  frame.jpeg = skin::BackgroundJpeg(&frame.jpegBytes);
  EXPECT_TRUE(host.windowSkin->SkinTopLevel(next.main, frame));
  EXPECT_TRUE(host.windowSkin->AddTranslucentPanel(next.tab, RGB(1, 2, 3), 100));
  EXPECT_TRUE(host.pageStrip->Attach(next.strip, app::PageTabs()));
  EXPECT_EQ(SendMessageA(next.main, WM_NCHITTEST, 0, ScreenPoint(next.main, 200, 12)), HTCAPTION);
  host.pageStrip.reset();
  host.windowSkin.reset();
  EXPECT_EQ(SendMessageA(next.main, WM_NCHITTEST, 0, ScreenPoint(next.main, 200, 12)), HTCLIENT);
  for (size_t i = 0; i < before.windows.size(); ++i) {
    EXPECT_EQ(GetWindowLongPtrA(before.windows[i], GWLP_WNDPROC), before.procedures[i]) << "window " << i;
  }
}

TEST(WindowSkinCalls, RefuseWindowsTheyCannotDress) {
  skin::WindowSkin windowSkin;
  windowSkin.StartUp(GetModuleHandleA(nullptr));
  TestHost plain;
  skin::FrameOptions frame;
  frame.jpeg = skin::BackgroundJpeg(&frame.jpegBytes);
  EXPECT_FALSE(windowSkin.AddTranslucentPanel(plain.tab, RGB(1, 2, 3), 100)) << "container of an unskinned window";
  EXPECT_FALSE(windowSkin.MakeLabelTransparent(plain.outputLabel)) << "label of an unskinned window";
  EXPECT_FALSE(windowSkin.SkinTopLevel(nullptr, frame)) << "no window";
  EXPECT_TRUE(windowSkin.SkinTopLevel(plain.main, frame));
  EXPECT_FALSE(windowSkin.SkinTopLevel(plain.main, frame)) << "skinned twice";
  EXPECT_FALSE(windowSkin.AddTranslucentPanel(plain.main, RGB(1, 2, 3), 100)) << "the window itself";
  EXPECT_TRUE(windowSkin.AddTranslucentPanel(plain.tab, RGB(1, 2, 3), 100));
  skin::PageStrip strip;
  EXPECT_FALSE(strip.Attach(nullptr, app::PageTabs()));
  EXPECT_EQ(strip.SelectedItem(), 0);
  EXPECT_EQ(strip.ItemCount(), 0);
  DestroyWindow(plain.main);
}

// Without a minimise box the caption bar has no minimise button: that place drags the window.
TEST(CaptionButtons, FollowTheWindowStyles) {
  TestHost host(WS_POPUP | WS_CLIPCHILDREN);
  host.Skin(RecordStripItem);
  EXPECT_EQ(SendMessageA(host.main, WM_NCHITTEST, 0, ScreenPoint(host.main, 423, 12)), HTCAPTION);
  EXPECT_EQ(SendMessageA(host.main, WM_NCHITTEST, 0, ScreenPoint(host.main, 455, 12)), HTCLIENT);
  Click(host.main, 423, 12);
  EXPECT_FALSE(IsIconic(host.main));
}

}  // namespace
