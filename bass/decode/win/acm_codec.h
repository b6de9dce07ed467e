// The system's Audio Compression Manager as the decoders' codec.
#pragma once
#include "../codec.h"

namespace bassdec {

std::unique_ptr<StreamCodec> OpenAcmCodec(const CodecRequest& request, uint32_t* framesPerBlock);

}  // namespace bassdec
