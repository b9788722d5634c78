// The length of one simulation step. Every run steps 60 times a second of its own time,
// whatever the display does: a replay, a saved run and a verification make the same game only
// because every step is this same length.
#pragma once

#include <cstdint>

constexpr int32_t STEPS_PER_SECOND = 60;
constexpr float STEP_SECONDS = 1.0f / (float)STEPS_PER_SECOND;
