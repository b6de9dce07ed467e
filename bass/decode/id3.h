// ID3 tags around MPEG audio: ID3v2 blocks at the start (skipped), ID3v1 and APEv2 at the end (kept out of the
// audio). Portable: no platform headers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace bassdec {

class Reader;

constexpr size_t kId3v2HeaderBytes = 10;
constexpr size_t kId3v1Bytes = 128;
constexpr size_t kApeFooterBytes = 32;

// The whole size of the ID3v2 tag whose 10-byte header is at `p` (header, syncsafe size, footer when the
// v2.4 footer flag is set), or 0 when `p` holds no valid ID3v2 header.
uint64_t Id3v2TagBytes(const uint8_t* p);

// True when the 128 bytes at `p` are an ID3v1 tag.
bool IsId3v1(const uint8_t* p);

// Copies into `out` (kId3v1Bytes bytes) the ID3v1 tag that ends at `end`, when one fits after `start`; false
// when there is none.
bool ReadId3v1(Reader* reader, uint64_t start, uint64_t end, void* out);

// The bytes an APEv2 tag takes (header included) when the 32 bytes at `p` are its footer, or 0.
uint64_t ApeTagBytes(const uint8_t* p);

}  // namespace bassdec
