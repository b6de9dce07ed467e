// Bytes of an http or https download, readable while the download runs.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "decode/decoder.h"

namespace bassengine {

// Called on the download thread with each block received, then once with (nullptr, 0).
using DownloadCallback = void(CALLBACK*)(const void* buffer, DWORD length, void* user);

class DownloadSource : public bassdec::ByteSource {
 public:
  // Ends the download: a Read that waits returns what has arrived. Any thread.
  virtual void Cancel() = 0;
};

// nullptr when the address cannot be fetched (connection, status other than 2xx).
std::unique_ptr<DownloadSource> OpenUrlSource(const std::string& url, DWORD offset, DownloadCallback callback,
                                              void* user);

}  // namespace bassengine
