// Figures of bass.dll, printed (not asserted):
//   bass_bench latency <clip> [plays]   BASS_ChannelPlay to the clip's first samples written into the device buffer
//   bass_bench decode <clip>            decode speed of a decode-only stream, times real time
//   bass_bench idle <clip> [seconds]    CPU time of the process while the output is open with nothing to
//                                       play, then the latency of plays from rest (the device stream stopped)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bass_api.h"

namespace {

basstest::BassApi api;

void PrintOutput() {
  SFXBASS_OUTPUTINFO out{};
  if (!api.SFXBASS_GetOutputInfo(&out)) return;
  std::printf("output: %s, %lu Hz, %lu ch, period %lu frames (%.2f ms), latency %lu frames (%.2f ms)\n", out.backend,
              out.rate, out.channels, out.periodFrames, 1000.0 * out.periodFrames / out.rate, out.latencyFrames,
              1000.0 * out.latencyFrames / out.rate);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

int Latency(const char* clip, int plays) {
  if (!api.BASS_Init(-1, 44100, 0, nullptr, nullptr)) return std::printf("init failed: %d\n", api.BASS_ErrorGetCode()), 1;
  PrintOutput();
  DWORD h = api.BASS_StreamCreateFile(FALSE, clip, 0, 0, 0);
  if (!h) return std::printf("open failed: %d\n", api.BASS_ErrorGetCode()), 1;
  api.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.1f);
  std::vector<double> delays;
  srand(1);
  for (int i = 0; i < plays; ++i) {
    Sleep(5 + rand() % 20);  // land at different points of the device period
    api.BASS_ChannelPlay(h, TRUE);
    double ms = -1;
    for (int wait = 0; wait < 1000 && (ms = api.SFXBASS_GetStartDelay(h)) < 0; ++wait) Sleep(1);
    if (ms >= 0) delays.push_back(ms);
    api.BASS_ChannelStop(h);
  }
  api.BASS_Free();
  if (delays.empty()) return std::printf("no play reached the device\n"), 1;
  std::printf("play -> first samples in the device buffer over %zu plays: median %.2f ms, p95 %.2f ms, max %.2f ms\n",
              delays.size(), Percentile(delays, 0.5), Percentile(delays, 0.95), Percentile(delays, 1.0));
  return 0;
}

int Decode(const char* clip) {
  if (!api.BASS_Init(0, 44100, 0, nullptr, nullptr)) return std::printf("init failed\n"), 1;
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  DWORD h = api.BASS_StreamCreateFile(FALSE, clip, 0, 0, BASS_STREAM_DECODE);
  if (!h) return std::printf("open failed: %d\n", api.BASS_ErrorGetCode()), 1;
  std::vector<char> buf(1 << 16);
  QWORD bytes = 0;
  for (DWORD got; (got = api.BASS_ChannelGetData(h, buf.data(), DWORD(buf.size()))) != 0 && got != DWORD(-1);)
    bytes += got;
  QueryPerformanceCounter(&t1);
  double seconds = double(t1.QuadPart - t0.QuadPart) / freq.QuadPart;
  double audio = api.BASS_ChannelBytes2Seconds(h, bytes);
  api.BASS_Free();
  std::printf("decode through bass.dll: %.1f s of audio in %.3f s = %.0fx real time\n", audio, seconds, audio / seconds);
  return 0;
}

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto s = [](FILETIME f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7; };
  return s(kernel) + s(user);
}

// Plays `clip` `plays` times, each after `idleMs` with nothing playing; the start delays in ms.
std::vector<double> PlaysAfterIdle(DWORD h, int plays, DWORD idleMs) {
  std::vector<double> delays;
  for (int i = 0; i < plays; ++i) {
    Sleep(idleMs);
    api.BASS_ChannelPlay(h, TRUE);
    double ms = -1;
    for (int wait = 0; wait < 1000 && (ms = api.SFXBASS_GetStartDelay(h)) < 0; ++wait) Sleep(1);
    if (ms >= 0) delays.push_back(ms);
    api.BASS_ChannelStop(h);
  }
  return delays;
}

int Idle(const char* clip, int seconds) {
  double start = ProcessCpuSeconds();
  Sleep(DWORD(seconds) * 1000);
  double baseline = std::max(0.0, ProcessCpuSeconds() - start);
  std::printf("library loaded, not initialised, %d s: %.3f s CPU = %.2f%% of one core (the process's own share)\n",
              seconds, baseline, 100.0 * baseline / seconds);
  for (int device : {-1, 0}) {
    if (!api.BASS_Init(device, 44100, 0, nullptr, nullptr)) {
      std::printf("device %d: init failed: %d\n", device, api.BASS_ErrorGetCode());
      continue;
    }
    PrintOutput();
    double before = ProcessCpuSeconds();
    Sleep(DWORD(seconds) * 1000);
    double used = std::max(0.0, ProcessCpuSeconds() - before);
    std::printf("device %d idle for %d s: %.3f s CPU = %.2f%% of one core (less the unloaded share: %.2f%%)\n", device,
                seconds, used, 100.0 * used / seconds, 100.0 * (used - baseline) / seconds);
    // The output stops its device stream after 1 s of rest: 1.5 s between plays lands every play on
    // a stopped device, 0.2 s on a running one.
    DWORD h = api.BASS_StreamCreateFile(FALSE, clip, 0, 0, 0);
    if (h) {
      api.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.1f);
      for (DWORD idleMs : {1500, 200}) {
        std::vector<double> d = PlaysAfterIdle(h, 20, idleMs);
        if (d.empty()) {
          std::printf("  no play reached the device\n");
          continue;
        }
        std::printf("  play after %lu ms at rest -> first samples in the device buffer, %zu plays: median %.2f ms, "
                    "p95 %.2f ms, max %.2f ms\n",
                    idleMs, d.size(), Percentile(d, 0.5), Percentile(d, 0.95), Percentile(d, 1.0));
      }
    }
    api.BASS_Free();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dll = std::getenv("BASS_DLL") ? std::getenv("BASS_DLL") : "bass.dll";
  if (!api.Load(dll)) return std::printf("cannot bind %s\n", api.missing.c_str()), 1;
  if (argc >= 3 && !std::strcmp(argv[1], "latency")) return Latency(argv[2], argc >= 4 ? std::atoi(argv[3]) : 200);
  if (argc >= 3 && !std::strcmp(argv[1], "decode")) return Decode(argv[2]);
  if (argc >= 3 && !std::strcmp(argv[1], "idle")) return Idle(argv[2], argc >= 4 ? std::atoi(argv[3]) : 60);
  std::printf("usage: bass_bench latency <clip> [plays] | decode <clip> | idle <clip> [seconds]\n");
  return 2;
}
