/*
 * Recognizes the tags that surround MPEG audio and measures how many bytes each takes, so callers
 * can skip them before the audio or cut them off its end. Each function reads fixed-size bytes the
 * caller has already fetched, or fetches them through the Reader.
 */
#include "id3.h"

#include <cstring>

#include "bytes.h"
#include "reader.h"

namespace bassdec {

uint64_t Id3v2TagBytes(const uint8_t* p) {
  if (memcmp(p, "ID3", 3) != 0 || p[3] == 0xFF || p[4] == 0xFF) return 0;
  if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;  // sizes are syncsafe: seven bits a byte
  // Syncsafe: each byte adds seven bits. For example, size bytes 0,0,2,1 give 2*128+1 = 257, so
  // the whole tag is 267 bytes, or 277 with a footer.
  const uint64_t size = (uint64_t{p[6]} << 21) | (p[7] << 14) | (p[8] << 7) | p[9];
  const bool footer = p[3] >= 4 && (p[5] & 0x10);
  return kId3v2HeaderBytes + size + (footer ? kId3v2HeaderBytes : 0);
}

bool IsId3v1(const uint8_t* p) { return memcmp(p, "TAG", 3) == 0; }

bool ReadId3v1(Reader* reader, uint64_t start, uint64_t end, void* out) {
  // The range must hold the full 128 bytes; the tag is read from its last 128.
  if (end - start < kId3v1Bytes) return false;
  size_t got = 0;
  const uint8_t* p = reader->Peek(end - kId3v1Bytes, kId3v1Bytes, &got);
  if (got != kId3v1Bytes || !IsId3v1(p)) return false;
  memcpy(out, p, kId3v1Bytes);
  return true;
}

uint64_t ApeTagBytes(const uint8_t* p) {
  if (memcmp(p, "APETAGEX", 8) != 0) return 0;
  const uint32_t size = ReadLe32(p + 12);  // items and footer
  const uint32_t flags = ReadLe32(p + 20);
  if (size < kApeFooterBytes) return 0;
  // The footer's size leaves out the 32-byte header; flag bit 31 says one is there.
  return uint64_t{size} + ((flags & 0x80000000u) ? kApeFooterBytes : 0);
}

}  // namespace bassdec
