// bass.dll under Wine with ALSA file sinks: what reaches each device, device numbering,
// the API's behaviour and failures. Paths come from run_device_tests.py.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>
#include <wininet.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bass_api.h"

using basstest::BassApi;

namespace {

BassApi& Api() {
  static BassApi api;
  static bool loaded = api.Load(std::getenv("BASS_DLL") ? std::getenv("BASS_DLL") : "bass.dll");
  EXPECT_TRUE(loaded) << "missing: " << api.missing;
  return api;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
std::string Clip(const char* name) { return Env("SFXBASS_CLIPS") + "\\" + name; }
std::string Sink(const std::string& name) { return Env("SFXBASS_SINKS") + "\\" + name + ".raw"; }

std::vector<char> ReadFile(const std::string& path) {
  std::vector<char> data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  }
  return data;
}

std::vector<float> ReadFloats(const std::string& path) {
  std::vector<char> bytes = ReadFile(path);
  std::vector<float> v(bytes.size() / 4);
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 4);
  return v;
}

void RemoveSinks() {
  for (const char* name : {"default", "speakers", "vcable", "added"}) DeleteFileA(Sink(name).c_str());
}

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

double MsSince(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

// Polls `done` every 5 ms until it holds or `limit` has passed.
template <typename F>
bool PollUntil(F done, Ms limit) {
  const auto end = SteadyClock::now() + limit;
  while (!done()) {
    if (SteadyClock::now() > end) return false;
    Sleep(5);
  }
  return true;
}

// The library, closed: for tests that open it themselves, whatever ran before them.
BassApi& ClosedApi() {
  BassApi& b = Api();
  b.BASS_Free();
  return b;
}

double Peak(const std::vector<float>& v) {
  double p = 0;
  for (float x : v) p = std::max(p, double(std::fabs(x)));
  return p;
}

// Plays `handle` until it stops by itself, at most `limitMs`.
bool PlayToEnd(DWORD handle, int limitMs = 5000) {
  BassApi& b = Api();
  if (!b.BASS_ChannelPlay(handle, TRUE)) return false;
  return PollUntil([&] { return b.BASS_ChannelIsActive(handle) == BASS_ACTIVE_STOPPED; }, Ms(limitMs));
}

// Where the first sound is in sink samples (their count if there is none).
size_t FirstSound(const std::vector<float>& sink) {
  size_t first = 0;
  while (first < sink.size() && std::fabs(sink[first]) < 1e-4) ++first;
  return first;
}

// Sink samples from the first sound on (all of them when there is none).
size_t FromFirstSound(const std::vector<float>& sink) {
  const size_t first = FirstSound(sink);
  return first < sink.size() ? sink.size() - first : sink.size();
}

// The samples of the default sink once it holds `wanted` of them from its first sound on (from its
// start if it is silent all through), or as it is after `limit`.
std::vector<float> SinkHolding(size_t wanted, Ms limit) {
  std::vector<float> sink;
  PollUntil(
      [&] {
        sink = ReadFloats(Sink("default"));
        return FromFirstSound(sink) >= wanted;
      },
      limit);
  return sink;
}

// Sink samples (float stereo) that line up best with `reference`; the alignment searches
// around the first sound in the sink.
struct Match {
  size_t offset = 0;
  double maxError = 1e9;
  double rmsErrorDb = 0;
};
Match Align(const std::vector<float>& sink, const std::vector<float>& reference) {
  Match best;
  const size_t first = FirstSound(sink) & ~size_t(1);
  for (long lag = -64; lag <= 64; lag += 2) {
    long start = long(first) + lag;
    if (start < 0 || size_t(start) + reference.size() > sink.size()) continue;
    double maxError = 0, err = 0, sig = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      double d = sink[size_t(start) + i] - reference[i];
      maxError = std::max(maxError, std::fabs(d));
      err += d * d;
      sig += double(reference[i]) * reference[i];
    }
    if (maxError < best.maxError) best = Match{size_t(start), maxError, 10 * std::log10(err / sig + 1e-30)};
  }
  return best;
}

// Counts what a URL stream's download callback is given: bytes, and the calls that end it.
struct Downloaded {
  std::atomic<size_t> bytes{0};
  std::atomic<int> ends{0};
  static void CALLBACK Count(const void* buffer, DWORD length, void* user) {
    auto* d = static_cast<Downloaded*>(user);
    if (buffer)
      d->bytes += length;
    else
      ++d->ends;
  }
};

