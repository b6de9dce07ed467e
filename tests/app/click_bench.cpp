// Click benchmark (not a test): the real main window with its real handlers, clicked through the
// window system, in a program folder with bass.dll. Prints, for clicks alternating two effect
// buttons, the time from the mouse-up to the clip's first samples in the device buffer (the
// handler's time up to the play call, plus the library's own start delay), with the playing mark
// and without it in turns; what opening the output costs; the process's CPU at rest and while a
// long clip sounds, with the mark and without it; and the process's memory, handles and GDI
// objects before and after many clicks. Then the same clicks with even loudness on (every clip
// measured), in turns with it off, and while all 248 clips are measured in the background.
//   click_bench [clicks] [memory clicks] [CPU seconds]
#include <windows.h>
#include <ole2.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio_engine.h"
#include "handlers.h"
#include "layout.h"
#include "loudness_leveller.h"
#include "main_window.h"
#include "playback.h"
#include "process_objects.h"
#include "wasapi_reference.h"

namespace {

double Now() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct OutputInfo {
  char backend[16];
  DWORD rate, channels, periodFrames, latencyFrames;
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// Handles whatever is queued, as the program's loop does; true when a message was handled.
bool PumpOnce(app::MainWindow& window) {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  window.OnMouseButtonMessage(message);
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

void Pump(app::MainWindow& window, double forMs) {
  const double end = Now() + forMs;
  while (Now() < end) {
    if (!PumpOnce(window)) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
}

// Runs the loop as the program does, asleep until a message comes; the messages handled.
int PumpAsleep(app::MainWindow& window, double forMs) {
  int handled = 0;
  for (double now = Now(), end = now + forMs; now < end; now = Now()) {
    if (PumpOnce(window)) {
      ++handled;
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now) + 1, QS_ALLINPUT);
    }
  }
  return handled;
}

double FileTimeMs(const FILETIME& time) {
  return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) /
         10000.0;
}

// CPU time (kernel and user) of the process and of this thread, the user-interface thread, in ms.
struct CpuTimes {
  double process, thread;
};
CpuTimes CpuNow() {
  FILETIME created, exited, kernel, user;
  CpuTimes times{};
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    times.process = FileTimeMs(kernel) + FileTimeMs(user);
  }
  if (GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
    times.thread = FileTimeMs(kernel) + FileTimeMs(user);
  }
  return times;
}

// The share of one core the process and its user-interface thread used over a stretch of the
// loop, and the messages the loop handled in it.
struct CpuUse {
  double process, thread;
  int messages;
};
CpuUse MeasureCpu(app::MainWindow& window, double forMs) {
  const CpuTimes before = CpuNow();
  const double start = Now();
  const int messages = PumpAsleep(window, forMs);
  const double elapsed = Now() - start;
  const CpuTimes after = CpuNow();
  return {100.0 * (after.process - before.process) / elapsed, 100.0 * (after.thread - before.thread) / elapsed,
          messages};
}

void PrintCpu(const char* what, const CpuUse& use, double seconds) {
  std::printf("  %-32s process %6.2f %% of one core, UI thread %5.2f %%, %5d messages in %.0f s\n", what, use.process,
              use.thread, use.messages, seconds);
}

void SendMouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

