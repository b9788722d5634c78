// The Options page driven headless through the input snapshot: the volume sliders by mouse
// (5 % steps, the sample effect on letting go, the level the title toggles then restore), by
// "-" and "+" and by the keyboard; the top speed and "Reset to defaults"; and rebinding a key
// (a taken or kept key refused with a word, Escape cancelling), each kept in settings.dat.
#include <string>

#include "platform/kept_file.h"
#include "platform/settings.h"
#include "screens/options_page.h"
#include "support/test_support.h"
#include "test_ui_fixture.h"

namespace {

class OptionsTest : public UiTest {
protected:
    std::string dir;

    void SetUp() override {
        UiTest::SetUp();
        // The sounds come from the build tree; the settings go to a folder of the test's own.
        for (const char* name : {"click.wav", "coin_collect.wav"}) ASSERT_NE(load_sound(name, nullptr, nullptr), nullptr);
        dir = make_temp_dir();
        App.base_path = (char*)dir.c_str();
        settings_defaults(&settings);
        set_music_volume(0.7f);
        set_sound_volume(0.8f);
        options_page_open();
    }
    void TearDown() override {
        kept_file_flush();
        settings_defaults(&settings);
        UiTest::TearDown();
    }

    // One step of the page with this input; the sounds it starts are the only ones playing after.
    bool step(float x, float y, uint32_t buttons = 0, std::initializer_list<Key> keys = {}) {
        Mix_HaltChannel(-1);
        ui_sample(x, y, buttons, keys);
        return options_page_update();
    }
    void click(const Rect& r) {
        float x = r.x + r.w / 2, y = r.y + r.h / 2;
        step(x, y);
        step(x, y, BUTTON_LEFT_MASK);
        step(x, y);
    }
    bool press(Key k) {
        bool left = step(10, 10, 0, {k});
        step(10, 10);
        return left;
    }
    Settings on_file() {
        kept_file_flush();
        Settings s = {};
        EXPECT_TRUE(settings_read((dir + "settings.dat").c_str(), &s));
        return s;
    }
};

TEST_F(OptionsTest, DraggingASliderSetsItsVolumeInFivePercentStepsAndTheSamplePlaysOnLettingGo) {
    Rect bar = options_slider_rect(OPTIONS_ROW_SOUND);
    float mid = bar.y + bar.h / 2;
    step(bar.x + 2, mid);
    step(bar.x + 2, mid, BUTTON_LEFT_MASK);
    EXPECT_FLOAT_EQ(Audio.sound_volume, 0.0f);
    step(bar.x + bar.w * 0.43f, mid, BUTTON_LEFT_MASK);  // held and moved: 43 % lands on 45 %
    EXPECT_FLOAT_EQ(Audio.sound_volume, 0.45f);
    step(bar.x + bar.w * 2, mid + 200, BUTTON_LEFT_MASK);  // past the end and off the bar, still held
    EXPECT_FLOAT_EQ(Audio.sound_volume, 1.0f);
    step(bar.x + bar.w * 0.43f, mid, BUTTON_LEFT_MASK);
    EXPECT_FALSE(is_playing("coin_collect.wav")) << "no sample while the slider is held";
    step(bar.x + bar.w * 0.43f, mid);
    EXPECT_TRUE(is_playing("coin_collect.wav")) << "the sample on letting go";
    EXPECT_FLOAT_EQ(on_file().sound_level, 0.45f);

    // The title toggles: off mutes, on comes back at the slider's level, not at 0.8.
    float rx = 600, y = 300, sound_x = rx - 1.1f * ui_icon_size();
    for (float expected : {0.0f, 0.45f}) {
        ui_sample(sound_x, y);
        ui_settings_toggles(rx, y);
        ui_sample(sound_x, y, BUTTON_LEFT_MASK);
        ui_settings_toggles(rx, y);
        EXPECT_FLOAT_EQ(Audio.sound_volume, expected);
    }
    EXPECT_FLOAT_EQ(Audio.music_volume, 0.7f) << "the other slider untouched";
}

// "-" and "+" (the pad's way too) and the keyboard's arrows step by 5 % and stop at the ends;
// Return cycles the top speed; "Reset to defaults" brings back every default.
TEST_F(OptionsTest, StepsKeysTopSpeedAndResetToDefaults) {
    set_music_volume(0.05f);
    click(options_step_rect(OPTIONS_ROW_MUSIC, -1));
    EXPECT_FLOAT_EQ(Audio.music_volume, 0.0f);
    click(options_step_rect(OPTIONS_ROW_MUSIC, -1));
    EXPECT_FLOAT_EQ(Audio.music_volume, 0.0f) << "stops at 0";
    EXPECT_FLOAT_EQ(settings.music_level, 0.7f) << "muting by slider keeps the level a toggle restores";
    set_sound_volume(0.95f);
    click(options_step_rect(OPTIONS_ROW_SOUND, 1));
    click(options_step_rect(OPTIONS_ROW_SOUND, 1));
    EXPECT_FLOAT_EQ(Audio.sound_volume, 1.0f) << "stops at 100 %";

    press(KEY_DOWN);  // the first arrow lands on the music row
    press(KEY_RIGHT);
    EXPECT_FLOAT_EQ(Audio.music_volume, 0.05f);
    press(KEY_DOWN);
    press(KEY_LEFT);
    EXPECT_FLOAT_EQ(Audio.sound_volume, 0.95f);

    press(KEY_DOWN);
    press(KEY_DOWN);  // the top speed
    press(KEY_RETURN);
    EXPECT_EQ(settings.top_speed, 5);
    EXPECT_EQ(on_file().top_speed, 5);
    click(options_value_rect(OPTIONS_ROW_SPEED));
    EXPECT_EQ(settings.top_speed, 3);
    click(options_value_rect(OPTIONS_ROW_SPEED));

    settings.keys[ACTION_PAUSE] = KEY_K;
    click(options_value_rect(OPTIONS_ROW_RESET));
    EXPECT_EQ(settings.top_speed, 3);
    EXPECT_EQ(settings.keys[ACTION_PAUSE], KEY_P);
    EXPECT_FLOAT_EQ(Audio.music_volume, 0.7f);
    EXPECT_FLOAT_EQ(Audio.sound_volume, 0.8f);
    EXPECT_EQ(on_file().top_speed, 3);
    EXPECT_TRUE(press(KEY_ESCAPE)) << "Escape leaves the page";
}

TEST_F(OptionsTest, ATakenOrKeptKeyIsRefusedWithAWordAndEscapeCancels) {
    click(options_value_rect(OPTIONS_ROW_KEYS));
    ASSERT_EQ(options_page.view, OPTIONS_KEYS);
    click(options_key_rect(ACTION_PAUSE));
    ASSERT_EQ(options_page.capturing, ACTION_PAUSE);
    struct Case {
        Key key;
        const char* word;
    };
    const Case refused[] = {
        {KEY_W, "W is taken by Pan up: choose another"},
        {KEY_F3, "F3 is taken by Statistics: choose another"},
        {KEY_LEFT, "Left is kept by the game: choose another"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.word);
        press(c.key);
        EXPECT_STREQ(options_page.message, c.word);
        EXPECT_EQ(options_page.capturing, ACTION_PAUSE) << "still waiting";
        EXPECT_EQ(settings.keys[ACTION_PAUSE], KEY_P);
    }
    EXPECT_FALSE(press(KEY_ESCAPE)) << "Escape cancels the wait, not the page";
    EXPECT_EQ(options_page.capturing, -1);
    EXPECT_EQ(options_page.view, OPTIONS_KEYS);
    EXPECT_EQ(settings.keys[ACTION_PAUSE], KEY_P);

    // By keyboard this time: the 16th action is Pause (second column, sixth row).
    for (int i = 0; i <= ACTION_PAUSE; i++) press(KEY_DOWN);
    ASSERT_EQ(options_page.selected, ACTION_PAUSE);
    press(KEY_RETURN);
    ASSERT_EQ(options_page.capturing, ACTION_PAUSE);
    press(KEY_K);
    EXPECT_EQ(options_page.capturing, -1);
    EXPECT_EQ(settings.keys[ACTION_PAUSE], KEY_K);
    EXPECT_EQ(on_file().keys[ACTION_PAUSE], KEY_K);
    EXPECT_FALSE(press(KEY_ESCAPE)) << "back to the main view first";
    EXPECT_EQ(options_page.view, OPTIONS_MAIN);
    EXPECT_TRUE(press(KEY_ESCAPE));
}

}  // namespace
