/*
 * Runs the reference player on its own thread: the constructor starts Run and waits up to ten
 * seconds for ready_, which Run sets whether or not the device opened, so unless that wait runs
 * out, Running() is settled once construction returns. Run opens the default render endpoint in
 * shared, event-driven mode and makes a 0.2 s, 1 kHz tone. It then tops up the device buffer each
 * time the quit, play or buffer event wakes it. On the first write after Play it stores the
 * caller's clock in written_ and the queued milliseconds in aheadMs_. The destructor sets quit and
 * joins.
 */
#include "wasapi_reference.h"

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "win_com.h"

namespace bench {

WasapiReferencePlayer::WasapiReferencePlayer(double (*now)()) : now_(now) {
  thread_ = std::thread([this] { Run(); });
  WaitForSingleObject(ready_.Get(), 10000);
}

WasapiReferencePlayer::~WasapiReferencePlayer() {
  SetEvent(quit_.Get());
  if (thread_.joinable()) thread_.join();
}

void WasapiReferencePlayer::Run() {
  win::ComScope com;
  win::ComPtr<IMMDeviceEnumerator> devices;
  win::ComPtr<IMMDevice> device;
  win::ComPtr<IAudioClient> client;
  win::ComPtr<IAudioRenderClient> render;
  win::CoTaskMem<WAVEFORMATEX> format;
  win::Handle bufferEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  UINT32 bufferFrames = 0;
  // Each step runs only if every one before it succeeded, so any failure leaves opened false.
  const bool opened =
      com.Ok() &&
      SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                 devices.PutVoid())) &&
      SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, device.Put())) &&
      SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.PutVoid())) &&
      SUCCEEDED(client->GetMixFormat(format.Put())) && format->wBitsPerSample == 32 &&
      SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, format.Get(),
                                   nullptr)) &&
      SUCCEEDED(client->SetEventHandle(bufferEvent.Get())) && SUCCEEDED(client->GetBufferSize(&bufferFrames)) &&
      SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient), render.PutVoid())) && SUCCEEDED(client->Start());
  running_ = opened;
  SetEvent(ready_.Get());
  if (!opened) return;

  // The shared-mode mix format is 32-bit float: the burst is made in it once, as a player that
  // holds its sound in memory would, so nothing is converted on the way to the device.
  const unsigned channels = format->nChannels;
  const double rate = format->nSamplesPerSec;
  // For example, 48000 Hz stereo gives 9600 frames, or 19200 floats, with the same sample in every
  // channel.
  std::vector<float> burst(size_t(rate * 0.2) * channels);
  for (size_t i = 0; i < burst.size() / channels; ++i)
    for (unsigned c = 0; c < channels; ++c)
      burst[i * channels + c] = float(0.3 * std::sin(2 * 3.14159265 * 1000 * i / rate));
  // next counts floats, not frames.
  size_t next = burst.size();  // nothing to play
  bool started = false;        // told to play, its first frames not written yet

  HANDLE waits[3] = {quit_.Get(), play_.Get(), bufferEvent.Get()};
  for (;;) {
    const DWORD woken = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
    // WaitForMultipleObjects reports the lowest signalled index, so quit wins over a pending play
    // or buffer event.
    if (woken == WAIT_OBJECT_0) break;
    if (woken == WAIT_OBJECT_0 + 1) {
      next = 0;
      started = true;
    }
    UINT32 padding = 0;
    if (FAILED(client->GetCurrentPadding(&padding))) break;
    // For example, a 1056-frame buffer with 480 frames still queued leaves room for 576.
    const UINT32 room = bufferFrames - padding;
    if (room == 0) continue;
    BYTE* data = nullptr;
    if (FAILED(render->GetBuffer(room, &data))) break;
    // Whatever the burst cannot fill is written as silence, so the whole room is always released.
    const size_t frames = std::min<size_t>(room, (burst.size() - next) / channels);
    float* out = reinterpret_cast<float*>(data);
    std::copy(burst.begin() + next, burst.begin() + next + frames * channels, out);
    std::fill(out + frames * channels, out + size_t(room) * channels, 0.0f);
    render->ReleaseBuffer(room, 0);
    // For example, 480 frames queued at 48000 Hz gives 10 ms ahead.
    if (started && frames > 0) {
      aheadMs_ = 1000.0 * padding / rate;
      written_ = now_();
      started = false;
    }
    next += frames * channels;
  }
  client->Stop();
}

}  // namespace bench
