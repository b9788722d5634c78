// Shared by the level, wave and tool tests: level pictures written as text, a small garden
// built without textures, and input driven through the snapshot the main loop would take.
#pragma once

#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "anim/effects.h"
#include "app/app.h"
#include "core/step.h"
#include "platform/input.h"
#include "core/random.h"
#include "screens/game_screen.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/tools.h"
#include "game/run.h"
#include "game/waves.h"
#include "screens/field_camera.h"
#include "screens/hud.h"
#include "render/frame.h"

// One character per pixel: 'g' grass, 'd' dirt, 'k' dark dirt, 'w' white, anything else an
// unknown colour. Keeps its pixels alive for as long as the bitmap is used.
struct LevelPicture {
    std::vector<uint8_t> pixels;
    LevelBMP bitmap{};

    explicit LevelPicture(std::initializer_list<const char*> rows) {
        int32_t height = (int32_t)rows.size();
        int32_t width = height ? (int32_t)strlen(*rows.begin()) : 0;
        for (const char* row : rows) {
            for (int32_t x = 0; x < width; x++) {
                const uint8_t* rgba = colour_of(row[x]);
                for (int k = 0; k < 4; k++) pixels.push_back(rgba[k]);
            }
        }
        bitmap = LevelBMP{width, height, pixels.data()};
    }
    // A width x height picture of one character.
    LevelPicture(int32_t width, int32_t height, char c) {
        for (int32_t i = 0; i < width * height; i++) {
            const uint8_t* rgba = colour_of(c);
            for (int k = 0; k < 4; k++) pixels.push_back(rgba[k]);
        }
        bitmap = LevelBMP{width, height, pixels.data()};
    }

    static const uint8_t* colour_of(char c) {
        static const uint8_t unknown[4] = {0x10, 0x20, 0x30, 0xFF};
        switch (c) {
        case 'w': return tile_colours[TILE_NONE].rgba;
        case 'd': return tile_colours[TILE_DIRT].rgba;
        case 'k': return tile_colours[TILE_DARK_DIRT].rgba;
        case 'g': return tile_colours[TILE_GRASS].rgba;
        default: return unknown;
        }
    }
};

// Tileset sizes by TileType: every type an auto-tile sheet (15 x 3 cells), or five plain variants.
inline const TilesetSize AUTO_SHEETS[TILE_TYPE_COUNT] = {{0, 0}, {3840, 768}, {3840, 768}, {3840, 768}};
inline const TilesetSize PLAIN_SHEETS[TILE_TYPE_COUNT] = {{0, 0}, {1280, 256}, {1280, 256}, {1280, 256}};

// Input as the main loop would sample it for one step.
struct StepInput {
    std::initializer_list<Key> keys = {};
    float mouse_x = 640, mouse_y = 360;  // the window centre: the field, away from the HUD
    uint32_t buttons = 0;                // SDL mask: 1 left, 2 middle, 4 right
    float dx = 0, dy = 0;
    float wheel_y = 0;
};
enum : uint32_t { BUTTON_LEFT = 1, BUTTON_MIDDLE = 2, BUTTON_RIGHT = 4 };

inline void sample_input(const StepInput& in) {
    uint8_t scancodes[SDL_NUM_SCANCODES] = {};
    for (Key k : in.keys) scancodes[key_scancode(k)] = 1;
    input_end_step();
    input_sample(scancodes, SDL_NUM_SCANCODES, in.mouse_x, in.mouse_y, in.dx, in.dy, in.buttons);
    input_set_wheel(0, in.wheel_y);
}

// The clock reseed the game uses, kept before any test replaces it (function pointers are
// constant-initialised, so this copy sees the game's own value).
inline const ReseedFn clock_reseed = level_reseed_hook;

// The picture the fixtures' garden is built from by game_start, and the tileset sizes it is
// built with (null: the tilesets' own textures).
inline LevelPicture* fixture_picture = nullptr;
inline const TilesetSize* fixture_sheets = nullptr;