// Reads `blocks` of the 8 KB blocks the script's server sends from its slow address, one every 62.5 ms,
// on a connection of this test's own: a download by the library from that server gets as many meanwhile.
bool ServerSentBlocks(int blocks) {
  HINTERNET session = InternetOpenA("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET request = session ? InternetOpenUrlA(session, (Env("SFXBASS_HTTP") + "slow/long.mp3").c_str(), nullptr, 0,
                                                 INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                              : nullptr;
  size_t total = 0;
  char buffer[8192];
  for (DWORD n = 0; request && total < size_t(blocks) * sizeof buffer; total += n) {
    if (!InternetReadFile(request, buffer, sizeof buffer, &n) || n == 0) break;
  }
  if (request) InternetCloseHandle(request);
  if (session) InternetCloseHandle(session);
  return total >= size_t(blocks) * sizeof buffer;
}

// ---- With the library closed ----

TEST(NotInitialised, EveryCallFailsWithNotInitialised) {
  BassApi& b = ClosedApi();
  float v = 0;
  struct Case {
    const char* call;
    bool failed;
  } cases[] = {
      {"BASS_Free", !b.BASS_Free()},  // closed already, above
      {"BASS_GetDevice", b.BASS_GetDevice() == DWORD(-1)},
      {"BASS_StreamCreateFile", b.BASS_StreamCreateFile(FALSE, Clip("tone.wav").c_str(), 0, 0, 0) == 0},
      {"BASS_StreamCreateURL", b.BASS_StreamCreateURL("http://127.0.0.1:9/x.mp3", 0, 0, nullptr, nullptr) == 0},
      {"BASS_ChannelPlay", !b.BASS_ChannelPlay(0x10001, TRUE)},
      {"BASS_ChannelGetPosition", b.BASS_ChannelGetPosition(0x10001, BASS_POS_BYTE) == QWORD(-1)},
      {"BASS_ChannelGetAttribute", !b.BASS_ChannelGetAttribute(0x10001, BASS_ATTRIB_VOL, &v)},
      {"BASS_SetVolume", !b.BASS_SetVolume(0.5f)},
      {"BASS_StreamFree", !b.BASS_StreamFree(0x10001)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each check ran in the table's initialiser; the code is that of the last call.
    EXPECT_TRUE(cases[i].failed) << "row " << i << " " << cases[i].call;
  }
  EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(b.BASS_ChannelStop(5));
  EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// ---- Devices ----

// The sinks as the script registers them, in the numbers a first run gives them: 1 follows the
// system's default (the "default" sink here), each sink has its own from 2 on, by name.
const char* const kSinkOfDevice[] = {nullptr, "default", "default", "speakers", "vcable"};
constexpr DWORD kLastDevice = 4;

TEST(Devices, DefaultFirstThenEachOutputByNameWithNamesThatStayValid) {
  BassApi& b = ClosedApi();
  BASS_DEVICEINFO info{};
  ASSERT_TRUE(b.BASS_GetDeviceInfo(0, &info));
  EXPECT_STREQ(info.name, "No sound");
  ASSERT_TRUE(b.BASS_GetDeviceInfo(1, &info));
  EXPECT_STREQ(info.name, "Default");
  EXPECT_EQ(info.flags & (BASS_DEVICE_DEFAULT | BASS_DEVICE_ENABLED), DWORD(BASS_DEVICE_DEFAULT | BASS_DEVICE_ENABLED));
  std::vector<const char*> names(kLastDevice + 1, nullptr);
  for (DWORD d = 2; d <= kLastDevice; ++d) {
    ASSERT_TRUE(b.BASS_GetDeviceInfo(d, &info)) << "device " << d << " error " << b.BASS_ErrorGetCode();
    names[d] = info.name;
    EXPECT_NE(std::string(info.name).find(kSinkOfDevice[d]), std::string::npos)
        << "device " << d << ": got \"" << info.name << "\", expected a name with " << kSinkOfDevice[d];
    // The system's default output is marked as such under its own number too.
    EXPECT_EQ((info.flags & BASS_DEVICE_DEFAULT) != 0, d == 2) << "device " << d << " flags " << info.flags;
    EXPECT_TRUE(info.flags & BASS_DEVICE_ENABLED) << "device " << d;
    EXPECT_TRUE(info.driver && info.driver[0]) << "device " << d << ": no driver text";
  }
  // Refusing a number past the last is an answer from the list already made, not a new listing
  // (45-75 ms each here): a hundred refusals take a few milliseconds, against seconds.
  const auto t0 = SteadyClock::now();
  for (int i = 0; i < 50; ++i) {
    EXPECT_FALSE(b.BASS_GetDeviceInfo(kLastDevice + 1, &info));
    EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(b.BASS_Init(kLastDevice + 1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  }
  EXPECT_LT(MsSince(t0), 1000) << "a hundred refusals";
  // The names handed out read the same after an Init and a Free.
  ASSERT_TRUE(b.BASS_Init(3, 44100, 0, nullptr, nullptr)) << b.BASS_ErrorGetCode();
  ASSERT_TRUE(b.BASS_GetDeviceInfo(3, &info));
  EXPECT_TRUE(info.flags & BASS_DEVICE_INIT);
  ASSERT_TRUE(b.BASS_Free());
  for (DWORD d = 2; d <= kLastDevice; ++d)
    EXPECT_NE(std::string(names[d]).find(kSinkOfDevice[d]), std::string::npos) << "device " << d << ": " << names[d];
}

TEST(Devices, EachDeviceFeedsOnlyItsOwnSink) {
  BassApi& b = ClosedApi();
  const char* sinks[] = {"default", "speakers", "vcable"};
  for (DWORD d = 1; d <= kLastDevice; ++d) {
    RemoveSinks();
    ASSERT_TRUE(b.BASS_Init(int(d), 44100, 0, nullptr, nullptr))
        << "device " << d << " error " << b.BASS_ErrorGetCode();
    EXPECT_EQ(b.BASS_GetDevice(), d);
    BASS_DEVICEINFO info{};
    b.BASS_GetDeviceInfo(d, &info);
    EXPECT_TRUE(info.flags & BASS_DEVICE_INIT) << "device " << d;
    DWORD h = b.BASS_StreamCreateFile(FALSE, Clip("tone.wav").c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u) << "device " << d << " error " << b.BASS_ErrorGetCode();
    EXPECT_TRUE(PlayToEnd(h)) << "device " << d;
    ASSERT_TRUE(b.BASS_Free());
    for (const char* sink : sinks) {
      double peak = Peak(ReadFloats(Sink(sink)));
      if (std::strcmp(sink, kSinkOfDevice[d]) == 0)
        EXPECT_GT(peak, 0.2) << "device " << d << ": its sink " << sink << " got no sound";
      else
        EXPECT_EQ(peak, 0.0) << "device " << d << ": sound reached " << sink;
    }
  }
}

TEST(Devices, NoSoundDevicePlaysSilentlyInRealTime) {
  BassApi& b = ClosedApi();
  RemoveSinks();
  ASSERT_TRUE(b.BASS_Init(0, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(b.BASS_GetDevice(), 0u);
  DWORD h = b.BASS_StreamCreateFile(FALSE, Clip("bin16.wav").c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  const QWORD halfSecond = b.BASS_ChannelSeconds2Bytes(h, 0.5);
  const auto beforePlay = SteadyClock::now();
  ASSERT_TRUE(b.BASS_ChannelPlay(h, TRUE));
  const auto afterPlay = SteadyClock::now();
  ASSERT_TRUE(PollUntil([&] { return b.BASS_ChannelGetPosition(h, BASS_POS_BYTE) >= halfSecond; }, Ms(5000)))
      << "half a second of the clip never played";
  // The clock is read on both sides of the position, from both sides of the play: a stall of this
  // thread widens the bracket instead of failing the test. The tolerance covers a stall of the
  // output's thread (it catches up whole periods once it runs again) and its 10 ms period.
  const double earliest = MsSince(afterPlay) / 1000;
  const double played = b.BASS_ChannelBytes2Seconds(h, b.BASS_ChannelGetPosition(h, BASS_POS_BYTE));
  const double latest = MsSince(beforePlay) / 1000;
  EXPECT_GE(played, earliest - 0.1) << "position does not follow the clock (behind it)";
  EXPECT_LE(played, latest + 0.1) << "position does not follow the clock (ahead of it)";
  EXPECT_EQ(b.BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_PLAYING));
  // The spectrum of a 16-bin sine peaks at bin 16.
  float mags[128] = {};
  EXPECT_EQ(b.BASS_ChannelGetData(h, mags, BASS_DATA_FFT256), 512u);
  int peak = 0;
  for (int k = 1; k < 128; ++k)
    if (mags[k] > mags[peak]) peak = k;
  EXPECT_EQ(peak, 16) << "magnitude there " << mags[peak];
  EXPECT_NEAR(mags[16], 0.5, 0.05);
  ASSERT_TRUE(b.BASS_Free());
  for (const char* s : {"default", "speakers", "vcable"}) EXPECT_EQ(Peak(ReadFloats(Sink(s))), 0.0) << s;
}

// ---- What reaches the device ----

class SinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    b.BASS_Free();
    RemoveSinks();
    ASSERT_TRUE(b.BASS_Init(1, 44100, 0, nullptr, nullptr)) << b.BASS_ErrorGetCode();
    SFXBASS_OUTPUTINFO out{};
    ASSERT_TRUE(b.SFXBASS_GetOutputInfo(&out));
    ASSERT_STREQ(out.backend, "wasapi");
    // The references were resampled to 48 kHz float stereo, the mix format Wine reports here.
    ASSERT_EQ(out.rate, 48000u);
    ASSERT_EQ(out.channels, 2u);
  }
  void TearDown() override { b.BASS_Free(); }
  // The default sink's samples once it holds `wanted` of them from the first sound on (from its
  // start when all is silent), read after closing. A stopped stream has handed its last samples to
  // the output, which still holds them for its latency: closing before they reach the sink would
  // lose them. Read soon after the end, too: an output idle for a second is put to rest, and the
  // fresh device client that then replaces it reopens, and so empties, the sink.
  std::vector<float> Captured(size_t wanted) {
    const size_t got = FromFirstSound(SinkHolding(wanted, Ms(3000)));
    b.BASS_Free();
    std::vector<float> sink = ReadFloats(Sink("default"));
    EXPECT_GE(FromFirstSound(sink), wanted) << "the sink had " << got << " samples from the first sound on while open";
    return sink;
  }
  BassApi& b = Api();
};

TEST_F(SinkTest, WavAndMp3ArriveAsTheirReferenceDecodes) {
  struct Case {
    const char* clip;
    const char* reference;
  } cases[] = {{"tone.wav", "tone_ref48.f32"}, {"tone.mp3", "tone_mp3_ref48.f32"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (i > 0) {
      RemoveSinks();
      ASSERT_TRUE(b.BASS_Init(1, 44100, 0, nullptr, nullptr));
    }
    DWORD h = b.BASS_StreamCreateFile(FALSE, Clip(cases[i].clip).c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u) << "row " << i << " error " << b.BASS_ErrorGetCode();
    std::vector<float> reference = ReadFloats(Clip(cases[i].reference));
    ASSERT_FALSE(reference.empty()) << "row " << i;
    // Gapless: the decoded length is the source's, to the frame.
    QWORD length = b.BASS_ChannelGetLength(h, BASS_POS_BYTE);
    EXPECT_EQ(length, QWORD(35280) * 4) << "row " << i << " " << cases[i].clip;
    EXPECT_TRUE(PlayToEnd(h)) << "row " << i;
    // The clip wherever the alignment puts it, the filter's tail and 50 ms of what follows.
    std::vector<float> sink = Captured(reference.size() + 64 + 2 * 40 + 4800);
    Match m = Align(sink, reference);
    EXPECT_LT(m.maxError, 2e-3) << "row " << i << " " << cases[i].clip << " at " << m.offset;
    EXPECT_LT(m.rmsErrorDb, -60) << "row " << i << " " << cases[i].clip;
    // Nothing but silence after the clip's resampled length (plus the filter's tail).
    size_t end = m.offset + reference.size() + 2 * 40;
    double after = 0;
    for (size_t k = end; k < sink.size(); ++k) after = std::max(after, double(std::fabs(sink[k])));
    EXPECT_LT(after, 1e-3) << "row " << i << ": sound after the end";
  }
}

TEST_F(SinkTest, VolumeScalesWhatIsHeard) {
  struct Case {
    float volume;
    double gain;
  } cases[] = {{0, 0}, {0.5f, 0.5}, {1, 1}, {2, 2}};
  std::vector<float> reference = ReadFloats(Clip("tone_ref48.f32"));
  const double refPeak = Peak(reference);
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (i > 0) {
      RemoveSinks();
      ASSERT_TRUE(b.BASS_Init(1, 44100, 0, nullptr, nullptr));
    }
    DWORD h = b.BASS_StreamCreateFile(FALSE, Clip("tone.wav").c_str(), 0, 0, 0);
    ASSERT_TRUE(b.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, cases[i].volume));
    float back = -1;
    EXPECT_TRUE(b.BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &back));
    EXPECT_EQ(back, cases[i].volume) << "row " << i;
    EXPECT_TRUE(PlayToEnd(h)) << "row " << i;
    double peak = Peak(Captured(reference.size()));
    EXPECT_NEAR(peak, refPeak * cases[i].gain, 0.01) << "row " << i << " volume " << cases[i].volume;
  }
}

TEST_F(SinkTest, TwoStreamsAtOnceAreMixed) {
  // 440 Hz + 1000 Hz at 48 kHz (no resampling) for 0.5 s, and 2756.25 Hz at 44.1 kHz for 3 s.
  DWORD a = b.BASS_StreamCreateFile(FALSE, Clip("low48.wav").c_str(), 0, 0, 0);
  DWORD c = b.BASS_StreamCreateFile(FALSE, Clip("bin16.wav").c_str(), 0, 0, 0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(c, 0u);
  ASSERT_TRUE(b.BASS_ChannelPlay(c, TRUE));
  ASSERT_TRUE(b.BASS_ChannelPlay(a, TRUE));
  // The short clip plays out whole while the long one goes on; the long one is stopped only once the
  // short one has reached the sink (a stop drops what the device still holds), so the two overlap
  // there however the machine schedules the threads. 0.5 s from the first sound, with 0.1 s for the
  // short clip's later start.
  const size_t shortClip = 2 * 48000 * 6 / 10;
  ASSERT_TRUE(PollUntil([&] { return b.BASS_ChannelIsActive(a) != BASS_ACTIVE_PLAYING; }, Ms(5000)));
  EXPECT_GE(FromFirstSound(SinkHolding(shortClip, Ms(3000))), shortClip) << "the short clip never reached the sink";
  EXPECT_EQ(b.BASS_ChannelIsActive(c), DWORD(BASS_ACTIVE_PLAYING));
  b.BASS_ChannelStop(c);
  std::vector<float> sink = Captured(shortClip);
  // The left channel's level of each tone over 200 ms, from a given frame on.
  const double pi = std::acos(-1.0);
  constexpr size_t kWindow = 9600;
  auto level = [&](size_t frame, double hz) {
    double s = 0, co = 0;
    for (size_t n = 0; n < kWindow; ++n) {
      const double x = sink[2 * (frame + n)];
      s += x * std::sin(2 * pi * hz * n / 48000);
      co += x * std::cos(2 * pi * hz * n / 48000);
    }
    return 2 * std::sqrt(s * s + co * co) / kWindow;
  };
  // Where the two overlap (wherever the scheduling put that), both are heard at their own levels:
  // 440 Hz at 0.25 and 2756.25 Hz at 0.5. Windows are tried 10 ms apart and the closest is kept.
  const size_t frames = sink.size() / 2;
  ASSERT_GT(frames, kWindow);
  double best440 = 0, best2756 = 0, bestError = 1e9;
  for (size_t frame = 0; frame + kWindow <= frames; frame += 480) {
    const double low = level(frame, 440.0), high = level(frame, 2756.25);
    const double error = std::fabs(low - 0.25) + std::fabs(high - 0.5);
    if (error < bestError) bestError = error, best440 = low, best2756 = high;
  }
  EXPECT_NEAR(best440, 0.25, 0.02);
  EXPECT_NEAR(best2756, 0.5, 0.02);
}

// ---- Stream control through the library ----

class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ClosedApi().BASS_Init(0, 44100, 0, nullptr, nullptr)); }
  void TearDown() override { b.BASS_Free(); }
  BassApi& b = Api();
};

TEST_F(ApiTest, PlayPauseStopRestartAndPositions) {
  DWORD h = b.BASS_StreamCreateFile(FALSE, Clip("bin16.wav").c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(b.BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(3 * 44100 * 2));
  EXPECT_DOUBLE_EQ(b.BASS_ChannelBytes2Seconds(h, 44100 * 2), 1.0);
  EXPECT_EQ(b.BASS_ChannelSeconds2Bytes(h, 1.5), QWORD(66150 * 2));
  EXPECT_EQ(b.BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_STOPPED));
  EXPECT_FALSE(b.BASS_ChannelPause(h));
  EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);

  auto position = [&](DWORD handle) { return b.BASS_ChannelGetPosition(handle, BASS_POS_BYTE); };
  ASSERT_TRUE(b.BASS_ChannelPlay(h, TRUE));
  // Paused 0.2 s in, so the restart below has that far to go back, even if this thread stalls after it.
  const QWORD pauseAt = b.BASS_ChannelSeconds2Bytes(h, 0.2);
  ASSERT_TRUE(PollUntil([&] { return position(h) >= pauseAt; }, Ms(5000))) << "stuck at " << position(h);
  ASSERT_TRUE(b.BASS_ChannelPause(h));
  EXPECT_EQ(b.BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_PAUSED));
  QWORD paused = position(h);
  EXPECT_GT(paused, 0u);
  // Standing still is watched while the output measurably mixes: another stream, playing meanwhile,
  // advances 0.1 s (ten of the output's periods). With nothing else playing, the output would rest
  // and a paused stream could not move anyway.
  DWORD clock = b.BASS_StreamCreateFile(FALSE, Clip("bin16.wav").c_str(), 0, 0, 0);
  ASSERT_TRUE(b.BASS_ChannelPlay(clock, TRUE));
  const QWORD tenth = b.BASS_ChannelSeconds2Bytes(clock, 0.1);
  ASSERT_TRUE(PollUntil([&] { return position(clock) >= tenth; }, Ms(5000))) << "the other stream did not play";
  EXPECT_EQ(position(h), paused) << "moved while paused";
  ASSERT_TRUE(b.BASS_StreamFree(clock));
  ASSERT_TRUE(b.BASS_ChannelPlay(h, FALSE));
  EXPECT_TRUE(PollUntil([&] { return position(h) > paused; }, Ms(5000))) << "resume did not continue";
  ASSERT_TRUE(b.BASS_ChannelStop(h));
  EXPECT_EQ(b.BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_STOPPED));
  ASSERT_TRUE(b.BASS_ChannelPlay(h, TRUE));
  EXPECT_LT(b.BASS_ChannelGetPosition(h, BASS_POS_BYTE), paused) << "restart did not go back";

  ASSERT_TRUE(b.BASS_ChannelSetPosition(h, b.BASS_ChannelSeconds2Bytes(h, 2.95), BASS_POS_BYTE));
  EXPECT_GE(b.BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(130095 * 2));
  PollUntil([&] { return b.BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }, Ms(5000));
  EXPECT_EQ(b.BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_STOPPED)) << "did not stop at its end";
  EXPECT_EQ(b.BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(3 * 44100 * 2));
  EXPECT_FALSE(b.BASS_ChannelSetPosition(h, QWORD(4 * 44100 * 2), BASS_POS_BYTE));
  EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_POSITION);
}

