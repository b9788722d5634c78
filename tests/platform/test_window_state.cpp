// state.dat: the 30-byte record and its file, written whole or not at all; the clamp onto the
// saved display, and bounds that lie on no display at all left for the start-up window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <SDL_mixer.h>

#include <cstring>

#include "app/app.h"
#include "platform/audio.h"
#include "platform/window_state.h"
#include "support/gl_window.h"
#include "support/test_support.h"

TEST(WindowState, RecordRoundTripsThroughThirtyBytes) {
    // Two floats, five 32-bit integers and two one-byte flags: 8 + 20 + 2 = 30 bytes. That puts x
    // at byte 8, after the volumes, and the flags at bytes 28 and 29.
    WindowStateRecord r = {0.25f, 0.5f, -100, 200, 1400, 900, 1, true, false};
    std::string dir = make_temp_dir();
    ASSERT_TRUE(window_state_write((dir + "state.dat").c_str(), r));
    std::string bytes = read_file(dir + "state.dat");
    ASSERT_EQ(bytes.size(), 30u);
    // As a 32-bit number -100 is 0xffffff9c, so its lowest byte, 0x9c, comes first and the sign
    // fills bytes 9 to 11.
    EXPECT_EQ((uint8_t)bytes[8], 0x9c);  // -100 little-endian
    EXPECT_EQ((uint8_t)bytes[11], 0xff);
    EXPECT_EQ(bytes[28], 1);
    EXPECT_EQ(bytes[29], 0);
    WindowStateRecord back;
    ASSERT_TRUE(window_state_read((dir + "state.dat").c_str(), &back));
    // Field by field: the record has padding after the two flags that a copy need not keep.
    EXPECT_EQ(back.sound_volume, r.sound_volume);
    EXPECT_EQ(back.music_volume, r.music_volume);
    EXPECT_EQ(back.x, r.x);
    EXPECT_EQ(back.y, r.y);
    EXPECT_EQ(back.width, r.width);
    EXPECT_EQ(back.height, r.height);
    EXPECT_EQ(back.display_index, r.display_index);
    EXPECT_EQ(back.fullscreen, r.fullscreen);
    EXPECT_EQ(back.maximized, r.maximized);
}

TEST(WindowState, ShortFileRestoresNothing) {
    std::string dir = make_temp_dir();
    // One byte short of a record. The filler is not zero: read as a float it is huge and would be
    // clamped to 1.0, so a volume taken from this file would show against the 0.8 set below.
    write_file(dir + "state.dat", std::string(29, '\x7f'));
    Audio.sound_volume = 0.8f;
    char* saved_base = App.base_path;
    // App borrows the string's buffer, so dir must stay alive and unchanged until the old pointer
    // is back.
    App.base_path = (char*)dir.c_str();
    testing::internal::CaptureStdout();
    restore_window_state();
    std::string out = testing::internal::GetCapturedStdout();
    App.base_path = saved_base;
    EXPECT_EQ(out, "Failed to read program state file: " + dir + "state.dat\n");
    EXPECT_EQ(Audio.sound_volume, 0.8f);
}

TEST(WindowState, VolumesAreClampedOnRestore) {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
    // Too loud, negative, and a value in range that must come back unchanged, bit for bit.
    struct { float saved, restored; } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.35f, 0.35f}};
    for (auto& c : cases) {
        std::string dir = make_temp_dir();
        WindowStateRecord r = {c.saved, c.saved, 0, 0, 1280, 720, 99, false, false};
        window_state_write((dir + "state.dat").c_str(), r);
        char* saved_base = App.base_path;
        App.base_path = (char*)dir.c_str();
        testing::internal::CaptureStdout();
        restore_window_state();  // no video here: display 99 is gone, bounds are skipped
        std::string out = testing::internal::GetCapturedStdout();
        App.base_path = saved_base;
        EXPECT_EQ(Audio.sound_volume, c.restored);
        EXPECT_EQ(Audio.music_volume, c.restored);
        EXPECT_NE(out.find("Previous display no longer available, aborting window bounds restore!\n"), std::string::npos);
        // A volume of -1 only asks for the channel's level. The mixer counts to 128 and the
        // fraction is cut off: 0.35 * 128 = 44.8 gives 44.
        EXPECT_EQ(Mix_Volume(0, -1), (int)(c.restored * 128));
    }
    Mix_CloseAudio();
    SDL_Quit();
}

