// Any bytes left in "state.dat" are either refused (under 30) or read as a record, and the
// restore then clamps them without undefined behaviour: NaN volumes must not reach the
// mixer's int conversion, and extreme coordinates or sizes must not overflow the clamp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/process.h"
#include "platform/audio.h"
#include "platform/window_state.h"
#include "fuzz/fuzz_targets.h"

static bool same_record(const WindowStateRecord& a, const WindowStateRecord& b) {
    // Volumes by bits: a NaN read back must still match its own decode.
    return memcmp(&a.sound_volume, &b.sound_volume, 4) == 0 && memcmp(&a.music_volume, &b.music_volume, 4) == 0 &&
           a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.display_index == b.display_index && a.fullscreen == b.fullscreen && a.maximized == b.maximized;
}

// A window that fits its display must end wholly on it; a centred one is left alone.
static void check_axis(int32_t before, int32_t after, int32_t size, int32_t edge, int32_t extent) {
    if ((uint32_t)before == SDL_WINDOWPOS_CENTERED) {
        if (after != before) abort();
        return;
    }
    if (size < 0 || size > extent) return;
    if (after < edge || (int64_t)after + size > (int64_t)edge + extent) abort();
}

static char scratch[] = "/tmp/vw_fuzz_state_XXXXXX";  // plain storage: still valid at exit

static std::string scratch_dir() {
    static bool made = [] {
        if (!mkdtemp(scratch)) abort();
        atexit([] {  // leave no folder behind per fuzzing or test process
            remove((std::string(scratch) + "/state.dat").c_str());
            remove(scratch);
        });
        return true;
    }();
    (void)made;
    return std::string(scratch) + "/";
}

int fuzz_state_one(const uint8_t* data, size_t size) {
    std::string path = scratch_dir() + "state.dat";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);

    WindowStateRecord read = {};
    bool ok = window_state_read(path.c_str(), &read);
    if (ok != (size >= WINDOW_STATE_BYTES)) abort();
    if (ok) {
        uint8_t exact[WINDOW_STATE_BYTES];  // only the record's bytes, so ASan sees an overread
        memcpy(exact, data, WINDOW_STATE_BYTES);
        WindowStateRecord decoded = window_state_decode(exact);
        if (!same_record(read, decoded)) abort();

        const SDL_Rect displays[] = {{0, 0, 1920, 1080}, {-2560, -300, 2560, 1440}};
        for (const SDL_Rect& display : displays) {
            int32_t x = decoded.x, y = decoded.y;
            window_clamp_to_display(&x, &y, decoded.width, decoded.height, display);
            check_axis(decoded.x, x, decoded.width, display.x, display.w);
            check_axis(decoded.y, y, decoded.height, display.y, display.h);
        }
    }

    // The whole restore, headless: no display exists, so the bounds are skipped, but the
    // volumes go through the clamp and into the mixer. Everything it touches is put back.
    AppState saved_app = App;
    float saved_sound = Audio.sound_volume, saved_music = Audio.music_volume;
    std::string base = scratch_dir();
    App.base_path = &base[0];
    restore_window_state();
    float sound = Audio.sound_volume, music = Audio.music_volume;
    App = saved_app;
    set_sound_volume(saved_sound);
    set_music_volume(saved_music);
    if (ok && (!(sound >= 0.0f && sound <= 1.0f) || !(music >= 0.0f && music <= 1.0f))) abort();
    return 0;
}

VW_FUZZ_ENTRY_POINT(fuzz_state_one)
