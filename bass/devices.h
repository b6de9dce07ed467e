// The system's active outputs in the library's numbering (index 0 is device 1).
#pragma once
#include <vector>

#include "backend.h"

namespace bassengine {

std::vector<OutputDevice> ListOutputDevices();

}  // namespace bassengine
