/*
 * Binds bass.dll at run time and forwards each AudioEngine operation to one library function.
 * SetLibraryFolders fills the places the binding reads when it is built. The binding is built on
 * the first library call, so the folders must be set before any engine call. Each operation
 * fetches its function pointer once, through a function-local static. A missing library or
 * function ends the process with a message instead of returning an error.
 */
#include "audio_engine.h"

#include <memory>

#include "library_binding.h"

namespace audio {

namespace {

constexpr const char* kLibraryFile = "bass.dll";

using QWORD = uint64_t;

struct LibraryPlaces {
  std::string libraryFolder;
  std::string exeFolder;
};

// A function-local static, so the places exist before the binding's first use reads them.
LibraryPlaces& Places() {
  static LibraryPlaces places;
  return places;
}

// The one binding of bass.dll for the whole run, made on the first library call.
LibraryBinding& Binding() {
  // Built once, with the folders as they stand at that moment. Later SetLibraryFolders calls
  // change what LibraryFolder reports, but not where this binding looks.
  static LibraryBinding binding(kLibraryFile, Places().libraryFolder, Places().exeFolder);
  return binding;
}

[[noreturn]] void FailMissingFunction(const char* name) {
  // Module() has already tried loading by this point. So nullptr means the library itself was not
  // found; otherwise only the named function is absent.
  const bool libraryMissing = Binding().Module() == nullptr;
  const std::string text = libraryMissing
                               ? std::string("无法加载音频库 ") + kLibraryFile + "，程序需要其中的函数 " + name + "。"
                               : std::string("音频库 ") + kLibraryFile + " 中缺少函数 " + name + "。";
  // Task-modal with no owner, so the error shows even before the main window exists; the process
  // then ends with exit code 3.
  MessageBoxA(nullptr, text.c_str(), "音频库错误", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ExitProcess(3);
}

}  // namespace

void SetLibraryFolders(const std::string& libraryFolder, const std::string& exeFolder) {
  Places().libraryFolder = NormaliseLibraryFolder(libraryFolder);
  Places().exeFolder = exeFolder;
}

const std::string& LibraryFolder() { return Places().libraryFolder; }

FARPROC BindLibraryFunction(const char* name) {
  FARPROC address = Binding().Find(name);
  if (!address) FailMissingFunction(name);
  return address;
}

// Each function is looked up once, at its first call.
#define SFX_LIBRARY_CALL(Name, Signature) static const auto Name = LibraryFunction<Signature>(#Name)

bool AudioEngine::Init(int device, DWORD frequency, DWORD flags, HWND window) {
  // The static's initialiser runs once per call site. A function used at two sites, such as
  // BASS_StreamCreateFile or BASS_ChannelGetData, is looked up once at each.
  SFX_LIBRARY_CALL(BASS_Init, BOOL(WINAPI*)(int, DWORD, DWORD, HWND, const void*));
  return BASS_Init(device, frequency, flags, window, nullptr) != FALSE;
}

bool AudioEngine::Free() {
  SFX_LIBRARY_CALL(BASS_Free, BOOL(WINAPI*)());
  return BASS_Free() != FALSE;
}

StreamHandle AudioEngine::OpenStream(const std::string& filePath, const std::vector<unsigned char>& buffer,
                                     const std::string& url, int32_t offset) {
  // The file counts only if FindFirstFileA finds it; an empty path skips the search, so the buffer
  // or the URL is used.
  bool fileExists = false;
  if (!filePath.empty()) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(filePath.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      fileExists = true;
    }
  }
  // For example, an offset of -1 becomes 0xFFFFFFFFFFFFFFFF rather than 0x00000000FFFFFFFF.
  const QWORD start = static_cast<QWORD>(static_cast<int64_t>(offset));  // a negative offset keeps its sign
  if (fileExists || !buffer.empty()) {
    SFX_LIBRARY_CALL(BASS_StreamCreateFile, DWORD(WINAPI*)(BOOL, const void*, QWORD, QWORD, DWORD));
    // An existing file wins over the buffer. The buffer is passed as memory (first argument TRUE),
    // with its size as the length.
    if (fileExists) return BASS_StreamCreateFile(FALSE, filePath.c_str(), start, 0, 0);
    return BASS_StreamCreateFile(TRUE, buffer.data(), start, buffer.size(), 0);
  }
  if (!url.empty()) {
    SFX_LIBRARY_CALL(BASS_StreamCreateURL, DWORD(WINAPI*)(const char*, DWORD, DWORD, void*, void*));
    // The URL path takes the offset as a DWORD, so -1 becomes 0xFFFFFFFF here.
    return BASS_StreamCreateURL(url.c_str(), static_cast<DWORD>(offset), 0, nullptr, nullptr);
  }
  // 0 is the no-stream handle, returned when there is no file, no buffer and no URL.
  return 0;
}

bool AudioEngine::Play(StreamHandle stream, bool restart) {
  // A 0 handle returns false before the library is touched, so no lookup or load happens for it.
  if (stream == 0) return false;
  SFX_LIBRARY_CALL(BASS_ChannelPlay, BOOL(WINAPI*)(DWORD, BOOL));
  return BASS_ChannelPlay(stream, restart ? TRUE : FALSE) != FALSE;
}

bool AudioEngine::Pause(StreamHandle stream) {
  SFX_LIBRARY_CALL(BASS_ChannelPause, BOOL(WINAPI*)(DWORD));
  return BASS_ChannelPause(stream) != FALSE;
}

bool AudioEngine::Stop(StreamHandle stream) {
  SFX_LIBRARY_CALL(BASS_ChannelStop, BOOL(WINAPI*)(DWORD));
  return BASS_ChannelStop(stream) != FALSE;
}

uint64_t AudioEngine::GetPosition(StreamHandle stream) {
  SFX_LIBRARY_CALL(BASS_ChannelGetPosition, QWORD(WINAPI*)(DWORD, DWORD));
  // Positions, lengths and seek targets are all in bytes (kPosByte); BytesToSeconds and
  // SecondsToBytes convert between bytes and seconds.
  return BASS_ChannelGetPosition(stream, kPosByte);
}

bool AudioEngine::SetPosition(StreamHandle stream, uint64_t position) {
  SFX_LIBRARY_CALL(BASS_ChannelSetPosition, BOOL(WINAPI*)(DWORD, QWORD, DWORD));
  return BASS_ChannelSetPosition(stream, position, kPosByte) != FALSE;
}

uint64_t AudioEngine::GetLength(StreamHandle stream) {
  SFX_LIBRARY_CALL(BASS_ChannelGetLength, QWORD(WINAPI*)(DWORD, DWORD));
  return BASS_ChannelGetLength(stream, kPosByte);
}

std::string AudioEngine::GetTags(StreamHandle stream) {
  SFX_LIBRARY_CALL(BASS_ChannelGetTags, const char*(WINAPI*)(DWORD, DWORD));
  const char* tags = BASS_ChannelGetTags(stream, 0);
  // Asks for tag type 0; a null result from the library gives an empty text.
  return tags ? std::string(tags) : std::string();
}

DWORD AudioEngine::IsActive(StreamHandle stream) {
  SFX_LIBRARY_CALL(BASS_ChannelIsActive, DWORD(WINAPI*)(DWORD));
  return BASS_ChannelIsActive(stream);
}

bool AudioEngine::FreeStream(StreamHandle stream) {
  SFX_LIBRARY_CALL(BASS_StreamFree, BOOL(WINAPI*)(DWORD));
  return BASS_StreamFree(stream) != FALSE;
}

DWORD AudioEngine::GetFftData(StreamHandle stream, float (&values)[128]) {
  SFX_LIBRARY_CALL(BASS_ChannelGetData, DWORD(WINAPI*)(DWORD, void*, DWORD));
  // The 256-sample FFT flag yields 128 float values, which matches the array the caller passes.
  return BASS_ChannelGetData(stream, values, kDataFft256);
}

bool AudioEngine::SetMasterVolume(float level) {
  SFX_LIBRARY_CALL(BASS_SetVolume, BOOL(WINAPI*)(float));
  return BASS_SetVolume(level) != FALSE;
}

float AudioEngine::GetMasterVolume() {
  SFX_LIBRARY_CALL(BASS_GetVolume, float(WINAPI*)());
  return BASS_GetVolume();
}

bool AudioEngine::SetVolume(StreamHandle stream, float level) {
  SFX_LIBRARY_CALL(BASS_ChannelSetAttribute, BOOL(WINAPI*)(DWORD, DWORD, float));
  return BASS_ChannelSetAttribute(stream, kAttribVolume, level) != FALSE;
}

bool AudioEngine::GetVolume(StreamHandle stream, float* level) {
  SFX_LIBRARY_CALL(BASS_ChannelGetAttribute, BOOL(WINAPI*)(DWORD, DWORD, float*));
  return BASS_ChannelGetAttribute(stream, kAttribVolume, level) != FALSE;
}

double AudioEngine::BytesToSeconds(StreamHandle stream, uint64_t position) {
  SFX_LIBRARY_CALL(BASS_ChannelBytes2Seconds, double(WINAPI*)(DWORD, QWORD));
  return BASS_ChannelBytes2Seconds(stream, position);
}

uint64_t AudioEngine::SecondsToBytes(StreamHandle stream, double seconds) {
  SFX_LIBRARY_CALL(BASS_ChannelSeconds2Bytes, QWORD(WINAPI*)(DWORD, double));
  return BASS_ChannelSeconds2Bytes(stream, seconds);
}

StreamHandle AudioEngine::OpenDecodeStream(const std::string& filePath) {
  SFX_LIBRARY_CALL(BASS_StreamCreateFile, DWORD(WINAPI*)(BOOL, const void*, QWORD, QWORD, DWORD));
  // Opened with kStreamDecode from the start of the file; the stream is never played, only read
  // with GetData.
  return BASS_StreamCreateFile(FALSE, filePath.c_str(), 0, 0, kStreamDecode);
}

bool AudioEngine::GetStreamFormat(StreamHandle stream, DWORD* rate, DWORD* channels) {
  // Bound by name like the others, so a loaded library that lacks this function ends the process
  // at its first call.
  SFX_LIBRARY_CALL(SFXBASS_GetStreamFormat, BOOL(WINAPI*)(DWORD, DWORD*, DWORD*));
  return SFXBASS_GetStreamFormat(stream, rate, channels) != FALSE;
}

DWORD AudioEngine::GetData(StreamHandle stream, void* buffer, DWORD bytes) {
  SFX_LIBRARY_CALL(BASS_ChannelGetData, DWORD(WINAPI*)(DWORD, void*, DWORD));
  return BASS_ChannelGetData(stream, buffer, bytes);
}

int AudioEngine::ErrorCode() {
  SFX_LIBRARY_CALL(BASS_ErrorGetCode, int(WINAPI*)());
  // Reports the calling thread's last library error, so it must be read on the thread that made
  // the failed call.
  return BASS_ErrorGetCode();
}

}  // namespace audio
