// The support links: what each hands to the shell (through a recorder in place of ShellExecuteA),
// the addresses' kinds, the real shell call returning, and the contact picture.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support_links.h"

namespace {

// Null pointers become a false flag plus empty text, so a null argument stays distinguishable from
// an empty string.
struct ShellCall {
  HWND owner;
  bool hasVerb;
  std::string verb;
  std::string file;
  bool hasParameters;
  bool hasFolder;
  std::string folder;
  INT show;
};

// A file-scope vector, because RecordShellExecute is a plain function pointer with no context. The
// fixture constructor clears it, and each case clears it again.
std::vector<ShellCall> calls;

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show) {
  calls.push_back({owner, verb != nullptr, verb ? verb : "", file ? file : "", parameters != nullptr, folder != nullptr,
                   folder ? folder : "", show});
  // Any value above 32 is ShellExecuteA's success result.
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));  // "success"
}

class ShellRecorder : public ::testing::Test {
 protected:
  // ReplaceShellExecute's return value is kept so that the destructor can put the previous
  // function back. Tests outside this fixture then reach the real shell.
  ShellRecorder() : previous_(links::ReplaceShellExecute(RecordShellExecute)) { calls.clear(); }
  ~ShellRecorder() override { links::ReplaceShellExecute(previous_); }

 private:
  links::ShellExecuteFunction previous_;
};

TEST_F(ShellRecorder, EachLinkHandsItsAddressToTheShellWithItsVerb) {
  struct Case {
    const char* control;
    void (*handler)();
    bool hasVerb;  // the default action has no verb
    const char* verb;
    const char* address;
    bool hasFolder;  // the default action passes an empty folder text, "open" none
  };
  const Case cases[] = {
      {"按钮1", links::OnShopButtonClicked, false, "", EXPECTED_SHOP, true},
      {"按钮3", links::OnWebsiteButtonClicked, true, "open", EXPECTED_SHOP, false},
      {"按钮4", links::OnTutorialButtonClicked, true, "open", EXPECTED_TUTORIAL, false},
      {"图片框3", links::OnContactPicturePressed, true, "open", EXPECTED_CONTACT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // Clearing per case means each handler must make exactly one shell call of its own.
    calls.clear();
    c.handler();
    ASSERT_EQ(calls.size(), 1u);
    const ShellCall& call = calls[0];
    EXPECT_EQ(call.owner, nullptr);
    EXPECT_EQ(call.hasVerb, c.hasVerb);
    EXPECT_EQ(call.verb, c.verb);
    EXPECT_EQ(call.file, c.address);
    EXPECT_FALSE(call.hasParameters);
    EXPECT_EQ(call.hasFolder, c.hasFolder);
    // Both the empty and the null folder are recorded as empty text, so only hasFolder tells them
    // apart.
    EXPECT_EQ(call.folder, "");
    EXPECT_EQ(call.show, SW_SHOWNORMAL);
  }
}

TEST_F(ShellRecorder, TheShopAndWebsiteButtonsOpenTheSamePage) {
  links::OnShopButtonClicked();
  links::OnWebsiteButtonClicked();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].file, calls[1].file);
  EXPECT_NE(calls[0].file, links::TutorialAddress());
}

// With pos 0, compare clamps the count at the end of text, so a shorter text compares unequal
// instead of throwing.
bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

TEST(Addresses, PagesAreWebAddressesAndTheContactIsALink) {
  for (const std::string page : {links::ShopAddress(), links::TutorialAddress()})
    EXPECT_TRUE(StartsWith(page, "https://") || StartsWith(page, "http://")) << page;
  const std::string contact = links::ContactAddress();
  const size_t colon = contact.find(':');
  ASSERT_NE(colon, std::string::npos) << contact;
  EXPECT_GT(colon, 0u) << contact;
  // The colon must be the first character outside the scheme alphabet, so everything before it is
  // a URI scheme. For example, in "mailto:x" both searches give 6.
  EXPECT_EQ(contact.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-"), colon)
      << contact;
  EXPECT_LT(colon + 1, contact.size()) << contact;
}

TEST(ContactPicture, IsAn8BitBitmapOf74By22) {
  // The resource as embedded: a BITMAPINFOHEADER with its own palette.
  HRSRC resource = FindResourceA(nullptr, "CONTACT_PICTURE", MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  ASSERT_NE(resource, nullptr);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(nullptr, resource)));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, 74);
  // A negative biHeight marks a top-down bitmap, so only the magnitude is checked.
  EXPECT_EQ(std::abs(header->biHeight), 22);
  EXPECT_EQ(header->biBitCount, 8);

  // As the program loads it: a picture of that size that keeps its 8 bits.
  HBITMAP picture = links::LoadContactPicture(GetModuleHandleA(nullptr));
  ASSERT_NE(picture, nullptr);
  DIBSECTION section{};
  // GetObjectA fills a whole DIBSECTION only for a DIB section. This confirms the loaded picture
  // keeps its own bits rather than being converted to the screen's format.
  ASSERT_EQ(GetObjectA(picture, sizeof section, &section), static_cast<int>(sizeof section));
  EXPECT_EQ(section.dsBm.bmWidth, 74);
  EXPECT_EQ(section.dsBm.bmHeight, 22);
  EXPECT_EQ(section.dsBm.bmBitsPixel, 8);
  DeleteObject(picture);

  // kernel32.dll carries no CONTACT_PICTURE resource, so the loader must answer null.
  EXPECT_EQ(links::LoadContactPicture(GetModuleHandleA("kernel32.dll")), nullptr) << "a module without the picture";
}

}  // namespace