// The garden every field fixture (headless or drawn) plays on: game_start builds `picture`
// with `sheets` on Normal, from clean input and field view, the generator seeded and no clock
// reseed. The game screen's hooks are the caller's to set before.
inline void fixture_garden_hooks(LevelPicture* picture, const TilesetSize* sheets) {
    fixture_picture = picture;
    fixture_sheets = sheets;
    level_reseed_hook = [] { rng::srand(12345); };
    level_load_hook = [](const char*, uint32_t seed) { level_build(fixture_picture->bitmap, seed, fixture_sheets); };
}
// The player's part of a running game's step, as the game screen runs it: the HUD's input,
// then the actions (nothing when the pause button was pressed).
inline void player_input(float dt) {
    StepActions a;
    if (!hud_input_step(dt, &a)) return;
    player_actions_step(a, dt, App.step_in_tick == 0);
    hud_cursor_update(a);
}
inline int64_t fixture_garden_start(LevelPicture* picture, const TilesetSize* sheets) {
    memset(&Input, 0, sizeof Input);
    difficulty = difficulty_normal;
    field_view = FieldView{};
    fixture_garden_hooks(picture, sheets);
    return game_start();
}
// Puts back the game's own level loader and reseed, and clears the game screen's hooks.
inline void fixture_garden_end() {
    level_load_hook = level_load;
    level_reseed_hook = clock_reseed;
    fixture_picture = nullptr;
    fixture_sheets = nullptr;
    game_screen_hooks = GameScreenHooks{};
}

// A fresh game on a small all-grass garden (or the picture given), on Normal, with the
// generator seeded and no clock reseed; no window, no textures, no game screen. The mixer is
// open on the dummy driver: tools, waves and entities play sounds whenever the pack has them.
class GardenTest : public ::testing::Test {
protected:
    static constexpr float DT = STEP_SECONDS;
    LevelPicture picture{12, 12, 'g'};
    int64_t home_tree = -1;
    FatalErrorBoxFn saved_fatal_error_box = nullptr;

    void SetUp() override {
        run_hooks_install();  // the engine's sounds and clips, by name
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
        // A fatal error must end the test, not wait on a message box nobody can click.
        saved_fatal_error_box = fatal_error_box;
        fatal_error_box = [](const char*, const char* message, SDL_Window*) {
            fprintf(stderr, "fatal error: %s\n", message);
        };
        App.window = nullptr;
        App.window_width = WINDOW_WIDTH;
        App.window_height = WINDOW_HEIGHT;
        game_screen_hooks = GameScreenHooks{};
        home_tree = fixture_garden_start(&picture, AUTO_SHEETS);
    }
    void TearDown() override {
        fixture_garden_end();
        fatal_error_box = saved_fatal_error_box;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        entities_clear();  // the records point into the animation sets released next
        release_assets();  // whatever the game fetched by name during the test
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Rebuilds the game on another picture.
    void restart_on(std::initializer_list<const char*> rows) {
        picture = LevelPicture(rows);
        home_tree = game_start();
    }

    // One input step as the main loop and the game screen run it, without the simulation.
    void input_step(const StepInput& in = {}) {
        sample_input(in);
        cursor_reset();
        player_input(DT);
    }

    // The window point over the centre of tile (col, row), with the camera settled where it is.
    Vec2 window_point_of_tile(int32_t col, int32_t row) {
        const Camera& cam = game.camera;
        float wx = TILE_UNITS * col + TILE_UNITS / 2.0f, wy = TILE_UNITS * row + TILE_UNITS / 2.0f;
        return Vec2{640 + (wx - cam.centre.x) * cam.zoom, 360 + (wy - cam.centre.y) * cam.zoom};
    }

    // A left click on tile (col, row): button down for one step, then up.
    void click_tile(int32_t col, int32_t row) {
        Vec2 p = window_point_of_tile(col, row);
        input_step({.mouse_x = p.x, .mouse_y = p.y, .buttons = BUTTON_LEFT});
        input_step({.mouse_x = p.x, .mouse_y = p.y});
    }

    // The game screen's order of one fixed step, minus drawing and pausing.
    RunEvents game_step(const StepInput& in = {}) {
        sample_input(in);
        cursor_reset();
        StepActions a;
        if (!hud_input_step(DT, &a)) return RunEvents{};
        RunEvents e = run_step(a, StepMarks{1, false, 0}, DT, true);
        hud_cursor_update(a);
        if (e.garden_began) last_win = e;
        return e;
    }
    RunEvents last_win = {};  // what game_step reported when a battle was last won

    int count_category(int32_t category) {
        int n = 0;
        for (u64 i = 0; i < entity_pool.items.count; i++) {
            const Entity& e = entity_pool.items[i];
            if (e.kind && e.alive && (e.category & category)) n++;
        }
        return n;
    }
};

// A 6 x 6 garden seen whole at the starting zoom, centred on (768, 768): the home tree covers
// tiles 1..4 in both directions, (5, 1) is dirt and (5, 2) has no picture.
class SmallGardenTest : public GardenTest {
protected:
    void SetUp() override {
        GardenTest::SetUp();
        restart_on({
            "gggggg",
            "gggggd",
            "gggggw",
            "gggggg",
            "gggggg",
            "gggggg",
        });
    }
};
