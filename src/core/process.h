// The process record every layer may read: the application record (titles, window handle and
// sizes, base path, step count), the top-level screen slots, and the fatal-error routine with
// its message-box seam. It sits at the bottom so that no layer has to look up to the program's
// entry to learn the window size or to give up.
#pragma once

#include <cstdint>

struct SDL_Window;  // the window handle only: core links no SDL

// ---- application record (lives for the whole process) ----

// The window's size when nothing saved says otherwise, and the smallest it may be made: the
// game's own size.
constexpr int32_t WINDOW_WIDTH = 1280, WINDOW_HEIGHT = 720;

struct AppState {
    const char* title;       // window title
    const char* short_name;  // nothing reads it; kept for the record's shape
    int32_t window_width, window_height;          // initial client size
    int32_t min_window_width, min_window_height;  // the window never shrinks below this
    SDL_Window* window;
    bool running;            // the main loop runs while set
    char* base_path;         // executable's folder with a trailing separator (SDL_free at exit)
    int32_t windowed_x, windowed_y, windowed_width, windowed_height;  // bounds before fullscreen
    bool maximized;          // tracked from window events
    bool fullscreen;         // refreshed from the window flags every pass
    uint64_t step_count;     // fixed steps run so far
    // Which of the steps run for one tick of real time this is: 0 for the first, counting on
    // through fast-forward's extra steps. What the player steers (camera, counters) moves on
    // the first only, so it keeps real time at every speed.
    int32_t step_in_tick;
    int32_t tick_steps;  // steps run for this tick: 1, or the fast-forward speed (0 reads as 1)
};

extern AppState App;

// ---- top-level screens ----

// ScreenReplay: a recorded run watched again; ScreenSummary: a run's charts.
// ScreenCount: how many there are (the app layer keeps a table with one row for each).
enum ScreenId : int32_t { ScreenMenu = 0, ScreenGame = 1, ScreenReplay = 2, ScreenSummary = 3, ScreenCount = 4 };

extern ScreenId active_screen;     // whose update and drawing run
extern ScreenId requested_screen;  // written by screens; applied at the start of the next step

// ---- fatal errors ----

// Formats into 1024 bytes (longer messages are cut to 1023 characters), writes the text to
// standard error, shows it in a "Fatal Error" box over the window and aborts without shut-down
// or state save.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The message box seam. Null (the default, and every headless program) shows no box; the game
// sets SDL's at the top of main (app_fatal_box). Tests put their own, because a real box under
// a headless X server waits for a click forever.
using FatalErrorBoxFn = void (*)(const char* title, const char* message, SDL_Window* parent);
extern FatalErrorBoxFn fatal_error_box;
