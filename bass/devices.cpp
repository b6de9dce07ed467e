#include "devices.h"

#include <windows.h>
#include <mmdeviceapi.h>
// The property keys are defined (not just declared) in this one file.
#include <initguid.h>
#include <functiondiscoverykeys_devpkey.h>
#include <mmsystem.h>

#include "device_order.h"
#include "text.h"
#include "win_com.h"
#include "win_handles.h"

namespace bassengine {

namespace {

bool ListEndpoints(std::vector<OutputDevice>* found) {
  win::ComScope com;
  win::ComPtr<IMMDeviceEnumerator> enumerator;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              enumerator.PutVoid())))
    return false;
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
    PropVariantInit(&name);
    if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, props.Put())) &&
        SUCCEEDED(props->GetValue(PKEY_Device_FriendlyName, &name)) && name.vt == VT_LPWSTR)
      out.name = WideToAnsi(name.pwszVal);
    PropVariantClear(&name);
    if (out.name.empty()) out.name = WideToAnsi(out.id.c_str());
    found->push_back(std::move(out));
  }
  return true;
}

// Without the endpoint interfaces the waveOut list stands in; its first entry is the default.
void ListWaveOut(std::vector<OutputDevice>* found) {
  UINT count = waveOutGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    OutputDevice out;
    out.name = caps.szPname;
    out.driver = "waveout";
    out.isDefault = i == 0;
    found->push_back(std::move(out));
  }
}

}  // namespace

std::vector<OutputDevice> ListOutputDevices() {
  std::vector<OutputDevice> found;
  if (!ListEndpoints(&found)) {
    found.clear();
    ListWaveOut(&found);
  }
  return NumberDevices(std::move(found));
}

}  // namespace bassengine
