// Prints how many times faster than real time the decoder turns a 30 s, 128 kbit/s MP3 into PCM.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "decoder.h"
#include "test_util.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : dectest::FixturePath("bench.mp3");
  const std::vector<uint8_t> bytes = dectest::LoadFile(path);  // from memory: the figure is the decoder's alone
  if (bytes.empty()) {
    fprintf(stderr, "bench_decode: cannot read %s\n", path.c_str());
    return 1;
  }
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  double seconds = 0, audio = 0;
  const int rounds = 3;
  for (int i = 0; i < rounds; ++i) {
    QueryPerformanceCounter(&t0);
    bassdec::DecodeError e;
    auto d = dectest::OpenBytes(bytes, &e);
    if (!d) {
      fprintf(stderr, "bench_decode: cannot open %s (error %d)\n", path.c_str(), static_cast<int>(e));
      return 1;
    }
    // Into one reused buffer: collecting the whole output would time the copies of a growing vector.
    std::vector<int16_t> pcm(size_t(65536) * d->Format().channels);
    size_t frames = 0;
    for (size_t got; (got = d->Read(pcm.data(), 65536)) > 0;) frames += got;
    QueryPerformanceCounter(&t1);
    seconds += double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart);
    audio += double(frames) / d->Format().rate;
  }
  printf("decode: %.1f x real time (%.1f s of audio in %.3f s, %d rounds)\n", audio / seconds, audio, seconds, rounds);
  return 0;
}
