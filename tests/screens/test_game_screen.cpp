// The game screen's step, headless: the order of tools, countdown, banner and simulation,
// pausing (which freezes everything but the pause keys and the overlay), and game over
// (which freezes everything but "Retry" and "Menu").
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include "platform/audio.h"
#include "app/main_loop.h"
#include "assets/assets.h"
#include "assets/pack.h"
#include "game/test_level_fixture.h"
#include "game/waves.h"
#include "game/tools.h"
#include "platform/settings.h"
#include "screens/game_screen.h"
#include "screens/hud.h"

namespace {

class GameScreen : public GardenTest {
  protected:
    void SetUp() override {
        GardenTest::SetUp();
        game_screen_install_hooks();
        home_tree = game_start();  // again, now that the screen's reset hook is in place
        game.garden_timer = 100;
    }
    void step(const StepInput& in = {}) {
        sample_input(in);
        cursor_reset();
        game_update(DT);
    }
    void steps(int n) {
        for (int i = 0; i < n; i++) step();
    }
    void press(Key k) {
        step({.keys = {k}});
        step();
    }
    void start_battle() {
        game.garden_timer = 0.5f * DT;
        step();
        ASSERT_EQ(game.phase, PHASE_BATTLE);
    }
};

TEST_F(GameScreen, GameStartClearsPauseGameOverAndBanner) {
    game_screen.paused = game_screen.game_over = true;
    show_banner("WAVE COMPLETE!", Color{1, 1, 0, 1}, nullptr);
    game_screen.banner.alpha = 0.3f;
    game_start();
    EXPECT_FALSE(game_screen.paused);
    EXPECT_FALSE(game_screen.game_over);
    EXPECT_EQ(game_screen.banner.text.length, 0u);
    EXPECT_EQ(game_screen.banner.alpha, 1.0f);
}

TEST_F(GameScreen, BattleBannerHoldsThreeAndAHalfSecondsThenFadesOverTwo) {
    game.garden_timer = 1.5f * DT;
    step();
    EXPECT_EQ(game.phase, PHASE_GARDEN);
    step();
    ASSERT_EQ(game.phase, PHASE_BATTLE);
    EXPECT_EQ(game.wave_number, 1);
    EXPECT_STREQ(game_screen.banner.text.c_str(), "GET READY! THEY HAVE ARRIVED...");
    const float* c = game_screen.banner.colour;
    EXPECT_EQ((std::vector<float>{c[0], c[1], c[2]}), (std::vector<float>{1, 1, 0}));

    // The step that started the battle also ran the banner once.
    steps(208);  // 3.48 s
    EXPECT_EQ(game_screen.banner.alpha, 1.0f);
    steps(2 + 60);  // one second into the fade
    EXPECT_NEAR(game_screen.banner.alpha, 0.5f, 0.02f);
    steps(58);
    EXPECT_GT(game_screen.banner.text.length, 0u);
    steps(4);
    EXPECT_EQ(game_screen.banner.text.length, 0u);
}

TEST_F(GameScreen, SummoningBellStartsItsBattleInTheSameStep) {
    press(KEY_9);
    ASSERT_EQ(game.selected_tool, TOOL_SUMMONING_BELL);
    step({.buttons = BUTTON_LEFT});  // on the field: tools run before the countdown
    EXPECT_EQ(game.phase, PHASE_BATTLE);
    EXPECT_EQ(game.wave_number, 1);
}

TEST_F(GameScreen, PauseFreezesCountdownBannerAndFieldUntilResumed) {
    show_banner("HELLO", Color{1, 1, 1, 1}, nullptr);
    int64_t shot = (int64_t)(spawn_projectile(ENTITY_POLLEN, 100, 100, home_tree) - entity_pool.items.items);
    step();
    press(KEY_P);  // the step that pauses still runs its simulation first
    ASSERT_TRUE(game_screen.paused);
    float timer = game.garden_timer, hold = game_screen.banner.hold_timer;
    Vec2 at = entity_get(shot)->position;
    steps(120);
    EXPECT_EQ(game.garden_timer, timer);
    EXPECT_EQ(game_screen.banner.hold_timer, hold);
    EXPECT_EQ(entity_get(shot)->position.x, at.x);
    EXPECT_EQ(entity_get(shot)->position.y, at.y);

    press(KEY_ESCAPE);  // either key toggles
    EXPECT_FALSE(game_screen.paused);
    steps(30);
    EXPECT_LT(game.garden_timer, timer);
    EXPECT_LT(game_screen.banner.hold_timer, hold);
    EXPECT_NE(entity_get(shot)->position.x, at.x);

    press(KEY_ESCAPE);
    EXPECT_TRUE(game_screen.paused);
}

TEST_F(GameScreen, PauseButtonOnlyPausesAndTheKeysStillResume) {
    Vec2 button = pause_button_centre();
    step({.mouse_x = button.x, .mouse_y = button.y, .buttons = BUTTON_LEFT});
    ASSERT_TRUE(game_screen.paused);
    step({.mouse_x = button.x, .mouse_y = button.y});
    step({.mouse_x = button.x, .mouse_y = button.y, .buttons = BUTTON_LEFT});
    EXPECT_TRUE(game_screen.paused);  // a second click does not resume
    press(KEY_P);
    EXPECT_FALSE(game_screen.paused);
}

// The speed button beside the pause button and F step 1x, 2x, 3x and round again. A click on
// the button never reaches the field behind it, even with a plant in hand.
TEST_F(GameScreen, SpeedButtonAndFStepThroughTheSpeedsAndTheClickStaysOffTheField) {
    active_screen = ScreenGame;
    game_speed_reset();
    EXPECT_EQ(game_steps_per_tick(), 1);
    game.money = 1000;
    game.selected_tool = 0;  // a daisy in hand
    uint64_t entities = entity_pool.items.count - entity_pool.free_set.count;
    Vec2 button = hud_speed_button_centre();
    EXPECT_NEAR(pause_button_centre().x - button.x, 70.4f, 0.01f) << "an icon and a tenth left of pause";
    step({.mouse_x = button.x, .mouse_y = button.y});
    step({.mouse_x = button.x, .mouse_y = button.y, .buttons = BUTTON_LEFT});
    EXPECT_EQ(game_steps_per_tick(), 2);
    EXPECT_EQ(game.money, 1000) << "nothing bought under the button";
    EXPECT_EQ(entity_pool.items.count - entity_pool.free_set.count, entities);
    EXPECT_EQ(game.selected_tool, 0) << "the daisy is still in hand";
    press(KEY_F);
    EXPECT_EQ(game_steps_per_tick(), 3);
    press(KEY_P);  // paused: one step per tick, and the keys do not change the speed
    EXPECT_EQ(game_steps_per_tick(), 1);
    press(KEY_F);
    press(KEY_P);
    EXPECT_EQ(game_steps_per_tick(), 3) << "pausing keeps the chosen speed for afterwards";
    press(KEY_F);
    EXPECT_EQ(game_steps_per_tick(), 1);
    game_screen.speed = 3;
    game_screen.game_over = true;
    EXPECT_EQ(game_steps_per_tick(), 1) << "game over runs at real time";
    game_screen.game_over = false;
    active_screen = ScreenMenu;
    EXPECT_EQ(game_steps_per_tick(), 1) << "the menu runs at real time";
    game_speed_reset();
}

// Losing the focus pauses a running game as Escape does; nothing else reacts to it.
TEST_F(GameScreen, FocusLossPausesARunningGameOnly) {
    active_screen = ScreenMenu;
    game_focus_lost();
    EXPECT_FALSE(game_screen.paused) << "not on the menu";
    active_screen = ScreenGame;
    game_screen.game_over = true;
    game_focus_lost();
    EXPECT_FALSE(game_screen.paused) << "not after game over";
    game_screen.game_over = false;
    game_focus_lost();
    EXPECT_TRUE(game_screen.paused);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    game_focus_lost();
    EXPECT_TRUE(game_screen.paused) << "a second loss does not resume";
    active_screen = ScreenMenu;
}

TEST_F(GameScreen, GameOverOnceTheTreeHasLessThanOneHealthAndCountsTheLostBattle) {
    start_battle();
    Entity* tree = entity_get(home_tree);
    tree->health = 0.5f;  // shown as 1: still standing
    steps(3);
    EXPECT_FALSE(game_screen.game_over);

    entity_get(home_tree)->health = 0;
    for (int i = 0; i < 3 && !game_screen.game_over; i++) step();
    ASSERT_TRUE(game_screen.game_over);
    EXPECT_EQ(game.wave_number, 1);  // the battle that was lost
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(GameScreen, GameOverFreezesEverythingAndIgnoresThePauseKeys) {
    int64_t shot = (int64_t)(spawn_projectile(ENTITY_POLLEN, 100, 100, home_tree) - entity_pool.items.items);
    show_banner("HELLO", Color{1, 1, 1, 1}, nullptr);
    entity_get(home_tree)->health = 0;
    for (int i = 0; i < 3 && !game_screen.game_over; i++) step();
    ASSERT_TRUE(game_screen.game_over);
    float timer = game.garden_timer, hold = game_screen.banner.hold_timer;
    Vec2 at = entity_get(shot)->position;

    press(KEY_ESCAPE);
    press(KEY_P);
    press(KEY_9);
    steps(60);
    EXPECT_FALSE(game_screen.paused);
    EXPECT_TRUE(game_screen.game_over);
    EXPECT_EQ(game.selected_tool, -1);
    EXPECT_EQ(game.garden_timer, timer);
    EXPECT_EQ(game_screen.banner.hold_timer, hold);
    EXPECT_EQ(entity_get(shot)->position.x, at.x);
}

// Fast-forward speeds up the simulation only: what the player steers (keyboard pan, Q/E zoom,
// the camera's easing) and the money counter's count-up and fade move the same in one second
// of real time at 1x and at 3x, while the garden countdown runs three times as fast.
TEST_F(GameScreen, PanZoomAndTheMoneyCounterFollowRealTimeAtEverySpeed) {
    struct Seen {
        Camera camera;
        int32_t money_display;
        Color money_colour;
        float garden_timer;
    };
    auto one_real_second = [&](int32_t speed) {
        home_tree = game_start();
        game.garden_timer = 100;
        game.money += 20000;  // a big bonus: the counter counts up in green for over a second
        active_screen = ScreenGame;
        game_screen.speed = speed;
        float accumulator = 0;
        // D for the first ten ticks, Q for the first five: short enough that neither the field's
        // edge nor the zoom's limit is reached at either speed.
        static int tick;
        for (tick = 0; tick < 60; tick++) {
            accumulator += DT;
            run_due_steps(&accumulator, DT, [](float dt) {
                if (tick < 5) sample_input({.keys = {KEY_D, KEY_Q}});
                else if (tick < 10) sample_input({.keys = {KEY_D}});
                else sample_input({});
                cursor_reset();
                game_update(dt);
            });
        }
        active_screen = ScreenMenu;
        return Seen{game.camera, game.money_display, game.money_colour, game.garden_timer};
    };
    Seen normal = one_real_second(1), fast = one_real_second(3);
    EXPECT_NEAR(100 - fast.garden_timer, 3 * (100 - normal.garden_timer), 1e-3f) << "the simulation ran at 3x";
    EXPECT_LT(normal.camera.centre_target.x, (float)(TILE_UNITS * level.width)) << "short of the edge";
    EXPECT_GT(normal.camera.zoom_target, 0.25f) << "short of the limit";
    EXPECT_LT(normal.camera.zoom_target, 0.5f);
    EXPECT_EQ(fast.camera.centre_target.x, normal.camera.centre_target.x) << "pan";
    EXPECT_EQ(fast.camera.centre.x, normal.camera.centre.x) << "pan easing";
    EXPECT_EQ(fast.camera.zoom_target, normal.camera.zoom_target) << "Q zoom";
    EXPECT_EQ(fast.camera.zoom, normal.camera.zoom) << "zoom easing";
    EXPECT_LT(normal.money_display, game.money) << "still counting after a second";
    EXPECT_EQ(fast.money_display, normal.money_display) << "the counter's count-up";
    EXPECT_EQ(fast.money_colour.r, normal.money_colour.r) << "the counter's fade";
    game_speed_reset();
}

// With the top speed at 5x the cycle is 1x, 2x, 5x and round; a fast-forward key moved on the
// Options page drives it and the old one no longer does.
TEST_F(GameScreen, TopSpeedFiveCyclesOneTwoFiveOnTheChosenKey) {
    active_screen = ScreenGame;
    game_speed_reset();
    settings.top_speed = SETTINGS_SPEED_FAST;
    settings.keys[ACTION_FAST_FORWARD] = KEY_G;
    press(KEY_F);
    EXPECT_EQ(game_steps_per_tick(), 1) << "F is no longer fast-forward";
    for (int32_t expected : {2, 5, 1}) {
        press(KEY_G);
        EXPECT_EQ(game_steps_per_tick(), expected);
    }
    settings_defaults(&settings);
    game_speed_reset();
    active_screen = ScreenMenu;
}

// A new game from the menu starts at 1x ("Retry" is checked with the overlays).
TEST_F(GameScreen, ANewGameStartsAtOneTimes) {
    active_screen = ScreenGame;
    game_screen.speed = 3;
    game_start();
    EXPECT_EQ(game_steps_per_tick(), 1);
    active_screen = ScreenMenu;
}

}  // namespace

// The banner's text is the game's own allocation: leaving the game (and shut-down, which
// unloads it) hands it back, so a leak check at exit finds nothing.
class GameUnload : public GameScreen {};

TEST_F(GameUnload, ReleasesTheBannerText) {
    show_banner("WAVE COMPLETE!", Color{1, 1, 0, 1}, nullptr);
    ASSERT_NE(game_screen.banner.text.data, nullptr);
    game_unload();
    EXPECT_EQ(game_screen.banner.text.data, nullptr);
    EXPECT_EQ(game_screen.banner.text.capacity, 0u);
}

// What the player hears, with the game's real music from the pack on the dummy driver (its
// music thread runs in real time, so a cross-fade's fade-out takes its real four seconds).
// The game screen opens to "garden.ogg", as the main loop's screen switch starts it.
class GameMusic : public GameScreen {
  protected:
    Music__Type *garden = nullptr, *battle_01 = nullptr, *battle_02 = nullptr, *menu_track = nullptr;

