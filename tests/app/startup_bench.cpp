// Start-up benchmark: starts each program many times, alternating, and prints the time from
// CreateProcess to the window being ready (its main window visible and its thread idle, waiting
// for input). Usage: startup_bench <panel.exe> <panel class> <bare.exe> <bare class> [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Now() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Milliseconds until the program's window is visible and its thread waits for input; -1 on failure.
double TimeOneStart(const std::string& exe, const char* className) {
  std::string folder = exe.substr(0, exe.find_last_of("\\/"));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string commandLine = "\"" + exe + "\"";
  const double start = Now();
  if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process))
    return -1;
  double ready = -1;
  HWND window = nullptr;
  for (int i = 0; i < 20000 && !window; ++i) {
    window = FindWindowA(className, nullptr);
    if (window && !IsWindowVisible(window)) window = nullptr;
    if (!window) Sleep(1);
  }
  if (window) {
    WaitForInputIdle(process.hProcess, 20000);
    ready = Now() - start;
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ready;
}

void PrintFigures(const char* name, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-12s runs %zu  median %7.1f ms  min %7.1f ms  max %7.1f ms\n", name, times.size(),
              times[times.size() / 2], times.front(), times.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: startup_bench <panel.exe> <panel class> <bare.exe> <bare class> [runs]\n");
    return 2;
  }
  const int runs = argc > 5 ? std::atoi(argv[5]) : 15;
  std::vector<double> panel, bare;
  for (int i = 0; i < runs; ++i) {
    const double p = TimeOneStart(argv[1], argv[2]);
    const double b = TimeOneStart(argv[3], argv[4]);
    if (p < 0 || b < 0) {
      std::fprintf(stderr, "run %d: a program did not show its window\n", i);
      return 1;
    }
    panel.push_back(p);
    bare.push_back(b);
  }
  PrintFigures("panel", panel);
  PrintFigures("bare window", bare);
  std::sort(panel.begin(), panel.end());
  std::sort(bare.begin(), bare.end());
  std::printf("ratio of medians: %.2f (target at most 1.5)\n", panel[panel.size() / 2] / bare[bare.size() / 2]);
  return 0;
}
