// MPEG audio (layers I to III) over a frame index and a codec, with the exact length that a LAME tag gives.
// Portable: no platform headers.
#pragma once
#include <cstdint>
#include <memory>

#include "codec.h"
#include "reader.h"

namespace bassdec {

// Opens the MPEG audio stream in [start, end) of `reader` (end may be kUnknownSize): finds its first frame within
// the first `searchBytes`, reads a Xing/Info/LAME or VBRI tag, and indexes the frames (all of them when the end
// is known, unless `deferIndex`: then IndexStep and reading index them). `id3v1` (128 bytes, may be null) is what
// Id3v1() returns.
std::unique_ptr<Decoder> OpenMpegDecoder(std::unique_ptr<Reader> reader, uint64_t start, uint64_t end,
                                         uint64_t searchBytes, const uint8_t* id3v1, CodecFactory codecs,
                                         bool deferIndex, DecodeError* error);

}  // namespace bassdec