TEST_F(ApiTest, TagsMemoryStreamsAndUrls) {
  // ID3v1 of the mp3: "TAG" then the 30-byte title.
  DWORD mp3 = b.BASS_StreamCreateFile(FALSE, Clip("tone.mp3").c_str(), 0, 0, 0);
  ASSERT_NE(mp3, 0u) << b.BASS_ErrorGetCode();
  const char* tags = b.BASS_ChannelGetTags(mp3, BASS_TAG_ID3);
  ASSERT_NE(tags, nullptr);
  EXPECT_EQ(std::string(tags, 3), "TAG");
  EXPECT_EQ(std::string(tags + 3), "SfxTitle");
  DWORD wav = b.BASS_StreamCreateFile(FALSE, Clip("tone.wav").c_str(), 0, 0, 0);
  EXPECT_EQ(b.BASS_ChannelGetTags(wav, BASS_TAG_ID3), nullptr);
  EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);

  std::vector<char> file = ReadFile(Clip("tone.wav"));
  DWORD mem = b.BASS_StreamCreateFile(TRUE, file.data(), 0, file.size(), 0);
  ASSERT_NE(mem, 0u) << b.BASS_ErrorGetCode();
  EXPECT_EQ(b.BASS_ChannelGetLength(mem, BASS_POS_BYTE), QWORD(35280 * 4));
  EXPECT_TRUE(PlayToEnd(mem, 3000));

  std::string narrow = Clip("tone.wav");
  std::wstring wide(narrow.begin(), narrow.end());
  DWORD w = b.BASS_StreamCreateFile(FALSE, wide.c_str(), 0, 0, BASS_UNICODE);
  EXPECT_NE(w, 0u) << b.BASS_ErrorGetCode();

  Downloaded downloaded;
  std::string url = Env("SFXBASS_HTTP") + "tone.mp3";
  DWORD net = b.BASS_StreamCreateURL(url.c_str(), 0, 0, &Downloaded::Count, &downloaded);
  ASSERT_NE(net, 0u) << url << " error " << b.BASS_ErrorGetCode();
  EXPECT_TRUE(PlayToEnd(net, 3000));
  EXPECT_EQ(b.BASS_ChannelGetPosition(net, BASS_POS_BYTE), QWORD(35280 * 4));
  EXPECT_EQ(downloaded.bytes.load(), ReadFile(Clip("tone.mp3")).size());
  EXPECT_EQ(downloaded.ends.load(), 1);
  EXPECT_EQ(b.BASS_StreamCreateURL((Env("SFXBASS_HTTP") + "absent.mp3").c_str(), 0, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST_F(ApiTest, UrlStreamPlaysWhileItDownloadsAndFreesMidway) {
  Downloaded downloaded;
  const size_t fileBytes = ReadFile(Clip("long.mp3")).size();  // 20 s, sent at 128 KB/s
  std::string url = Env("SFXBASS_HTTP") + "slow/long.mp3";
  DWORD h = b.BASS_StreamCreateURL(url.c_str(), 0, 0, &Downloaded::Count, &downloaded);
  ASSERT_NE(h, 0u) << b.BASS_ErrorGetCode();
  EXPECT_LT(downloaded.bytes.load(), fileBytes) << "the stream waited for the whole download";
  ASSERT_TRUE(b.BASS_ChannelPlay(h, TRUE));
  QWORD pos = 0;
  PollUntil([&] { return (pos = b.BASS_ChannelGetPosition(h, BASS_POS_BYTE)) != 0; }, Ms(5000));
  EXPECT_GT(pos, 0u) << "nothing played while downloading";
  EXPECT_EQ(downloaded.ends.load(), 0) << "download already over: the test shows nothing";
  DWORD state = b.BASS_ChannelIsActive(h);
  EXPECT_TRUE(state == BASS_ACTIVE_PLAYING || state == BASS_ACTIVE_STALLED) << state;
  DWORD t0 = GetTickCount();
  EXPECT_TRUE(b.BASS_StreamFree(h));
  EXPECT_LT(GetTickCount() - t0, 1000u) << "freeing waited for the download";
  size_t atFree = downloaded.bytes.load();
  // Watched while the server sends five blocks (four of its 62.5 ms pauses) on a connection of our
  // own: a download still running would be handed as many.
  ASSERT_TRUE(ServerSentBlocks(5));
  EXPECT_EQ(downloaded.bytes.load(), atFree) << "the download went on after the stream was freed";
}

// ---- Downloads from a server that stalls (the script's /stall/ addresses) ----

int ThreadsOfThisProcess();

// Each test starts with the library on the no-sound device, and ends by letting the stalled
// connections go and checking that no download thread is left behind.
class StallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ClosedApi().BASS_Init(0, 44100, 0, nullptr, nullptr));
    threadsBefore = ThreadsOfThisProcess();
  }
  void TearDown() override {
    b.BASS_Free();
    ASSERT_TRUE(Get("release")) << "the server did not let go";
    EXPECT_TRUE(PollUntil([&] { return ThreadsOfThisProcess() <= threadsBefore; }, Ms(10000)))
        << ThreadsOfThisProcess() << " threads once the server let go, " << threadsBefore << " before";
  }
  static bool Get(const std::string& path) {
    HINTERNET session = InternetOpenA("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET request = session ? InternetOpenUrlA(session, (Env("SFXBASS_HTTP") + path).c_str(), nullptr, 0,
                                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                                : nullptr;
    if (request) InternetCloseHandle(request);
    if (session) InternetCloseHandle(session);
    return request != nullptr;
  }
  BassApi& b = Api();
  int threadsBefore = 0;
};

