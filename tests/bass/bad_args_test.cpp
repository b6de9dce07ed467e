// Every export given out-of-range or garbage arguments: rates from 0 to 10^7, unknown flags and
// modes, null and dangling pointers, handles never issued or already freed. Each call must answer
// (a failure with an error code, or a success the library documents as a clamp) and never hang
// or crash. Each call runs on a thread of its own so a hang fails the case instead of the run;
// the slowest answer of each function is printed at the end (the goal is 100 ms).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bass_api.h"
#include "wine_path.h"

namespace {

using namespace std::chrono;

// The one binding shared by every test: loaded once in SetUpTestSuite, then each call in the cases
// and in the helpers goes through its function pointers, which are bound by export name.
basstest::BassApi bass;

// Far beyond any answer the library gives on a busy machine; only a hang or a spin reaches it.
constexpr DWORD kHangMs = 5000;
// Negative so it can never equal a code: Check compares the code only when the expected value is 0
// or more.
constexpr int kAnyError = -1;   // fails, with whichever error code
// Only this marker lets a call succeed; even then Check requires the code left behind to be
// BASS_OK.
constexpr int kOkOrError = -2;  // may succeed (a clamp) or fail, but never without a code

// Set once a call hung: it may hold the library's locks, so later cases cannot run.
bool gHung = false;

// Built on first use and kept for the whole run; std::map keeps the names sorted, so the summary
// printed at the end is alphabetical.
std::map<std::string, double>& SlowestMs() {
  static std::map<std::string, double> slowest;
  return slowest;
}

// 0.5 s of a 440 Hz stereo tone as a 16-bit WAV file image.
std::vector<char> ToneWav(uint32_t rate = 44100) {
  // Half a second of frames, 4 bytes each (2 channels of 16 bits): at 44100 Hz that is 22050
  // frames and 88200 data bytes.
  const uint32_t frames = rate / 2, dataBytes = frames * 4;
  // 44 bytes of RIFF/WAVE header come before the samples, so the default image is 88244 bytes.
  std::vector<char> wav(44 + dataBytes);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&wav[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&wav[at], &v, 2); };
  std::memcpy(&wav[0], "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus the
  // data.
  put32(4, 36 + dataBytes);
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  // A 16-byte fmt chunk follows: format 1 (PCM), 2 channels, then the rate.
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, rate);
  // Byte rate is rate times the 4-byte block; the block align of 4 and 16 bits per sample follow.
  put32(28, rate * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(&wav[36], "data", 4);
  put32(40, dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    // Amplitude 8000 of the 32767 a 16-bit sample allows, so the tone sits well clear of clipping.
    int16_t v = int16_t(8000 * std::sin(2 * 3.14159265358979 * 440 * i / rate));
    // Left sample at 44 + 4i, right at 46 + 4i; both channels carry the same value.
    put16(44 + i * 4, uint16_t(v));
    put16(46 + i * 4, uint16_t(v));
  }
  return wav;
}

// An address that was committed memory and is not any more: what a pointer kept past its
// block's release points at.
void* Dangling() {
  // The lambda runs once, on first call: 64 KiB is committed and at once released, so every later
  // call returns the same address, which is no longer committed unless something else maps that
  // range since.
  static void* freed = [] {
    void* p = VirtualAlloc(nullptr, 1 << 16, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    VirtualFree(p, 0, MEM_RELEASE);
    return p;
  }();
  return freed;
}
// An address inside the lowest page of the address space, the kind a null pointer plus a small
// offset produces.
void* const kLowAddress = reinterpret_cast<void*>(uintptr_t(16));

// One static copy, so the pointers taken from it by the cases stay valid for the whole run,
// including inside threads left behind by a hang.
const std::vector<char>& Tone() {
  static const std::vector<char> tone = ToneWav();
  return tone;
}

// The outcome of one call, read on the thread that made it (the error code is per thread).
struct Answer {
  // The call's own verdict, as each case's lambda turns the function's result into true for
  // success.
  bool ok = false;
  // Read right after the call on the worker thread; reading it on the waiting thread would give
  // that thread's code instead.
  int code = 0;
};

// Lives on the heap and is shared by the waiting thread and the worker; `ms` is the wall time of
// one call.
struct Job {
  std::function<bool()> call;
  Answer answer;
  double ms = 0;
};

// The timed span covers the call and the BASS_ErrorGetCode read after it; both are written to the
// job before the thread ends, which is what the wait in AnswersInTime observes.
DWORD WINAPI RunJob(void* param) {
  auto* job = static_cast<Job*>(param);
  const auto began = steady_clock::now();
  job->answer.ok = job->call();
  job->answer.code = bass.BASS_ErrorGetCode();
  job->ms = duration<double, std::milli>(steady_clock::now() - began).count();
  return 0;
}

// Runs `call` on a thread of its own; false when it did not return within kHangMs. The time it
// took counts towards `function`'s slowest answer (none when empty).
bool AnswersInTime(const std::string& function, const std::function<bool()>& call, Answer* answer) {
  // Freed only once the thread has finished: after a hang the worker may still write its answer
  // into the job, so deleting it would free memory still in use.
  auto* job = new Job{call, {}, 0};  // left behind, with its thread, if the call hangs
  HANDLE thread = CreateThread(nullptr, 0, RunJob, job, 0, nullptr);
  // A thread that cannot be created reports as not answering, but without setting gHung.
  if (!thread) return false;
  // Only WAIT_OBJECT_0 means the thread finished; a timeout or a failed wait both count as a hang.
  const bool finished = WaitForSingleObject(thread, kHangMs) == WAIT_OBJECT_0;
  // Closing the handle releases only this reference; a hung thread keeps running.
  CloseHandle(thread);
  // The comma expression sets gHung, then returns false.
  if (!finished) return gHung = true, false;
  *answer = job->answer;
  if (!function.empty()) {
    // operator[] inserts 0 for a new name, and any measured time is at least 0, so the first
    // call's time becomes the figure.
    double& slowest = SlowestMs()[function];
    slowest = std::max(slowest, job->ms);
  }
  delete job;
  return true;
}

// `what` feeds the failure trace, `function` names the timing entry.
struct Case {
  const char* what;
  const char* function;
  std::function<bool()> call;
  int expected;  // an error code, kAnyError or kOkOrError
};

// A success passes only when the case allows kOkOrError and left BASS_OK; a failure must leave a
// nonzero code, matched exactly when the expected value is a real code. For example, a case
// expecting BASS_ERROR_HANDLE that fails with BASS_ERROR_ILLPARAM is reported.
void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  Answer a;
  // A failed ASSERT returns from Check only, not from the calling test, which is why InitRates
  // checks HasFatalFailure itself.
  ASSERT_TRUE(AnswersInTime(c.function, c.call, &a)) << c.function << " did not return within " << kHangMs << " ms";
  if (a.ok) {
    EXPECT_EQ(c.expected, kOkOrError) << "succeeded where it must fail";
    EXPECT_EQ(a.code, BASS_OK) << "succeeded but left error code " << a.code;
  } else {
    EXPECT_NE(a.code, BASS_OK) << "failed with no error code";
    if (c.expected >= 0) {
      EXPECT_EQ(a.code, c.expected);
    }
  }
}

class BadArguments : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // WindowsPath turns the build-tree path into its Z: form; on failure `missing` names the
    // library or the first unbound function.
    ASSERT_TRUE(bass.Load(WindowsPath(BASS_DLL_PATH).c_str())) << "missing: " << bass.missing;
  }
  static void TearDownTestSuite() {
    std::string line = "slowest answer per function (goal: at most 100 ms):";
    // Each entry is printed into this buffer; snprintf cuts an entry that would not fit rather
    // than overrun it.
    char figure[96];
    for (const auto& [function, ms] : SlowestMs()) {
      std::snprintf(figure, sizeof figure, " %s %.1f ms;", function.c_str(), ms);
      line += figure;
    }
    std::printf("%s\n", line.c_str());
  }
  void SetUp() override {
    // After one hang every remaining test is skipped, as the hung call may still hold the
    // library's locks.
    if (gHung) GTEST_SKIP() << "an earlier call hung and may hold the library's locks";
  }
  // Timed too: an output thread that never answers would hang the close.
  void TearDown() override {
    // kOkOrError because a test may end with no output open, where BASS_Free fails with a code;
    // this also leaves each next test starting from no output.
    if (!gHung) Check({"closing", "BASS_Free", [] { return bass.BASS_Free() != FALSE; }, kOkOrError});
  }

  // Plays the tone and waits for its position to move: an output that opened at an odd rate
  // must still play, not spin with the position stuck at 0.
  static bool PlaysOn() {
    // TRUE makes this a memory stream over the tone image; flags 0 make it play through the output
    // rather than decode only.
    HSTREAM s = bass.BASS_StreamCreateFile(TRUE, Tone().data(), 0, Tone().size(), 0);
    if (!s || !bass.BASS_ChannelPlay(s, FALSE)) return false;
    const auto deadline = steady_clock::now() + seconds(3);
    while (steady_clock::now() < deadline) {
      QWORD pos = bass.BASS_ChannelGetPosition(s, BASS_POS_BYTE);
      // QWORD(-1) is the failure answer, so only a real position above 0 shows the output consumed
      // samples.
      if (pos != QWORD(-1) && pos > 0) return true;
      Sleep(5);
    }
    return false;
  }
};

