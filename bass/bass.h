// bass.h: the public interface of our bass.dll.
// Every function is stdcall and exported without decoration, so a program that binds the
// library by name at run time finds the same entry points under the same names.
#pragma once
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef BASSDLL_BUILD
#define BASSAPI __declspec(dllexport) WINAPI
#else
#define BASSAPI WINAPI
#endif

typedef unsigned long long QWORD;
typedef DWORD HSTREAM;  // 0 is never a valid handle

// Device record filled by BASS_GetDeviceInfo. The texts stay valid until BASS_Free.
typedef struct BASS_DEVICEINFO {
  const char* name;    // friendly name, system ANSI code page
  const char* driver;  // endpoint id, or "waveout" where only waveOut lists devices; ANSI
  DWORD flags;         // BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT | BASS_DEVICE_INIT
} BASS_DEVICEINFO;

// BASS_DEVICEINFO.flags
#define BASS_DEVICE_ENABLED 1  // present and usable
#define BASS_DEVICE_DEFAULT 2  // the system's default output (always device 1)
#define BASS_DEVICE_INIT 4     // the library is initialised on it

// Device numbers for BASS_Init: -1 the default output, 0 no sound, 1..N the outputs.
#define BASS_DEVICE_NOSOUND 0
#define BASS_DEVICE_DEFAULTNUM (-1)

// BASS_Init flags (our own extension; 0 is what every caller passes).
#define BASS_DEVICE_FORCE_WAVEOUT 0x40000000  // skip WASAPI, play through waveOut

// Stream creation flags.
#define BASS_STREAM_DECODE 0x00200000  // not played: pull PCM with BASS_ChannelGetData
#define BASS_UNICODE 0x80000000        // the file path is UTF-16

// BASS_ChannelIsActive results.
#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2  // playing but waiting for a download
#define BASS_ACTIVE_PAUSED 3

#define BASS_POS_BYTE 0              // positions and lengths in decoded bytes
#define BASS_ATTRIB_VOL 2            // stream volume: 0 silent, 1 unchanged, above 1 amplifies
#define BASS_TAG_ID3 0               // the 128-byte ID3v1 block
#define BASS_DATA_FFT256 0x80000000  // 128 float magnitudes of what plays now

// BASS_ErrorGetCode results (per calling thread, set by every call).
#define BASS_OK 0
#define BASS_ERROR_MEM 1        // out of memory
#define BASS_ERROR_FILEOPEN 2   // the file or URL cannot be opened
#define BASS_ERROR_DRIVER 3     // no output driver could be used
#define BASS_ERROR_HANDLE 5     // not a live handle
#define BASS_ERROR_FORMAT 6     // unknown or unsupported content
#define BASS_ERROR_POSITION 7   // position out of range
#define BASS_ERROR_INIT 8       // BASS_Init has not succeeded
#define BASS_ERROR_START 9      // the output could not be started
#define BASS_ERROR_REINIT 11    // the output device was lost (unplugged, failed): BASS_Free, then BASS_Init
#define BASS_ERROR_ALREADY 14   // already initialised
#define BASS_ERROR_ILLTYPE 19   // attribute, tag or data type not offered
#define BASS_ERROR_ILLPARAM 20  // an argument is invalid
#define BASS_ERROR_DEVICE 23    // no such device
#define BASS_ERROR_NOPLAY 24    // the channel is not playing
#define BASS_ERROR_NOTAVAIL 37  // not available on this channel (for example no tags)
#define BASS_ERROR_DECODE 38    // decode-only channels cannot be played
#define BASS_ERROR_TIMEOUT 40   // the server did not answer in time
#define BASS_ERROR_CODEC 44     // the codec is missing or failed
#define BASS_ERROR_UNKNOWN -1

typedef void(CALLBACK DOWNLOADPROC)(const void* buffer, DWORD length, void* user);

