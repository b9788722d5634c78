// Widgets: the letterboxed frame, stacked text lines, the half-open hit rules and the
// left-button edge that makes a click, the settings toggles and the click sound.
#include <cstdio>
#include <string>

#include "platform/window_state.h"
#include "test_ui_fixture.h"

TEST_F(UiTest, MenuFrameFitsThePageIntoTheWindow) {
    struct Case {
        int w, h;
        MenuFrame expected;
    };
    const Case cases[] = {
        {1280, 720, {0, 0, 1280, 720, 1.0f}},
        {1920, 1080, {0, 0, 1920, 1080, 1.5f}},     // the whole window, scale 1.5
        {1280, 1024, {0, 152, 1280, 720, 1.0f}},    // bars above and below
        {2560, 1080, {320, 0, 1920, 1080, 1.5f}},   // wider than 16:9: bars left and right
    };
    for (const Case& c : cases) {
        set_window(c.w, c.h);
        ui_update_menu_frame();
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_FLOAT_EQ(menu_frame.x, c.expected.x);
        EXPECT_FLOAT_EQ(menu_frame.y, c.expected.y);
        EXPECT_FLOAT_EQ(menu_frame.w, c.expected.w);
        EXPECT_FLOAT_EQ(menu_frame.h, c.expected.h);
        EXPECT_FLOAT_EQ(menu_frame.scale, c.expected.scale);
        EXPECT_FLOAT_EQ(ui_icon_size(), 64.0f);  // icons never scale with the window
    }
}

TEST_F(UiTest, StackedLinesFollowTheirOwnSizeAndKeepSeparateColumns) {
    // "Play" (size 50) at 0.75 of 720: baseline 540. "Exit" (size 35, line height 43.75)
    // goes 1.3 line heights lower.
    font_set_size(ui.font, 50);
    UiTextBox play = ui_layout_text("Play", 0.75f, &ui.frame_update_y);
    EXPECT_FLOAT_EQ(play.x, 590.0f);
    EXPECT_FLOAT_EQ(play.y, 540.0f);
    EXPECT_FLOAT_EQ(play.w, 100.0f);
    EXPECT_FLOAT_EQ(play.h, 62.5f);
    font_set_size(ui.font, 35);
    UiTextBox exit = ui_layout_text("Exit", -1.0f, &ui.frame_update_y);
    EXPECT_NEAR(exit.y, 540.0f + 1.3f * 43.75f, 1e-3);

    // The draw pass, the window column and the frame column do not push each other.
    ui_text_button_draw("Caption", 0.2f, 100, false);
    ui_text_button_draw_window("Other", 0.1f, 40, true);
    font_set_size(ui.font, 35);
    UiTextBox next = ui_layout_text("Next", -1.0f, &ui.frame_update_y);
    EXPECT_NEAR(next.y, exit.y + 1.3f * 43.75f, 1e-3);

    // In a taller window the frame moves down; the window column uses the whole height.
    set_window(1280, 1024);
    ui_update_menu_frame();
    font_set_size(ui.font, 50);
    EXPECT_FLOAT_EQ(ui_layout_text("Play", 0.75f, &ui.frame_update_y).y, 152.0f + 540.0f);
    EXPECT_FLOAT_EQ(ui_layout_text_window("Play", 0.75f, &ui.window_update_y).y, 768.0f);
}

TEST_F(UiTest, TextButtonHitBoxIsHalfOpenAboveTheBaseline) {
    // "Play" at (0.75, 50): [590, 690) × [477.5, 540).
    struct Case {
        float x, y;
        bool clicks;
    };
    const Case cases[] = {
        {590.0f, 500.0f, true},    // left edge: inside
        {589.9f, 500.0f, false},
        {689.9f, 500.0f, true},
        {690.0f, 500.0f, false},   // right edge: outside
        {640.0f, 477.5f, true},    // top edge: inside
        {640.0f, 477.4f, false},
        {640.0f, 539.9f, true},
        {640.0f, 540.0f, false},   // on the baseline: outside
    };
    for (const Case& c : cases) {
        ui_sample(c.x, c.y);
        ui_sample(c.x, c.y, BUTTON_LEFT_MASK);
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(ui_text_button("Play", 0.75f, 50, true), c.clicks);
    }
}

