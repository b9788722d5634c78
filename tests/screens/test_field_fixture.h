// Shared by the field, HUD and game-screen drawing tests: the offscreen GL frame of the
// drawing tests, the interface font, the mixer on the dummy driver, and a small garden started
// by game_start with the game screen's hooks in place. Textures the screens fetch by name
// ("hud.png", tilesets, entity sheets) are filed in the asset cache as flat test pictures, so
// every pixel read back says which layer drew it. The camera starts at zoom 1 with world
// (W/2, H/2) at the window centre: a world point is the window pixel of the same coordinates.
#pragma once

#include <gtest/gtest.h>
#include <GL/glew.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "anim/effects.h"
#include "app/app.h"
#include "core/step.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "assets/assets.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/tools.h"
#include "game/waves.h"
#include "game/sim_fixture.h"
#include "game/test_level_fixture.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/render_fixture.h"
#include "render/text.h"
#include "screens/field_draw.h"
#include "screens/game_screen.h"
#include "screens/field_camera.h"
#include "screens/hud.h"
#include "screens/ui.h"

// Files a flat picture in the asset cache under `name`. A name already cached keeps its record
// (the level and the game screen may hold the pointer) and gets the new picture.
inline Texture__Type* cache_texture(const char* name, int w, int h, const std::function<Pixel(int, int)>& texel) {
    std::vector<Pixel> pixels((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) pixels[(size_t)y * w + x] = texel(x, y);
    Texture__Type* t = nullptr;
    if (auto* cached = dynamic_cast<Asset<Texture__Type*>*>(asset_lookup(name))) {
        if (!cached->value) cached->value = (Texture__Type*)calloc(1, sizeof(Texture__Type));
        t = cached->value;
        if (t->texture_id) glDeleteTextures(1, &t->texture_id);
    } else {
        auto* asset = new Asset<Texture__Type*>();
        asset->name = String::from(name);
        asset->path = String::from(name);
        asset->value = t = (Texture__Type*)calloc(1, sizeof(Texture__Type));
        register_asset(asset);
    }
    RenderTest::upload_texture(t, w, h, pixels);
    return t;
}

inline Texture__Type* cache_flat_texture(const char* name, int w, int h, Pixel colour) {
    return cache_texture(name, w, h, [colour](int, int) { return colour; });
}

// The fixture's "hud.png", 2048 x 640, one flat colour per region the screens use.
inline const Pixel HUD_MARKER = {255, 255, 255, 255};   // placement marker (0, 0, 256, 256)
inline const Pixel HUD_TOOLTIP = {255, 255, 255, 255};  // tooltip pieces (512, 0) .. (768, 256)
inline const Pixel HUD_LANE = {255, 0, 255, 255};       // lane marker (768, 0, 256, 256)
inline const Pixel HUD_ICON = {0, 255, 255, 255};       // icon row from (1024, 0)
inline const Pixel HUD_ICON_ALT = {255, 128, 0, 255};   // their second looks, one row down
inline const Pixel HUD_LOCKED = {255, 0, 0, 255};       // locked slot (0, 384)
inline const Pixel HUD_SLOT = {0, 255, 0, 255};         // slot icons (128 + 128 i, 384)
inline const Pixel HUD_GREYED = {128, 128, 128, 255};   // greyed slot icons (128 + 128 i, 512)
inline const Pixel HUD_CLEAR = {0, 0, 0, 0};            // slot frame, counters, cursors

inline Pixel hud_texel(int x, int y) {
    if (y < 256) {
        if (x < 256) return HUD_MARKER;
        if (x < 512) return HUD_CLEAR;
        if (x < 768) return HUD_TOOLTIP;
        if (x < 1024) return HUD_LANE;
        return y < 128 ? HUD_ICON : HUD_ICON_ALT;
    }
    if (y < 384) return HUD_CLEAR;
    if (x >= 1280) return HUD_CLEAR;
    if (y < 512) return x < 128 ? HUD_LOCKED : HUD_SLOT;
    return x < 128 ? HUD_CLEAR : HUD_GREYED;
}

// The picture the screen fixture's garden is built from (PLAIN tilesets: 1280 x 256 sheets).

class ScreenTest : public RenderTest {
  protected:
    static constexpr float DT = STEP_SECONDS;
    LevelPicture picture{3, 2, 'g'};
    int64_t home_tree = -1;

    static void SetUpTestSuite() {
        RenderTest::SetUpTestSuite();
        uint64_t size = 0;
        uint8_t* bytes = read_font_file(&size);
        ASSERT_NE(bytes, nullptr);
        ui.font = font_create(bytes, size, false, nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
        Mix_AllocateChannels(TEST_CHANNELS);
    }
    static void TearDownTestSuite() {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        font_destroy(ui.font);
        ui.font = nullptr;
        fixture_garden_end();
        effects_clear();
        field_view = FieldView{};  // later suites' clicks must not land through this suite's camera
        level_free();
        RenderTest::TearDownTestSuite();
    }

    void SetUp() override {
        RenderTest::SetUp();
        App.fullscreen = false;
        // Flat tilesets: dirt red, dark dirt blue, grass green; the border and shadow white.
        cache_flat_texture("tileset/dirt.png", 1280, 256, {200, 0, 0, 255});
        cache_flat_texture("tileset/dirt_dark.png", 1280, 256, {0, 0, 200, 255});
        cache_flat_texture("tileset/grass.png", 1280, 256, {0, 200, 0, 255});
        cache_flat_texture("border.png", 64, 32, {255, 255, 255, 255});
        game_assets.shadow_texture = cache_flat_texture("shadow.png", 64, 64, {255, 255, 255, 255});
        cache_texture("hud.png", 2048, 640, hud_texel);
        install_default_clips();

        game_screen_install_hooks();
        // The home tree stands at the field's centre, drawn only by tests that file its sheet.
        home_tree = fixture_garden_start(&picture, nullptr);
        look_at_window_pixels();
    }

    // Zoom 1 with world (W/2, H/2) at the window centre: world (x, y) is window pixel (x, y).
    static void look_at_window_pixels() {
        game.camera.centre = game.camera.centre_target = {W / 2.0f, H / 2.0f};
        game.camera.zoom = game.camera.zoom_target = 1.0f;
    }

    void rebuild(std::initializer_list<const char*> rows) {
        picture = LevelPicture(rows);
        fixture_picture = &picture;
        level_build(picture.bitmap, 1, nullptr);
    }

    // One fixed step of the game screen with this input.
    void step(const StepInput& in = {}) {
        sample_input(in);
        cursor_reset();
        game_update(DT);
    }

    static bool near(Pixel p, Pixel q, int tolerance = 3) {
        return abs(p.r - q.r) <= tolerance && abs(p.g - q.g) <= tolerance && abs(p.b - q.b) <= tolerance;
    }
};
