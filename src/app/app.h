// Application lifecycle, the top of the stack: start-up and shut-down in their fixed order
// and one pass of the main loop. The process record, the screen slots and fatal_error that
// every layer reads live below, in core/process.h.
#pragma once

#include <SDL.h>

#include "core/process.h"

extern SDL_GLContext gl_context;

// ---- lifecycle ----

// The game's fatal-error box (core shows none by itself): SDL's message box over the window.
void app_fatal_box(const char* title, const char* message, SDL_Window* parent);
void app_configure();  // entry step 1: the game's title and window sizes
void startup();        // brings everything up or ends the process through fatal_error
void shutdown();       // releases everything in reverse dependency order
uint32_t run_frame();  // one pass of the main loop; returns the fixed steps it ran
// Start-up leaves its loaders' free heap in place so the first frame is not kept waiting for it;
// the main loop calls this from the first pass after the window is on screen (once; later calls
// do nothing): the free pages go back to the system and the heap keeps its usual trim threshold.
void app_trim_startup_heap();
