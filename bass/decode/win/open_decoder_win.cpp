// OpenDecoder on Windows: the portable decoders with the system's codecs.
#include "../codec.h"
#include "acm_codec.h"

namespace bassdec {

std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<ByteSource> source, DecodeError* error, bool deferIndex) {
  return OpenDecoderWith(std::move(source), &OpenAcmCodec, error, deferIndex);
}

}  // namespace bassdec
