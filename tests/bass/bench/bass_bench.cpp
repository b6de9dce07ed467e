// Figures of bass.dll, printed (not asserted):
//   bass_bench latency <clip> [plays]   BASS_ChannelPlay to the clip's first samples written into the device buffer
//   bass_bench decode <clip>            decode speed of a decode-only stream, times real time
//   bass_bench underruns <long clip> <short clip> [seconds] [stalling url]
//                                       the long clip played over and over, the short one every 0.25-0.75 s over
//                                       it (and the download at the url too, whose decoder stalls as its server
//                                       does): the library's underrun count, the short clip's delay to the
//                                       device's play position; then a plain 100 ms-buffer WASAPI player for as long
//   bass_bench calls <long clip> <short clip> <stalling url> [seconds]
//                                       times of ChannelPlay, ChannelSetAttribute and StreamFree on this thread
//                                       while the long clip plays, alone and then beside the download
//   bass_bench open <clip> [opens]      StreamCreateFile's time on this thread, and ChannelGetLength's after it
//   bass_bench idle <clip> [seconds]    CPU time of the process while the output is open with nothing to
//                                       play, then the latency of plays from rest (the device stream stopped)
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bass_api.h"
#include "win_com.h"
#include "win_handles.h"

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
  if (!api.BASS_Init(-1, 44100, 0, nullptr, nullptr))
    return std::printf("init failed: %d\n", api.BASS_ErrorGetCode()), 1;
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

double NowMs() {
  LARGE_INTEGER freq, t;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t);
  return 1000.0 * double(t.QuadPart) / double(freq.QuadPart);
}

// A download played on and on (opened again when it ends), counting the times it was seen waiting for data.
struct StallingDownload {
  const char* url = nullptr;
  DWORD handle = 0;
  int stalledSeen = 0, checks = 0, failedOpens = 0;
  void Keep() {
    if (!url) return;
    const DWORD state = handle ? api.BASS_ChannelIsActive(handle) : BASS_ACTIVE_STOPPED;
    ++checks;
    stalledSeen += state == BASS_ACTIVE_STALLED;
    if (state != BASS_ACTIVE_STOPPED) return;
    if (handle) api.BASS_StreamFree(handle);
    handle = api.BASS_StreamCreateURL(url, 0, 0, nullptr, nullptr);
    if (!handle) {
      ++failedOpens;
      return;
    }
    api.BASS_ChannelSetAttribute(handle, BASS_ATTRIB_VOL, 0.1f);
    api.BASS_ChannelPlay(handle, FALSE);
  }
  void End() {
    if (handle) api.BASS_StreamFree(handle);
    handle = 0;
  }
};

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto s = [](FILETIME f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7; };
  return s(kernel) + s(user);
}

int Decode(const char* clip) {
  if (!api.BASS_Init(0, 44100, 0, nullptr, nullptr)) return std::printf("init failed\n"), 1;
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  const double cpu0 = ProcessCpuSeconds();
  QueryPerformanceCounter(&t0);
  DWORD h = api.BASS_StreamCreateFile(FALSE, clip, 0, 0, BASS_STREAM_DECODE);
  if (!h) return std::printf("open failed: %d\n", api.BASS_ErrorGetCode()), 1;
  std::vector<char> buf(1 << 16);
  QWORD bytes = 0;
  for (DWORD got; (got = api.BASS_ChannelGetData(h, buf.data(), DWORD(buf.size()))) != 0 && got != DWORD(-1);)
    bytes += got;
  QueryPerformanceCounter(&t1);
  const double cpu = ProcessCpuSeconds() - cpu0;
  double seconds = double(t1.QuadPart - t0.QuadPart) / freq.QuadPart;
  double audio = api.BASS_ChannelBytes2Seconds(h, bytes);
  api.BASS_Free();
  std::printf("decode through bass.dll: %.1f s of audio in %.3f s = %.0fx real time; %.3f s CPU = %.0fx per core\n",
              audio, seconds, audio / seconds, cpu, cpu > 0 ? audio / cpu : 0.0);
  return 0;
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
        std::printf(
            "  play after %lu ms at rest -> first samples in the device buffer, %zu plays: median %.2f ms, "
            "p95 %.2f ms, max %.2f ms\n",
            idleMs, d.size(), Percentile(d, 0.5), Percentile(d, 0.95), Percentile(d, 1.0));
      }
    }
    api.BASS_Free();
  }
  return 0;
}

