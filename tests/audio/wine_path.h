// The Windows form of a build-tree path, as Wine's Z: drive shows the host's root.
#pragma once
#include <string>

inline std::string WindowsPath(std::string unixPath) {
  for (char& c : unixPath)
    if (c == '/') c = '\\';
  return "Z:" + unixPath;
}
