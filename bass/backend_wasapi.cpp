// Shared-mode WASAPI output, event driven, with the shortest period the device offers.
// Everything COM happens on the output thread, so the caller's apartment never matters.
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <ksmedia.h>

#include <algorithm>
#include <vector>

#include "backend.h"
#include "mixer.h"
#include "output_thread.h"

namespace bassengine {

namespace {

enum class SampleType { Float32, Int16, Int32, Unsupported };

SampleType TypeOf(const WAVEFORMATEX* f) {
  WORD tag = f->wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f);
    if (IsEqualGUID(ext->SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)) tag = WAVE_FORMAT_IEEE_FLOAT;
    else if (IsEqualGUID(ext->SubFormat, KSDATAFORMAT_SUBTYPE_PCM)) tag = WAVE_FORMAT_PCM;
  }
  if (tag == WAVE_FORMAT_IEEE_FLOAT && f->wBitsPerSample == 32) return SampleType::Float32;
  if (tag == WAVE_FORMAT_PCM && f->wBitsPerSample == 16) return SampleType::Int16;
  if (tag == WAVE_FORMAT_PCM && f->wBitsPerSample == 32) return SampleType::Int32;
  return SampleType::Unsupported;
}

// MMCSS "Audio" for the output thread where avrt.dll exists.
class MmcssScope {
 public:
  MmcssScope() : avrt_(LoadLibraryW(L"avrt.dll")) {
    if (!avrt_) return;
    auto set = reinterpret_cast<HANDLE(WINAPI*)(LPCWSTR, LPDWORD)>(
        reinterpret_cast<void*>(GetProcAddress(avrt_, "AvSetMmThreadCharacteristicsW")));
    DWORD index = 0;
    if (set) task_ = set(L"Audio", &index);
  }
  ~MmcssScope() {
    if (task_) {
      auto revert = reinterpret_cast<BOOL(WINAPI*)(HANDLE)>(
          reinterpret_cast<void*>(GetProcAddress(avrt_, "AvRevertMmThreadCharacteristics")));
      if (revert) revert(task_);
    }
    if (avrt_) FreeLibrary(avrt_);
  }
  MmcssScope(const MmcssScope&) = delete;
  MmcssScope& operator=(const MmcssScope&) = delete;

 private:
  HMODULE avrt_;
  HANDLE task_ = nullptr;
};

struct WasapiDevice : OutputThread {
  std::wstring endpointId;
  OutputFormat format;
  ScopedHandle bufferEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  void Run();
};

class Session {
 public:
  explicit Session(WasapiDevice& dev) : dev_(dev) {}
  bool Open();
  bool Start(bool* playing);
  void Stop() { client_->Stop(); client_->Reset(); }
  // The period's fill tops the buffer up to all but one period, so a play can be written at
  // once. A play's fill tops it up as far, or adds a short slice beyond when it is that full
  // already, so a few plays in a row each find room. Nothing is written when nothing plays:
  // an idle buffer drains. False when nothing plays.
  enum class Limit { Period, Play };
  bool Fill(Limit limit);

 private:
  bool Initialize(WAVEFORMATEX* mix);

  WasapiDevice& dev_;
  ComPtr<IAudioClient> client_;
  ComPtr<IAudioRenderClient> renderClient_;
  SampleType type_ = SampleType::Unsupported;
  UINT32 bufferFrames_ = 0;
  UINT32 periodLimit_ = 0;
  UINT32 playSlice_ = 1;
  std::vector<float> scratch_;
};

bool Session::Initialize(WAVEFORMATEX* mix) {
  // IAudioClient3 offers periods below the default one; older systems take the minimum period.
  ComPtr<IAudioClient3> client3;
  if (SUCCEEDED(client_->QueryInterface(__uuidof(IAudioClient3), client3.PutVoid()))) {
    UINT32 def = 0, fundamental = 0, minimum = 0, maximum = 0;
    if (SUCCEEDED(client3->GetSharedModeEnginePeriod(mix, &def, &fundamental, &minimum, &maximum)) && minimum &&
        SUCCEEDED(client3->InitializeSharedAudioStream(AUDCLNT_STREAMFLAGS_EVENTCALLBACK, minimum, mix, nullptr))) {
      dev_.format.periodFrames = minimum;
      return true;
    }
  }
  // Here the shared engine runs at the default period whatever buffer is asked for: that is
  // the period the buffer events come at.
  REFERENCE_TIME defPeriod = 0, minPeriod = 0;
  if (FAILED(client_->GetDevicePeriod(&defPeriod, &minPeriod))) return false;
  if (FAILED(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, minPeriod, 0, mix,
                                 nullptr)))
    return false;
  dev_.format.periodFrames = UINT32(defPeriod * mix->nSamplesPerSec / 10000000);
  return true;
}

