// Helpers of the decoder tests: the build-time audio files, whole decodes, and RIFF/WAVE files made in memory.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "decoder.h"

namespace dectest {

// The fixtures folder beside the test executable.
inline std::string FixturePath(const std::string& name) {
  char exe[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string dir(exe, n);
  dir.resize(dir.find_last_of("\\/") + 1);
  return dir + "fixtures\\" + name;
}

inline std::vector<uint8_t> LoadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
    fclose(f);
  }
  return bytes;
}

inline std::vector<int16_t> LoadRaw16(const std::string& path) {
  const std::vector<uint8_t> b = LoadFile(path);
  std::vector<int16_t> s(b.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return s;
}

// Reads until the decoder says the end; stops after `maxFrames` so that a decoder that never ends fails a test
// instead of hanging it.
inline std::vector<int16_t> DecodeRest(bassdec::Decoder* d, size_t maxFrames = 50000000) {
  const size_t ch = d->Format().channels;
  std::vector<int16_t> all, buf(4096 * ch);
  size_t total = 0;
  while (total < maxFrames) {
    const size_t got = d->Read(buf.data(), 4096);
    if (got == 0) break;
    all.insert(all.end(), buf.begin(), buf.begin() + got * ch);
    total += got;
  }
  return all;
}

inline std::unique_ptr<bassdec::Decoder> OpenBytes(const std::vector<uint8_t>& bytes, bassdec::DecodeError* e) {
  return bassdec::OpenDecoder(bassdec::MemorySource(bytes.data(), bytes.size()), e);
}

// RIFF/WAVE building blocks.
inline void Le16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x));
  v->push_back(static_cast<uint8_t>(x >> 8));
}
inline void Le32(std::vector<uint8_t>* v, uint32_t x) {
  Le16(v, x & 0xFFFF);
  Le16(v, x >> 16);
}
// A chunk whose size field says `claimed` (the real body size unless given).
inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body, int64_t claimed = -1) {
  std::vector<uint8_t> c(id, id + 4);
  Le32(&c, static_cast<uint32_t>(claimed >= 0 ? claimed : static_cast<int64_t>(body.size())));
  c.insert(c.end(), body.begin(), body.end());
  if (body.size() & 1) c.push_back(0);
  return c;
}
inline std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits) {
  std::vector<uint8_t> f;
  Le16(&f, tag);
  Le16(&f, channels);
  Le32(&f, rate);
  Le32(&f, rate * blockAlign);
  Le16(&f, blockAlign);
  Le16(&f, bits);
  return f;
}
// WAVE_FORMAT_EXTENSIBLE around `subTag` (cbSize 22, a KSDATAFORMAT_SUBTYPE GUID).
inline std::vector<uint8_t> FmtExtensible(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t blockAlign,
                                          uint16_t bits) {
  std::vector<uint8_t> f = Fmt(0xFFFE, channels, rate, blockAlign, bits);
  Le16(&f, 22);
  Le16(&f, bits);
  Le32(&f, channels == 1 ? 0x4 : 0x3);
  Le16(&f, subTag);
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  f.insert(f.end(), tail, tail + 14);
  return f;
}
inline std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  std::vector<uint8_t> r = {'R', 'I', 'F', 'F'};
  Le32(&r, static_cast<uint32_t>(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

}  // namespace dectest
