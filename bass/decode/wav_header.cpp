#include "wav_header.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"

namespace bassdec {
namespace {

constexpr size_t kMaxFormatBytes = 1024;            // more extra bytes than any codec needs
constexpr uint64_t kDataSearchBytes = 1024 * 1024;  // how far to look for a data chunk the chunk walk missed
// KSDATAFORMAT_SUBTYPE_* after their first two bytes (the format tag).
const uint8_t kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// 0 and 0xFFFFFFFF are what writers that could not come back leave: the data runs to the end.
uint64_t DataChunkBytes(uint32_t size) { return size == 0 || size == 0xFFFFFFFFu ? UINT64_MAX : size; }

}  // namespace

bool ParseWaveFormat(const uint8_t* fmt, size_t bytes, WavInfo* info) {
  if (bytes < 16) return false;
  uint16_t tag = ReadLe16(fmt);
  info->channels = ReadLe16(fmt + 2);
  info->sampleRate = ReadLe32(fmt + 4);
  info->blockAlign = ReadLe16(fmt + 12);
  info->bitsPerSample = ReadLe16(fmt + 14);
  size_t extra = bytes >= 18 ? std::min<size_t>(ReadLe16(fmt + 16), bytes - 18) : 0;
  if (tag == kWaveExtensible) {
    // The sub-format names the real one; a chunk too short to hold it is taken for integer PCM.
    tag = kWavePcm;
    if (extra >= 22 && memcmp(fmt + 26, kSubtypeTail, sizeof kSubtypeTail) == 0) tag = ReadLe16(fmt + 24);
    extra = 0;  // the codecs get the plain format
  }
  info->formatTag = tag;
  if (info->channels == 0 || info->channels > 64 || info->sampleRate == 0 || info->sampleRate > 1000000) return false;
  if (tag == kWavePcm || tag == kWaveFloat) {
    // The block alignment decides the sample size when it is consistent; a wrong one is recomputed from the bits.
    unsigned container = info->blockAlign % info->channels == 0 ? info->blockAlign / info->channels : 0;
    const unsigned fromBits = (info->bitsPerSample + 7u) / 8u;
    if (container == 0 || container > 8 || (fromBits && container < fromBits)) container = fromBits;
    const bool ok = tag == kWavePcm ? container >= 1 && container <= 4 : container == 4 || container == 8;
    if (!ok) return false;
    info->containerBytes = static_cast<uint16_t>(container);
    info->blockAlign = static_cast<uint16_t>(container * info->channels);
  } else if (info->blockAlign == 0) {
    return false;
  }
  info->waveFormat.assign(fmt, fmt + 16);
  info->waveFormat[0] = static_cast<uint8_t>(tag);
  info->waveFormat[1] = static_cast<uint8_t>(tag >> 8);
  PutLe16(&info->waveFormat, static_cast<uint16_t>(extra));
  info->waveFormat.insert(info->waveFormat.end(), fmt + 18, fmt + 18 + extra);
  return true;
}

WavParse ParseWav(Reader* reader, WavInfo* info) {
  size_t got = 0;
  const uint8_t* p = reader->Peek(0, 12, &got);
  if (got < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) return WavParse::NotWav;
  const uint64_t end = reader->Size();  // the RIFF size is not trusted
  bool haveFormat = false, haveData = false;
  uint64_t pos = 12;
  while (!(haveFormat && haveData)) {
    p = reader->Peek(pos, 8, &got);
    if (got < 8) break;
    char id[4];
    memcpy(id, p, 4);
    const uint32_t size = ReadLe32(p + 4);
    const uint64_t body = pos + 8;
    if (!memcmp(id, "fmt ", 4) && !haveFormat) {
      // A size below 16 that lies is read past: the 16 fixed bytes decide whether the format is usable.
      const uint8_t* f = reader->Peek(body, std::max<size_t>(std::min<size_t>(size, kMaxFormatBytes), 16), &got);
      const size_t use = std::max(std::min<size_t>(size, got), std::min<size_t>(got, 16));
      if (!f || !ParseWaveFormat(f, use, info)) return WavParse::Bad;
      haveFormat = true;
    } else if (!memcmp(id, "fact", 4) && size >= 4) {
      const uint8_t* f = reader->Peek(body, 4, &got);
      if (got == 4) info->hasFact = true, info->factFrames = ReadLe32(f);
    } else if (!memcmp(id, "data", 4) && !haveData) {
      haveData = true;
      info->dataOffset = body;
      info->dataBytes = DataChunkBytes(size);
    }
    const uint64_t next = body + size + (size & 1);
    if (end != kUnknownSize && next > end) break;
    pos = next;
  }
  if (!haveFormat) return WavParse::Bad;
  if (!haveData) {
    // A chunk whose size lies hid the data chunk from the walk: look for its id.
    const uint64_t limit = end == kUnknownSize ? kDataSearchBytes : std::min(end, kDataSearchBytes);
    for (uint64_t at = 12; at + 8 <= limit && !haveData; ++at) {
      p = reader->Peek(at, 8, &got);
      if (got < 8) break;
      if (!memcmp(p, "data", 4)) {
        haveData = true;
        info->dataOffset = at + 8;
        info->dataBytes = DataChunkBytes(ReadLe32(p + 4));
      }
    }
    if (!haveData) return WavParse::Bad;
  }
  if (end != kUnknownSize)
    info->dataBytes = std::min(info->dataBytes, end > info->dataOffset ? end - info->dataOffset : 0);
  return WavParse::Ok;
}

}  // namespace bassdec
