// Sniffing: which decoder a source's bytes call for. Portable: the codecs come from the caller.
#include <new>

#include "codec.h"
#include "id3.h"
#include "mpeg_decoder.h"
#include "reader.h"
#include "wav_decoder.h"
#include "wav_header.h"

namespace bassdec {
namespace {

// How far past the tags the first MPEG frame is looked for: junk beyond this is taken for no audio at all.
constexpr uint64_t kFrameSearchBytes = 1024 * 1024;

std::unique_ptr<Decoder> Open(std::unique_ptr<ByteSource> source, CodecFactory codecs, bool deferIndex,
                              DecodeError* error) {
  if (!source) {
    *error = DecodeError::FileOpen;
    return nullptr;
  }
  auto reader = std::make_unique<Reader>(std::move(source));
  const uint64_t size = reader->Size();

  WavInfo wav;
  switch (ParseWav(reader.get(), &wav)) {
    case WavParse::Ok:
      if (wav.formatTag == kWaveMp3 || wav.formatTag == kWaveMpeg) {  // MPEG audio in a WAVE file
        const uint64_t end = wav.dataBytes == UINT64_MAX ? kUnknownSize : wav.dataOffset + wav.dataBytes;
        return OpenMpegDecoder(std::move(reader), wav.dataOffset, end, kFrameSearchBytes, nullptr, codecs, deferIndex,
                               error);
      }
      return OpenWavDecoder(std::move(reader), wav, codecs, error);
    case WavParse::Bad: *error = DecodeError::FileFormat; return nullptr;
    case WavParse::NotWav: break;
  }

  // ID3v2 tags in front. One whose size runs past the end lies: the audio is looked for right after its header.
  uint64_t start = 0;
  for (;;) {
    size_t got = 0;
    const uint8_t* p = reader->Peek(start, kId3v2HeaderBytes, &got);
    const uint64_t tag = got == kId3v2HeaderBytes ? Id3v2TagBytes(p) : 0;
    if (tag == 0) break;
    size_t after = 0;
    if (size != kUnknownSize ? start + tag > size : (reader->Peek(start + tag - 1, 1, &after), after == 0)) {
      start += kId3v2HeaderBytes;
      break;
    }
    start += tag;
  }

  // ID3v1 and APEv2 at the end are no audio.
  uint64_t end = size;
  uint8_t id3v1[kId3v1Bytes];
  bool hasId3v1 = false;
  if (size != kUnknownSize) {
    hasId3v1 = ReadId3v1(reader.get(), start, end, id3v1);
    if (hasId3v1) end -= kId3v1Bytes;
    size_t got = 0;
    const uint8_t* p =
        end - start >= kApeFooterBytes ? reader->Peek(end - kApeFooterBytes, kApeFooterBytes, &got) : nullptr;
    const uint64_t ape = got == kApeFooterBytes ? ApeTagBytes(p) : 0;
    if (ape > 0 && ape <= end - start) end -= ape;
  }
  return OpenMpegDecoder(std::move(reader), start, end, kFrameSearchBytes, hasId3v1 ? id3v1 : nullptr, codecs,
                         deferIndex, error);
}

}  // namespace

std::unique_ptr<Decoder> OpenDecoderWith(std::unique_ptr<ByteSource> source, CodecFactory codecs, DecodeError* error,
                                         bool deferIndex) {
  DecodeError ignored;
  if (!error) error = &ignored;
  *error = DecodeError::None;
  try {
    return Open(std::move(source), codecs, deferIndex, error);
  } catch (const std::bad_alloc&) {  // an index or buffer that did not fit: nothing leaves the library
    *error = DecodeError::Memory;
    return nullptr;
  }
}

}  // namespace bassdec