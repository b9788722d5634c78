// The three difficulties by number. The game's factors for each live in the difficulty table
// (game/waves.cpp); the count lives here, low enough for the best-wave file (platform) to size
// its records by it too.
#pragma once

#include <cstdint>

enum DifficultyIndex : int32_t {
    DIFFICULTY_EASY = 0,
    DIFFICULTY_NORMAL = 1,
    DIFFICULTY_HARD = 2,
    DIFFICULTY_COUNT = 3,
};
