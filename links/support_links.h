// The support links: each hands one fixed address to the shell and returns at once.
#pragma once
#include <windows.h>

namespace links {

void OnShopButtonClicked();      // 按钮1 "音频购买": the shop page, the shell's default verb
void OnWebsiteButtonClicked();   // 按钮3 "官方网站": the shop page, "open"
void OnTutorialButtonClicked();  // 按钮4 "声卡教学": the tutorial page, "open"
void OnContactPicturePressed();  // 图片框3, left button pressed: the contact link, "open"

// The 74 x 22 picture of 图片框3, from the program's resources; owned by the caller.
HBITMAP LoadContactPicture(HINSTANCE instance);

// The addresses, fixed when the program is built (SFX_SHOP_ADDRESS, SFX_TUTORIAL_ADDRESS,
// SFX_CONTACT_ADDRESS).
const char* ShopAddress();
const char* TutorialAddress();
const char* ContactAddress();

// The shell call the links make (ShellExecuteA). Tests put a recorder in its place; returns the
// function that was in place before.
using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                                                INT show);
ShellExecuteFunction ReplaceShellExecute(ShellExecuteFunction function);

}  // namespace links
