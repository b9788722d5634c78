// A made-up clock for the main loop (loop_set_clock): it stands still until the test moves it,
// so the test decides how much real time each pass finds due, and a stall of ten minutes costs
// no sleeping.
#pragma once

void test_clock_install();  // the loop's clock from now on, starting with nothing due
void test_clock_advance(double ticks);  // moves it on by that many STEP_SECONDS
void test_clock_remove();   // SDL's performance counter again
