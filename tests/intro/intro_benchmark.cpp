// Decode + present time per intro frame (median and maximum over 5 passes of the 35 frames).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "intro_window.h"

int main() {
  using namespace intro;
  PngLayerWindow::StartUp();
  OwnedWindow window(CreateWindowExA(0, "STATIC", "bench", WS_POPUP | WS_VISIBLE, 100, 100, IntroPlayer::kWidth,
                                     IntroPlayer::kHeight, nullptr, nullptr, nullptr, nullptr));
  PngLayerWindow renderer;
  renderer.Attach(window.get());
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  std::vector<double> decode_ms, present_ms, total_ms;
  for (int pass = 0; pass < 6; ++pass) {
    for (int k = 1; k <= 35; ++k) {
      FrameBytes frame = EmbeddedFrame(k);
      LARGE_INTEGER t0, t1, t2;
      QueryPerformanceCounter(&t0);
      GdipImagePtr image = PngLayerWindow::DecodePng(frame.data, frame.size);
      QueryPerformanceCounter(&t1);
      renderer.SetBackImage(std::move(image));
      QueryPerformanceCounter(&t2);
      if (pass == 0) continue;  // warm-up
      decode_ms.push_back((t1.QuadPart - t0.QuadPart) * 1000.0 / freq.QuadPart);
      present_ms.push_back((t2.QuadPart - t1.QuadPart) * 1000.0 / freq.QuadPart);
      total_ms.push_back((t2.QuadPart - t0.QuadPart) * 1000.0 / freq.QuadPart);
    }
  }
  auto report = [](const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-16s median %6.2f ms   max %6.2f ms   (%u frames)\n", what, v[v.size() / 2], v.back(),
                static_cast<unsigned>(v.size()));
  };
  report("decode", decode_ms);
  report("compose+present", present_ms);
  report("decode+present", total_ms);
  PngLayerWindow::ReleaseBackImage(window.get());
  return 0;
}