// Relies on the output being closed at this point, which the teardown's BASS_Free of every earlier
// test provides.
TEST_F(BadArguments, BeforeInit) {
  // Captured by reference by some cases; both outlive the loop at the end of the test.
  BASS_DEVICEINFO info;
  float volume = 0;
  // The BASS_Init cases come last, so if one wrongly opened an output it could not change the
  // answers of the cases before it.
  const Case cases[] = {
      {"no output yet", "BASS_StreamCreateFile",
       [] { return bass.BASS_StreamCreateFile(TRUE, Tone().data(), 0, Tone().size(), 0) != 0; }, BASS_ERROR_INIT},
      {"no output yet", "BASS_Free", [] { return bass.BASS_Free() != FALSE; }, BASS_ERROR_INIT},
      {"no output yet", "BASS_GetDevice", [] { return bass.BASS_GetDevice() != DWORD(-1); }, BASS_ERROR_INIT},
      {"no output yet", "BASS_SetVolume", [] { return bass.BASS_SetVolume(0.5f) != FALSE; }, BASS_ERROR_INIT},
      {"no output yet", "BASS_GetVolume", [] { return bass.BASS_GetVolume() >= 0; }, BASS_ERROR_INIT},
      {"no output yet", "SFXBASS_GetUnderruns", [] { return bass.SFXBASS_GetUnderruns() != DWORD(-1); },
       BASS_ERROR_INIT},
      {"device number far past the list", "BASS_GetDeviceInfo", [&] { return bass.BASS_GetDeviceInfo(100000, &info); },
       BASS_ERROR_DEVICE},
      {"device number -1 as unsigned", "BASS_GetDeviceInfo", [&] { return bass.BASS_GetDeviceInfo(DWORD(-1), &info); },
       BASS_ERROR_DEVICE},
      {"null info", "BASS_GetDeviceInfo", [] { return bass.BASS_GetDeviceInfo(0, nullptr) != FALSE; },
       BASS_ERROR_ILLPARAM},
      {"dangling info", "BASS_GetDeviceInfo",
       [] { return bass.BASS_GetDeviceInfo(0, static_cast<BASS_DEVICEINFO*>(Dangling())) != FALSE; },
       BASS_ERROR_ILLPARAM},
      {"info in the lowest page", "BASS_GetDeviceInfo",
       [] { return bass.BASS_GetDeviceInfo(0, static_cast<BASS_DEVICEINFO*>(kLowAddress)) != FALSE; },
       BASS_ERROR_ILLPARAM},
      // With no output open, no handle is live: the answer is that nothing is open.
      {"handle never issued", "BASS_ChannelPlay", [] { return bass.BASS_ChannelPlay(0x12345, FALSE) != FALSE; },
       BASS_ERROR_INIT},
      {"handle never issued", "BASS_ChannelGetAttribute",
       [&] { return bass.BASS_ChannelGetAttribute(0x12345, BASS_ATTRIB_VOL, &volume) != FALSE; }, BASS_ERROR_INIT},
      {"device -2", "BASS_Init", [] { return bass.BASS_Init(-2, 44100, 0, nullptr, nullptr) != FALSE; },
       BASS_ERROR_DEVICE},
      {"device INT_MIN", "BASS_Init",
       [] { return bass.BASS_Init(std::numeric_limits<int>::min(), 44100, 0, nullptr, nullptr) != FALSE; },
       BASS_ERROR_DEVICE},
      {"device far past the list", "BASS_Init", [] { return bass.BASS_Init(100000, 44100, 0, nullptr, nullptr); },
       BASS_ERROR_DEVICE},
  };
  // Runs the cases in array order, each on its own thread through Check.
  for (const Case& c : cases) Check(c);
}

