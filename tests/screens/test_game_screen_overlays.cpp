// The game screen's overlays with the real interface font: "Retry" and "Menu" at game over,
// "Resume", "Menu" and the volume toggles while paused, and the banner hidden under the
// pause overlay. Needs the X display of the drawing tests.
#include "platform/best_waves.h"
#include "screens/options_page.h"
#include "screens/test_field_fixture.h"

namespace {

class GameOverlays : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        requested_screen = active_screen = ScreenGame;
        Audio.music_volume = 0.7f;
        Audio.sound_volume = 0.8f;
    }
    void TearDown() override { requested_screen = active_screen = ScreenMenu; }

    // Where the window column of labels puts a label, as the update lays it out.
    static UiTextBox label_box(const char* first, float first_y, uint32_t first_size, const char* label, uint32_t size) {
        float running = 0;
        font_set_size(ui.font, first_size);
        UiTextBox box = ui_layout_text_window(first, first_y, &running);
        if (label == first) return box;
        font_set_size(ui.font, size);
        return ui_layout_text_window(label, -1, &running);
    }
    void click(float x, float y) {
        step({.mouse_x = x, .mouse_y = y});
        step({.mouse_x = x, .mouse_y = y, .buttons = BUTTON_LEFT});
    }
    void click_label(const UiTextBox& b) { click(b.x + 1, b.y - 1); }
};

TEST_F(GameOverlays, RetryStartsAgainAndMenuLeavesForTheTitle) {
    game_screen.game_over = true;
    game.money = 3;
    game.wave_number = 4;
    game_screen.speed = 3;  // lost at 3x: the new game starts at 1x all the same
    click_label(label_box("Retry", 0.7f, 40, "Retry", 40));
    EXPECT_FALSE(game_screen.game_over);
    EXPECT_EQ(game_steps_per_tick(), 1);
    EXPECT_EQ(game.money, 750);
    EXPECT_EQ(game.wave_number, 0);

    game_screen.game_over = true;
    click_label(label_box("Retry", 0.7f, 40, "Menu", 35));
    EXPECT_EQ(requested_screen, ScreenMenu);
    EXPECT_TRUE(game_screen.game_over);
}

// After a lost game, "Retry" starts the garden piece again from the silence of game over.
TEST_F(GameOverlays, RetryStartsTheGardenPieceAgain) {
    // The real piece, filed in the cache under its name for the rest of the process (the
    // drawing fixtures keep pointers into the cache, so it is not released here).
    Music__Type* garden = load_music("garden.ogg", nullptr, nullptr);
    if (!garden) {
        auto* asset = new Asset<Music__Type*>();
        asset->name = String::from("garden.ogg");
        asset->path = String::from(VW_SOURCE_DIR "/assets/music/garden.ogg");
        asset->value = garden = (Music__Type*)calloc(1, sizeof(Music__Type));
        garden->music = Mix_LoadMUS(asset->path.c_str());
        register_asset(asset);
    }
    ASSERT_NE(garden->music, nullptr) << Mix_GetError();
    game_screen.game_over = true;
    stop_music();
    click_label(label_box("Retry", 0.7f, 40, "Retry", 40));
    ASSERT_FALSE(game_screen.game_over);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(Mix_MusicDuration(nullptr), Mix_MusicDuration(garden->music));
    EXPECT_EQ(Mix_FadingMusic(), MIX_NO_FADING) << "at once, not faded";
    stop_music();
}