TEST_F(StallTest, CreateGivesUpWithTimeoutAtEveryStageBeforeTheFormatIsKnown) {
  // The documented limit is 5 s; it must never be more than 10 s.
  constexpr double kTimeoutMs = 5000, kLimitMs = 10000;
  struct Case {
    const char* path;
    DWORD handle = 1;
    int error = 0;
    double ms = 0;
  } cases[] = {{"stall/accept/tone.mp3"}, {"stall/headers/tone.mp3"}, {"stall/probe/long.mp3"}};
  // Side by side, so the table takes one timeout, not three.
  std::vector<std::thread> calls;
  for (Case& c : cases) {
    calls.emplace_back([&c, this] {
      const auto t0 = SteadyClock::now();
      c.handle = b.BASS_StreamCreateURL((Env("SFXBASS_HTTP") + c.path).c_str(), 0, 0, nullptr, nullptr);
      c.ms = MsSince(t0);
      c.error = b.BASS_ErrorGetCode();
    });
  }
  for (std::thread& t : calls) t.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.handle, 0u) << "row " << i << " " << c.path;
    EXPECT_EQ(c.error, BASS_ERROR_TIMEOUT) << "row " << i << " " << c.path;
    EXPECT_GE(c.ms, kTimeoutMs - 20) << "row " << i << " " << c.path << ": gave up before the timeout";
    EXPECT_LT(c.ms, kLimitMs) << "row " << i << " " << c.path;
  }
}

