// The desktop shortcut made on the very first run.
#pragma once
#include <string>

namespace app {

// The executable's name up to, not including, its last "."; all of it when it has none.
std::string LinkBaseName(const std::string& exeName);

// Saves a shell link at linkPath (ANSI) that starts targetPath. True when the link was saved.
bool CreateShellLink(const std::string& linkPath, const std::string& targetPath);

// Makes desktop\<base>.lnk unless [init] writeFile says an earlier run already tried, then marks
// the attempt in the settings file.
void CreateFirstRunShortcut(const std::string& exeFolder, const std::string& exeName, const std::string& settingsPath);

}  // namespace app