// The no-sound output at rates from 0 to 10^7 and with every flag set: each either opens and
// plays, its position moving, or is refused with a code.
TEST_F(BadArguments, InitRates) {
  // Includes 0 and 0xFFFFFFFF, the two ends of a DWORD, besides ordinary and extreme rates.
  const DWORD rates[] = {0, 1, 50, 8000, 44100, 192000, 384000, 10000000, 0xFFFFFFFFu};
  const DWORD flagSets[] = {0, 0xFFFFFFFFu};
  for (DWORD flags : flagSets) {
    for (DWORD rate : rates) {
      std::string what = "device 0 at " + std::to_string(rate) + " Hz, flags " + std::to_string(flags);
      // The window and the last argument both get the released address, so an Init that reads
      // through them would touch memory no longer committed.
      Check({what.c_str(), "BASS_Init",
             [=] { return bass.BASS_Init(0, rate, flags, reinterpret_cast<HWND>(Dangling()), Dangling()) != FALSE; },
             kOkOrError});
      // The device is 0 only when the Init above opened it; after a refusal the playback check is
      // skipped.
      if (bass.BASS_GetDevice() == 0) {
        SCOPED_TRACE(what);
        Answer a;
        // An empty name keeps PlaysOn's wait, up to 3 s, out of the per-function figures; the 3 s
        // deadline stays below kHangMs.
        ASSERT_TRUE(AnswersInTime(
            "", [] { return PlaysOn(); }, &a));
        EXPECT_TRUE(a.ok) << "opened but its position does not move (error " << a.code << ")";
      }
      // Closing after each rate lets the next Init start from nothing open; kOkOrError covers the
      // refused rates, where nothing is open to close.
      Check({what.c_str(), "BASS_Free", [] { return bass.BASS_Free() != FALSE; }, kOkOrError});
      // Stops at the first call that did not answer in time, since Check's ASSERT left only Check
      // itself.
      if (HasFatalFailure()) return;
    }
  }
  // The lambda fails as soon as either Init does; only a first success followed by a refused
  // second call yields BASS_ERROR_ALREADY. The output left open is closed in TearDown.
  Check({"second Init", "BASS_Init",
         [] { return bass.BASS_Init(0, 44100, 0, nullptr, nullptr) && bass.BASS_Init(0, 44100, 0, nullptr, nullptr); },
         BASS_ERROR_ALREADY});
}

