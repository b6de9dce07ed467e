// The system's outputs in the library's numbering (device_numbers.h). The list is made when
// first asked for and again only after the system said its devices changed, so asking is cheap.
// The numbers given are remembered per user under HKCU\Software\SfxBass: OutputNumbers (endpoint
// id = number) and OutputNames (endpoint id = name, shown while the output is absent).
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

#include "device_numbers.h"
#include "win_handles.h"

namespace bassengine {

class DeviceWatch;

class DeviceList {
 public:
  DeviceList();
  ~DeviceList();
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  // Lists the outputs when first asked, and again when a change was announced since.
  void Refresh();
  const DeviceNumbers& Numbers() const { return numbers_; }
  // Set at every change the system announces, for the open output to look again.
  HANDLE Changed() const { return changed_.Get(); }

 private:
  DeviceNumbers numbers_;
  bool listed_ = false;
  win::Handle changed_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::atomic<bool> stale_{true};  // a change announced since the last listing
  std::unique_ptr<DeviceWatch> watch_;
};

}  // namespace bassengine
