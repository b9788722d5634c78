// Window-state file and fullscreen switch. The file lives in state_folder(): beside the
// executable for a build-tree run, in the player's preference folder for an installed game.
// It is written through the kept-file writer, so a crash or a full disk at exit leaves the
// settings of the last good exit rather than a cut file.
#include "platform/window_state.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "core/process.h"
#include "platform/audio.h"
#include "platform/kept_file.h"
#include "platform/state_folder.h"

// A damaged file may hold NaN, which passes both comparisons and would reach the mixer's
// int conversion: it becomes 0 like any value below the range.
static float clamp01(float v) { return !(v >= 0) ? 0 : v > 1 ? 1 : v; }

void window_state_encode(const WindowStateRecord& r, uint8_t out[WINDOW_STATE_BYTES]) {
    bytes_put_f32(out + 0, r.sound_volume);
    bytes_put_f32(out + 4, r.music_volume);
    bytes_put_u32(out + 8, (uint32_t)r.x);
    bytes_put_u32(out + 12, (uint32_t)r.y);
    bytes_put_u32(out + 16, (uint32_t)r.width);
    bytes_put_u32(out + 20, (uint32_t)r.height);
    bytes_put_u32(out + 24, (uint32_t)r.display_index);
    out[28] = r.fullscreen ? 1 : 0;
    out[29] = r.maximized ? 1 : 0;
}

WindowStateRecord window_state_decode(const uint8_t in[WINDOW_STATE_BYTES]) {
    WindowStateRecord r;
    r.sound_volume = bytes_get_f32(in + 0);
    r.music_volume = bytes_get_f32(in + 4);
    r.x = (int32_t)bytes_get_u32(in + 8);
    r.y = (int32_t)bytes_get_u32(in + 12);
    r.width = (int32_t)bytes_get_u32(in + 16);
    r.height = (int32_t)bytes_get_u32(in + 20);
    r.display_index = (int32_t)bytes_get_u32(in + 24);
    r.fullscreen = in[28] != 0;
    r.maximized = in[29] != 0;
    return r;
}

static int32_t clamp_axis(int32_t pos, int32_t size, int32_t edge, int32_t extent) {
    if ((uint32_t)pos == SDL_WINDOWPOS_CENTERED) return pos;
    // In 64 bits: a damaged file may hold any size, and the sums must not overflow. A result
    // that only a nonsense size could push out of range saturates.
    int64_t p = pos, end = (int64_t)edge + extent;
    if (p < edge) p = edge;
    if (p + size >= end) p = end - size;
    return p < INT32_MIN ? INT32_MIN : p > INT32_MAX ? INT32_MAX : (int32_t)p;
}

// Whether [pos, pos + size) meets [edge, edge + extent); a centred axis meets every display.
static bool axis_meets(int32_t pos, int32_t size, int32_t edge, int32_t extent) {
    if ((uint32_t)pos == SDL_WINDOWPOS_CENTERED) return true;
    return (int64_t)pos < (int64_t)edge + extent && (int64_t)pos + size > edge;
}

bool window_fits_some_display(int32_t x, int32_t y, int32_t width, int32_t height, const SDL_Rect* displays,
                              int32_t count) {
    if (width <= 0 || height <= 0) return false;
    bool size_fits = false, position_meets = false;
    for (int32_t i = 0; i < count; i++) {
        const SDL_Rect& d = displays[i];
        if (width <= d.w && height <= d.h) size_fits = true;
        if (axis_meets(x, width, d.x, d.w) && axis_meets(y, height, d.y, d.h)) position_meets = true;
    }
    return size_fits && position_meets;
}

void window_clamp_to_display(int32_t* x, int32_t* y, int32_t width, int32_t height, SDL_Rect display) {
    *x = clamp_axis(*x, width, display.x, display.w);
    *y = clamp_axis(*y, height, display.y, display.h);
}

bool window_state_path(const char* base_path, char out[1024]) {
    memset(out, 0, 1024);
    const char* base = base_path ? base_path : "";
    int n = snprintf(out, 1024, "%s%s", base, "state.dat");
    if (n < 0 || n >= 1024) {
        printf("Program state path is too long: %s\n", base);
        memset(out, 0, 1024);
        return false;
    }
    return true;
}