TEST_F(BadArguments, Streams) {
  ASSERT_TRUE(bass.BASS_Init(0, 44100, 0, nullptr, nullptr));
  const std::vector<char>& tone = Tone();
  const char* data = tone.data();
  const QWORD size = tone.size();
  // Static, so the string outlives any thread left running by a hang.
  static const wchar_t kMissingWide[] = L"Z:\\no\\such\\folder\\clip.mp3";
  std::vector<char> garbage(4096);
  // A fixed pattern of bytes, no audio header: i = 0 gives 7, i = 1 gives 138 before the narrowing
  // to char.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 131 + 7);

  // Created and freed at once, so `freed` holds a handle the library did issue but no longer owns.
  HSTREAM freed = bass.BASS_StreamCreateFile(TRUE, data, 0, size, 0);
  ASSERT_NE(freed, 0u);
  ASSERT_TRUE(bass.BASS_StreamFree(freed));
  HSTREAM live = bass.BASS_StreamCreateFile(TRUE, data, 0, size, 0);
  ASSERT_NE(live, 0u);
  // A decode-only stream, since the cases show a playing stream refusing sample reads with
  // BASS_ERROR_NOTAVAIL.
  HSTREAM decoding = bass.BASS_StreamCreateFile(TRUE, data, 0, size, BASS_STREAM_DECODE);
  ASSERT_NE(decoding, 0u);
  float value = 0;
  DWORD rate = 0, channels = 0;
  BASS_DEVICEINFO info;
  SFXBASS_OUTPUTINFO output;
  std::vector<char> buffer(1 << 16);

  // Lambdas that need only handles or the data pointer copy them with [=]; the ones writing into
  // locals take them by reference. No case frees `live` or `decoding`.
  const Case cases[] = {
      // Opening.
      {"null memory", "BASS_StreamCreateFile", [] { return bass.BASS_StreamCreateFile(TRUE, nullptr, 0, 100, 0); },
       BASS_ERROR_ILLPARAM},
      {"dangling memory", "BASS_StreamCreateFile",
       [] { return bass.BASS_StreamCreateFile(TRUE, Dangling(), 0, 4096, 0) != 0; }, BASS_ERROR_ILLPARAM},
      {"memory in the lowest page", "BASS_StreamCreateFile",
       [] { return bass.BASS_StreamCreateFile(TRUE, kLowAddress, 0, 4096, 0) != 0; }, BASS_ERROR_ILLPARAM},
      {"memory longer than its block", "BASS_StreamCreateFile",
       [=] { return bass.BASS_StreamCreateFile(TRUE, data, 0, QWORD(1) << 40, 0) != 0; }, BASS_ERROR_ILLPARAM},
      {"memory of length 0", "BASS_StreamCreateFile",
       [=] { return bass.BASS_StreamCreateFile(TRUE, data, 0, 0, 0) != 0; }, BASS_ERROR_ILLPARAM},
      {"offset past the length", "BASS_StreamCreateFile",
       [=] { return bass.BASS_StreamCreateFile(TRUE, data, size + 1, size, 0) != 0; }, BASS_ERROR_ILLPARAM},
      {"memory of garbage", "BASS_StreamCreateFile",
       [&] { return bass.BASS_StreamCreateFile(TRUE, garbage.data(), 0, garbage.size(), 0) != 0; }, kAnyError},
      {"null file name", "BASS_StreamCreateFile", [] { return bass.BASS_StreamCreateFile(FALSE, nullptr, 0, 0, 0); },
       BASS_ERROR_ILLPARAM},
      {"dangling file name", "BASS_StreamCreateFile",
       [] { return bass.BASS_StreamCreateFile(FALSE, Dangling(), 0, 0, 0) != 0; }, BASS_ERROR_ILLPARAM},
      {"missing wide file", "BASS_StreamCreateFile",
       [] { return bass.BASS_StreamCreateFile(FALSE, kMissingWide, 0, 0, BASS_UNICODE) != 0; }, BASS_ERROR_FILEOPEN},
      {"every flag set", "BASS_StreamCreateFile",
       [=] { return bass.BASS_StreamCreateFile(TRUE, data, 0, size, 0xFFFFFFFFu) != 0; }, kOkOrError},
      {"null url", "BASS_StreamCreateURL", [] { return bass.BASS_StreamCreateURL(nullptr, 0, 0, nullptr, nullptr); },
       BASS_ERROR_ILLPARAM},
      {"dangling url", "BASS_StreamCreateURL",
       [] { return bass.BASS_StreamCreateURL(static_cast<const char*>(Dangling()), 0, 0, nullptr, nullptr) != 0; },
       BASS_ERROR_ILLPARAM},
      {"url of no scheme", "BASS_StreamCreateURL",
       [] { return bass.BASS_StreamCreateURL("no scheme at all", 0, 0, nullptr, nullptr) != 0; }, kAnyError},
      {"url to a closed port", "BASS_StreamCreateURL",
       [] { return bass.BASS_StreamCreateURL("http://127.0.0.1:1/x.mp3", 0, 0, nullptr, nullptr) != 0; }, kAnyError},
      // Handles.
      {"handle 0", "BASS_ChannelPlay", [] { return bass.BASS_ChannelPlay(0, FALSE) != FALSE; }, BASS_ERROR_HANDLE},
      {"freed handle", "BASS_ChannelPlay", [=] { return bass.BASS_ChannelPlay(freed, TRUE) != FALSE; },
       BASS_ERROR_HANDLE},
      {"freed handle", "BASS_StreamFree", [=] { return bass.BASS_StreamFree(freed) != FALSE; }, BASS_ERROR_HANDLE},
      {"handle never issued", "BASS_StreamFree", [] { return bass.BASS_StreamFree(0xFFFFFFFFu) != FALSE; },
       BASS_ERROR_HANDLE},
      {"freed handle", "BASS_ChannelStop", [=] { return bass.BASS_ChannelStop(freed) != FALSE; }, BASS_ERROR_HANDLE},
      {"freed handle", "BASS_ChannelPause", [=] { return bass.BASS_ChannelPause(freed) != FALSE; }, BASS_ERROR_HANDLE},
      {"freed handle", "BASS_ChannelIsActive",
       [=] {
         // The lambda always returns false, so Check takes the failure branch and the case rests
         // on the error code alone.
         bass.BASS_ChannelIsActive(freed);  // answers "stopped" either way: the code tells
         return false;
       },
       BASS_ERROR_HANDLE},
      {"freed handle", "BASS_ChannelGetLength",
       [=] { return bass.BASS_ChannelGetLength(freed, BASS_POS_BYTE) != QWORD(-1); }, BASS_ERROR_HANDLE},
      {"freed handle", "BASS_ChannelGetTags", [=] { return bass.BASS_ChannelGetTags(freed, BASS_TAG_ID3) != nullptr; },
       BASS_ERROR_HANDLE},
      {"freed handle", "SFXBASS_GetStartDelay", [=] { return bass.SFXBASS_GetStartDelay(freed) >= 0; },
       BASS_ERROR_HANDLE},
      {"freed handle", "SFXBASS_GetAudibleDelay", [=] { return bass.SFXBASS_GetAudibleDelay(freed) >= 0; },
       BASS_ERROR_HANDLE},
      // Positions, lengths and conversions.
      {"unknown position mode", "BASS_ChannelGetPosition",
       [=] { return bass.BASS_ChannelGetPosition(live, 0x7777) != QWORD(-1); }, BASS_ERROR_ILLTYPE},
      {"unknown position mode", "BASS_ChannelSetPosition",
       [=] { return bass.BASS_ChannelSetPosition(live, 0, 0x7777) != FALSE; }, BASS_ERROR_ILLTYPE},
      {"position past the end", "BASS_ChannelSetPosition",
       [=] { return bass.BASS_ChannelSetPosition(live, QWORD(1) << 60, BASS_POS_BYTE) != FALSE; }, BASS_ERROR_POSITION},
      {"unknown length mode", "BASS_ChannelGetLength",
       [=] { return bass.BASS_ChannelGetLength(live, 0x7777) != QWORD(-1); }, BASS_ERROR_ILLTYPE},
      {"unknown tag kind", "BASS_ChannelGetTags", [=] { return bass.BASS_ChannelGetTags(live, 0x7777) != nullptr; },
       kAnyError},
      {"1e300 seconds", "BASS_ChannelSeconds2Bytes",
       [=] { return bass.BASS_ChannelSeconds2Bytes(live, 1e300) != QWORD(-1); }, BASS_ERROR_ILLPARAM},
      {"infinite seconds", "BASS_ChannelSeconds2Bytes",
       [=] { return bass.BASS_ChannelSeconds2Bytes(live, INFINITY) != QWORD(-1); }, BASS_ERROR_ILLPARAM},
      {"negative seconds", "BASS_ChannelSeconds2Bytes",
       [=] { return bass.BASS_ChannelSeconds2Bytes(live, -1) != QWORD(-1); }, BASS_ERROR_ILLPARAM},
      {"NaN seconds", "BASS_ChannelSeconds2Bytes",
       [=] { return bass.BASS_ChannelSeconds2Bytes(live, NAN) != QWORD(-1); }, BASS_ERROR_ILLPARAM},
      {"the largest byte position", "BASS_ChannelBytes2Seconds",
       [=] { return bass.BASS_ChannelBytes2Seconds(live, QWORD(-2)) >= 0; }, kOkOrError},
      // Attributes.
      {"unknown attribute", "BASS_ChannelSetAttribute",
       [=] { return bass.BASS_ChannelSetAttribute(live, 0x7777, 0.5f) != FALSE; }, BASS_ERROR_ILLTYPE},
      {"negative volume", "BASS_ChannelSetAttribute",
       [=] { return bass.BASS_ChannelSetAttribute(live, BASS_ATTRIB_VOL, -1) != FALSE; }, BASS_ERROR_ILLPARAM},
      {"NaN volume", "BASS_ChannelSetAttribute",
       [=] { return bass.BASS_ChannelSetAttribute(live, BASS_ATTRIB_VOL, NAN) != FALSE; }, BASS_ERROR_ILLPARAM},
      {"infinite volume", "BASS_ChannelSetAttribute",
       [=] { return bass.BASS_ChannelSetAttribute(live, BASS_ATTRIB_VOL, INFINITY) != FALSE; }, BASS_ERROR_ILLPARAM},
      {"null value", "BASS_ChannelGetAttribute",
       [=] { return bass.BASS_ChannelGetAttribute(live, BASS_ATTRIB_VOL, nullptr) != FALSE; }, BASS_ERROR_ILLPARAM},
      {"dangling value", "BASS_ChannelGetAttribute",
       [=] { return bass.BASS_ChannelGetAttribute(live, BASS_ATTRIB_VOL, static_cast<float*>(Dangling())) != FALSE; },
       BASS_ERROR_ILLPARAM},
      {"unknown attribute", "BASS_ChannelGetAttribute",
       [&] { return bass.BASS_ChannelGetAttribute(live, 0x7777, &value) != FALSE; }, BASS_ERROR_ILLTYPE},
      {"master volume 2", "BASS_SetVolume", [] { return bass.BASS_SetVolume(2) != FALSE; }, BASS_ERROR_ILLPARAM},
      {"master volume NaN", "BASS_SetVolume", [] { return bass.BASS_SetVolume(NAN) != FALSE; }, BASS_ERROR_ILLPARAM},
      // Data.
      {"null buffer", "BASS_ChannelGetData",
       [=] { return bass.BASS_ChannelGetData(decoding, nullptr, 4096) != DWORD(-1); }, BASS_ERROR_ILLPARAM},
      {"dangling buffer", "BASS_ChannelGetData",
       [=] { return bass.BASS_ChannelGetData(decoding, Dangling(), 4096) != DWORD(-1); }, BASS_ERROR_ILLPARAM},
      {"dangling spectrum buffer", "BASS_ChannelGetData",
       [=] { return bass.BASS_ChannelGetData(live, Dangling(), BASS_DATA_FFT256) != DWORD(-1); }, BASS_ERROR_ILLPARAM},
      {"unknown data flags", "BASS_ChannelGetData",
       [&] { return bass.BASS_ChannelGetData(decoding, buffer.data(), 0x70000010) != DWORD(-1); }, BASS_ERROR_ILLTYPE},
      {"samples of a playing stream", "BASS_ChannelGetData",
       [&] { return bass.BASS_ChannelGetData(live, buffer.data(), 4096) != DWORD(-1); }, BASS_ERROR_NOTAVAIL},
      {"freed handle", "SFXBASS_GetStreamFormat",
       [&] { return bass.SFXBASS_GetStreamFormat(freed, &rate, &channels) != FALSE; }, BASS_ERROR_HANDLE},
      {"null channels", "SFXBASS_GetStreamFormat",
       [&] { return bass.SFXBASS_GetStreamFormat(live, &rate, nullptr) != FALSE; }, BASS_ERROR_ILLPARAM},
      {"dangling rate", "SFXBASS_GetStreamFormat",
       [&] { return bass.SFXBASS_GetStreamFormat(live, static_cast<DWORD*>(Dangling()), &channels) != FALSE; },
       BASS_ERROR_ILLPARAM},
      // The library.
      {"null output info", "SFXBASS_GetOutputInfo", [] { return bass.SFXBASS_GetOutputInfo(nullptr) != FALSE; },
       BASS_ERROR_ILLPARAM},
      {"dangling output info", "SFXBASS_GetOutputInfo",
       [] { return bass.SFXBASS_GetOutputInfo(static_cast<SFXBASS_OUTPUTINFO*>(Dangling())) != FALSE; },
       BASS_ERROR_ILLPARAM},
      {"output info", "SFXBASS_GetOutputInfo", [&] { return bass.SFXBASS_GetOutputInfo(&output) != FALSE; },
       kOkOrError},
      {"device info of the open device", "BASS_GetDeviceInfo", [&] { return bass.BASS_GetDeviceInfo(0, &info); },
       kOkOrError},
  };
  // Every case must answer in time; a hang ends the loop early through the ASSERT inside Check.
  for (const Case& c : cases) Check(c);
  // Nothing above may have taken the good streams down.
  EXPECT_TRUE(bass.BASS_ChannelPlay(live, TRUE));
  // No earlier case read from `decoding` successfully, so a full 4096 bytes are still there to
  // read.
  EXPECT_EQ(bass.BASS_ChannelGetData(decoding, buffer.data(), 4096), 4096u);
}

}  // namespace