BOOL BASSAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* clsid);
BOOL BASSAPI BASS_Free(void);
DWORD BASSAPI BASS_GetDevice(void);  // (DWORD)-1 when not initialised
BOOL BASSAPI BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info);
BOOL BASSAPI BASS_SetVolume(float volume);  // master volume 0..1
float BASSAPI BASS_GetVolume(void);         // -1 on failure
int BASSAPI BASS_ErrorGetCode(void);

// mem FALSE: file is a path (ANSI, or UTF-16 with BASS_UNICODE); length 0 reads to the end.
// mem TRUE: file is a memory block of `length` bytes that the caller keeps alive; decoding
// reads from `offset` bytes into it.
HSTREAM BASSAPI BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
// http:// or https://; plays while downloading (BASS_ACTIVE_STALLED while it waits for data).
// offset asks the server for the file from that byte on. proc, if given, receives every
// block downloaded, on the download thread, then (NULL, 0) at the end; it may call the library
// (even free its own stream), as no lock is held. Returns within 5 s: BASS_ERROR_TIMEOUT when
// the server has not sent its headers and enough of the file to know its format by then. A
// download that stalls later leaves a stalled stream, which BASS_StreamFree frees at once; no
// callback starts once BASS_StreamFree has returned.
HSTREAM BASSAPI BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
BOOL BASSAPI BASS_StreamFree(HSTREAM handle);

// Fails with BASS_ERROR_REINIT once the output device has failed; every stream was stopped
// then, and BASS_Free followed by BASS_Init (on any device) starts afresh.
BOOL BASSAPI BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASSAPI BASS_ChannelPause(DWORD handle);
BOOL BASSAPI BASS_ChannelStop(DWORD handle);
DWORD BASSAPI BASS_ChannelIsActive(DWORD handle);  // BASS_ACTIVE_STOPPED also for a bad handle
// The position of the last sample handed to the output (the output's latency is not
// subtracted). (QWORD)-1 on failure.
QWORD BASSAPI BASS_ChannelGetPosition(DWORD handle, DWORD mode);
BOOL BASSAPI BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
QWORD BASSAPI BASS_ChannelGetLength(DWORD handle, DWORD mode);      // (QWORD)-1 on failure or unknown
const char* BASSAPI BASS_ChannelGetTags(DWORD handle, DWORD tags);  // NULL when none
// BASS_DATA_FFT256: fills 128 floats, returns 512. Otherwise, on a decode channel, `length`
// bytes of 16-bit PCM are decoded into buffer; returns the bytes written. (DWORD)-1 on failure.
DWORD BASSAPI BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
BOOL BASSAPI BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASSAPI BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
double BASSAPI BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);  // negative on failure
QWORD BASSAPI BASS_ChannelSeconds2Bytes(DWORD handle, double pos);  // (QWORD)-1 on failure

// Diagnostics of our own (not needed by players; used by the benchmarks).
typedef struct SFXBASS_OUTPUTINFO {
  char backend[16];  // "wasapi", "waveout" or "null"
  DWORD rate;        // mixing rate, Hz
  DWORD channels;
  DWORD periodFrames;   // one device period
  DWORD latencyFrames;  // buffered ahead of the speaker
} SFXBASS_OUTPUTINFO;
BOOL BASSAPI SFXBASS_GetOutputInfo(SFXBASS_OUTPUTINFO* info);
// Milliseconds from the last BASS_ChannelPlay of the stream to the first period that carried its
// samples into the device buffer; negative while none has been written.
double BASSAPI SFXBASS_GetStartDelay(DWORD handle);
// The same, to the moment its first samples reach the device's play position: the sound queued
// ahead of them in the device buffer is added (what the system holds beyond that is not).
double BASSAPI SFXBASS_GetAudibleDelay(DWORD handle);
// Device periods since BASS_Init that found the output's queue empty while something played
// (each one a gap heard). (DWORD)-1 when not initialised.
DWORD BASSAPI SFXBASS_GetUnderruns(void);
// The rate (Hz) and channel count of a stream's decoded PCM, as BASS_ChannelGetData gives it.
BOOL BASSAPI SFXBASS_GetStreamFormat(DWORD handle, DWORD* rate, DWORD* channels);

#ifdef __cplusplus
}
#endif
