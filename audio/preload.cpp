#include "preload.h"

#include <windows.h>
#include <mmdeviceapi.h>
#include <audioclient.h>
#include <objbase.h>

#include <memory>

namespace audio {

namespace {

template <typename Interface>
struct Released {
  void operator()(Interface* pointer) const { pointer->Release(); }
};
template <typename Interface>
using Owned = std::unique_ptr<Interface, Released<Interface>>;

// Opens the default output far enough for the system to load its audio driver, then lets go.
void LoadAudioDriver() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
  {
    IMMDeviceEnumerator* enumeratorPointer = nullptr;
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                   reinterpret_cast<void**>(&enumeratorPointer)))) {
      Owned<IMMDeviceEnumerator> enumerator(enumeratorPointer);
      IMMDevice* devicePointer = nullptr;
      if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &devicePointer))) {
        Owned<IMMDevice> device(devicePointer);
        IAudioClient* clientPointer = nullptr;
        if (SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                       reinterpret_cast<void**>(&clientPointer)))) {
          Owned<IAudioClient> client(clientPointer);
          WAVEFORMATEX* format = nullptr;
          if (SUCCEEDED(client->GetMixFormat(&format))) CoTaskMemFree(format);
        }
      }
    }
  }
  CoUninitialize();
}

DWORD WINAPI PrepareAudio(void* parameter) {
  std::unique_ptr<std::string> exeFolder(static_cast<std::string*>(parameter));
  // The same places, in the same order, as the binding's first two; the module stays loaded for
  // the run (the binding takes its own reference to it).
  for (const char* place : {"\\plugins\\bass.dll", "\\bass.dll"}) {
    if (LoadLibraryExA((*exeFolder + place).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) break;
  }
  LoadAudioDriver();
  return 0;
}

}  // namespace

void PrepareAudioInBackground(const std::string& exeFolder) {
  auto* folder = new std::string(exeFolder);
  HANDLE thread = CreateThread(nullptr, 0, PrepareAudio, folder, 0, nullptr);
  if (thread) {
    CloseHandle(thread);
  } else {
    delete folder;
  }
}

}  // namespace audio
