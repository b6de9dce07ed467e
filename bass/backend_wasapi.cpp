// Shared-mode WASAPI output, event driven, with the shortest period the device offers.
// Everything COM happens on the output thread, so the caller's apartment never matters.
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <ksmedia.h>

#include <algorithm>

#include "backend.h"
#include "render_loop.h"
#include "win_com.h"
#include "win_handles.h"

namespace bassengine {

namespace {

constexpr REFERENCE_TIME kBufferDuration = 2000000;  // 200 ms in 100 ns units

SampleType TypeOf(const WAVEFORMATEX* f) {
  WORD tag = f->wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f);
    if (IsEqualGUID(ext->SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT))
      tag = WAVE_FORMAT_IEEE_FLOAT;
    else if (IsEqualGUID(ext->SubFormat, KSDATAFORMAT_SUBTYPE_PCM))
      tag = WAVE_FORMAT_PCM;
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
  win::Handle bufferEvent{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  void Run();
};

// One opened endpoint: the client the render loop drives.
class Session : public RenderDevice {
 public:
  explicit Session(WasapiDevice& dev) : dev_(dev) {}
  bool Open();
  const RenderShape& Shape() const { return shape_; }

  HRESULT Padding(UINT32* frames) override { return client_->GetCurrentPadding(frames); }
  HRESULT GetBuffer(UINT32 frames, BYTE** data) override { return renderClient_->GetBuffer(frames, data); }
  HRESULT ReleaseBuffer(UINT32 frames) override { return renderClient_->ReleaseBuffer(frames, 0); }
  HRESULT Start() override { return client_->Start(); }
  HRESULT Stop() override {
    HRESULT hr = client_->Stop();
    return FAILED(hr) ? hr : client_->Reset();
  }
  // A stopped client still costs CPU under Wine, whose timer thread for a client runs from its
  // first start to its release: the client is replaced by a fresh one, never started.
  HRESULT Rest() override {
    HRESULT hr = client_->Stop();
    return FAILED(hr) ? hr : Prepare();
  }

 private:
  HRESULT Prepare();
  bool Initialize(WAVEFORMATEX* mix);

  WasapiDevice& dev_;
  win::ComPtr<IMMDevice> device_;
  win::CoTaskMem<WAVEFORMATEX> mixFormat_;
  win::ComPtr<IAudioClient> client_;
  win::ComPtr<IAudioRenderClient> renderClient_;
  RenderShape shape_;
};

bool Session::Initialize(WAVEFORMATEX* mix) {
  // IAudioClient3 offers periods below the default one; older systems take the minimum period.
  win::ComPtr<IAudioClient3> client3;
  if (SUCCEEDED(client_->QueryInterface(__uuidof(IAudioClient3), client3.PutVoid()))) {
    UINT32 def = 0, fundamental = 0, minimum = 0, maximum = 0;
    if (SUCCEEDED(client3->GetSharedModeEnginePeriod(mix, &def, &fundamental, &minimum, &maximum)) && minimum &&
        SUCCEEDED(client3->InitializeSharedAudioStream(AUDCLNT_STREAMFLAGS_EVENTCALLBACK, minimum, mix, nullptr))) {
      dev_.format.periodFrames = minimum;
      return true;
    }
  }
  // Here the shared engine runs at the default period whatever buffer is asked for: that is
  // the period the buffer events come at. The buffer is roomy, as the render loop queues more
  // when this thread is woken late; at rest it stays empty, so its size costs no latency.
  REFERENCE_TIME defPeriod = 0, minPeriod = 0;
  if (FAILED(client_->GetDevicePeriod(&defPeriod, &minPeriod))) return false;
  if (FAILED(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                 std::max<REFERENCE_TIME>(minPeriod, kBufferDuration), 0, mix, nullptr)))
    return false;
  dev_.format.periodFrames = UINT32(defPeriod * mix->nSamplesPerSec / 10000000);
  return true;
}

// A fresh client on the endpoint, initialised and not started.
HRESULT Session::Prepare() {
  renderClient_.Reset();
  client_.Reset();
  HRESULT hr = device_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client_.PutVoid());
  if (FAILED(hr)) return hr;
  if (!mixFormat_.Get()) {
    if (FAILED(hr = client_->GetMixFormat(mixFormat_.Put()))) return hr;
    const WAVEFORMATEX* mix = mixFormat_.Get();
    shape_.type = TypeOf(mix);
    shape_.channels = mix->nChannels;
    shape_.rate = mix->nSamplesPerSec;
  }
  if (shape_.type == SampleType::Unsupported) return AUDCLNT_E_UNSUPPORTED_FORMAT;
  if (!Initialize(mixFormat_.Get())) return E_FAIL;
  if (FAILED(hr = client_->SetEventHandle(dev_.bufferEvent.Get()))) return hr;
  if (FAILED(hr = client_->GetBufferSize(&shape_.bufferFrames))) return hr;
  return client_->GetService(__uuidof(IAudioRenderClient), renderClient_.PutVoid());
}

bool Session::Open() {
  win::ComPtr<IMMDeviceEnumerator> enumerator;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              enumerator.PutVoid())))
    return false;
  HRESULT hr = dev_.endpointId.empty() ? enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device_.Put())
                                       : enumerator->GetDevice(dev_.endpointId.c_str(), device_.Put());
  if (FAILED(hr) || FAILED(Prepare())) return false;
  dev_.format.rate = shape_.rate;
  dev_.format.channels = shape_.channels;
  shape_.periodFrames = dev_.format.periodFrames;
  REFERENCE_TIME latency = 0;
  client_->GetStreamLatency(&latency);
  dev_.format.latencyFrames = UINT32(latency * dev_.format.rate / 10000000);
  if (dev_.format.latencyFrames == 0) dev_.format.latencyFrames = shape_.bufferFrames;
  return true;
}

void WasapiDevice::Run() {
  win::ComScope com;
  MmcssScope mmcss;
  // The output thread wakes once a period and works for well under a millisecond: above every
  // ordinary thread, a busy machine cannot keep it from the device's deadline.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  Session session(*this);
  bool opened = session.Open();
  Answer(opened);
  if (opened) RunRenderLoop(*this, session, session.Shape(), bufferEvent.Get());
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

const Backend kWasapiBackend = {"wasapi", WasapiInit, StartOutput, WakeOutput, SilenceOutput, UninitOutput};

}  // namespace bassengine