    void SetUp() override {
        GameScreen::SetUp();
        load_pack_ex(VW_SOURCE_DIR "/assets.npak", nullptr);
        garden = load_music("garden.ogg", nullptr, nullptr);
        battle_01 = load_music("battle_01.ogg", nullptr, nullptr);
        battle_02 = load_music("battle_02.ogg", nullptr, nullptr);
        menu_track = load_music("menu.ogg", nullptr, nullptr);
        ASSERT_TRUE(garden && battle_01 && battle_02 && menu_track) << "the pack's four pieces";
        // Told apart by their lengths.
        ASSERT_NE(Mix_MusicDuration(garden->music), Mix_MusicDuration(battle_01->music));
        ASSERT_NE(Mix_MusicDuration(garden->music), Mix_MusicDuration(battle_02->music));
        ASSERT_NE(Mix_MusicDuration(menu_track->music), Mix_MusicDuration(garden->music));
        play_music_looping(garden);
    }
    void TearDown() override {
        stop_music();
        release_assets();
        free_pack();
        GameScreen::TearDown();
    }
    static bool playing(const Music__Type* piece) {
        return Mix_PlayingMusic() && Mix_MusicDuration(nullptr) == Mix_MusicDuration(piece->music);
    }
    // Steps the game (and the per-step music poll) until the cross-fade has handed over, at
    // most `seconds` of real time.
    bool crossfade_done(float seconds) {
        for (int i = 0; i < (int)(seconds * 100); i++) {
            audio_update();
            step();
            if (!Audio.hook_registered) return true;
            SDL_Delay(10);
        }
        return false;
    }
};

TEST_F(GameMusic, BattleTrackWhenTheGardenEndsGardenTrackAfterTheWin) {
    start_battle();
    EXPECT_TRUE(playing(garden)) << "the garden piece fades out first";
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    EXPECT_TRUE(Audio.pending_music == battle_01 || Audio.pending_music == battle_02);
    ASSERT_TRUE(crossfade_done(6));
    EXPECT_TRUE(playing(battle_01) || playing(battle_02)) << "a battle piece fades in";
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);

