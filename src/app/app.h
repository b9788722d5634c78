// Application core: the global application record, start-up and shut-down, the fatal-error
// routine, and the top-level screen slots that the main loop switches between.
#pragma once

#include <SDL.h>

#include <cstdint>

typedef struct FT_LibraryRec_* FT_Library;

// ---- application record (lives for the whole process) ----

struct AppState {
    const char* title;       // window title
    const char* short_name;  // nothing reads it; kept for the record's shape
    int32_t window_width, window_height;          // initial client size
    int32_t min_window_width, min_window_height;  // the window never shrinks below this
    float tick_rate;                              // fixed update steps per second
    SDL_Window* window;
    bool running;            // the main loop runs while set
    char* base_path;         // executable's folder with a trailing separator (SDL_free at exit)
    int32_t windowed_x, windowed_y, windowed_width, windowed_height;  // bounds before fullscreen
    bool maximized;          // tracked from window events
    bool fullscreen;         // refreshed from the window flags every pass
    uint64_t step_count;     // fixed steps run so far
};

extern AppState App;
extern SDL_GLContext gl_context;
extern FT_Library freetype_library;

// ---- top-level screens ----

enum ScreenId : int32_t { ScreenMenu = 0, ScreenGame = 1 };

extern ScreenId active_screen;     // whose update and drawing run
extern ScreenId requested_screen;  // written by screens; applied at the start of the next step

// ---- lifecycle ----

void app_configure();  // entry step 1: the game's title and window sizes
void startup();        // brings everything up or ends the process through fatal_error
void shutdown();       // releases everything in reverse dependency order
void run_frame();      // one pass of the main loop

// ---- fatal errors ----

// Formats into 1024 bytes (longer messages are cut to 1023 characters), shows the text in a
// "Fatal Error" box over the window and aborts without shut-down or state save.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The message box seam: tests replace it, because a real box under a headless X server
// waits for a click forever.
using FatalErrorBoxFn = void (*)(const char* title, const char* message, SDL_Window* parent);
extern FatalErrorBoxFn fatal_error_box;
