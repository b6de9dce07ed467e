// Random access over a ByteSource through one window buffer, so that parsers can peek at headers and the
// decoders can walk frames without a read call for each. Portable: no platform headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "decoder.h"

namespace bassdec {

class Reader {
 public:
  explicit Reader(std::unique_ptr<ByteSource> source);

  // Makes up to `bytes` bytes from `offset` readable and returns them (*got says how many: fewer only at the end
  // of the source). The pointer stays valid until the next call. `bytes` is at most kMaxPeek.
  const uint8_t* Peek(uint64_t offset, size_t bytes, size_t* got);
  // Copies up to `bytes` bytes from `offset`; returns how many.
  size_t ReadAt(uint64_t offset, void* dst, size_t bytes);

  // The source's size, or the end found by reading when it did not tell one; kUnknownSize until then.
  uint64_t Size() const { return size_; }

  static constexpr size_t kWindow = 64 * 1024;
  static constexpr size_t kMaxPeek = kWindow;
  // Read at a time from a source of unknown size, at least.
  static constexpr size_t kStreamRead = 4096;

 private:
  bool Fill(uint64_t offset, size_t bytes);

  std::unique_ptr<ByteSource> source_;
  std::vector<uint8_t> buf_;
  uint64_t bufStart_ = 0;
  size_t bufLen_ = 0;
  uint64_t size_;
  uint64_t sourcePos_ = 0;  // where the source stands after the last read
};

}  // namespace bassdec