TEST_F(StallTest, StalledDownloadReportsStalledAndFreesAtOnce) {
  struct Case {
    const char* what;
    bool freeLibrary;
  } cases[] = {{"BASS_StreamFree", false}, {"BASS_Free", true}};  // the library stays open until the last row
  for (size_t i = 0; i < std::size(cases); ++i) {
    Downloaded downloaded;
    // 256 KB of a 44.1 kHz WAV: about 1.5 s, then nothing.
    DWORD h = b.BASS_StreamCreateURL((Env("SFXBASS_HTTP") + "stall/body/long.wav").c_str(), 0, 0, &Downloaded::Count,
                                     &downloaded);
    ASSERT_NE(h, 0u) << "row " << i << " error " << b.BASS_ErrorGetCode();
    // Not restarted: a seek waits for the decoder, which may already be waiting for the stalled data.
    ASSERT_TRUE(b.BASS_ChannelPlay(h, FALSE)) << "row " << i;
    // Stalled where the data ends (it also stalls at first, until enough is queued).
    const QWORD cut = b.BASS_ChannelSeconds2Bytes(h, 1.2);
    EXPECT_TRUE(PollUntil(
        [&] {
          return b.BASS_ChannelIsActive(h) == BASS_ACTIVE_STALLED && b.BASS_ChannelGetPosition(h, BASS_POS_BYTE) >= cut;
        },
        Ms(10000)))
        << "row " << i << ": state " << b.BASS_ChannelIsActive(h) << " at "
        << b.BASS_ChannelBytes2Seconds(h, b.BASS_ChannelGetPosition(h, BASS_POS_BYTE)) << " s";
    EXPECT_EQ(downloaded.bytes.load(), 256u * 1024) << "row " << i;
    const auto t0 = SteadyClock::now();
    EXPECT_TRUE(cases[i].freeLibrary ? b.BASS_Free() : b.BASS_StreamFree(h)) << "row " << i;
    EXPECT_LT(MsSince(t0), 1000) << "row " << i << " " << cases[i].what << " waited for the download";
    EXPECT_EQ(b.BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_STOPPED)) << "row " << i;
    EXPECT_EQ(downloaded.ends.load(), 0) << "row " << i;
  }
}