TEST(WindowState, ClampKeepsWindowOnDisplay) {
    // This display covers x 1920 to 3840 and y 0 to 1080. A 1280x720 window therefore fits with x
    // from 1920 to 3840 - 1280 = 2560 and y from 0 to 1080 - 720 = 360. The centred marker is no
    // coordinate and must pass through untouched; clamped as a number it would end up at the right
    // edge.
    SDL_Rect display = {1920, 0, 1920, 1080};
    struct { int32_t x, y, w, h, want_x, want_y; } cases[] = {
        {3500, 100, 1280, 720, 2560, 100},  // past the right edge
        {1000, 100, 1280, 720, 1920, 100},  // left of the display
        {2000, 500, 1280, 720, 2000, 360},  // bottom edge reached
        {2000, -50, 1280, 720, 2000, 0},
        {(int32_t)SDL_WINDOWPOS_CENTERED, (int32_t)SDL_WINDOWPOS_CENTERED, 1280, 720,
         (int32_t)SDL_WINDOWPOS_CENTERED, (int32_t)SDL_WINDOWPOS_CENTERED},
    };
    for (auto& c : cases) {
        int32_t x = c.x, y = c.y;
        window_clamp_to_display(&x, &y, c.w, c.h, display);
        EXPECT_EQ(x, c.want_x) << c.x;
        EXPECT_EQ(y, c.want_y) << c.y;
    }
}

TEST(WindowState, OverlongBasePathIsRefused) {
    std::string base(1100, 'x');
    // Left uninitialised, so the empty string expected after the refusal must have been put there
    // by the call.
    char path[1024];
    testing::internal::CaptureStdout();
    EXPECT_FALSE(window_state_path(base.c_str(), path));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(path[0], 0);
    EXPECT_FALSE(out.empty());
    // The same buffer works again after a refusal. The name is appended without a separator, so
    // the base path has to end in a slash.
    EXPECT_TRUE(window_state_path("/tmp/game/", path));
    EXPECT_STREQ(path, "/tmp/game/state.dat");
}

// A failed save keeps the settings of the last good exit. The full disk is a file size limit
// (root is held to it as well); its signal is ignored so the write just fails.
TEST(WindowState, AFailedSaveLeavesTheLastGoodFileWhole) {
    // The two records differ in both volumes, the bounds and both flags, so a new record over the
    // old one would show in the byte comparison.
    const WindowStateRecord last_good = {0.25f, 0.5f, 10, 20, 1300, 800, 0, false, true};
    const WindowStateRecord now = {1.0f, 1.0f, 30, 40, 1400, 900, 0, true, false};
    struct Case {
        const char* what;
        bool disk_full;  // else the folder is a plain file
        const char* line;
    };
    const Case cases[] = {
        {"the disk fills up", true, "Failed to write program state file: "},
        {"the folder is a plain file", false, "Failed to open program state file: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir(), path = dir + "state.dat", kept = path;
        if (c.disk_full) {
            ASSERT_TRUE(window_state_write(path.c_str(), last_good));
        } else {
            write_file(dir + "plain", "x");
            // A path that goes through a plain file cannot be opened, so this case fails before a
            // byte is written. What must survive is then the plain file itself.
            path = dir + "plain/state.dat";
            kept = dir + "plain";
        }
        std::string before = read_file(kept);
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
        // Ten bytes is less than the 30 of a record, so the write breaks off part way. Only the
        // soft limit is lowered; with the hard limit kept, a process without root rights can raise
        // it again.
        rlimit full = {10, saved.rlim_max};
        if (c.disk_full) {
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        }
        testing::internal::CaptureStdout();
        bool written = window_state_write(path.c_str(), now);
        // Put back straight after the one call and ahead of the checks, because the limit holds
        // for every file the process writes, the captured output included.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, saved_handler);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line + path + "\n");
        EXPECT_FALSE(written);
        EXPECT_EQ(read_file(kept), before) << "the old file is as it was";
        struct stat st;
        EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0) << "no temporary is left behind";
    }
}

