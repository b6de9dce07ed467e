#include "support_links.h"

#include <shellapi.h>

namespace links {

namespace {

ShellExecuteFunction shellExecute = ShellExecuteA;

// The shell's default action: no owner, no verb, an empty working-folder text.
void OpenWithDefaultVerb(const char* address) { shellExecute(nullptr, nullptr, address, nullptr, "", SW_SHOWNORMAL); }

void OpenWithOpenVerb(const char* address) { shellExecute(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL); }

}  // namespace

const char* ShopAddress() { return SFX_SHOP_ADDRESS; }
const char* TutorialAddress() { return SFX_TUTORIAL_ADDRESS; }
const char* ContactAddress() { return SFX_CONTACT_ADDRESS; }

// The shell's result is not looked at: a failed open changes nothing here and shows nothing.
void OnShopButtonClicked() { OpenWithDefaultVerb(ShopAddress()); }
void OnWebsiteButtonClicked() { OpenWithOpenVerb(ShopAddress()); }
void OnTutorialButtonClicked() { OpenWithOpenVerb(TutorialAddress()); }
void OnContactPicturePressed() { OpenWithOpenVerb(ContactAddress()); }

HBITMAP LoadContactPicture(HINSTANCE instance) {
  // As a DIB section, so the picture keeps its own 8-bit palette whatever the screen's depth.
  return static_cast<HBITMAP>(LoadImageA(instance, "CONTACT_PICTURE", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

ShellExecuteFunction ReplaceShellExecute(ShellExecuteFunction function) {
  const ShellExecuteFunction previous = shellExecute;
  shellExecute = function;
  return previous;
}

}  // namespace links
