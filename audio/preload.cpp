#include "preload.h"

#include <windows.h>
#include <mmdeviceapi.h>
#include <audioclient.h>
#include <objbase.h>

#include <memory>

#include "win_com.h"
#include "win_handles.h"

namespace audio {

namespace {

// Opens the default output far enough for the system to load its audio driver, then lets go.
void LoadAudioDriver() {
  const win::ComScope com;
  if (!com.Ok()) return;
  win::ComPtr<IMMDeviceEnumerator> enumerator;
  win::ComPtr<IMMDevice> device;
  win::ComPtr<IAudioClient> client;
  win::CoTaskMem<WAVEFORMATEX> format;
  if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                 enumerator.PutVoid())) &&
      SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.Put())) &&
      SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.PutVoid()))) {
    client->GetMixFormat(format.Put());
  }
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
  auto folder = std::make_unique<std::string>(exeFolder);
  // The thread owns the text from here; nobody waits for it.
  const win::Handle thread(CreateThread(nullptr, 0, PrepareAudio, folder.get(), 0, nullptr));
  if (thread) folder.release();
}

}  // namespace audio
