// Shared random generator and its reductions.
#include "core/random.h"

#include <cstdlib>

static uint32_t rng_state = 1;

int rng::rand() {
    rng_state = rng_state * 214013u + 2531011u;
    return (int)((rng_state >> 16) & 0x7FFF);
}

void rng::srand(uint32_t seed) { rng_state = seed; }
uint32_t rng::state() { return rng_state; }

int rand_choice(int n) { return rng::rand() % n; }
// The draw is 0 to 100, so k = 0 never passes and k = 100 still fails on a draw of 100.
bool rand_chance(int k) { return rng::rand() % 101 < k; }

int rand_between(int a, int b) {
    int lo = a < b ? a : b;
    return lo + rng::rand() % (abs(b - a) + 1);
}

float rand_float(float lo, float hi) {
    // With lo equal to hi the divisor is infinite, the quotient 0 and the result lo.
    return lo + (float)rng::rand() / (32767.0f / (hi - lo));
}
