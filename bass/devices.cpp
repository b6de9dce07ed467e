/*
 * Lists the system's audio outputs, keeps their numbers in the per-user registry and watches for
 * device changes. ListOutputDevices asks the endpoint enumerator and falls back to the waveOut
 * list; LoadNumbers and StoreNumbers read and write two registry keys whose values are named by
 * device id. DeviceWatch registers Notifications from a thread of its own, and its callbacks set
 * the shared stale flag and the changed event. DeviceList::Refresh relists only when that flag is
 * set, merging numbers from the store before numbering new outputs.
 */
#include "devices.h"

#include <windows.h>
#include <mmdeviceapi.h>
// The property keys are defined (not just declared) in this one file.
#include <initguid.h>
#include <functiondiscoverykeys_devpkey.h>
#include <mmsystem.h>

#include <thread>
#include <vector>

#include "text.h"
#include "win_com.h"

namespace bassengine {

namespace {

// Returns false only when the enumerator or the endpoint collection cannot be had; a device whose
// item or id cannot be read is skipped.
bool ListEndpoints(std::vector<OutputDevice>* found) {
  win::ComScope com;
  win::ComPtr<IMMDeviceEnumerator> enumerator;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              enumerator.PutVoid())))
    return false;
  // The default render endpoint for the console role; its id is compared with each listed one
  // below.
  std::wstring defaultId;
  {
    win::ComPtr<IMMDevice> device;
    win::CoTaskMem<wchar_t> id;
    if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.Put())) &&
        SUCCEEDED(device->GetId(id.Put())))
      defaultId = id.Get();
  }
  win::ComPtr<IMMDeviceCollection> collection;
  if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, collection.Put()))) return false;
  UINT count = 0;
  collection->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    win::ComPtr<IMMDevice> device;
    win::CoTaskMem<wchar_t> id;
    if (FAILED(collection->Item(i, device.Put())) || FAILED(device->GetId(id.Put()))) continue;
    OutputDevice out;
    out.id = id.Get();
    out.driver = WideToAnsi(out.id.c_str());
    out.isDefault = out.id == defaultId;
    win::ComPtr<IPropertyStore> props;
    PROPVARIANT name;
    // Initialised before and cleared after on every path, which frees whatever GetValue allocated,
    // string or not.
    PropVariantInit(&name);
    if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, props.Put())) &&
        SUCCEEDED(props->GetValue(PKEY_Device_FriendlyName, &name)) && name.vt == VT_LPWSTR)
      out.name = WideToAnsi(name.pwszVal);
    PropVariantClear(&name);
    // An output without a readable friendly name is named by its id.
    if (out.name.empty()) out.name = WideToAnsi(out.id.c_str());
    found->push_back(std::move(out));
  }
  return true;
}