// Frees its own stream from the download callback, as a caller that wants no more would.
struct SelfFreeing {
  BassApi* api;
  std::atomic<DWORD> handle{0};
  std::atomic<int> calls{0}, callsAfterFree{0}, freed{-1};
  static void CALLBACK OnBlock(const void* buffer, DWORD, void* user) {
    auto* s = static_cast<SelfFreeing*>(user);
    ++s->calls;
    if (s->freed >= 0) ++s->callsAfterFree;
    if (buffer && s->handle && s->freed < 0) s->freed = s->api->BASS_StreamFree(s->handle) ? 1 : 0;
  }
};

TEST_F(StallTest, DownloadCallbackMayFreeItsOwnStream) {
  SelfFreeing s;
  s.api = &b;
  DWORD h = b.BASS_StreamCreateURL((Env("SFXBASS_HTTP") + "slow/long.mp3").c_str(), 0, 0, &SelfFreeing::OnBlock, &s);
  ASSERT_NE(h, 0u) << b.BASS_ErrorGetCode();
  s.handle = h;
  ASSERT_TRUE(PollUntil([&] { return s.freed >= 0; }, Ms(5000))) << "no block arrived after the create";
  EXPECT_EQ(s.freed.load(), 1) << "the free from the callback failed";
  EXPECT_EQ(b.BASS_ChannelIsActive(h), DWORD(BASS_ACTIVE_STOPPED));
  EXPECT_FALSE(b.BASS_StreamFree(h)) << "the stream outlived its free";
  EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  const int calls = s.calls;
  // Watched while the server sends six blocks (five of its 62.5 ms pauses) on a connection of our
  // own: a download still running would be handed as many.
  ASSERT_TRUE(ServerSentBlocks(6));
  EXPECT_EQ(s.calls.load(), calls) << "blocks were still handed over after the stream was freed";
  EXPECT_EQ(s.callsAfterFree.load(), 0);
}

