// The three difficulties by number, and the names the player reads for them. The game's factors
// for each live in the difficulty table (game/waves.cpp); the count lives here, low enough for the
// best-wave file (platform) to size its records by it too. The replay file's difficulty words are
// a file format of their own (screens/replay_file.cpp), not these names.
#pragma once

#include <cstdint>

enum DifficultyIndex : int32_t {
    DIFFICULTY_EASY = 0,
    DIFFICULTY_NORMAL = 1,
    DIFFICULTY_HARD = 2,
    DIFFICULTY_COUNT = 3,
};

// "Easy", "Normal" or "Hard"; "?" for a number that names no difficulty (a damaged file's).
inline const char* difficulty_name(int32_t index) {
    static constexpr const char* NAMES[DIFFICULTY_COUNT] = {"Easy", "Normal", "Hard"};
    return index >= 0 && index < DIFFICULTY_COUNT ? NAMES[index] : "?";
}
