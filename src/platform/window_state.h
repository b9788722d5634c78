// Window-state file: "state.dat" in the state folder (beside the executable for a build-tree
// run, see state_folder.h) keeps both volumes and the window's normal bounds, display,
// fullscreen and maximized state, 30 little-endian bytes, written whole through the kept-file
// writer. Saved bounds that lie on no display (or are larger than every one) are not restored:
// the window keeps its start-up size and place, while the volumes still are.
#pragma once

#include <SDL.h>

#include <cstdint>

struct WindowStateRecord {
    float sound_volume, music_volume;
    int32_t x, y, width, height;  // normal (not maximized, not fullscreen) bounds
    int32_t display_index;        // -1 when SDL could not tell
    bool fullscreen, maximized;
};

enum { WINDOW_STATE_BYTES = 30 };
enum { WINDOW_MAX_DISPLAYS = 16 };  // displays looked at on restore; more than any desk has

void restore_window_state();  // after start-up, while the window is still hidden
void save_window_state();     // after the main loop ends
void set_fullscreen(bool on);

// ---- the pure halves, used by the above and by tests ----

void window_state_encode(const WindowStateRecord& r, uint8_t out[WINDOW_STATE_BYTES]);
WindowStateRecord window_state_decode(const uint8_t in[WINDOW_STATE_BYTES]);
// True when the size fits inside some display and the window meets some display (a CENTERED
// coordinate meets every one); false for a size of zero or less.
bool window_fits_some_display(int32_t x, int32_t y, int32_t width, int32_t height, const SDL_Rect* displays,
                              int32_t count);
// Keeps a window of the given size on the display (a CENTERED coordinate passes through).
void window_clamp_to_display(int32_t* x, int32_t* y, int32_t width, int32_t height, SDL_Rect display);
// base_path + "state.dat" in a 1024-byte buffer; false (and one line) when it does not fit.
bool window_state_path(const char* base_path, char out[1024]);
bool window_state_read(const char* path, WindowStateRecord* out);  // prints the open and short-read lines
bool window_state_write(const char* path, const WindowStateRecord& r);