bool Session::Open() {
  ComPtr<IMMDeviceEnumerator> enumerator;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              enumerator.PutVoid())))
    return false;
  ComPtr<IMMDevice> device;
  HRESULT hr = dev_.endpointId.empty() ? enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.Put())
                                       : enumerator->GetDevice(dev_.endpointId.c_str(), device.Put());
  if (FAILED(hr) || FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client_.PutVoid())))
    return false;
  ScopedCoTaskMem mixFormat;
  if (FAILED(client_->GetMixFormat(mixFormat.Put<WAVEFORMATEX>()))) return false;
  WAVEFORMATEX* mix = mixFormat.As<WAVEFORMATEX>();
  type_ = TypeOf(mix);
  dev_.format.rate = mix->nSamplesPerSec;
  dev_.format.channels = mix->nChannels;
  bool ok = type_ != SampleType::Unsupported && Initialize(mix);
  if (!ok || FAILED(client_->SetEventHandle(dev_.bufferEvent.Get())) || FAILED(client_->GetBufferSize(&bufferFrames_)) ||
      FAILED(client_->GetService(__uuidof(IAudioRenderClient), renderClient_.PutVoid())))
    return false;
  REFERENCE_TIME latency = 0;
  client_->GetStreamLatency(&latency);
  dev_.format.latencyFrames = UINT32(latency * dev_.format.rate / 10000000);
  if (dev_.format.latencyFrames == 0) dev_.format.latencyFrames = bufferFrames_;
  scratch_.resize(size_t(bufferFrames_) * dev_.format.channels);
  // With room for less than three periods, keeping one free would risk running dry.
  const UINT32 period = dev_.format.periodFrames;
  periodLimit_ = period && bufferFrames_ >= 3 * period ? bufferFrames_ - period : bufferFrames_;
  playSlice_ = std::max<UINT32>(1, period / 4);
  return true;
}

bool Session::Fill(Limit limit) {
  UINT32 padding = 0;
  if (FAILED(client_->GetCurrentPadding(&padding))) return true;
  UINT32 top = periodLimit_;
  if (limit == Limit::Play) top = std::min(bufferFrames_, std::max(top, padding + playSlice_));
  if (padding >= top) return true;  // no room: whether anything plays is learnt next period
  UINT32 frames = top - padding;
  BYTE* data = nullptr;
  if (FAILED(renderClient_->GetBuffer(frames, &data))) return true;
  const size_t samples = size_t(frames) * dev_.format.channels;
  float* mix = type_ == SampleType::Float32 ? reinterpret_cast<float*>(data) : scratch_.data();
  bool playing = dev_.Render(mix, frames);
  if (!playing) {
    renderClient_->ReleaseBuffer(0, 0);
    return false;
  }
  if (type_ == SampleType::Int16) FloatToInt16(mix, reinterpret_cast<int16_t*>(data), samples);
  if (type_ == SampleType::Int32) FloatToInt32(mix, reinterpret_cast<int32_t*>(data), samples);
  renderClient_->ReleaseBuffer(frames, 0);
  dev_.Written();
  return true;
}

bool Session::Start(bool* playing) {
  *playing = Fill(Limit::Play);  // before the start, so what plays already is not preceded by silence
  return SUCCEEDED(client_->Start());
}

void WasapiDevice::Run() {
  ComScope com;
  MmcssScope mmcss;
  Session session(*this);
  bool opened = session.Open();
  Answer(opened);
  if (!opened) return;
  bool running = false, resting = false;
  for (;;) {
    // A resting output lets its buffer run dry (the device plays silence) until woken; a
    // play wakes a running one too, so it need not wait for the next period.
    HANDLE waits[4] = {shutdown.Get(), command.Get(), wake.Get(), bufferEvent.Get()};
    DWORD r = WaitForMultipleObjects(running ? (resting ? 3 : 4) : 2, waits, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) break;
    if (r == WAIT_OBJECT_0 + 1) {
      bool ok = true;
      if (wantRunning && !running) {
        bool playing = false;
        ok = running = session.Start(&playing);
        resting = !playing;
      }
      if (!wantRunning && running) {
        session.Stop();
        running = false;
      }
      Answer(ok);
    } else if (r == WAIT_OBJECT_0 + 2) {
      resting = !session.Fill(Session::Limit::Play);
    } else if (r == WAIT_OBJECT_0 + 3) {
      resting = !session.Fill(Session::Limit::Period);
    } else {
      break;  // a wait failure: nothing sensible to do but end
    }
  }
  if (running) session.Stop();
}

BackendDevice* WasapiInit(const OutputDevice& device, uint32_t, MixSource source, OutputFormat* format) {
  auto dev = std::make_unique<WasapiDevice>();
  if (!dev->Ready() || !dev->bufferEvent) return nullptr;
  dev->endpointId = device.id;
  dev->source = source;
  WasapiDevice* raw = dev.get();
  dev->thread = std::thread([raw] { raw->Run(); });
  WaitForSingleObject(dev->ack.Get(), INFINITE);
  if (!dev->result) {
    dev->Join();
    return nullptr;
  }
  *format = dev->format;
  return dev.release();
}

}  // namespace

const Backend kWasapiBackend = {"wasapi", WasapiInit, StartOutput, WakeOutput, UninitOutput};

}  // namespace bassengine