TEST(WindowState, BoundsMustFitAndMeetSomeDisplay) {
    // The second display is larger and sits higher: x 1920 to 4480, y -200 to 1240. Together the
    // two give cases where a window suits one display and not the other.
    const SDL_Rect desk[] = {{0, 0, 1920, 1080}, {1920, -200, 2560, 1440}};
    // A centred axis has no position to compare, so the other axis decides: y 1440 lies below both
    // displays, and the window is refused although x is centred. Edges that merely touch do not
    // count as meeting, as x 4480 shows, and 2561 is one pixel wider than the larger display.
    const int32_t C = (int32_t)SDL_WINDOWPOS_CENTERED;
    struct {
        const char* what;
        int32_t x, y, w, h;
        bool fits;
    } cases[] = {
        {"on the first", 100, 100, 1280, 720, true},
        {"half off the first, clamped later", -600, 900, 1280, 720, true},
        {"across both", 1500, 0, 1280, 720, true},
        {"only the larger one is big enough", 2000, 0, 2400, 1300, true},
        {"centred", C, C, 1280, 720, true},
        {"right of every display", 50000, 100, 1280, 720, false},
        {"just past the right edge", 4480, 100, 1280, 720, false},
        {"above every display", 100, -5000, 1280, 720, false},
        {"centred but below every display", C, 1440, 1280, 720, false},
        {"wider than every display", 0, 0, 2561, 720, false},
        {"a nonsense size", 0, 0, -1280, 720, false},
        {"no size", 0, 0, 0, 0, false},
    };
    for (auto& c : cases) EXPECT_EQ(window_fits_some_display(c.x, c.y, c.w, c.h, desk, 2), c.fits) << c.what;
    // The array still holds two displays, but the count of 0 must keep them from being looked at.
    EXPECT_FALSE(window_fits_some_display(100, 100, 1280, 720, desk, 0)) << "no display at all";
}

// The whole restore on the real display (Xvfb's one 1920x1080 screen): bounds on no display
// leave the start-up window as it is, while the volumes and the flags are still restored.
TEST(WindowState, RestoreKeepsTheStartUpWindowForBoundsOnNoDisplay) {
    ASSERT_EQ(test_init_video(), 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);  // the volumes go to a real (dummy) mixer
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
    struct {
        const char* what;
        int32_t x, y, w, h;
        bool restored;
    } cases[] = {
        {"on the display", 100, 50, 1300, 740, true},
        {"far right of the display", 50000, 100, 1280, 720, false},
        {"larger than the display", 0, 0, 5000, 3000, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        // Display 0 exists, so the restore gets past the check for a vanished display and judges
        // the bounds. Both flags are off, so nothing but the bounds can change the window's size.
        WindowStateRecord r = {0.3f, 0.6f, c.x, c.y, c.w, c.h, 0, false, false};
        ASSERT_TRUE(window_state_write((dir + "state.dat").c_str(), r));
        // This position and size are what the refused cases must find unchanged at the end.
        SDL_Window* window = SDL_CreateWindow("restore", 200, 150, 1280, 720, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Window* saved_window = App.window;
        char* saved_base = App.base_path;
        App.window = window;
        App.base_path = (char*)dir.c_str();
        // Different from the saved 0.3, so the check below proves that the volume was set in this
        // round and not left over from the last.
        Audio.sound_volume = 0.8f;
        testing::internal::CaptureStdout();
        restore_window_state();
        std::string out = testing::internal::GetCapturedStdout();
        int x, y, w, h;
        // Position and size are read while the window still exists. App.window is put back before
        // the window is destroyed, so it does not point to a dead one.
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        App.window = saved_window;
        App.base_path = saved_base;
        SDL_DestroyWindow(window);

        EXPECT_FLOAT_EQ(Audio.sound_volume, 0.3f) << "the volumes are restored either way";
        if (c.restored) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        } else {
            EXPECT_EQ(out, "Saved window bounds are outside every display, keeping the default window!\n");
            EXPECT_EQ(x, 200);
            EXPECT_EQ(y, 150);
            EXPECT_EQ(w, 1280);
            EXPECT_EQ(h, 720);
        }
    }
    Mix_CloseAudio();
    // Only audio is shut down here, after the mixer that uses it; SDL_Quit() would take down video
    // as well.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