// The reference: shared-mode WASAPI on the default output, event driven, a 100 ms buffer kept full
// of a quiet tone. Counts, as the library does, the periods that find the buffer empty.
int ReferencePlayer(int seconds) {
  win::ComScope com;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);  // as the library's output thread
  win::ComPtr<IMMDeviceEnumerator> enumerator;
  win::ComPtr<IMMDevice> device;
  win::ComPtr<IAudioClient> client;
  win::ComPtr<IAudioRenderClient> render;
  win::CoTaskMem<WAVEFORMATEX> mixFormat;
  win::Handle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  UINT32 buffer = 0;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              enumerator.PutVoid())) ||
      FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.Put())) ||
      FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.PutVoid())) ||
      FAILED(client->GetMixFormat(mixFormat.Put())))
    return std::printf("reference player: no device\n"), 1;
  const WAVEFORMATEX* mix = mixFormat.Get();
  if (mix->wBitsPerSample != 32) return std::printf("reference player: mix format not 32-bit float\n"), 1;
  if (FAILED(
          client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 1000000, 0, mix, nullptr)) ||
      FAILED(client->SetEventHandle(event.Get())) || FAILED(client->GetBufferSize(&buffer)) ||
      FAILED(client->GetService(__uuidof(IAudioRenderClient), render.PutVoid())))
    return std::printf("reference player: initialisation failed\n"), 1;
  double phase = 0;
  const double step = 2 * 3.141592653589793 * 440 / mix->nSamplesPerSec;
  auto fill = [&](UINT32 padding) {
    BYTE* data = nullptr;
    const UINT32 frames = buffer - padding;
    if (frames == 0 || FAILED(render->GetBuffer(frames, &data))) return;
    float* out = reinterpret_cast<float*>(data);
    for (UINT32 f = 0; f < frames; ++f, phase += step)
      for (WORD c = 0; c < mix->nChannels; ++c) out[f * mix->nChannels + c] = float(0.05 * std::sin(phase));
    render->ReleaseBuffer(frames, 0);
  };
  fill(0);
  client->Start();
  int underruns = 0, periods = 0;
  const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
  while (GetTickCount() < end) {
    if (WaitForSingleObject(event.Get(), 1000) != WAIT_OBJECT_0) continue;
    UINT32 padding = 0;
    if (FAILED(client->GetCurrentPadding(&padding))) break;
    underruns += padding == 0;
    ++periods;
    fill(padding);
  }
  client->Stop();
  std::printf("plain WASAPI player, %u-frame (%.0f ms) buffer, %d s: %d underruns in %d periods\n", buffer,
              1000.0 * buffer / mix->nSamplesPerSec, seconds, underruns, periods);
  return 0;
}

int Underruns(const char* longClip, const char* shortClip, int seconds, const char* stallingUrl) {
  if (!api.BASS_Init(-1, 44100, 0, nullptr, nullptr))
    return std::printf("init failed: %d\n", api.BASS_ErrorGetCode()), 1;
  PrintOutput();
  DWORD music = api.BASS_StreamCreateFile(FALSE, longClip, 0, 0, 0);
  DWORD effect = api.BASS_StreamCreateFile(FALSE, shortClip, 0, 0, 0);
  if (!music || !effect) return std::printf("open failed: %d\n", api.BASS_ErrorGetCode()), 1;
  api.BASS_ChannelSetAttribute(music, BASS_ATTRIB_VOL, 0.1f);
  api.BASS_ChannelSetAttribute(effect, BASS_ATTRIB_VOL, 0.1f);
  api.BASS_ChannelPlay(music, TRUE);
  StallingDownload download;
  download.url = stallingUrl;
  std::vector<double> audible, written;
  srand(1);
  const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
  while (GetTickCount() < end) {
    Sleep(250 + rand() % 500);
    download.Keep();
    if (api.BASS_ChannelIsActive(music) == BASS_ACTIVE_STOPPED) api.BASS_ChannelPlay(music, TRUE);
    api.BASS_ChannelPlay(effect, TRUE);
    double ms = -1;
    for (int wait = 0; wait < 1000 && (ms = api.SFXBASS_GetAudibleDelay(effect)) < 0; ++wait) Sleep(1);
    if (ms < 0) continue;
    audible.push_back(ms);
    written.push_back(api.SFXBASS_GetStartDelay(effect));
  }
  const DWORD underruns = api.SFXBASS_GetUnderruns();
  download.End();
  api.BASS_Free();
  std::printf("bass.dll, %d s of playback with a clip played over it every 0.25-0.75 s: %lu underruns\n", seconds,
              underruns);
  if (stallingUrl)
    std::printf("  beside a download whose decoder stalls: seen waiting for data at %d of %d checks\n",
                download.stalledSeen, download.checks);
  if (!audible.empty())
    std::printf(
        "  play over a sounding clip -> its first samples in the device buffer: median %.2f ms, p95 %.2f ms;"
        " at the play position (the cut-off delay): median %.2f ms, p95 %.2f ms, over %zu plays\n",
        Percentile(written, 0.5), Percentile(written, 0.95), Percentile(audible, 0.5), Percentile(audible, 0.95),
        audible.size());
  return ReferencePlayer(seconds);
}