POINT CentreOf(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Open handles, counted by asking each possible handle value (GetProcessHandleCount answers 0 under
// Wine 8).
DWORD CountHandles() {
  DWORD count = 0;
  for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
    DWORD flags;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

void PrintResources(const char* when) {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("%-7s committed %8.1f KB, working set %8.1f KB, handles %lu, GDI objects %lu (GetGuiResources)\n", when,
              static_cast<double>(memory.PagefileUsage) / 1024.0, static_cast<double>(memory.WorkingSetSize) / 1024.0,
              CountHandles(), GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

using StartDelay = double(WINAPI*)(DWORD);

struct ClickTimes {
  double handler;  // mouse-up -> play call
  double total;    // mouse-up -> first samples in the device buffer; -1 when none got there
};

// One real click on a button, timed to its clip's first samples in the device buffer.
ClickTimes TimeClick(app::MainWindow& window, HWND button, StartDelay startDelay) {
  const POINT at = CentreOf(button);
  SetCursorPos(at.x, at.y);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  Pump(window, 20);
  const audio::StreamHandle before = audio::CurrentStream();
  SendMouse(MOUSEEVENTF_LEFTUP);
  const double up = Now();
  double played = -1, delay = -1;
  for (const double end = up + 2000; Now() < end && delay < 0;) {
    if (PumpOnce(window)) {
      if (played < 0 && audio::CurrentStream() != before) played = Now();
    } else if (played >= 0) {
      delay = startDelay(audio::CurrentStream());
      if (delay < 0) Sleep(0);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
  }
  return {played - up, delay >= 0 ? played - up + delay : -1};
}

// Every clip the panel can play: the effect buttons' files, and 30 of them again as the slots'
// files would be, so 248 are queued as at a start with every slot assigned.
std::vector<std::string> EveryClip() {
  std::vector<std::string> clips;
  for (const layout::EffectButton& entry : layout::EffectCatalogue())
    clips.push_back(app::ProgramFolder() + "data\\music\\" + entry.caption + ".mp3");
  for (size_t i = 0; i < 30 && i < clips.size(); ++i) clips.push_back(clips[i * 7 % clips.size()]);
  return clips;
}

// Even loudness: clicks with it on (every clip measured, a gain per clip) in turns with it off,
// then clicks while a leveller with an empty cache measures every clip in the background.
void TimeEvenLoudness(app::MainWindow& window, HWND (&buttons)[2], StartDelay startDelay, int clicks,
                      double plainMedian) {
  app::ProcessObjects& objects = app::Process();
  const std::string cacheFolder = app::ProgramFolder() + "bench_cache\\";
  CreateDirectoryA(cacheFolder.c_str(), nullptr);
  DeleteFileA((cacheFolder + "full.cache").c_str());
  DeleteFileA((cacheFolder + "empty.cache").c_str());
  objects.leveller = std::make_unique<audio::LoudnessLeveller>(*objects.audioEngine, cacheFolder + "full.cache");
  objects.leveller->Measure(EveryClip());
  if (!objects.leveller->WaitUntilIdle(600000)) std::printf("even loudness: measuring did not end\n");
  std::vector<double> on, off;
  for (int i = 0; i < clicks; ++i) {
    objects.evenLoudness = (i / 2) % 2 == 0;  // a pair of clicks (one on each button) each way, in turns
    const ClickTimes t = TimeClick(window, buttons[i % 2], startDelay);
    if (t.total >= 0) (objects.evenLoudness ? on : off).push_back(t.total);
    Pump(window, 15 + (i * 7) % 20);
  }
  if (on.empty() || off.empty()) return;
  // Of which the leveller's part of a click: looking the clip's file up on disk and in the table.
  std::vector<double> lookups;
  const std::string clip = EveryClip()[0];
  for (int i = 0; i < 200; ++i) {
    const double begin = Now();
    objects.leveller->GainFor(clip);
    lookups.push_back(Now() - begin);
  }
  std::printf(
      "even loudness on (every clip measured), in turns with it off, over %zu clicks: mouse-up -> first samples "
      "median %.2f ms, p95 %.2f ms; off: median %.2f ms, p95 %.2f ms (ratio on/off %.2f)\n",
      on.size(), Percentile(on, 0.5), Percentile(on, 0.95), Percentile(off, 0.5), Percentile(off, 0.95),
      Percentile(on, 0.5) / std::max(Percentile(off, 0.5), 0.01));
  std::printf("  of which the clip's gain looked up (GainFor) over %zu calls: median %.3f ms, p95 %.3f ms\n",
              lookups.size(), Percentile(lookups, 0.5), Percentile(lookups, 0.95));

  // An empty cache: every clip measured on the leveller's thread while the clicks go on.
  objects.leveller = std::make_unique<audio::LoudnessLeveller>(*objects.audioEngine, cacheFolder + "empty.cache");
  objects.evenLoudness = true;
  const std::vector<std::string> every = EveryClip();
  const double start = Now();
  objects.leveller->Measure(every);
  std::vector<double> measuring, measuringHandler;
  for (int i = 0; i < clicks && !objects.leveller->WaitUntilIdle(0); ++i) {
    const ClickTimes t = TimeClick(window, buttons[i % 2], startDelay);
    if (t.total >= 0) measuring.push_back(t.total), measuringHandler.push_back(t.handler);
    // Clicks further apart than measuring stands aside for, so it goes on between them and a click
    // may land in the middle of a read.
    Pump(window, 300 + (i * 7) % 20);
  }
  const size_t measuredDuring = objects.leveller->MeasuredCount();
  objects.leveller->WaitUntilIdle(600000);
  std::printf("  while %zu clips are measured in the background (%.1f s; %zu measured during the clicks)", every.size(),
              (Now() - start) / 1000.0, measuredDuring);
  if (!measuring.empty()) {
    std::printf(
        ", over %zu clicks: median %.2f ms, p95 %.2f ms (play call: median %.2f ms; ratio to the plain clicks "
        "above %.2f)\n",
        measuring.size(), Percentile(measuring, 0.5), Percentile(measuring, 0.95), Percentile(measuringHandler, 0.5),
        Percentile(measuring, 0.5) / std::max(plainMedian, 0.01));
  } else {
    std::printf(": no click got in before it ended\n");
  }
  objects.evenLoudness = false;
  objects.leveller->Stop();
}

// The reference: a bare window with one plain button, where a click does nothing but arrive. The
// time from the mouse-up to its BN_CLICKED is what the window system itself takes.
double bareClicked = -1;

// The plain player the bare window's button plays, when there is one.
bench::WasapiReferencePlayer* referencePlayer = nullptr;

LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    bareClicked = Now();
    if (referencePlayer) referencePlayer->Play();
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Mouse-up -> BN_CLICKED of a bare window's plain button, and (with a reference player) mouse-up ->
// the player's first frames of its burst in the device buffer.
struct BareClicks {
  std::vector<double> clicked, played;
  std::vector<double> ahead;  // the player's sound queued before the burst's first frames
};

BareClicks TimeBareClicks(HINSTANCE instance, app::MainWindow& pump, int clicks) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = BareWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "ClickBenchBare";
  RegisterClassA(&windowClass);
  HWND bare = CreateWindowExA(WS_EX_TOPMOST, "ClickBenchBare", "", WS_POPUP | WS_VISIBLE, 500, 100, 100, 60, nullptr,
                              nullptr, instance, nullptr);
  HWND button = CreateWindowExA(0, "Button", "x", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 64, 32, bare, nullptr,
                                instance, nullptr);
  Pump(pump, 200);
  BareClicks times;
  for (int i = 0; i < clicks; ++i) {
    const POINT at = CentreOf(button);
    SetCursorPos(at.x, at.y);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump(pump, 20);
    bareClicked = -1;
    SendMouse(MOUSEEVENTF_LEFTUP);
    const double up = Now();
    for (const double end = up + 2000; Now() < end && bareClicked < 0;) {
      if (!PumpOnce(pump)) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    if (bareClicked >= 0) times.clicked.push_back(bareClicked - up);
    if (bareClicked >= 0 && referencePlayer) {
      for (const double end = Now() + 2000; Now() < end && referencePlayer->WrittenAt() < 0;) Sleep(0);
      if (referencePlayer->WrittenAt() >= 0) {
        times.played.push_back(referencePlayer->WrittenAt() - up);
        times.ahead.push_back(referencePlayer->AheadMs());
      }
    }
    Pump(pump, 15 + (i * 7) % 20);
  }
  DestroyWindow(bare);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const int clicks = argc > 1 ? std::atoi(argv[1]) : 200;
  const int memoryClicks = argc > 2 ? std::atoi(argv[2]) : 1000;
  const double cpuSeconds = argc > 3 ? std::atof(argv[3]) : 10;
  OleInitialize(nullptr);
  SetCurrentDirectoryA(app::ExecutableFolder().c_str());
  HINSTANCE instance = GetModuleHandleA(nullptr);
  app::BuildProcessObjects();
  app::Process().windowSkin->StartUp(instance);
  app::MainWindow& window = app::TheMainWindow();
  if (!window.Create(instance, app::Process().windowSkin->Icon(), app::Process().windowSkin->SmallIcon()))
    return std::printf("no window\n"), 1;
  app::MainWindowCreated();
  window.Show();
  Pump(window, 300);

  const auto outputInfo = audio::LibraryFunction<BOOL(WINAPI*)(OutputInfo*)>("SFXBASS_GetOutputInfo");
  const auto startDelay = audio::LibraryFunction<double(WINAPI*)(DWORD)>("SFXBASS_GetStartDelay");
  OutputInfo output{};
  if (!outputInfo(&output)) return std::printf("the output did not open\n"), 1;
  const double periodMs = 1000.0 * output.periodFrames / output.rate;
  std::printf("output: %s, %lu Hz, period %.2f ms\n", output.backend, output.rate, periodMs);

  HWND buttons[2] = {window.FindControl(layout::EffectButtonName(1)), window.FindControl(layout::EffectButtonName(2))};
  // With the playing mark and without it (the program's loop with no mark holder), in turns, so
  // both meet the same conditions of the machine.
  std::unique_ptr<skin::MarkHolder<HWND>> holder = std::move(app::Process().playingMark);
  std::vector<double> total, handler, unmarked, unmarkedHandler;
  for (int i = 0; i < clicks; ++i) {
    const bool marked = (i / 20) % 2 == 0;
    if (marked && !app::Process().playingMark) app::Process().playingMark = std::move(holder);
    if (!marked && app::Process().playingMark) holder = std::move(app::Process().playingMark);
    const ClickTimes t = TimeClick(window, buttons[i % 2], startDelay);
    if (t.total >= 0) {
      (marked ? handler : unmarkedHandler).push_back(t.handler);
      (marked ? total : unmarked).push_back(t.total);
    }
    Pump(window, 15 + (i * 7) % 20);  // land at different points of the device period
  }
  if (!app::Process().playingMark) app::Process().playingMark = std::move(holder);
  if (total.empty() || unmarked.empty()) return std::printf("no click reached the device\n"), 1;
  std::printf(
      "mouse-up -> first samples in the device buffer over %zu clicks with the playing mark: median %.2f ms, "
      "p95 %.2f ms, max %.2f ms\n",
      total.size(), Percentile(total, 0.5), Percentile(total, 0.95), Percentile(total, 1.0));
  std::printf("  of which mouse-up -> play call: median %.2f ms, p95 %.2f ms\n", Percentile(handler, 0.5),
              Percentile(handler, 0.95));
  std::printf(
      "  without the mark, in turns with it, over %zu clicks: median %.2f ms, p95 %.2f ms (play call: median "
      "%.2f ms)\n",
      unmarked.size(), Percentile(unmarked, 0.5), Percentile(unmarked, 0.95), Percentile(unmarkedHandler, 0.5));
  // The run's noise: how far apart the two halves of the clicks with the mark are.
  const std::vector<double> firstHalf(total.begin(), total.begin() + total.size() / 2);
  const std::vector<double> secondHalf(total.begin() + total.size() / 2, total.end());
  std::printf(
      "  with the mark minus without: median %+.2f ms, p95 %+.2f ms (ratio %.2f); noise, the mark's two "
      "halves apart: median %.2f ms\n",
      Percentile(total, 0.5) - Percentile(unmarked, 0.5), Percentile(total, 0.95) - Percentile(unmarked, 0.95),
      Percentile(total, 0.5) / std::max(Percentile(unmarked, 0.5), 0.01),
      firstHalf.empty() || secondHalf.empty() ? 0.0
                                              : std::abs(Percentile(firstHalf, 0.5) - Percentile(secondHalf, 0.5)));
  std::printf("  budget: median <= one period + 2 ms = %.2f ms, p95 <= two periods = %.2f ms: %s, %s\n", periodMs + 2,
              2 * periodMs, Percentile(total, 0.5) <= periodMs + 2 ? "met" : "NOT met",
              Percentile(total, 0.95) <= 2 * periodMs ? "met" : "NOT met");

  // Where the panel's part goes: the play call alone (release, open, level, play), no window.
  std::vector<double> plays;
  const std::string clip = app::ProgramFolder() + "data\\music\\" + layout::EffectCatalogue()[5].caption + ".mp3";
  for (int i = 0; i < 50; ++i) {
    const double start = Now();
    app::PlayClip(clip);
    plays.push_back(Now() - start);
    Pump(window, 10);
  }
  app::StopClip();
  std::printf("  of which PlayClip alone (release, open, level, play) over %zu plays: median %.2f ms, p95 %.2f ms\n",
              plays.size(), Percentile(plays, 0.5), Percentile(plays, 0.95));

  // The same clicks on a bare window's plain button, and on one that plays the same kind of burst
  // through a plain event-driven WASAPI player on the same output, in the same run.
  bench::WasapiReferencePlayer player(Now);
  if (player.Running()) referencePlayer = &player;
  const BareClicks bareClicks = TimeBareClicks(instance, window, clicks);
  referencePlayer = nullptr;
  const std::vector<double>& bare = bareClicks.clicked;
  if (!bareClicks.played.empty()) {
    const double reference = Percentile(bareClicks.played, 0.5);
    std::printf(
        "reference, mouse-up -> first samples in the device buffer of a plain event-driven WASAPI player's burst "
        "from memory over %zu clicks: median %.2f ms, p95 %.2f ms (its buffer kept full: %.2f ms queued ahead)\n",
        bareClicks.played.size(), reference, Percentile(bareClicks.played, 0.95), Percentile(bareClicks.ahead, 0.5));
    std::printf("  the panel's click on an MP3 clip beside it: ratio %.2f (goal: at most 1.2)\n",
                Percentile(total, 0.5) / std::max(reference, 0.01));
  } else {
    std::printf("(no plain WASAPI player could open the default output)\n");
  }
  if (!bare.empty()) {
    std::printf(
        "reference, mouse-up -> BN_CLICKED of a bare window's button over %zu clicks: median %.2f ms, p95 %.2f ms\n",
        bare.size(), Percentile(bare, 0.5), Percentile(bare, 0.95));
    std::printf("  the panel beside it: median %.2f ms more (ratio %.2f)\n",
                Percentile(total, 0.5) - Percentile(bare, 0.5),
                Percentile(total, 0.5) / std::max(Percentile(bare, 0.5), 0.01));
  }

  TimeEvenLoudness(window, buttons, startDelay, clicks, Percentile(total, 0.5));

  // What opening the output costs: as at start, two Init and one Free (the library is left open).
  audio::AudioEngine& engine = *app::Process().audioEngine;
  const auto libraryFree = audio::LibraryFunction<BOOL(WINAPI*)()>("BASS_Free");
  std::vector<double> opens;
  for (int i = 0; i < 5; ++i) {
    libraryFree();
    const double start = Now();
    engine.Init();
    libraryFree();
    engine.Init(1);
    opens.push_back(Now() - start);
  }
  std::printf("opening the output (Init, Free, Init) over %zu rounds: median %.2f ms\n", opens.size(),
              Percentile(opens, 0.5));

  // CPU: at rest, and while a long clip (button 3's) sounds, with the mark and without it.
  app::StopClip();
  Pump(window, 200);
  HWND longClip = window.FindControl(layout::EffectButtonName(3));
  std::printf("CPU over %.0f s stretches (the loop asleep between messages, as the program's is):\n", cpuSeconds);
  for (const bool marked : {true, false}) {
    if (!marked) holder = std::move(app::Process().playingMark);
    PrintCpu(marked ? "at rest, with the mark:" : "at rest, without the mark:", MeasureCpu(window, cpuSeconds * 1000),
             cpuSeconds);
    SendMessageA(longClip, BM_CLICK, 0, 0);
    Pump(window, 100);
    const bool sounding = audio::ClipSounding(engine);
    const CpuUse use = MeasureCpu(window, cpuSeconds * 1000);
    const bool stillSounding = audio::ClipSounding(engine);
    PrintCpu(marked ? "a clip sounding, with the mark:" : "a clip sounding, without the mark:", use, cpuSeconds);
    if (!sounding || !stillSounding) std::printf("  (the clip did not sound all through)\n");
    app::StopClip();
    Pump(window, 200);
  }
  app::Process().playingMark = std::move(holder);

  PrintResources("before");
  for (int i = 0; i < memoryClicks; ++i) {
    SendMessageA(buttons[i % 2], BM_CLICK, 0, 0);
    PumpOnce(window);
  }
  Pump(window, 200);
  PrintResources("after");
  std::printf("(%d clicks between the two lines; GetGuiResources answers 0 under Wine 8)\n", memoryClicks);
  SendMessageA(window.Handle(), WM_CLOSE, 0, 0);  // releases the clip and the library, as a close does
  app::ReleaseGlobals();
  return 0;
}
