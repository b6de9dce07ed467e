// RIFF/WAVE sample data: PCM and IEEE float converted here, other formats through a codec. Portable.
#pragma once
#include <memory>

#include "codec.h"
#include "reader.h"
#include "wav_header.h"

namespace bassdec {

std::unique_ptr<Decoder> OpenWavDecoder(std::unique_ptr<Reader> reader, const WavInfo& info, CodecFactory codecs,
                                        DecodeError* error);

}  // namespace bassdec