// The calls a panel makes on its UI thread, timed there: a clip opened, its volume set, played, and freed again
// 10-30 ms later, while a long clip plays; first alone (the reference), then beside a download whose decoder
// stalls.
int Calls(const char* longClip, const char* shortClip, const char* stallingUrl, int seconds) {
  if (!api.BASS_Init(-1, 44100, 0, nullptr, nullptr))
    return std::printf("init failed: %d\n", api.BASS_ErrorGetCode()), 1;
  PrintOutput();
  DWORD music = api.BASS_StreamCreateFile(FALSE, longClip, 0, 0, 0);
  if (!music) return std::printf("open failed: %d\n", api.BASS_ErrorGetCode()), 1;
  api.BASS_ChannelSetAttribute(music, BASS_ATTRIB_VOL, 0.1f);
  api.BASS_ChannelPlay(music, TRUE);
  struct Times {
    std::vector<double> play, attribute, free;
  } alone, beside;
  StallingDownload download;
  srand(3);
  for (Times* times : {&alone, &beside}) {
    download.url = times == &beside ? stallingUrl : nullptr;
    const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
    while (GetTickCount() < end) {
      download.Keep();
      if (api.BASS_ChannelIsActive(music) == BASS_ACTIVE_STOPPED) api.BASS_ChannelPlay(music, TRUE);
      DWORD h = api.BASS_StreamCreateFile(FALSE, shortClip, 0, 0, 0);
      if (!h) return std::printf("open failed: %d\n", api.BASS_ErrorGetCode()), 1;
      double t = NowMs();
      api.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.1f);
      times->attribute.push_back(NowMs() - t);
      t = NowMs();
      api.BASS_ChannelPlay(h, TRUE);
      times->play.push_back(NowMs() - t);
      Sleep(10 + rand() % 20);
      t = NowMs();
      api.BASS_StreamFree(h);
      times->free.push_back(NowMs() - t);
    }
  }
  download.End();
  api.BASS_Free();
  std::printf(
      "call times on the calling thread, %d s each, ms: alone (the reference) | beside a download whose decoder "
      "stalls 500 ms every 5 s\n",
      seconds);
  const struct {
    const char* name;
    const std::vector<double>& a;
    const std::vector<double>& b;
  } rows[] = {{"ChannelPlay", alone.play, beside.play},
              {"ChannelSetAttribute", alone.attribute, beside.attribute},
              {"StreamFree", alone.free, beside.free}};
  for (const auto& r : rows)
    std::printf("  %-20s p50 %.3f p99 %.3f max %.3f | p50 %.3f p99 %.3f max %.3f | p99 ratio %.2f (%zu calls)\n",
                r.name, Percentile(r.a, 0.5), Percentile(r.a, 0.99), Percentile(r.a, 1.0), Percentile(r.b, 0.5),
                Percentile(r.b, 0.99), Percentile(r.b, 1.0), Percentile(r.b, 0.99) / Percentile(r.a, 0.99), r.b.size());
  std::printf("  the download was seen waiting for data at %d of %d checks; %d failed opens\n", download.stalledSeen,
              download.checks, download.failedOpens);
  return 0;
}

// Opening a file on the caller's thread, and asking its length right after (which waits for an MP3's index).
// The two together are what an open costs that indexes the whole file at once: the reference.
int Open(const char* clip, int opens) {
  if (!api.BASS_Init(0, 44100, 0, nullptr, nullptr)) return std::printf("init failed\n"), 1;
  std::vector<double> open, length, both;
  QWORD bytes = 0;
  for (int i = 0; i <= opens; ++i) {
    const double t0 = NowMs();
    DWORD h = api.BASS_StreamCreateFile(FALSE, clip, 0, 0, 0);
    const double t1 = NowMs();
    if (!h) return std::printf("open failed: %d\n", api.BASS_ErrorGetCode()), 1;
    bytes = api.BASS_ChannelGetLength(h, BASS_POS_BYTE);
    const double t2 = NowMs();
    api.BASS_StreamFree(h);
    if (i == 0) {
      std::printf("first open (the codec loaded): %.2f ms, its length %.2f ms\n", t1 - t0, t2 - t1);
      continue;
    }
    open.push_back(t1 - t0);
    length.push_back(t2 - t1);
    both.push_back(t2 - t0);
  }
  api.BASS_Free();
  std::printf(
      "%d opens of a %.1f s file: StreamCreateFile median %.2f ms, max %.2f ms; ChannelGetLength after it "
      "median %.2f ms; both median %.2f ms; open / both = %.3f\n",
      opens, double(bytes) / (44100.0 * 4), Percentile(open, 0.5), Percentile(open, 1.0), Percentile(length, 0.5),
      Percentile(both, 0.5), Percentile(open, 0.5) / Percentile(both, 0.5));
  return 0;
}

