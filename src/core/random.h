// The one process-wide pseudo-random generator. A 32-bit linear congruential state gives
// the same sequence on every platform, so a seeded game replays exactly.
#pragma once

#include <cstdint>

namespace rng {
int rand();                  // 0..32767: (state >> 16) & 0x7FFF after state = state*214013 + 2531011
void srand(uint32_t seed);   // state = seed; the state is 1 until first seeded
uint32_t state();            // current state, for save-free replay checks
}

// The reductions used throughout the game.
int rand_choice(int n);                    // rand() % n
bool rand_chance(int k);                   // rand() % 101 < k
int rand_between(int a, int b);            // min(a, b) + rand() % (|b - a| + 1)
float rand_float(float lo, float hi);      // lo + rand() / (32767 / (hi - lo))
