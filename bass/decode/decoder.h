// bass/decode/decoder.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
namespace bassdec {
constexpr uint64_t kUnknownSize = UINT64_MAX;
// Where encoded bytes come from: a file, a memory block, or a download in progress.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t Read(void* dst, size_t bytes) = 0;  // blocks until `bytes` or the end; fewer only at the end
  virtual bool Seek(uint64_t offset) = 0;            // absolute; false when impossible
  virtual uint64_t Size() const = 0;                 // total bytes, or kUnknownSize while unknown
};
std::unique_ptr<ByteSource> OpenFileSource(const void* path, bool widePath, uint64_t offset,
                                           uint64_t length);  // length 0 = to the end; nullptr when it cannot be opened
std::unique_ptr<ByteSource> MemorySource(const void* data, uint64_t bytes);  // the caller keeps the memory alive
enum class DecodeError { None, FileOpen, FileFormat, Codec, Memory };
struct PcmFormat {
  uint32_t rate;
  uint16_t channels;
};  // decoded samples are always signed 16-bit, interleaved
class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual PcmFormat Format() const = 0;
  virtual int64_t LengthFrames() const = 0;              // exact frame count, or -1 while unknown
  virtual size_t Read(int16_t* dst, size_t frames) = 0;  // frames decoded; 0 at the end (or on an unrecoverable error)
  virtual bool SeekFrame(int64_t frame) = 0;             // next Read starts at exactly this frame
  virtual const char* Id3v1() const = 0;                 // the 128-byte "TAG" block at the file's end, or nullptr
  // Indexes up to `frames` more frames of a decoder opened with its index deferred, towards an exact length; false
  // when there is nothing (left) to index that way (the length is known, or only reading to the end tells it).
  // IndexStep(0) does no work: it only tells whether there is any.
  virtual bool IndexStep(size_t /*frames*/) { return false; }
};
// Sniffs the content (not the extension): MP3 (ID3v2 skipped, layer III and II), WAV; nullptr and *error otherwise.
// A source of known size gives its exact length at once, unless `deferIndex`: then an MP3 opens after its first
// frames, and its length is known once IndexStep (or reading) has indexed the rest.
std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<ByteSource> source, DecodeError* error, bool deferIndex = false);
}  // namespace bassdec