// The panel's way of cutting a clip off: the sounding clip is freed, the next one opened and
// played. Beside it, in the same run, the same plays over a clip that is left sounding (which
// must wait behind what the device already holds of it).
int Cutoffs(const char* longClip, const char* shortClip, int plays) {
  if (!api.BASS_Init(-1, 44100, 0, nullptr, nullptr))
    return std::printf("init failed: %d\n", api.BASS_ErrorGetCode()), 1;
  PrintOutput();
  std::vector<double> freed, mixed;
  srand(2);
  for (int i = 0; i < 2 * plays; ++i) {
    const bool freeFirst = i % 2 == 0;
    DWORD music = api.BASS_StreamCreateFile(FALSE, longClip, 0, 0, 0);
    if (!music) return std::printf("open failed: %d\n", api.BASS_ErrorGetCode()), 1;
    api.BASS_ChannelSetAttribute(music, BASS_ATTRIB_VOL, 0.1f);
    api.BASS_ChannelPlay(music, TRUE);
    Sleep(300 + rand() % 400);
    if (freeFirst) api.BASS_StreamFree(music);
    DWORD effect = api.BASS_StreamCreateFile(FALSE, shortClip, 0, 0, 0);
    if (!effect) return std::printf("open failed: %d\n", api.BASS_ErrorGetCode()), 1;
    api.BASS_ChannelSetAttribute(effect, BASS_ATTRIB_VOL, 0.1f);
    api.BASS_ChannelPlay(effect, TRUE);
    double ms = -1;
    for (int wait = 0; wait < 1000 && (ms = api.SFXBASS_GetAudibleDelay(effect)) < 0; ++wait) Sleep(1);
    if (ms >= 0) (freeFirst ? freed : mixed).push_back(ms);
    api.BASS_StreamFree(effect);
    if (!freeFirst) api.BASS_StreamFree(music);
  }
  api.BASS_Free();
  if (freed.empty() || mixed.empty()) return std::printf("no play was heard\n"), 1;
  std::printf(
      "cut-off delay, play call -> the new clip's first samples at the play position, %zu and %zu plays:\n"
      "  the sounding clip freed first (as the panel does): median %.2f ms, p95 %.2f ms\n"
      "  played over the sounding clip:                    median %.2f ms, p95 %.2f ms\n"
      "  ratio of medians (freed / over): %.2f\n",
      freed.size(), mixed.size(), Percentile(freed, 0.5), Percentile(freed, 0.95), Percentile(mixed, 0.5),
      Percentile(mixed, 0.95), Percentile(freed, 0.5) / Percentile(mixed, 0.5));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dll = std::getenv("BASS_DLL") ? std::getenv("BASS_DLL") : "bass.dll";
  if (!api.Load(dll)) return std::printf("cannot bind %s\n", api.missing.c_str()), 1;
  if (argc >= 3 && !std::strcmp(argv[1], "latency")) return Latency(argv[2], argc >= 4 ? std::atoi(argv[3]) : 200);
  if (argc >= 3 && !std::strcmp(argv[1], "decode")) return Decode(argv[2]);
  if (argc >= 4 && !std::strcmp(argv[1], "underruns"))
    return Underruns(argv[2], argv[3], argc >= 5 ? std::atoi(argv[4]) : 600, argc >= 6 ? argv[5] : nullptr);
  if (argc >= 5 && !std::strcmp(argv[1], "calls"))
    return Calls(argv[2], argv[3], argv[4], argc >= 6 ? std::atoi(argv[5]) : 60);
  if (argc >= 3 && !std::strcmp(argv[1], "open")) return Open(argv[2], argc >= 4 ? std::atoi(argv[3]) : 20);
  if (argc >= 4 && !std::strcmp(argv[1], "cutoffs"))
    return Cutoffs(argv[2], argv[3], argc >= 5 ? std::atoi(argv[4]) : 100);
  if (argc >= 3 && !std::strcmp(argv[1], "idle")) return Idle(argv[2], argc >= 4 ? std::atoi(argv[3]) : 60);
  std::printf(
      "usage: bass_bench latency <clip> [plays] | decode <clip> | underruns <long clip> <short clip> [seconds] [url]"
      " | calls <long clip> <short clip> <stalling url> [seconds] | open <clip> [opens]"
      " | cutoffs <long clip> <short clip> [plays]"
      " | idle <clip> [seconds]\n");
  return 2;
}
