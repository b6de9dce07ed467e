// A stand-in audio library that records each call, so the engine's defaults, source order and
// pass-through results can be checked without a device.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {
// Text of the latest call, kept until the next one. RecordingReset leaves it alone, as it does
// callCount.
std::string lastCall;
std::string log;  // every call since the log was last cleared, each followed by a space
// Counts every call since the library was loaded. Clearing the log does not zero it.
int callCount = 0;
// The devices the stand-in reports, whether its default device opens, and where it is open.
int deviceCount = 3;
bool defaultOpens = true;
// -1 while nothing is open. BASS_GetDevice hands it back as a DWORD, so "none" reads as all ones
// there.
int currentDevice = -1;
// What the stand-in says of every stream's play position, length and activity.
uint64_t clipPosition = ~uint64_t{0};
uint64_t clipLength = ~uint64_t{0};
DWORD clipActivity = 0;

// Pointers as the same text on 32- and 64-bit builds: "0" for none, else hex.
std::string Pointer(const void* p) {
  char text[24];
  // Going through uintptr_t with %llx gives the same text on either pointer width, and a null
  // pointer prints as "0". That is why the Init calls log as "...,0,0)".
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

// Every exported call passes through here. Each one replaces lastCall, appends its text and a
// space to the log, and bumps the count.
void Record(const std::string& call) {
  lastCall = call;
  log += call + " ";
  ++callCount;
}
}  // namespace

#define EXPORT extern "C" __declspec(dllexport)
using QWORD = uint64_t;

EXPORT const char* __stdcall RecordedLastCall() { return lastCall.c_str(); }
EXPORT int __stdcall RecordedCallCount() { return callCount; }
EXPORT const char* __stdcall RecordedLog() { return log.c_str(); }
// Clears the log and closes the device, but leaves lastCall, callCount and the clip values as they
// were.
EXPORT void __stdcall RecordingReset(int devices, BOOL defaultDeviceOpens) {
  log.clear();
  deviceCount = devices;
  defaultOpens = defaultDeviceOpens != FALSE;
  currentDevice = -1;
}

EXPORT void __stdcall RecordingSetClip(QWORD position, QWORD length, DWORD activity) {
  clipPosition = position;
  clipLength = length;
  clipActivity = activity;
}

EXPORT BOOL __stdcall BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* clsid) {
  char text[160];
  std::snprintf(text, sizeof text, "Init(%d,%lu,%lu,%s,%s)", device, freq, flags, Pointer(win).c_str(),
                Pointer(clsid).c_str());
  Record(text);
  // -1 opens only when defaultOpens is set, and then counts as device 1. Any other device opens
  // when it is from 0 to deviceCount: with 3 devices, Init(3) succeeds and Init(4) fails. A failed
  // open leaves currentDevice unchanged.
  const bool opens = device == -1 ? defaultOpens : device >= 0 && device <= deviceCount;
  if (opens) currentDevice = device == -1 ? 1 : device;
  return opens;
}
EXPORT BOOL __stdcall BASS_Free() {
  Record("Free()");
  currentDevice = -1;
  return TRUE;
}
EXPORT DWORD __stdcall BASS_GetDevice() {
  Record("GetDevice()");
  return static_cast<DWORD>(currentDevice);
}
struct DeviceRecord {
  const char* name;
  const char* driver;
  DWORD flags;
};
EXPORT BOOL __stdcall BASS_GetDeviceInfo(DWORD device, DeviceRecord* info) {
  static const char* const names[] = {"No sound", "Speakers", "Headphones", "Cable",
                                      "HDMI",     "USB",      "Bluetooth",  "Line"};
  Record("GetDeviceInfo(" + std::to_string(device) + ")");
  // A device is answered only up to deviceCount and within the eight names. With 3 devices, 0 to 3
  // succeed and GetDeviceInfo(4) fails, which ends a caller's scan. With 7 devices, index 7 gives
  // "Line".
  if (static_cast<int>(device) > deviceCount || device >= sizeof names / sizeof names[0]) return FALSE;
  *info = {names[device], "", 0};
  return TRUE;
}
EXPORT BOOL __stdcall BASS_ChannelStop(DWORD handle) {
  Record("Stop(" + std::to_string(handle) + ")");
  // Fails only for handle 0, while still recording the call.
  return handle != 0;
}
EXPORT DWORD __stdcall BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
  char text[400];
  // From memory only the first byte is logged, as two hex digits. From a file the path is logged
  // in full.
  if (mem) {
    std::snprintf(text, sizeof text, "CreateMemory(%02x,%lld,%llu,%lu)", *static_cast<const unsigned char*>(file),
                  static_cast<long long>(offset), static_cast<unsigned long long>(length), flags);
  } else {
    std::snprintf(text, sizeof text, "CreateFile(%s,%lld,%llu,%lu)", static_cast<const char*>(file),
                  static_cast<long long>(offset), static_cast<unsigned long long>(length), flags);
  }
  Record(text);
  // Every file or memory stream gets this one handle, which logs as 2147483649. URL streams get
  // the next value.
  return 0x80000001;
}
EXPORT DWORD __stdcall BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, void* proc, void* user) {
  char text[400];
  std::snprintf(text, sizeof text, "CreateURL(%s,%lu,%lu,%s,%s)", url, offset, flags, Pointer(proc).c_str(),
                Pointer(user).c_str());
  Record(text);
  return 0x80000002;
}
EXPORT BOOL __stdcall BASS_ChannelPlay(DWORD handle, BOOL restart) {
  Record("Play(" + std::to_string(handle) + "," + std::to_string(restart) + ")");
  return TRUE;
}
EXPORT BOOL __stdcall BASS_StreamFree(DWORD handle) {
  Record("StreamFree(" + std::to_string(handle) + ")");
  return FALSE;  // as for a stale handle
}
EXPORT const char* __stdcall BASS_ChannelGetTags(DWORD handle, DWORD tags) {
  Record("GetTags(" + std::to_string(handle) + "," + std::to_string(tags) + ")");
  // Only handle 7 has tags.
  return handle == 7 ? "TAGtitle" : nullptr;
}
EXPORT BOOL __stdcall BASS_ChannelSetAttribute(DWORD handle, DWORD attribute, float value) {
  char text[120];
  // The value is logged to two decimals, so 0.8 × 0.5 appears as 0.40.
  std::snprintf(text, sizeof text, "SetAttribute(%lu,%lu,%.2f)", handle, attribute, value);
  Record(text);
  return TRUE;
}
EXPORT QWORD __stdcall BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
  Record("GetPosition(" + std::to_string(handle) + "," + std::to_string(mode) + ")");
  return clipPosition;
}
EXPORT QWORD __stdcall BASS_ChannelGetLength(DWORD handle, DWORD mode) {
  Record("GetLength(" + std::to_string(handle) + "," + std::to_string(mode) + ")");
  return clipLength;
}
EXPORT DWORD __stdcall BASS_ChannelIsActive(DWORD handle) {
  Record("IsActive(" + std::to_string(handle) + ")");
  return clipActivity;
}
