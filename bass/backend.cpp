#include "backend.h"

namespace bassengine {

Err OpenFirstStarting(const std::vector<OutputOpener>& candidates,
                      const std::function<void(const OutputFormat&)>& prepare, const std::function<void()>& undo,
                      std::unique_ptr<Output>* opened) {
  Err result = Err::Driver;
  for (const OutputOpener& open : candidates) {
    std::unique_ptr<Output> output = open();
    if (!output) continue;
    prepare(output->Format());
    if (output->Start()) {
      *opened = std::move(output);
      return Err::Ok;
    }
    // A device that opens but cannot start is passed over as one that does not open.
    output.reset();
    undo();
    result = Err::Start;
  }
  return result;
}

}  // namespace bassengine