TEST_F(UiTest, OnlyTheLeftButtonGoingDownClicks) {
    const float x = 640, y = 500;  // inside "Play"
    // Held while moving onto the button: no click, however long it stays down.
    ui_sample(100, 100, BUTTON_LEFT_MASK);
    ui_sample(x, y, BUTTON_LEFT_MASK);
    EXPECT_FALSE(ui_text_button("Play", 0.75f, 50, true));
    ui_sample(x, y, BUTTON_LEFT_MASK);
    EXPECT_FALSE(ui_text_button("Play", 0.75f, 50, true));
    // Released and pressed again: one click, with its sound.
    ui_sample(x, y);
    EXPECT_FALSE(ui_text_button("Play", 0.75f, 50, true));
    Mix_HaltChannel(-1);
    ui_sample(x, y, BUTTON_LEFT_MASK);
    EXPECT_TRUE(ui_text_button("Play", 0.75f, 50, true));
    EXPECT_TRUE(is_playing("click.wav"));
    // Other buttons never click; a caption never does.
    ui_sample(x, y);
    ui_sample(x, y, BUTTON_RIGHT_MASK | BUTTON_MIDDLE_MASK);
    EXPECT_FALSE(ui_text_button("Play", 0.75f, 50, true));
    ui_sample(x, y);
    ui_sample(x, y, BUTTON_LEFT_MASK);
    EXPECT_FALSE(ui_text_button("Play", 0.75f, 50, false));
}

TEST_F(UiTest, WindowButtonsUseTheWholeWindow) {
    // In a 1280 × 1024 window "Retry" (0.7, 40) sits at baseline 716.8, 100 wide.
    set_window(1280, 1024);
    ui_sample(640, 700);
    ui_sample(640, 700, BUTTON_LEFT_MASK);
    EXPECT_TRUE(ui_text_button_window("Retry", 0.7f, 40, true));
    EXPECT_FALSE(ui_text_button("Retry", 0.7f, 40, true));  // the frame's line is at 152 + 504
}

TEST_F(UiTest, IconButtonIsAHalfOpenSquareOfOneIconEdge) {
    struct Case {
        float x, y;
        bool clicks;
    };
    const Case cases[] = {
        {68.0f, 268.0f, true},     // top-left corner of [68, 132) × [268, 332)
        {67.9f, 300.0f, false},
        {131.9f, 331.9f, true},
        {132.0f, 300.0f, false},
        {100.0f, 332.0f, false},
    };
    for (const Case& c : cases) {
        ui_sample(c.x, c.y);
        ui_sample(c.x, c.y, BUTTON_LEFT_MASK);
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(ui_icon_hit(100, 300), c.clicks);
        EXPECT_EQ(ui_icon_button(100, 300), c.clicks);
        EXPECT_EQ(ui_mouse_in_icon(100, 300), c.clicks);  // hover uses the same square
    }
}

TEST_F(UiTest, SettingsTogglesSwitchToFixedLevels) {
    // Row from the music icon at (1000, 50): sound 70.4 to its left, fullscreen 140.8.
    auto click = [](float x, float y) {
        ui_sample(x, y);
        ui_sample(x, y, BUTTON_LEFT_MASK);
        ui_settings_toggles(1000, 50);
    };
    set_music_volume(0.3f);
    click(1000, 50);
    EXPECT_EQ(Audio.music_volume, 0.0f);
    click(1000, 50);
    EXPECT_EQ(Audio.music_volume, 0.7f);  // not the 0.3 the player had
    EXPECT_EQ(Mix_VolumeMusic(-1), 89);

    set_sound_volume(0.5f);
    click(1000 - 70.4f, 50);
    EXPECT_EQ(Audio.sound_volume, 0.0f);
    Mix_HaltChannel(-1);
    click(1000 - 70.4f, 50);
    EXPECT_EQ(Audio.sound_volume, 0.8f);
    EXPECT_EQ(Audio.music_volume, 0.7f);
    EXPECT_TRUE(playing().empty());  // toggles make no click

    click(1000 - 140.8f, 50);
    EXPECT_TRUE(App.fullscreen);
    click(1000 - 140.8f, 50);
    EXPECT_FALSE(App.fullscreen);
    // Between the icons (the 6.4-pixel gap) nothing switches.
    click(1000 - 35.0f, 50);
    EXPECT_EQ(Audio.music_volume, 0.7f);
    EXPECT_EQ(Audio.sound_volume, 0.8f);
}

TEST_F(UiTest, RefusedClickSoundIsReportedAndTheClickStillCounts) {
    Mix_AllocateChannels(0);  // no channel to play on
    Audio.refusals_quiet_until_ms = 0;  // no refusal reported in the last second
    ui_sample(640, 500);
    ui_sample(640, 500, BUTTON_LEFT_MASK);
    testing::internal::CaptureStdout();
    bool clicked = ui_text_button("Play", 0.75f, 50, true);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(clicked);
    EXPECT_NE(out.find("Failed to play sound effect: "), std::string::npos) << out;
}
