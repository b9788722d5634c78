#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cstring>

#include "app/app.h"
#include "platform/audio.h"
#include "platform/window_state.h"
#include "support/test_support.h"

TEST(WindowState, RecordRoundTripsThroughThirtyBytes) {
    WindowStateRecord r = {0.25f, 0.5f, -100, 200, 1400, 900, 1, true, false};
    std::string dir = make_temp_dir();
    ASSERT_TRUE(window_state_write((dir + "state.dat").c_str(), r));
    std::string bytes = read_file(dir + "state.dat");
    ASSERT_EQ(bytes.size(), 30u);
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
    write_file(dir + "state.dat", std::string(29, '\x7f'));
    Audio.sound_volume = 0.8f;
    char* saved_base = App.base_path;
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
        EXPECT_EQ(Mix_Volume(0, -1), (int)(c.restored * 128));
    }
    Mix_CloseAudio();
    SDL_Quit();
}

TEST(WindowState, ClampKeepsWindowOnDisplay) {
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
    char path[1024];
    testing::internal::CaptureStdout();
    EXPECT_FALSE(window_state_path(base.c_str(), path));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(path[0], 0);
    EXPECT_FALSE(out.empty());
    EXPECT_TRUE(window_state_path("/tmp/game/", path));
    EXPECT_STREQ(path, "/tmp/game/state.dat");
}