bool window_state_read(const char* path, WindowStateRecord* out) {
    struct stat st;
    if (stat(path, &st) != 0 || S_ISDIR(st.st_mode)) return false;  // first run: defaults
    FILE* f = fopen(path, "rb");
    if (!f) {
        printf("Failed to open program state file: %s\n", path);
        return false;
    }
    uint8_t bytes[WINDOW_STATE_BYTES];
    size_t got = fread(bytes, WINDOW_STATE_BYTES, 1, f);
    fclose(f);
    if (got != 1) {
        printf("Failed to read program state file: %s\n", path);
        return false;
    }
    *out = window_state_decode(bytes);
    return true;
}

bool window_state_write(const char* path, const WindowStateRecord& r) {
    uint8_t bytes[WINDOW_STATE_BYTES];
    window_state_encode(r, bytes);
    // At once, not through the writer's thread: this runs at exit, when no frame waits on it.
    KeptFileResult result = kept_file_write(path, bytes, sizeof bytes, nullptr);
    if (result == KEPT_FILE_OPEN_FAILED) printf("Failed to open program state file: %s\n", path);
    if (result == KEPT_FILE_WRITE_FAILED) printf("Failed to write program state file: %s\n", path);
    return result == KEPT_FILE_WRITTEN;
}

void restore_window_state() {
    char path[1024];
    const char* folder = state_folder();  // null: no folder to keep settings in, defaults stay
    if (!folder || !window_state_path(folder, path)) return;
    WindowStateRecord r;
    if (!window_state_read(path, &r)) return;

    set_sound_volume(clamp01(r.sound_volume));
    set_music_volume(clamp01(r.music_volume));

    SDL_Rect display;
    SDL_Rect displays[WINDOW_MAX_DISPLAYS];
    int32_t display_count = 0;
    for (int32_t i = 0; i < SDL_GetNumVideoDisplays() && display_count < WINDOW_MAX_DISPLAYS; i++)
        if (SDL_GetDisplayBounds(i, &displays[display_count]) == 0) display_count++;
    if (SDL_GetDisplayBounds(r.display_index, &display) != 0) {
        printf("Previous display no longer available, aborting window bounds restore!\n");
    } else if (!window_fits_some_display(r.x, r.y, r.width, r.height, displays, display_count)) {
        // A damaged file, or a monitor unplugged since: clamping would make a window larger
        // than any screen, or drag one across the desktop. The start-up window is the safe one.
        printf("Saved window bounds are outside every display, keeping the default window!\n");
    } else {
        window_clamp_to_display(&r.x, &r.y, r.width, r.height, display);
        SDL_SetWindowSize(App.window, r.width, r.height);
        SDL_SetWindowPosition(App.window, r.x, r.y);
    }
    if (r.maximized) SDL_MaximizeWindow(App.window);
    set_fullscreen(r.fullscreen);
}

void save_window_state() {
    WindowStateRecord r = {};
    r.sound_volume = Audio.sound_volume;
    r.music_volume = Audio.music_volume;
    SDL_RestoreWindow(App.window);  // a maximized window then reports its normal bounds
    if (App.fullscreen) {
        r.x = App.windowed_x;
        r.y = App.windowed_y;
        r.width = App.windowed_width;
        r.height = App.windowed_height;
    } else {
        SDL_GetWindowPosition(App.window, &r.x, &r.y);
        SDL_GetWindowSize(App.window, &r.width, &r.height);
    }
    r.fullscreen = App.fullscreen;
    r.maximized = App.maximized;
    r.display_index = SDL_GetWindowDisplayIndex(App.window);

    char path[1024];
    const char* folder = state_folder();
    if (!folder || !window_state_path(folder, path)) return;
    window_state_write(path, r);
}

void set_fullscreen(bool on) {
    if (on == App.fullscreen) return;
    if (on) {
        if (App.maximized) SDL_RestoreWindow(App.window);
        SDL_GetWindowPosition(App.window, &App.windowed_x, &App.windowed_y);
        SDL_GetWindowSize(App.window, &App.windowed_width, &App.windowed_height);
        if (App.maximized) SDL_MaximizeWindow(App.window);
    }
    SDL_SetWindowFullscreen(App.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    App.fullscreen = on;
}
