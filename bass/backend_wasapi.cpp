// Shared-mode WASAPI output, event driven, with the shortest period the device offers.
// Everything COM happens on the output thread, so the caller's apartment never matters.
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <ksmedia.h>

#include <algorithm>

#include "backend.h"
#include "device_output.h"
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
    auto set = Function<HANDLE(WINAPI*)(LPCWSTR, LPDWORD)>("AvSetMmThreadCharacteristicsW");
    DWORD index = 0;
    if (set) task_ = set(L"Audio", &index);
  }
  ~MmcssScope() {
    auto revert = Function<BOOL(WINAPI*)(HANDLE)>("AvRevertMmThreadCharacteristics");
    if (task_ && revert) revert(task_);
  }
  MmcssScope(const MmcssScope&) = delete;
  MmcssScope& operator=(const MmcssScope&) = delete;

 private:
  template <typename F>
  F Function(const char* name) const {
    return avrt_ ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(avrt_.Get(), name))) : nullptr;
  }
  win::Module avrt_;
  HANDLE task_ = nullptr;
};

// What the output thread holds while it runs: its apartment, MMCSS and priority.
struct ThreadScope {
  ThreadScope() {
    // The output thread wakes once a period and works for well under a millisecond: above every
    // ordinary thread, a busy machine cannot keep it from the device's deadline.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  }
  win::ComScope com;
  MmcssScope mmcss;
};

// One opened endpoint: the client the render loop drives.
class Session : public RenderSession {
 public:
  bool Open(win::ComPtr<IMMDevice> device);
  const RenderShape& Shape() const override { return shape_; }
  uint32_t LatencyFrames() const override { return latencyFrames_; }
  HANDLE BufferEvent() const override { return bufferEvent_.Get(); }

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

  win::Handle bufferEvent_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  win::ComPtr<IMMDevice> device_;
  win::CoTaskMem<WAVEFORMATEX> mixFormat_;
  win::ComPtr<IAudioClient> client_;
  win::ComPtr<IAudioRenderClient> renderClient_;
  RenderShape shape_;
  uint32_t latencyFrames_ = 0;
};

bool Session::Initialize(WAVEFORMATEX* mix) {
  // IAudioClient3 offers periods below the default one; older systems take the minimum period.
  win::ComPtr<IAudioClient3> client3;
  if (SUCCEEDED(client_->QueryInterface(__uuidof(IAudioClient3), client3.PutVoid()))) {
    UINT32 def = 0, fundamental = 0, minimum = 0, maximum = 0;
    if (SUCCEEDED(client3->GetSharedModeEnginePeriod(mix, &def, &fundamental, &minimum, &maximum)) && minimum &&
        SUCCEEDED(client3->InitializeSharedAudioStream(AUDCLNT_STREAMFLAGS_EVENTCALLBACK, minimum, mix, nullptr))) {
      shape_.periodFrames = minimum;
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
  shape_.periodFrames = UINT32(defPeriod * mix->nSamplesPerSec / 10000000);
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
  if (FAILED(hr = client_->SetEventHandle(bufferEvent_.Get()))) return hr;
  if (FAILED(hr = client_->GetBufferSize(&shape_.bufferFrames))) return hr;
  return client_->GetService(__uuidof(IAudioRenderClient), renderClient_.PutVoid());
}

bool Session::Open(win::ComPtr<IMMDevice> device) {
  if (!bufferEvent_) return false;
  device_ = std::move(device);
  if (FAILED(Prepare())) return false;
  REFERENCE_TIME latency = 0;
  client_->GetStreamLatency(&latency);
  latencyFrames_ = UINT32(latency * shape_.rate / 10000000);
  if (latencyFrames_ == 0) latencyFrames_ = shape_.bufferFrames;
  return true;
}

// The endpoint with `wanted`'s id, or the system's default one when `wanted` is empty.
class WasapiOpener : public DeviceOpener {
 public:
  explicit WasapiOpener(std::wstring wanted) : wanted_(std::move(wanted)) {}
  std::shared_ptr<void> SetUpThread() override { return std::make_shared<ThreadScope>(); }

  std::unique_ptr<RenderSession> Open() override {
    win::ComPtr<IMMDevice> device;
    std::wstring id;
    if (!Find(&device, &id)) return nullptr;
    auto session = std::make_unique<Session>();
    if (!session->Open(std::move(device))) return nullptr;
    opened_ = id;
    return session;
  }
  bool Moved() override {
    if (!wanted_.empty()) return false;
    win::ComPtr<IMMDevice> device;
    std::wstring id;
    return Find(&device, &id) && id != opened_;
  }

 private:
  bool Find(win::ComPtr<IMMDevice>* device, std::wstring* id) {
    if (!enumerator_ && FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                                __uuidof(IMMDeviceEnumerator), enumerator_.PutVoid())))
      return false;
    const HRESULT hr = wanted_.empty() ? enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, device->Put())
                                       : enumerator_->GetDevice(wanted_.c_str(), device->Put());
    win::CoTaskMem<wchar_t> text;
    if (FAILED(hr) || FAILED((*device)->GetId(text.Put()))) return false;
    *id = text.Get();
    return true;
  }

  const std::wstring wanted_;
  std::wstring opened_;
  win::ComPtr<IMMDeviceEnumerator> enumerator_;
};

}  // namespace

std::unique_ptr<Output> OpenWasapiOutput(const std::wstring& endpointId, MixTarget& target, HANDLE changed) {
  return OpenDeviceOutput(std::make_unique<WasapiOpener>(endpointId), target, changed, "wasapi");
}

}  // namespace bassengine