    // The field is cleared and every group done: the wave is won.
    for (u64 i = 0; i < entity_pool.items.count; i++)
        if (entity_pool.items[i].alive && entity_pool.items[i].category == CAT_ENEMY) entity_release((int64_t)i);
    for (WaveGroup& g : game.groups) g.state = GROUP_DONE;
    for (int i = 0; i < 3 && game.phase == PHASE_BATTLE; i++) step();
    ASSERT_EQ(game.phase, PHASE_GARDEN);
    EXPECT_EQ(Audio.pending_music, garden);
    ASSERT_TRUE(crossfade_done(6));
    EXPECT_TRUE(playing(garden)) << "the garden piece again";
}

TEST_F(GameMusic, PauseHoldsTheMusicAndResumeGoesOn) {
    press(KEY_P);
    ASSERT_TRUE(game_screen.paused);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    EXPECT_TRUE(playing(garden)) << "held, not stopped";
    press(KEY_P);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_TRUE(playing(garden));
}

TEST_F(GameMusic, GameOverFallsSilentAndTheMenuPlaysItsOwnPiece) {
    start_battle();
    entity_get(home_tree)->health = 0;
    for (int i = 0; i < 3 && !game_screen.game_over; i++) step();
    ASSERT_TRUE(game_screen.game_over);
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_EQ(Audio.pending_music, nullptr) << "the battle piece that was waiting never starts";
    SDL_Delay(100);
    audio_update();
    EXPECT_FALSE(Mix_PlayingMusic());

    // "Menu" asks for the title screen; the next step's switch starts its piece.
    active_screen = ScreenGame;
    requested_screen = ScreenMenu;
    game_screen.speed = 3;
    apply_requested_screen();
    EXPECT_TRUE(playing(menu_track));
    EXPECT_EQ(game_screen.speed, 1) << "leaving the game drops the fast-forward";
    apply_requested_screen();  // asked again: not restarted
    EXPECT_TRUE(playing(menu_track));
    active_screen = requested_screen = ScreenMenu;
}