// Without the endpoint interfaces the waveOut list stands in; its first entry is the default.
void ListWaveOut(std::vector<OutputDevice>* found) {
  UINT count = waveOutGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEOUTCAPSW caps{};
    if (waveOutGetDevCapsW(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    OutputDevice out;
    out.name = WideToAnsi(caps.szPname);
    // The id is built from the product name, so waveOut devices with the same name share an id and
    // Update numbers only the first of them.
    out.id = std::wstring(L"waveout:") + caps.szPname;
    out.driver = "waveout";
    out.isDefault = i == 0;
    found->push_back(std::move(out));
  }
}

std::vector<OutputDevice> ListOutputDevices() {
  std::vector<OutputDevice> found;
  // The waveOut list is used only when the endpoint enumerator or collection cannot be had.
  if (!ListEndpoints(&found)) {
    found.clear();
    ListWaveOut(&found);
  }
  return found;
}

// Describes HKEY to win::Owner, which Key wraps: nullptr is the empty key and RegCloseKey frees
// one.
struct KeyTraits {
  using Value = HKEY;
  static HKEY None() { return nullptr; }
  static bool Valid(HKEY k) { return k != nullptr; }
  static void Free(HKEY k) { RegCloseKey(k); }
};
using Key = win::Owner<KeyTraits>;

constexpr wchar_t kNumbersKey[] = L"Software\\SfxBass\\OutputNumbers";
constexpr wchar_t kNamesKey[] = L"Software\\SfxBass\\OutputNames";

// Creating asks for read and write, opening only for read; any failure gives an empty Key, which
// callers test before use.
Key OpenKey(const wchar_t* path, bool create) {
  HKEY key = nullptr;
  LONG r = create
               ? RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
               : RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  return Key(r == ERROR_SUCCESS ? key : nullptr);
}

// Each DWORD value of the numbers key gives an id and its number, and the names key's value of the
// same id its name; values of another type or size are skipped, and a missing names key leaves
// every name empty.
std::vector<RememberedNumber> LoadNumbers() {
  std::vector<RememberedNumber> stored;
  Key numbers = OpenKey(kNumbersKey, false);
  if (!numbers) return stored;
  Key names = OpenKey(kNamesKey, false);
  for (DWORD i = 0;; ++i) {
    wchar_t id[1024];
    // Reset on every pass, as RegEnumValueW overwrites them with the lengths it found.
    DWORD idLength = DWORD(std::size(id)), type = 0, number = 0, size = sizeof number;
    LONG r = RegEnumValueW(numbers.Get(), i, id, &idLength, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof number) continue;
    RememberedNumber entry{id, int(number), ""};
    wchar_t name[512] = {};
    // One wchar_t is held back and the buffer zeroed, so the name ends in a terminator even when
    // the stored string has none.
    DWORD nameSize = sizeof name - sizeof(wchar_t);
    if (names &&
        RegQueryValueExW(names.Get(), id, nullptr, &type, reinterpret_cast<BYTE*>(name), &nameSize) == ERROR_SUCCESS &&
        type == REG_SZ)
      entry.name = WideToAnsi(name);
    stored.push_back(std::move(entry));
  }
  return stored;
}

// Only the numbers given just now are written; each id gets its number in one key and its name,
// converted from the ANSI code page, in the other.
void StoreNumbers(const std::vector<RememberedNumber>& numbered) {
  if (numbered.empty()) return;
  Key numbers = OpenKey(kNumbersKey, true), names = OpenKey(kNamesKey, true);
  for (const RememberedNumber& n : numbered) {
    const DWORD number = DWORD(n.number);
    if (numbers) RegSetValueExW(numbers.Get(), n.id.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    const int chars = MultiByteToWideChar(CP_ACP, 0, n.name.c_str(), -1, nullptr, 0);
    // chars counts the terminator, so the stored string includes it; when the size query fails, a
    // single terminator is stored.
    std::wstring name(size_t(chars > 0 ? chars : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, n.name.c_str(), -1, &name[0], chars);
    if (names)
      RegSetValueExW(names.Get(), n.id.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                     DWORD(name.size() * sizeof(wchar_t)));
  }
}

// Told of every change to the system's outputs; marks the list stale and tells the open output.
class Notifications : public IMMNotificationClient {
 public:
  Notifications(std::atomic<bool>& stale, HANDLE changed) : stale_(stale), changed_(changed) {}
  // Fixed counts: the object is a member of DeviceWatch and is never freed through Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }  // lives as long as the watch
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
      *out = static_cast<IMMNotificationClient*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return Changed(); }
  // Only default changes of render endpoints count; those of capture endpoints are ignored.
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole, LPCWSTR) override {
    return flow == eRender ? Changed() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

 private:
  HRESULT Changed() {
    // The flag is set before the event, so a thread woken by the event finds the list stale.
    stale_ = true;
    SetEvent(changed_);
    return S_OK;
  }
  std::atomic<bool>& stale_;
  HANDLE changed_;
};

}  // namespace

// The system's device notifications, registered from a thread of the watch's own (the callers'
// apartments vary) that waits, costing nothing, until the watch ends. The library is pinned in
// memory once it watches, as the system may call into it until the process ends.
class DeviceWatch {
 public:
  DeviceWatch(std::atomic<bool>& stale, HANDLE changed) : client_(stale, changed) {
    HMODULE self = nullptr;
    // Pinned by an address inside this module, so the library stays loaded for the rest of the
    // process.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&ListOutputDevices), &self);
    thread_ = std::thread([this] { Watch(); });
    // Waits up to kAnswerLimitMs for the registration, and goes on either way.
    WaitForSingleObject(registered_.Get(), DWORD(kAnswerLimitMs));
  }
  ~DeviceWatch() {
    // stop_ lets Watch unregister on its own thread before the join.
    SetEvent(stop_.Get());
    thread_.join();
  }

 private:
  static constexpr DWORD kAnswerLimitMs = 5000;

  // The COM scope, the enumerator and the registration all live on this thread; registered_ is set
  // even when registering fails, so the constructor does not wait out its limit.
  void Watch() {
    win::ComScope com;
    win::ComPtr<IMMDeviceEnumerator> enumerator;
    const bool watching = SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                                     __uuidof(IMMDeviceEnumerator), enumerator.PutVoid())) &&
                          SUCCEEDED(enumerator->RegisterEndpointNotificationCallback(&client_));
    SetEvent(registered_.Get());
    WaitForSingleObject(stop_.Get(), INFINITE);
    if (watching) enumerator->UnregisterEndpointNotificationCallback(&client_);
  }

  Notifications client_;
  // Manual-reset events: once set they stay set.
  win::Handle registered_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  win::Handle stop_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::thread thread_;
};

DeviceList::DeviceList() = default;
DeviceList::~DeviceList() = default;

void DeviceList::Refresh() {
  // Watched before the first listing, so no change between the two goes unseen.
  if (!watch_) watch_ = std::make_unique<DeviceWatch>(stale_, changed_.Get());
  // Relists only on the first call or after a notification; exchange reads and clears the flag in
  // one step.
  if (listed_ && !stale_.exchange(false)) return;
  stale_ = false;
  const std::vector<OutputDevice> found = ListOutputDevices();
  // Another run may have numbered outputs since this one read the store.
  if (!listed_ || !numbers_.KnowsAll(found)) numbers_.Remember(LoadNumbers());
  // Only outputs numbered just now are written, so earlier entries in the store stay as they are.
  StoreNumbers(numbers_.Update(found));
  listed_ = true;
}

}  // namespace bassengine
