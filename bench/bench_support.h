// What the drawing benchmarks share: their clocks, a message box nobody has to click away, and
// the picture of the "window fill" every figure is measured against.
#pragma once

#include <GL/glew.h>
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/app.h"
#include "app/frame_stats.h"
#include "app/main_loop.h"
#include "assets/assets.h"
#include "core/process.h"
#include "render/frame.h"

// A benchmark has nobody to click a message box away: the message on standard error is enough.
inline void bench_no_box(const char*, const char*, SDL_Window*) {}

inline double bench_monotonic_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Every thread of the process: software GL draws on worker threads.
inline double bench_process_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// The fill's colour. Not quite white: the renderer draws untinted textured quads by a cheaper
// texture-only shader, and the unit every figure here is given in stays what it was when the
// goals were set, a window of fragments through the sprites' general (tinted) path. A white
// fill, on the texture-only path, cost 0.72-0.78 of this one in the same runs.
inline const Color BENCH_FILL_COLOUR = {1.0f, 1.0f, 1.0f, 254.0f / 255.0f};

// A 320 × 180 picture of opaque noise, nearest-sampled, for a fill to stretch over the window.
inline void bench_make_fill_texture(Texture__Type* t) {
    std::vector<uint8_t> pixels(320 * 180 * 4);
    srand(3);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (i % 4 == 3) ? 255 : (uint8_t)(rand() & 255);
    glGenTextures(1, &t->texture_id);
    glBindTexture(GL_TEXTURE_2D, t->texture_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 320, 180, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    t->width = 320;
    t->height = 180;
}

// One pass of a fill reference, paced as the main loop paces its own: the frame (whatever
// frame_draw_screen draws, without the cursor) drawn and handed over, its working time
// reported as the main loop reports a pass's, then the rest of the refresh slept out.
inline void bench_fill_pass(Pacer* pacer, int hz) {
    uint64_t start = SDL_GetPerformanceCounter();
    cursor.kind = -1;  // the reference draws nothing but its quads
    draw_frame();
    SDL_GL_SwapWindow(App.window);
    frame_stats.last_busy = SDL_GetPerformanceCounter() - start;
    uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t wait = pacer_wait(pacer, SDL_GetPerformanceCounter(), frequency / (uint64_t)hz);
    if (wait > 0) SDL_Delay((uint32_t)(wait * 1000 / frequency));
}

// The game's own start-up, as a player starts it, up to its first visible frame; message boxes
// go to standard error only.
inline void bench_start_game() {
    fatal_error_box = bench_no_box;
    app_configure();
    startup();
    while (SDL_GetWindowFlags(App.window) & SDL_WINDOW_HIDDEN) run_frame();
}
