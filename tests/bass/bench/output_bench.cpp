// Figures of bass.dll's outputs, printed (not asserted); output_bench.py runs it on a PulseAudio
// server of its own and carries out what it asks on its standard output ("unload", "load"),
// answering on its standard input.
//   output_bench <bass.dll> <click> <long clip> [seconds]
// The process's CPU time over `seconds`: loaded and not initialised (the reference), with the
// default output open at rest, with its device gone, then how soon a play sounds once the device
// is back; the no-sound output playing at rates from 1 Hz to 10 MHz; the time to refuse a device
// number past the last, beside BASS_GetDevice.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bass_api.h"

namespace {

basstest::BassApi api;
using SteadyClock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto s = [](FILETIME f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7; };
  return s(kernel) + s(user);
}

// Percent of one core the process used over `seconds`.
double CpuOver(int seconds) {
  const double before = ProcessCpuSeconds();
  Sleep(DWORD(seconds) * 1000);
  return 100.0 * std::max(0.0, ProcessCpuSeconds() - before) / seconds;
}

// Asks the script for something and waits for its answer.
void Ask(const char* what) {
  std::printf("ask %s\n", what);
  std::fflush(stdout);
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) std::exit(2);
}

double MsSince(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

void Idle(const char* clip, int seconds) {
  const double reference = CpuOver(seconds);
  std::printf("loaded, not initialised, %d s: %.3f%% of one core (the reference)\n", seconds, reference);
  if (!api.BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
    std::printf("init failed: %d\n", api.BASS_ErrorGetCode());
    return;
  }
  DWORD h = api.BASS_StreamCreateFile(FALSE, clip, 0, 0, 0);
  api.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.1f);
  api.BASS_ChannelPlay(h, TRUE);
  Sleep(3000);  // the click ends, and the output rests (its device stream stopped after 1 s)
  const double atRest = CpuOver(seconds);
  std::printf("default output open, at rest, %d s: %.3f%% of one core (%.3f%% above the reference)\n", seconds, atRest,
              atRest - reference);

  Ask("unload");
  // At rest the output learns of the loss at the next play, which the device's failure ends.
  api.BASS_ChannelPlay(h, TRUE);
  const auto t0 = SteadyClock::now();
  while (api.BASS_ChannelIsActive(h) != BASS_ACTIVE_STOPPED && MsSince(t0) < 10000) Sleep(5);
  int refused = 0;
  double longestPlay = 0;
  for (int i = 0; i < 10; ++i) {
    const auto p0 = SteadyClock::now();
    refused += !api.BASS_ChannelPlay(h, TRUE);
    longestPlay = std::max(longestPlay, MsSince(p0));
  }
  std::printf("device gone: %d of 10 plays refused (error %d), the longest took %.1f ms\n", refused,
              api.BASS_ErrorGetCode(), longestPlay);
  const double missing = CpuOver(seconds);
  std::printf("default output open, its device gone, %d s: %.3f%% of one core (%.3f%% above the reference)\n", seconds,
              missing, missing - reference);

  Ask("load");
  // Back with no call: the output's own look finds it; a play then sounds.
  const auto back = SteadyClock::now();
  double soundedAfter = -1;
  while (MsSince(back) < 10000) {
    if (api.BASS_ChannelPlay(h, TRUE)) {
      soundedAfter = MsSince(back);
      break;
    }
    Sleep(20);
  }
  std::printf("device back: a play accepted %.0f ms after the sink was loaded\n", soundedAfter);
  api.BASS_Free();
}

// The reference is the usual rate, 44.1 kHz.
void NullRates(const char* longClip) {
  double reference = 0;
  for (DWORD rate : {44100u, 1u, 50u, 10000000u}) {
    if (!api.BASS_Init(0, rate, 0, nullptr, nullptr)) continue;
    DWORD h = api.BASS_StreamCreateFile(FALSE, longClip, 0, 0, 0);
    api.BASS_ChannelPlay(h, TRUE);
    const QWORD before = api.BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    const double cpu = CpuOver(3);
    const double moved = api.BASS_ChannelBytes2Seconds(h, api.BASS_ChannelGetPosition(h, BASS_POS_BYTE) - before);
    if (rate == 44100) reference = cpu;
    std::printf(
        "no-sound output at %lu Hz, a stream playing for 3 s: %.2f%% of one core (%.1f times 44.1 kHz's), "
        "position moved %.2f s\n",
        rate, cpu, reference > 0 ? cpu / reference : 0.0, moved);
    api.BASS_Free();
  }
}

void Refusals() {
  constexpr int kCalls = 20000;
  BASS_DEVICEINFO info{};
  api.BASS_GetDeviceInfo(1, &info);  // the first listing
  auto time = [](auto call) {
    const auto t0 = SteadyClock::now();
    for (int i = 0; i < kCalls; ++i) call();
    return MsSince(t0) * 1e6 / kCalls;
  };
  const double refusal = time([&] { api.BASS_GetDeviceInfo(1000, &info); });
  const double init = time([&] { api.BASS_Init(1000, 44100, 0, nullptr, nullptr); });
  const double reference = time([&] { api.BASS_GetDevice(); });
  std::printf(
      "refusing device 1000: BASS_GetDeviceInfo %.0f ns, BASS_Init %.0f ns; BASS_GetDevice %.0f ns "
      "(ratios %.1f and %.1f)\n",
      refusal, init, reference, refusal / reference, init / reference);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return std::printf("usage: output_bench <bass.dll> <click> <long clip> [seconds]\n"), 2;
  if (!api.Load(argv[1])) return std::printf("missing: %s\n", api.missing.c_str()), 1;
  const int seconds = argc >= 5 ? std::atoi(argv[4]) : 20;
  Refusals();
  NullRates(argv[3]);
  Idle(argv[2], seconds);
  return 0;
}
