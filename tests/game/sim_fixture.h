// Shared by the entity tests: an empty field with only the home tree, the mixer open on the
// dummy driver, animation sets written in the test (so a test decides which clips a kind has),
// and sounds that stay on their channel long enough to be counted after the steps.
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

#include "anim/anim.h"
#include "anim/effects.h"
#include "app/app.h"
#include "core/step.h"
#include "platform/input.h"
#include "assets/assets.h"
#include "core/random.h"
#include "screens/game_screen.h"
#include "game/entity.h"
#include "game/entity_routines.h"
#include "game/level.h"
#include "game/tools.h"
#include "game/waves.h"
#include "screens/field_camera.h"
#include "support/test_support.h"

// One clip of an animation set written for a test: a single frame of `seconds`.
struct TestClip {
    const char* name;
    float seconds;
    bool loop;
};

inline std::string anm_text(std::initializer_list<TestClip> clips) {
    std::string text;
    for (const TestClip& c : clips) {
        char frame[64];
        snprintf(frame, sizeof frame, "CLIP 0 0 16 16 %g\n", c.seconds);
        text += std::string("BEGINANIM\nNAME ") + c.name + "\n" + (c.loop ? "LOOP\n" : "") + frame + "ENDANIM\n";
    }
    return text;
}

// Files the set under `name` in the asset cache, replacing whatever set was cached there, so
// the next spawn of a kind using it sees exactly these clips.
inline void install_anim_set(const char* name, const std::string& text) {
    AnimGroup* group = parse_anim_group(text.data(), text.size());
    if (auto* cached = dynamic_cast<Asset<AnimGroup*>*>(asset_lookup(name))) {
        anim_group_destroy(cached->value);
        cached->value = group;
        return;
    }
    auto* asset = new Asset<AnimGroup*>();
    asset->name = String::from(name);
    asset->path = String::from(name);
    asset->value = group;
    register_asset(asset);
}

inline void set_clips(int32_t kind, std::initializer_list<TestClip> clips) {
    install_anim_set(entity_type_table[kind].anim_path, anm_text(clips));
}

// The plain sets: looping "phase<n>_idle" for every stage of a plant, a looping "move" for
// enemies and "idle" for everything else. No hurt, attack or dead clips: hits do not stun
// and a kill releases at once, unless a test installs those clips.
inline void install_default_clips() {
    for (int32_t kind = 1; kind < ENTITY_COUNT; kind++) {
        const EntityType& row = entity_type_table[kind];
        std::string text;
        if (row.category == CAT_PLANT) {
            for (int32_t s = 0; s <= entity_stage_count(kind); s++) {
                std::string name = "phase" + std::to_string(s) + "_idle";
                text += anm_text({{name.c_str(), 1.0f, true}});
            }
        } else {
            text = anm_text({{row.default_state == STATE_MOVE ? "move" : "idle", 1.0f, true}});
        }
        install_anim_set(row.anim_path, text);
    }
}

// A five-second tone filed under `name`: long enough to still be on its channel when the test
// counts, since the simulated seconds pass in a few real milliseconds.
inline Sound__Type* install_sound(const char* name) {
    static std::vector<uint8_t> wav = make_wav(5.0f, 440);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), (int)wav.size()), 1);
    if (auto* cached = dynamic_cast<Asset<Sound__Type*>*>(asset_lookup(name))) {
        if (cached->value->chunk) Mix_FreeChunk(cached->value->chunk);
        cached->value->chunk = chunk;
        return cached->value;
    }
    auto* asset = new Asset<Sound__Type*>();
    asset->name = String::from(name);
    asset->path = String::from(name);
    asset->value = (Sound__Type*)calloc(1, sizeof(Sound__Type));
    asset->value->chunk = chunk;
    register_asset(asset);
    return asset->value;
}

enum { TEST_CHANNELS = 128 };