TEST_F(GameOverlays, PauseOverlayResumesLeavesAndTogglesTheVolumes) {
    game_screen.paused = true;
    click_label(label_box("Resume", 0.65f, 40, "Menu", 35));
    EXPECT_EQ(requested_screen, ScreenMenu);
    requested_screen = ScreenGame;

    // Switching a volume back on restores the game's level, not the one before.
    Vec2 music = game_toggle_centre(0), sound = game_toggle_centre(1);
    Audio.music_volume = 0.3f;
    click(music.x, music.y);
    EXPECT_EQ(Audio.music_volume, 0.0f);
    click(music.x, music.y);
    EXPECT_FLOAT_EQ(Audio.music_volume, 0.7f);
    click(sound.x, sound.y);
    EXPECT_EQ(Audio.sound_volume, 0.0f);
    click(sound.x, sound.y);
    EXPECT_FLOAT_EQ(Audio.sound_volume, 0.8f);
    // The icon squares are 64 wide and 1.1 icons apart: the gap between them hits nothing.
    click(music.x - 33, music.y);
    EXPECT_FLOAT_EQ(Audio.music_volume, 0.7f);
    EXPECT_FLOAT_EQ(Audio.sound_volume, 0.8f);
    EXPECT_TRUE(game_screen.paused);

    click_label(label_box("Resume", 0.65f, 40, "Resume", 40));
    EXPECT_FALSE(game_screen.paused);
}

TEST_F(GameOverlays, BannerShowsOverTheFieldButNotUnderThePauseOverlay) {
    show_banner("GET READY! THEY HAVE ARRIVED...", Color{1, 1, 0, 1}, nullptr);
    // Yellow, or yellow dimmed by the overlay: red and green alike, no blue.
    auto yellowish = [] {
        int n = 0;
        for (const Pixel& p : read_frame()) n += p.r > 40 && p.g > 40 && p.b < 20 && abs(p.r - p.g) < 12;
        return n;
    };
    game_draw();
    EXPECT_GT(yellowish(), 100);
    game_screen.paused = true;
    clear_frame();
    game_draw();
    EXPECT_EQ(yellowish(), 0);
}

// A battle that begins records its wave for the difficulty; the game-over overlay says
// "New best!" only when this game went past the record it started with.
TEST_F(GameOverlays, BattlesRecordTheirWaveAndGameOverSaysNewBestOnlyPastTheOldRecord) {
    best_waves = BestWaves{};
    best_waves.wave[1] = 3;
    difficulty = difficulty_normal;
    game_start();
    EXPECT_EQ(game_screen.best_before, 3u);
    for (uint32_t wave = 1; wave <= 4; wave++) {
        game.phase = PHASE_GARDEN;
        game.garden_timer = 0.001f;
        step({});
        EXPECT_EQ(game.wave_number, (int32_t)wave);
        EXPECT_EQ(best_waves.wave[1], wave < 3 ? 3u : wave);
    }
    auto yellow = [] {
        int n = 0;
        for (const Pixel& p : read_frame()) n += p.r > 200 && p.g > 200 && p.b < 40;
        return n;
    };
    game_screen.game_over = true;
    game.wave_number = 3;
    clear_frame();
    game_draw();
    EXPECT_EQ(yellow(), 0) << "equal to the record is not a new best";
    game.wave_number = 4;
    clear_frame();
    game_draw();
    EXPECT_GT(yellow(), 200);
    best_waves = BestWaves{};
}

}  // namespace

// The pause overlay's "Options" opens the page in place of its buttons; Escape goes back to
// the overlay, still paused, and only the next Escape resumes.
TEST_F(GameOverlays, PauseOptionsOpensThePageAndEscapeComesBackToTheOverlay) {
    game_screen.paused = true;
    UiTextBox entry = options_pause_entry_box();
    ASSERT_GT(entry.w, 0.0f);
    Vec2 full = game_toggle_centre(2);
    EXPECT_LT(entry.x + entry.w, full.x - ui_icon_size()) << "left of the toggles, clear of them";
    click_label(entry);
    ASSERT_TRUE(game_screen.options_open);
    step({.keys = {KEY_ESCAPE}});
    step({});
    EXPECT_FALSE(game_screen.options_open);
    EXPECT_TRUE(game_screen.paused) << "back on the overlay, not in the game";
    step({.keys = {KEY_ESCAPE}});
    EXPECT_FALSE(game_screen.paused);
}
