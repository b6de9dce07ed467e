// A window laid out like the main window (a few of each control, at the same places), skinned
// with the same calls in the same order, whose window procedure records what reaches it.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "skin.h"

namespace skintest {

// What the host's own window procedure saw.
struct HostLog {
  std::vector<WORD> clickedIds;  // BN_CLICKED, by control id
  int closeRequests = 0;
};

constexpr int kFirstEffectId = 1001;
constexpr int kLinkButtonId = 2001;
constexpr int kStopButtonId = 3001;

class TestHost {
 public:
  // style: the main window's style (the program's is WS_POPUP | WS_MINIMIZEBOX | WS_CLIPCHILDREN).
  explicit TestHost(DWORD style = WS_POPUP | WS_MINIMIZEBOX | WS_CLIPCHILDREN);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // Dresses the window as the program does; the strip reports to callback.
  void Skin(skin::PageStrip::Callback callback);
  void Show();

  HWND main = nullptr;
  HWND strip = nullptr;        // 标签1
  HWND tab = nullptr;          // 高级选择夹1
  HWND outputLabel = nullptr;  // 标签4
  HWND volumeLabel = nullptr;  // 标签12
  HWND plainLabel = nullptr;   // a label left as it is
  HWND combo = nullptr;
  HWND slider = nullptr;
  HWND group = nullptr;
  HWND stopButton = nullptr;
  HWND disabledButton = nullptr;
  std::vector<HWND> effectButtons;
  std::vector<HWND> linkButtons;
  HostLog log;
  std::unique_ptr<skin::WindowSkin> windowSkin;
  std::unique_ptr<skin::PageStrip> pageStrip;

 private:
  HWND Child(const char* className, const char* text, DWORD style, int left, int top, int width, int height,
             int id = 0);
};

// The page titles, in page order (GBK).
extern const char* const kPageTitles[6];

// Runs the thread's pending messages.
void Pump();

}  // namespace skintest
