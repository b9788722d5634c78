// The cost of one entity step on a crowded field: plants around the home tree, enemies
// closing in from every side, projectiles in flight. Contacts and target searches visit the
// step's grid cells around each entity rather than the pool, so the cost should grow about
// linearly: compare each count with the one before it in the same run, not bare times.
//
// Every iteration starts from the same snapshot of the field and the same random state, so
// the numbers follow the code, not the course of a battle. Sounds and animation sets are
// filed in the cache beforehand (sounds as silent entries), so no step touches the disk.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/anim.h"
#include "assets/assets.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/entity_routines.h"
#include "game/level.h"

namespace {

const float TREE_X = 4096, TREE_Y = 4096;
const uint32_t SEED = 99;

void file_asset_once(const char* name, AssetBase* asset) {
    if (asset_contains(name)) {
        delete asset;
        return;
    }
    asset->name = String::from(name);
    asset->path = String::from(name);
    register_asset(asset);
}

void file_silent_sound(const char* name) {
    auto* sound = new Asset<Sound__Type*>();
    sound->value = nullptr;  // found in the cache, plays nothing
    file_asset_once(name, sound);
}

void file_clips(int32_t kind) {
    const EntityType& row = entity_type_table[kind];
    std::string text;
    auto clip = [&](const std::string& name, bool loop) {
        text += "BEGINANIM\nNAME " + name + "\n" + (loop ? "LOOP\n" : "") + "CLIP 0 0 16 16 0.1\nCLIP 16 0 16 16 0.1\nENDANIM\n";
    };
    if (row.category == CAT_PLANT) {
        for (int32_t s = 0; s <= entity_stage_count(kind); s++) clip("phase" + std::to_string(s) + "_idle", true);
    } else {
        clip(row.default_state == STATE_MOVE ? "move" : "idle", true);
        clip("dead", false);
    }
    auto* asset = new Asset<AnimGroup*>();
    asset->value = parse_anim_group(text.data(), text.size());
    file_asset_once(row.anim_path, asset);
}

void file_assets() {
    char name[32];
    for (int i = 0; i < 12; i++) {
        snprintf(name, sizeof name, "munch_%03d.wav", i);
        file_silent_sound(name);
    }
    for (int i = 0; i < 3; i++) {
        snprintf(name, sizeof name, "splat_%03d.wav", i);
        file_silent_sound(name);
        snprintf(name, sizeof name, "splat_wet_%03d.wav", i);
        file_silent_sound(name);
    }
    for (const char* n : {"gulp.wav", "cough.wav", "squish.wav", "rocket.wav", "explosion.wav", "coin_drop.wav",
                          "coin_collect.wav"})
        file_silent_sound(n);
    for (int32_t kind = 1; kind < ENTITY_COUNT; kind++) file_clips(kind);
}

// A quarter plants on a grid around the tree, half enemies on a ring 1500 to 3500 out, a
// quarter projectiles flying outwards from the plants.
std::vector<Entity> build_field(int count) {
    rng::srand(SEED);
    entities_clear();
    uint64_t tree = entity_spawn(ENTITY_HOME_TREE, TREE_X, TREE_Y, 0);
    entity_pool.items[tree].health = 1e9f;

    const int32_t plant_kinds[] = {ENTITY_DAISY, ENTITY_BRAMBLE, ENTITY_HEDGE_WALL, ENTITY_BELL_PLANT, ENTITY_ROCKET_PLANT};
    const int32_t enemy_kinds[] = {ENTITY_GRUNT, ENTITY_GRUNT, ENTITY_SOLDIER, ENTITY_BARBARIAN, ENTITY_DRIPPER};
    int plants = count / 4, enemies = count / 2, shots = count - 1 - plants - enemies;
    int side = (int)ceilf(sqrtf((float)plants)) + 1;
    for (int i = 0; i < plants; i++) {
        float x = TREE_X + (float)(i % side - side / 2) * 256, y = TREE_Y + (float)(i / side - side / 2) * 256;
        uint64_t p = entity_spawn(plant_kinds[i % 5], x + 600, y + 600, 0);
        entity_pool.items[p].growth_stage = entity_stage_count(entity_pool.items[p].kind);
    }
    for (int i = 0; i < enemies; i++) {
        float angle = (float)i * 2.39996f, distance = 1500 + (float)(i % 50) * 40;
        uint64_t e = entity_spawn(enemy_kinds[i % 5], TREE_X + cosf(angle) * distance, TREE_Y + sinf(angle) * distance, 0);
        entity_pool.items[e].health = 1e6f;  // the crowd stays crowded
    }
    for (int i = 0; i < shots; i++) {
        float angle = (float)i * 0.7f;
        uint64_t s = entity_spawn(ENTITY_POLLEN, TREE_X + cosf(angle) * 500, TREE_Y + sinf(angle) * 500, 0);
        entity_pool.items[s].velocity = {cosf(angle) * 1280, sinf(angle) * 1280};
    }
    std::vector<Entity> snapshot(entity_pool.items.begin(), entity_pool.items.end());
    return snapshot;
}

void restore_field(const std::vector<Entity>& snapshot) {
    entities_clear();
    entity_pool.items.append_many(snapshot.data(), snapshot.size());
    rng::srand(SEED);
}

void run_steps(benchmark::State& state, bool full_walk) {
    entity_grid_disable(full_walk);
    file_assets();
    game.kill_count = 0;
    game.selected_tool = -1;
    difficulty = difficulty_normal;
    std::vector<Entity> snapshot = build_field((int)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        restore_field(snapshot);
        state.ResumeTiming();
        entity_step_all(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    state.counters["entities"] = (double)snapshot.size();
    entities_clear();
    entity_grid_disable(false);
}

void BM_EntityStep(benchmark::State& state) { run_steps(state, false); }
BENCHMARK(BM_EntityStep)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The same steps with every search walking the whole pool: the reference the grid is measured
// against in the same run.
void BM_EntityStepFullWalk(benchmark::State& state) { run_steps(state, true); }
BENCHMARK(BM_EntityStepFullWalk)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