TEST_F(ApiTest, BadFilesHandlesAndArguments) {
  BassApi& a = b;
  std::string notAudio = Clip("tone_ref48.f32");
  struct Case {
    const char* what;
    DWORD handle;
    int error;
  } opens[] = {
      {"missing file", a.BASS_StreamCreateFile(FALSE, Clip("absent.wav").c_str(), 0, 0, 0), BASS_ERROR_FILEOPEN},
      {"not audio", a.BASS_StreamCreateFile(FALSE, notAudio.c_str(), 0, 0, 0), BASS_ERROR_FORMAT},
  };
  // Each open ran in the table's initialiser; check the last one's code here.
  EXPECT_EQ(a.BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
  for (size_t i = 0; i < std::size(opens); ++i) EXPECT_EQ(opens[i].handle, 0u) << "row " << i << " " << opens[i].what;
  a.BASS_StreamCreateFile(FALSE, Clip("absent.wav").c_str(), 0, 0, 0);
  EXPECT_EQ(a.BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);

  DWORD h = a.BASS_StreamCreateFile(FALSE, Clip("tone.wav").c_str(), 0, 0, 0);
  ASSERT_TRUE(a.BASS_StreamFree(h));
  DWORD handles[] = {0, h, 0xFFFFFFFF, h ^ 0x10000};
  for (size_t i = 0; i < std::size(handles); ++i) {
    float v;
    EXPECT_FALSE(a.BASS_ChannelPlay(handles[i], TRUE)) << "row " << i;
    EXPECT_EQ(a.BASS_ErrorGetCode(), BASS_ERROR_HANDLE) << "row " << i;
    EXPECT_FALSE(a.BASS_ChannelGetAttribute(handles[i], BASS_ATTRIB_VOL, &v)) << "row " << i;
    EXPECT_EQ(a.BASS_ChannelGetLength(handles[i], BASS_POS_BYTE), QWORD(-1)) << "row " << i;
    EXPECT_EQ(a.BASS_ChannelIsActive(handles[i]), DWORD(BASS_ACTIVE_STOPPED)) << "row " << i;
    EXPECT_FALSE(a.BASS_StreamFree(handles[i])) << "row " << i;
    EXPECT_EQ(a.BASS_ErrorGetCode(), BASS_ERROR_HANDLE) << "row " << i;
  }
  EXPECT_FALSE(a.BASS_Init(0, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(a.BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  EXPECT_TRUE(a.BASS_SetVolume(0.25f));
  EXPECT_FLOAT_EQ(a.BASS_GetVolume(), 0.25f);
  EXPECT_FALSE(a.BASS_SetVolume(1.5f));
  EXPECT_EQ(a.BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

TEST_F(ApiTest, FreeReleasesEveryStreamAndOldHandlesStayDead) {
  std::vector<DWORD> handles;
  for (int i = 0; i < 5; ++i) {
    DWORD h = b.BASS_StreamCreateFile(FALSE, Clip("bin16.wav").c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    b.BASS_ChannelPlay(h, TRUE);
    handles.push_back(h);
  }
  ASSERT_TRUE(b.BASS_Free());
  EXPECT_EQ(b.BASS_GetDevice(), DWORD(-1));
  for (size_t i = 0; i < handles.size(); ++i) {
    EXPECT_FALSE(b.BASS_ChannelStop(handles[i])) << "row " << i;
    EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_INIT) << "row " << i;
  }
  // The file handles are gone: the file can be deleted once copied.
  std::string copy = Env("SFXBASS_SINKS") + "\\copy.wav";
  ASSERT_TRUE(CopyFileA(Clip("bin16.wav").c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(b.BASS_Init(0, 44100, 0, nullptr, nullptr));
  DWORD h = b.BASS_StreamCreateFile(FALSE, copy.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  b.BASS_ChannelPlay(h, TRUE);
  for (size_t i = 0; i < handles.size(); ++i) {
    EXPECT_FALSE(b.BASS_ChannelStop(handles[i])) << "row " << i << ": a handle of the last session works again";
    EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_HANDLE) << "row " << i;
  }
  ASSERT_TRUE(b.BASS_Free());
  EXPECT_TRUE(DeleteFileA(copy.c_str())) << "the stream's file is still open: " << GetLastError();
}

TEST(Threads, CallsFromManyThreadsWhileTheLibraryOpensAndCloses) {
  BassApi& b = ClosedApi();
  std::atomic<bool> stop{false};
  std::atomic<int> created{0};
  std::vector<std::thread> workers;
  std::string clip = Clip("tone.wav");
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      while (!stop) {
        DWORD h = b.BASS_StreamCreateFile(FALSE, clip.c_str(), 0, 0, 0);
        if (h) ++created;
        b.BASS_ChannelPlay(h, TRUE);
        b.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.5f);
        b.BASS_ChannelGetPosition(h, BASS_POS_BYTE);
        float mags[128];
        b.BASS_ChannelGetData(h, mags, BASS_DATA_FFT256);
        b.BASS_ChannelStop(h);
        b.BASS_StreamFree(h);
        b.BASS_ChannelPlay(h, TRUE);  // stale by now
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    const int before = created;
    EXPECT_TRUE(b.BASS_Init(0, 44100, 0, nullptr, nullptr)) << "round " << round;
    // Closed only once the workers have made streams in this session: a close that always came
    // before their calls would show nothing.
    EXPECT_TRUE(PollUntil([&] { return created >= before + 4; }, Ms(5000)))
        << "round " << round << ": " << created - before << " streams made";
    EXPECT_TRUE(b.BASS_Free()) << "round " << round;
  }
  stop = true;
  for (std::thread& w : workers) w.join();
  EXPECT_GT(created.load(), 0);
  EXPECT_EQ(b.BASS_GetDevice(), DWORD(-1));
}

int ThreadsOfThisProcess() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  int count = 0;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
    count += t.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(snap);
  return count;
}

TEST(Resources, NothingOutlivesStreamFreeAndFree) {
  BassApi& b = ClosedApi();
  std::string url = Env("SFXBASS_HTTP") + "tone.mp3";
  // One session: output thread, file, memory and download streams, some freed one by one.
  auto session = [&](int device) {
    if (!b.BASS_Init(device, 44100, 0, nullptr, nullptr)) return false;
    std::vector<char> file = ReadFile(Clip("tone.wav"));
    DWORD handles[] = {b.BASS_StreamCreateFile(FALSE, Clip("tone.mp3").c_str(), 0, 0, 0),
                       b.BASS_StreamCreateFile(TRUE, file.data(), 0, file.size(), 0),
                       b.BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr),
                       b.BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr)};
    for (DWORD h : handles) b.BASS_ChannelPlay(h, TRUE);
    // Freed once each stream has been mixed, its threads and the output's all running.
    PollUntil(
        [&] {
          for (DWORD h : handles)
            if (b.BASS_ChannelGetPosition(h, BASS_POS_BYTE) == 0) return false;
          return true;
        },
        Ms(5000));
    b.BASS_StreamFree(handles[0]);
    b.BASS_StreamFree(handles[2]);
    return b.BASS_Free() != FALSE;
  };
  for (int device : {0, 1}) {
    ASSERT_TRUE(session(device)) << "device " << device;  // Wine starts its own helper threads once
    const int before = ThreadsOfThisProcess();
    ASSERT_GE(before, 1) << "thread snapshot failed";
    for (int round = 0; round < 3; ++round) ASSERT_TRUE(session(device)) << "device " << device << " round " << round;
    // A thread that is still ending is given time to go; one that stays is left behind.
    PollUntil([&] { return ThreadsOfThisProcess() <= before; }, Ms(10000));
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "device " << device << ": threads left behind";
  }
}

TEST(Output, WaveOutFallbackPlaysToTheDefaultSink) {
  BassApi& b = ClosedApi();
  RemoveSinks();
  ASSERT_TRUE(b.BASS_Init(1, 44100, BASS_DEVICE_FORCE_WAVEOUT, nullptr, nullptr)) << b.BASS_ErrorGetCode();
  SFXBASS_OUTPUTINFO out{};
  ASSERT_TRUE(b.SFXBASS_GetOutputInfo(&out));
  EXPECT_STREQ(out.backend, "waveout");
  DWORD h = b.BASS_StreamCreateFile(FALSE, Clip("tone.wav").c_str(), 0, 0, 0);
  EXPECT_TRUE(PlayToEnd(h));
  ASSERT_TRUE(b.BASS_Free());
  std::vector<char> raw = ReadFile(Sink("default"));
  size_t loud = 0;
  for (char c : raw) loud += c != 0;
  EXPECT_GT(loud, raw.size() / 4) << "the waveOut output reached the sink as silence (" << raw.size() << " bytes)";
}

// ---- Run by the script on a PulseAudio server of its own, which it ends when asked ----

TEST(DeviceLoss, TheSoundServerGoingAwayStopsTheStreamsAndAnotherDeviceOpens) {
  BassApi& b = ClosedApi();
  ASSERT_TRUE(b.BASS_Init(-1, 44100, 0, nullptr, nullptr)) << b.BASS_ErrorGetCode();
  SFXBASS_OUTPUTINFO out{};
  ASSERT_TRUE(b.SFXBASS_GetOutputInfo(&out));
  ASSERT_STREQ(out.backend, "wasapi");
  DWORD h = b.BASS_StreamCreateFile(FALSE, Clip("long.wav").c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u) << b.BASS_ErrorGetCode();
  b.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.1f);
  ASSERT_TRUE(b.BASS_ChannelPlay(h, TRUE));
  ASSERT_TRUE(PollUntil([&] { return b.BASS_ChannelGetPosition(h, BASS_POS_BYTE) > 0; }, Ms(3000)));
  // The script ends the server once this file appears.
  const std::string ask = Env("SFXBASS_SINKS") + "\\end-sound-server";
  FILE* f = std::fopen(ask.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(PollUntil([&] { return b.BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }, Ms(10000)))
      << "still " << b.BASS_ChannelIsActive(h) << " with the server gone";
  EXPECT_FALSE(b.BASS_ChannelPlay(h, TRUE));
  EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_REINIT);
  const auto t0 = SteadyClock::now();
  EXPECT_TRUE(b.BASS_Free());
  EXPECT_LT(MsSince(t0), 1000) << "BASS_Free hung on the lost device";
  ASSERT_TRUE(b.BASS_Init(0, 44100, 0, nullptr, nullptr)) << b.BASS_ErrorGetCode();
  h = b.BASS_StreamCreateFile(FALSE, Clip("tone.wav").c_str(), 0, 0, 0);
  EXPECT_TRUE(PlayToEnd(h)) << "nothing plays on the device opened after the loss";
  EXPECT_TRUE(b.BASS_Free());
}

// ---- Run by the script after the run above, with one more sink listed ----

TEST(Remembered, ASinkFirstSeenInALaterRunTakesTheNextNumberAndShiftsNoOther) {
  BassApi& b = ClosedApi();
  BASS_DEVICEINFO info{};
  // "added" sorts before the others by name, yet comes after them.
  const char* expected[] = {nullptr, "Default", "default", "speakers", "vcable", "added"};
  for (DWORD d = 1; d <= 5; ++d) {
    ASSERT_TRUE(b.BASS_GetDeviceInfo(d, &info)) << "device " << d;
    EXPECT_NE(std::string(info.name).find(expected[d]), std::string::npos) << "device " << d << ": " << info.name;
  }
  EXPECT_FALSE(b.BASS_GetDeviceInfo(6, &info));
  RemoveSinks();
  ASSERT_TRUE(b.BASS_Init(5, 44100, 0, nullptr, nullptr)) << b.BASS_ErrorGetCode();
  DWORD h = b.BASS_StreamCreateFile(FALSE, Clip("tone.wav").c_str(), 0, 0, 0);
  EXPECT_TRUE(PlayToEnd(h));
  ASSERT_TRUE(b.BASS_Free());
  EXPECT_GT(Peak(ReadFloats(Sink("added"))), 0.2) << "device 5 did not play to the added sink";
}

// ---- Run by the script with a HOME that has no ALSA device ----

TEST(NoDevice, InitOfTheDefaultFailsAndNothingIsOpen) {
  BassApi& b = ClosedApi();
  EXPECT_FALSE(b.BASS_Init(-1, 44100, 0, nullptr, nullptr));
  int code = b.BASS_ErrorGetCode();
  EXPECT_TRUE(code == BASS_ERROR_DEVICE || code == BASS_ERROR_DRIVER) << "error " << code;
  EXPECT_EQ(b.BASS_GetDevice(), DWORD(-1));
  EXPECT_EQ(b.BASS_StreamCreateFile(FALSE, Clip("tone.wav").c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(b.BASS_ErrorGetCode(), BASS_ERROR_INIT);
  // The no-sound device still opens.
  EXPECT_TRUE(b.BASS_Init(0, 44100, 0, nullptr, nullptr));
  EXPECT_TRUE(b.BASS_Free());
}

}  // namespace
