// Start-up benchmark: starts each program many times, in turn, and prints the time from
// CreateProcess to the window being ready (its main window visible and its thread idle, waiting
// for input).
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

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void PrintFigures(const std::string& name, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-26s runs %zu  median %7.1f ms  min %7.1f ms  max %7.1f ms\n", name.c_str(), times.size(),
              times[times.size() / 2], times.front(), times.back());
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

}  // namespace

// Programs are started in turn, round after round, so a busy moment of the machine hits them alike.
int main(int argc, char** argv) {
  if (argc < 6 || (argc - 2) % 2 != 0) {
    std::fprintf(stderr, "usage: startup_bench <runs> <panel.exe> <class> <other.exe> <class> [<exe> <class> ...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  if (runs < 1) {
    std::fprintf(stderr, "startup_bench: runs must be at least 1\n");
    return 2;
  }
  const int programs = (argc - 2) / 2;
  std::vector<std::vector<double>> times(programs);
  for (int run = 0; run < runs; ++run) {
    for (int p = 0; p < programs; ++p) {
      const double t = TimeOneStart(argv[2 + 2 * p], argv[3 + 2 * p]);
      if (t < 0) {
        std::fprintf(stderr, "run %d: %s did not show its window\n", run, argv[2 + 2 * p]);
        return 1;
      }
      times[p].push_back(t);
    }
  }
  for (int p = 0; p < programs; ++p) PrintFigures(BaseName(argv[2 + 2 * p]), times[p]);
  // The fastest start shows the cost with the least interference from other work on the machine.
  // The ratio within each round pairs starts made moments apart, so a busy spell of the machine
  // weighs on both sides of it alike; its median and quartiles show how far one run can be trusted.
  for (int p = 1; p < programs; ++p) {
    std::vector<double> perRound;
    for (int run = 0; run < runs; ++run) perRound.push_back(times[0][run] / times[p][run]);
    std::sort(perRound.begin(), perRound.end());
    std::printf(
        "%s to %s: ratio of medians %.2f, of fastest starts %.2f, within a round %.2f (quartiles %.2f-%.2f)\n",
        BaseName(argv[2]).c_str(), BaseName(argv[2 + 2 * p]).c_str(), Median(times[0]) / Median(times[p]),
        *std::min_element(times[0].begin(), times[0].end()) / *std::min_element(times[p].begin(), times[p].end()),
        perRound[perRound.size() / 2], perRound[perRound.size() / 4], perRound[perRound.size() * 3 / 4]);
  }
  return 0;
}
