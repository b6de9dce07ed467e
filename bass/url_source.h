// Bytes of an http or https download, readable while the download runs.
#pragma once
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>

#include "decode/decoder.h"
#include "errors.h"

namespace bassengine {

// Called on the download thread with each block received, then once with (nullptr, 0).
// No lock of the library is held during the call.
using DownloadCallback = void(CALLBACK*)(const void* buffer, DWORD length, void* user);

// How long opening an address may take, from the call to the headers and as much of the body
// as the decoder needs to know the format.
constexpr std::chrono::milliseconds kUrlOpenTimeout{5000};

class DownloadSource : public bassdec::ByteSource {
 public:
  // Ends the download: a Read that waits returns what has arrived. Any thread.
  virtual void Cancel() = 0;
  // Reads wait for the download without a deadline from now on (the stream is open).
  virtual void EndOpening() = 0;
};

// nullptr and *error (FileOpen: connection, status other than 2xx; Timeout: no headers by the
// deadline) when the address cannot be fetched. Reads made before EndOpening give up at
// `deadline` too, with what has arrived.
std::unique_ptr<DownloadSource> OpenUrlSource(const std::string& url, DWORD offset, DownloadCallback callback,
                                              void* user, std::chrono::steady_clock::time_point deadline, Err* error);

}  // namespace bassengine
