#include "support/loop_clock.h"

#include <cmath>
#include <cstdint>

#include "app/main_loop.h"

namespace {
// A whole number of counts a step, so whole ticks add up to whole steps exactly.
const uint64_t COUNTS_PER_STEP = 1000;
uint64_t counter;
uint64_t read_counter() { return counter; }
}  // namespace

void test_clock_install() { loop_set_clock(read_counter, COUNTS_PER_STEP * STEPS_PER_SECOND); }

void test_clock_advance(double ticks) { counter += (uint64_t)llround(ticks * (double)COUNTS_PER_STEP); }

void test_clock_remove() { loop_set_clock(nullptr, 0); }