// How many channels are playing the sound filed under `name` (installed by install_sound).
inline int sound_plays(const char* name) {
    auto* cached = dynamic_cast<Asset<Sound__Type*>*>(asset_lookup(name));
    if (!cached || !cached->value) return 0;
    int n = 0;
    for (int ch = 0; ch < TEST_CHANNELS; ch++)
        if (Mix_Playing(ch) && Mix_GetChunk(ch) == cached->value->chunk) n++;
    return n;
}

class SimTest : public ::testing::Test {
protected:
    static constexpr float DT = STEP_SECONDS;
    static constexpr float TREE_X = 4096, TREE_Y = 4096;  // the field's centre, far from every edge
    int64_t tree = -1;

    void SetUp() override {
        run_hooks_install();  // the engine's sounds and clips, by name
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
        Mix_AllocateChannels(TEST_CHANNELS);

        entities_clear();
        install_default_clips();
        game.money = 750;
        game.kill_count = 0;
        game.selected_tool = -1;
        difficulty = difficulty_normal;
        memset(&Input, 0, sizeof Input);
        // Window point (x, y) is world point (x, y): the camera shows the field at zoom 1
        // with world (640, 360) at the window centre, and no frame has been drawn.
        App.window = nullptr;
        App.window_width = WINDOW_WIDTH;
        App.window_height = WINDOW_HEIGHT;
        game.step_count = 0;
        field_view = FieldView{};
        game.camera.centre = game.camera.centre_target = {640, 360};
        game.camera.zoom = game.camera.zoom_target = 1;
        rng::srand(4242);
        tree = (int64_t)entity_spawn(ENTITY_HOME_TREE, TREE_X, TREE_Y, 0);
    }
    void TearDown() override {
        Mix_HaltChannel(-1);
        entities_clear();  // the records point into the animation sets released next
        release_assets();  // the sets and sounds the test filed in the cache
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    uint64_t place(int32_t kind, float x, float y, float altitude = 0) { return entity_spawn(kind, x, y, altitude); }
    Entity* at(int64_t index) { return entity_get(index); }

    // A plant with every growth stage behind it.
    uint64_t place_grown(int32_t kind, float x, float y) {
        uint64_t i = place(kind, x, y);
        at(i)->growth_stage = entity_stage_count(kind);
        return i;
    }
    // An enemy that stays where it is put (its routine still runs: it bites, throws, hovers).
    uint64_t place_still(int32_t kind, float x, float y, float health = 0) {
        uint64_t i = place(kind, x, y);
        at(i)->speed = 0;
        if (health > 0) at(i)->health = health;
        return i;
    }

    // Entity steps only; the coins sweep where the pointer is, as the player's step would say.
    void step(int n = 1) {
        for (int k = 0; k < n; k++) {
            step_actions.sweep = mouse_down(MOUSE_LEFT);
            step_actions.sweep_at = pointer_to_world(Input.mouse_x, Input.mouse_y);
            entity_step_all(DT);
            game.step_count++;  // as run_step moves the run's clock
        }
    }
    static int steps_for(float seconds) { return (int)(seconds * STEPS_PER_SECOND + 0.5f); }

    // Steps until the condition holds; the number of steps taken, or -1 after `limit`.
    template <typename F>
    int steps_until(F done, int limit) {
        for (int k = 1; k <= limit; k++) {
            step();
            if (done()) return k;
        }
        return -1;
    }

    int count_kind(int32_t kind) {
        int n = 0;
        for (const Entity& e : entity_pool.items)
            if (e.alive && e.kind == kind) n++;
        return n;
    }
    int count_category(int32_t category) {
        int n = 0;
        for (const Entity& e : entity_pool.items)
            if (e.alive && e.kind != ENTITY_NONE && (e.category & category)) n++;
        return n;
    }
    // The living entity of a kind with the highest index (the latest spawned into a fresh pool).
    Entity* last_of(int32_t kind) {
        for (uint64_t i = entity_pool.items.count; i-- > 0;)
            if (entity_pool.items[i].alive && entity_pool.items[i].kind == kind) return &entity_pool.items[i];
        return nullptr;
    }
};
