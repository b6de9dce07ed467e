// Bytes of an http or https download, readable while the download runs.
#pragma once
#include <memory>
#include <string>

#include "decode/decoder.h"

namespace bassengine {

using DownloadCallback = void (*)(const void* buffer, unsigned long length, void* user);

class DownloadSource : public bassdec::ByteSource {
 public:
  // Whether the next bytes can be read without waiting for the network.
  virtual bool CanReadAhead() const = 0;
};

// nullptr when the address cannot be fetched (connection, status other than 2xx).
std::unique_ptr<DownloadSource> OpenUrlSource(const std::string& url, unsigned long offset, DownloadCallback callback,
                                              void* user);

}  // namespace bassengine
