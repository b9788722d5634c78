// Warming the heap ahead: start-up's large allocations (decoded pictures, the driver's copies of
// the textures, the font atlas, the shader compiler's memory) land on fresh heap pages, and the
// first touch of each page is a fault, which costs more here than the bytes written to it. A
// thread begun at the first line of start-up grows the heap once, has the kernel populate the
// new pages a step at a time, and frees them again: the later allocations of every thread are
// carved from pages already there. What is left unused goes back to the system once the first
// frame is on screen (app_trim_startup_heap).
#pragma once

#include <cstddef>

enum : size_t {
    HEAP_WARM_PIECE = 16u << 20,   // under startup()'s mmap threshold: the pieces come from the heap
    HEAP_WARM_BYTES = 128u << 20,  // under its start-up trim threshold: freed, the pages stay
};

void heap_warm_start(size_t bytes);  // begins the thread; without one, nothing is warmed
void heap_warm_end();                // joins it; the warmed pages are free heap from here on
