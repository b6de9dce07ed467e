// How the panel's page strip looks: shared by the program and the skin tests' stand-in panel,
// so the tests draw the strip the program draws.
#pragma once
#include <windows.h>

#include "skin.h"

namespace app {

inline skin::StripOptions PageTabs() {
  skin::StripOptions tabs;
  tabs.tabWidth = 70;
  tabs.gap = 3;
  tabs.colour = GetSysColor(COLOR_BTNFACE);
  tabs.highlightOpacity = 0;
  tabs.cornerRadius = 2;
  tabs.accentBarHeight = 2;
  tabs.baseLine = true;
  return tabs;
}

}  // namespace app
