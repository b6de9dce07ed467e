// Test-only MixTarget: the engine's side of an output, as the library wires it, counting what the
// output reports.
#pragma once
#include <atomic>

#include "backend.h"
#include "engine.h"

namespace basstest {

class CountingTarget : public bassengine::MixTarget {
 public:
  explicit CountingTarget(bassengine::Engine& engine) : engine_(engine) {}
  bool Render(float* out, size_t frames) override {
    ++renders;
    return engine_.Render(out, frames);
  }
  void Written(size_t aheadFrames) override { engine_.Written(aheadFrames); }
  void Lost() override {
    ++lostCalls;
    engine_.OutputLost();
  }
  void Back() override {
    ++backCalls;
    engine_.OutputBack();
  }
  void Reformat(uint32_t rate, unsigned channels) override {
    ++reformats;
    engine_.Reformat(rate, channels);
  }
  void Underrun() override { engine_.CountUnderrun(); }

  std::atomic<int> renders{0}, lostCalls{0}, backCalls{0}, reformats{0};

 private:
  bassengine::Engine& engine_;
};

}  // namespace basstest
