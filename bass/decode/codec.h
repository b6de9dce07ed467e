// The seam between the portable decoders and the system's codecs: encoded blocks in, 16-bit PCM out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "decoder.h"

namespace bassdec {

struct CodecRequest {
  std::vector<uint8_t> waveFormat;  // the input's WAVEFORMATEX, little-endian, extra bytes included
  uint32_t blockBytes = 0;          // the input comes in whole blocks of this size; 0: whole MPEG frames
  uint32_t framesPerBlock = 0;      // PCM frames one block (or frame) gives; 0 when only the codec knows
};

class StreamCodec {
 public:
  virtual ~StreamCodec() = default;
  // Converts `bytes` bytes (whole blocks or frames) and appends the samples it gives to *out (interleaved,
  // signed 16-bit, the channels of the input). A codec may hold samples back; `last` gets them out.
  // False on a conversion error (the input is lost).
  virtual bool Convert(const uint8_t* in, size_t bytes, bool last, std::vector<int16_t>* out) = 0;
};

// Opens a codec for `request`: a fresh one for every start and every seek. nullptr when no codec converts the
// format. Fills *framesPerBlock when the request left it 0.
using CodecFactory = std::unique_ptr<StreamCodec> (*)(const CodecRequest& request, uint32_t* framesPerBlock);

// OpenDecoder with the codecs chosen by the caller (the system's on Windows, stand-ins in tests and fuzzing).
std::unique_ptr<Decoder> OpenDecoderWith(std::unique_ptr<ByteSource> source, CodecFactory codecs, DecodeError* error,
                                         bool deferIndex = false);

}  // namespace bassdec
