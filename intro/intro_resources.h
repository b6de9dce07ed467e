// Resource ids of the intro player; shared by the C++ code and the resource script.
#pragma once

// Frame k (1..35) is the RCDATA resource INTRO_FRAME_RESOURCE_BASE + k.
#define INTRO_FRAME_RESOURCE_BASE 100
