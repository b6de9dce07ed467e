// waveOut output for systems where WASAPI is missing or refuses the device: 16-bit stereo
// at the requested rate, a ring of short buffers refilled as the driver returns them.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "backend.h"
#include "mixer.h"
#include "output_thread.h"

namespace bassengine {

namespace {

constexpr int kBuffers = 4;
constexpr uint32_t kPeriodMs = 10;

// The rates a waveOut device is asked for: what the mixer can make and drivers take.
constexpr uint32_t kLowestRate = 8000, kHighestRate = 192000;

class WaveOutThread : public OutputThread {
 public:
  explicit WaveOutThread(MixTarget& target) : OutputThread(target) {}
  HWAVEOUT wave = nullptr;
  win::Handle doneEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  OutputFormat format;
  WAVEHDR headers[kBuffers] = {};
  std::vector<int16_t> blocks[kBuffers];
  std::vector<float> scratch;

  ~WaveOutThread() override {
    if (!wave) return;
    waveOutReset(wave);
    for (WAVEHDR& h : headers)
      if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave, &h, sizeof h);
    waveOutClose(wave);
  }
  // Mixes into every block the driver has returned and queues the ones that carry sound.
  // Silent blocks are kept back, so an idle output runs dry and its thread sleeps until a
  // play wakes it. False when the driver refused a block: the device is gone.
  bool Refill() {
    size_t queued = 0;  // blocks the driver still holds
    for (const WAVEHDR& h : headers) queued += !(h.dwFlags & WHDR_DONE);
    for (WAVEHDR& h : headers) {
      if (!(h.dwFlags & WHDR_DONE)) continue;
      if (!Render(scratch.data(), format.periodFrames)) continue;
      FloatToInt16(scratch.data(), reinterpret_cast<int16_t*>(h.lpData), scratch.size());
      if (waveOutWrite(wave, &h, sizeof h) != MMSYSERR_NOERROR) return false;
      Written(queued++ * format.periodFrames);
    }
    return true;
  }
  void Run() override;
};

void WaveOutThread::Run() {
  bool running = false, failed = false;
  for (;;) {
    // A failed output only answers commands until it is shut down.
    HANDLE waits[4] = {shutdown.Get(), command.Get(), doneEvent.Get(), wake.Get()};
    DWORD r = WaitForMultipleObjects(running && !failed ? 4 : 2, waits, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) return;
    bool ok = true;
    if (r == WAIT_OBJECT_0 + 1) {
      const Cmd cmd = Asked();
      if (cmd == Cmd::Run && !running) {
        running = true;
        ok = !failed && Refill();
      } else if (cmd == Cmd::Stop && running) {
        running = false;
        waveOutReset(wave);
      }
      Answer(ok && !failed);
    } else if (r == WAIT_OBJECT_0 + 2 || r == WAIT_OBJECT_0 + 3) {
      silenceWanted = false;  // blocks already queued play out
      ok = Refill();
    } else {
      return;  // a wait failure: nothing sensible to do but end
    }
    if (!ok && !failed) {
      failed = true;
      waveOutReset(wave);
      Lost();
    }
  }
}

UINT FindWaveOut(const OutputDevice& device) {
  if (device.isDefault) return WAVE_MAPPER;
  UINT count = waveOutGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEOUTCAPSA caps{};
    // waveOut names are cut to 31 characters.
    if (waveOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
        device.name.compare(0, std::strlen(caps.szPname), caps.szPname) == 0)
      return i;
  }
  return UINT(-2);
}

}  // namespace

std::unique_ptr<Output> OpenWaveOutOutput(const OutputDevice& device, uint32_t rate, MixTarget& target) {
  rate = std::clamp(rate, kLowestRate, kHighestRate);
  auto dev = std::make_shared<WaveOutThread>(target);
  if (!dev->Ready() || !dev->doneEvent) return nullptr;
  UINT id = FindWaveOut(device);
  if (id == UINT(-2)) return nullptr;
  WAVEFORMATEX wf{};
  wf.wFormatTag = WAVE_FORMAT_PCM;
  wf.nChannels = 2;
  wf.nSamplesPerSec = rate;
  wf.wBitsPerSample = 16;
  wf.nBlockAlign = 4;
  wf.nAvgBytesPerSec = rate * 4;
  if (waveOutOpen(&dev->wave, id, &wf, DWORD_PTR(dev->doneEvent.Get()), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    dev->wave = nullptr;
    return nullptr;
  }
  dev->format.rate = rate;
  dev->format.channels = 2;
  dev->format.periodFrames = rate * kPeriodMs / 1000;
  dev->format.latencyFrames = dev->format.periodFrames * kBuffers;
  dev->scratch.resize(size_t(dev->format.periodFrames) * 2);
  for (int i = 0; i < kBuffers; ++i) {
    dev->blocks[i].resize(dev->scratch.size());
    WAVEHDR& h = dev->headers[i];
    h.lpData = reinterpret_cast<LPSTR>(dev->blocks[i].data());
    h.dwBufferLength = DWORD(dev->blocks[i].size() * sizeof(int16_t));
    if (waveOutPrepareHeader(dev->wave, &h, sizeof h) != MMSYSERR_NOERROR) return nullptr;
    h.dwFlags |= WHDR_DONE;  // free for the first fill
  }
  dev->SetFormat(dev->format);
  return ThreadedOutput::Launch(dev, "waveout");
}

}  // namespace bassengine
