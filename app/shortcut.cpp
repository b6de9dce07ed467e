/*
 * Makes the desktop link only on the first run, when the settings file's write-file key is still
 * empty. The link is named after the executable without its extension and starts the executable
 * itself. The key is set afterwards whether or not the link was saved, so later runs never try
 * again.
 */
#include "shortcut.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "win_com.h"
#include "settings.h"

namespace app {

namespace {

std::wstring AnsiToWide(const std::string& text) {
  // Passing -1 makes the counted length include the terminating null, so the vector holds it and
  // data() ends the text there; a failed conversion gives an empty text.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return L"";
  std::vector<wchar_t> wide(length);
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  return wide.data();
}

std::string DesktopFolder() {
  char path[MAX_PATH] = "";
  if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE)) return "";
  std::string desktop = path;
  // The folder always ends with "\", so a file name can be appended straight on.
  if (desktop.empty() || desktop.back() != '\\') desktop += '\\';
  return desktop;
}

}  // namespace

std::string LinkBaseName(const std::string& exeName) {
  // "panel.exe" gives "panel" and "a.b.exe" gives "a.b"; only the last dot counts.
  const size_t dot = exeName.rfind('.');
  return dot == std::string::npos ? exeName : exeName.substr(0, dot);
}

bool CreateShellLink(const std::string& linkPath, const std::string& targetPath) {
  win::ComPtr<IShellLinkA> link;
  // This needs COM initialised on the calling thread; any failure up to the save returns false
  // with nothing written.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())))
    return false;
  win::ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid()))) return false;
  link->SetPath(targetPath.c_str());
  link->SetShowCmd(SW_SHOW);
  // Only the save's result decides the answer; the results of SetPath and SetShowCmd are not
  // checked.
  return SUCCEEDED(file->Save(AnsiToWide(linkPath).c_str(), TRUE));
}

void CreateFirstRunShortcut(const std::string& exeFolder, const std::string& exeName, const std::string& settingsPath) {
  if (!settings::Read(settingsPath, settings::WriteFileKey()).empty()) return;
  // Without a desktop folder there is nowhere sensible for the link: a bare name would drop it
  // into the current (program) folder instead.
  const std::string desktop = DesktopFolder();
  if (!desktop.empty()) CreateShellLink(desktop + LinkBaseName(exeName) + ".lnk", exeFolder + "\\" + exeName);
  settings::Write(settingsPath, settings::WriteFileKey(), "1");
  Sleep(10);
  // Tells the shell that associations changed, so it refreshes the icons it shows, the new link's
  // among them.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace app
