// The one thin class over the audio library bass.dll. Each operation forwards to one library
// function and hands its result back unchanged; the engine keeps no handles.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

using StreamHandle = DWORD;  // 0: no stream

constexpr DWORD kAttribVolume = 2;
constexpr DWORD kPosByte = 0;
constexpr DWORD kDataFft256 = 0x80000000;
// A stream that is only read (its PCM pulled with GetData), never played.
constexpr DWORD kStreamDecode = 0x00200000;
// ErrorCode: the library is not initialised; a stream handle that is not (or no longer) live.
constexpr int kErrorInit = 8;
constexpr int kErrorHandle = 5;
// IsActive: a stream that is playing, or playing but waiting for more of a download.
constexpr DWORD kActivePlaying = 1;
constexpr DWORD kActiveStalled = 2;
// GetPosition and GetLength on failure, and GetLength while the length is not known.
constexpr uint64_t kNoPosition = ~uint64_t{0};

// Where bass.dll is sought first (set once at start, before any library call) and the folder of
// the executable, searched second.
void SetLibraryFolders(const std::string& libraryFolder, const std::string& exeFolder);
const std::string& LibraryFolder();

// Device information as the library reports it.
struct DeviceInfo {
  const char* name;
  const char* driver;
  DWORD flags;
};

// Looks a library function up by name on its first use. When the library or the function is
// missing, shows a fatal error naming both and ends the process.
FARPROC BindLibraryFunction(const char* name);

template <typename Function>
Function LibraryFunction(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(BindLibraryFunction(name)));
}

class AudioEngine {
 public:
  bool Init(int device = -1, DWORD frequency = 44100, DWORD flags = 0, HWND window = nullptr);
  bool Free();
  // Opens the file when it exists, else the buffer when it is not empty, else the URL.
  StreamHandle OpenStream(const std::string& filePath, const std::vector<unsigned char>& buffer = {},
                          const std::string& url = "", int32_t offset = 0);
  bool Play(StreamHandle stream, bool restart = true);
  bool Pause(StreamHandle stream);
  bool Stop(StreamHandle stream);
  uint64_t GetPosition(StreamHandle stream);
  bool SetPosition(StreamHandle stream, uint64_t position);
  uint64_t GetLength(StreamHandle stream);
  std::string GetTags(StreamHandle stream);
  DWORD IsActive(StreamHandle stream);
  bool FreeStream(StreamHandle stream);
  DWORD GetFftData(StreamHandle stream, float (&values)[128]);
  bool SetMasterVolume(float level);
  float GetMasterVolume();
  bool SetVolume(StreamHandle stream, float level);
  bool GetVolume(StreamHandle stream, float* level);
  double BytesToSeconds(StreamHandle stream, uint64_t position);
  uint64_t SecondsToBytes(StreamHandle stream, double seconds);

  // Reading a clip's samples instead of playing them (measuring its loudness): a decode-only
  // stream of the file, its rate and channel count, its next 16-bit frames (bytes written, 0 at
  // the end, (DWORD)-1 on failure), and the calling thread's last library error.
  StreamHandle OpenDecodeStream(const std::string& filePath);
  bool GetStreamFormat(StreamHandle stream, DWORD* rate, DWORD* channels);
  DWORD GetData(StreamHandle stream, void* buffer, DWORD bytes);
  int ErrorCode();
};

}  // namespace audio
