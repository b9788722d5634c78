// The cost of one entity step, in two scenes. "Spread" is a battle as the waves make it: the
// field grows with the count, so the density stays the same: plants packed round the home
// tree, enemies coming in from all eight lanes over the ground between the garden and the
// field's edge, projectiles in flight all over. "Crowded" puts twice the creatures on the same
// ring of ground at each doubling: its growth measures the crowding as much as the step, and it
// stays as the worst case. Contacts and target searches visit the step's grid cells around each
// entity rather than the pool, so the spread scene should grow about linearly.
//
// Every figure has a reference from the same run: the growth is each count's time over the
// one before it, and the time is also given in copies of the same pool (bringing the snapshot
// back), a cost that is linear by construction. The crowded scene's steps are also timed with
// every search walking the whole pool, the path the grid replaced. The summary at the end
// prints the table.
//
// Every iteration starts from the same snapshot of the field and the same random state, so
// the numbers follow the code, not the course of a battle. Sounds and animation sets are
// filed in the cache beforehand (sounds as silent entries), so no step touches the disk.
//
// Every step also starts with the processor's caches holding none of the field, as in the
// game, where a frame's drawing (sheets, vertices, particles, decals) passes between two
// steps. Bringing the snapshot back leaves a small field whole in the second-level cache and
// a large one mostly out of it: without the sweep the smallest counts were timed warm and the
// others cold, and the growth per doubling measured the cache as much as the step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "anim/anim.h"
#include "assets/assets.h"
#include "core/random.h"
#include "core/step.h"
#include "game/entity.h"
#include "game/entity_routines.h"
#include "game/level.h"

namespace {

const uint32_t SEED = 99;
const float TILE = (float)TILE_UNITS;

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

const int32_t plant_kinds[] = {ENTITY_DAISY, ENTITY_BRAMBLE, ENTITY_HEDGE_WALL, ENTITY_BELL_PLANT, ENTITY_ROCKET_PLANT};
const int32_t enemy_kinds[] = {ENTITY_GRUNT, ENTITY_GRUNT, ENTITY_SOLDIER, ENTITY_BARBARIAN, ENTITY_DRIPPER};

uint64_t spawn_tree(float x, float y) {
    uint64_t tree = entity_spawn(ENTITY_HOME_TREE, x, y, 0);
    entity_pool.items[tree].health = 1e9f;
    return tree;
}

// Fully grown plants, one to a tile, on a square of `side` tiles centred on (x, y).
void spawn_garden(int plants, int side, float x, float y) {
    for (int i = 0; i < plants; i++) {
        float px = x + (float)(i % side - side / 2) * TILE, py = y + (float)(i / side - side / 2) * TILE;
        uint64_t p = entity_spawn(plant_kinds[i % 5], px, py, 0);
        entity_pool.items[p].growth_stage = entity_stage_count(entity_pool.items[p].kind);
    }
}

uint64_t spawn_enemy(int i, float x, float y) {
    uint64_t e = entity_spawn(enemy_kinds[i % 5], x, y, 0);
    entity_pool.items[e].health = 1e6f;  // the crowd stays as it is
    return e;
}

void spawn_shot(float x, float y, float angle) {
    uint64_t s = entity_spawn(ENTITY_POLLEN, x, y, 0);
    entity_pool.items[s].velocity = {cosf(angle) * 1280, sinf(angle) * 1280};
}

// ---- the scenes ----

// A quarter plants on a square beside the tree, half enemies on a ring 1500 to 3500 out (the
// same ring at every count), a quarter projectiles flying outwards from a circle 500 out.
void build_crowded(int count) {
    const float x = 4096, y = 4096;
    spawn_tree(x, y);
    int plants = count / 4, enemies = count / 2, shots = count - 1 - plants - enemies;
    spawn_garden(plants, (int)ceilf(sqrtf((float)plants)) + 1, x + 600, y + 600);
    for (int i = 0; i < enemies; i++) {
        float angle = (float)i * 2.39996f, distance = 1500 + (float)(i % 50) * 40;
        spawn_enemy(i, x + cosf(angle) * distance, y + sinf(angle) * distance);
    }
    for (int i = 0; i < shots; i++) {
        float angle = (float)i * 0.7f;
        spawn_shot(x + cosf(angle) * 500, y + sinf(angle) * 500, angle);
    }
}

// The same shares as the crowded scene at a constant density: the garden a square of one plant
// per tile round the tree, and the field round it one enemy per tile of ground (as many enemies
// as the crowded ring holds at 1000), its side growing with the square root of the count. Each
// enemy comes from one of the eight lanes laid out for that field: a random point of its lane's
// strip, moved in towards the tree. How far in is drawn so that the ground between the garden
// and the lanes is covered evenly, not thicker where the lanes' paths meet. The projectiles fly
// outwards from anywhere on the field.
void build_spread(int count) {
    int plants = count / 4, enemies = count / 2, shots = count - 1 - plants - enemies;
    int garden = (int)ceilf(sqrtf((float)plants));
    int side = (int)ceilf(sqrtf((float)(garden * garden + enemies)));
    level.width = level.height = side;
    lanes_layout();
    float x = (float)side * TILE / 2, y = x;
    spawn_tree(x, y);
    spawn_garden(plants, garden, x, y);
    for (int i = 0; i < enemies; i++) {
        const Rect& strip = game.lanes[i % LANE_COUNT].area;
        float sx = rand_float(strip.x, strip.x + strip.w) - x, sy = rand_float(strip.y, strip.y + strip.h) - y;
        // The share of the way out: from the garden's edge to the lane, evenly over the area.
        float inner = (float)garden / 2 * TILE / fmaxf(fabsf(sx), fabsf(sy));
        float out = sqrtf(inner * inner + rand_float(0, 1) * (1 - inner * inner));
        spawn_enemy(i, x + sx * out, y + sy * out);
    }
    float span = (float)side * TILE;
    for (int i = 0; i < shots; i++) {
        float sx = rand_float(0, span), sy = rand_float(0, span);
        spawn_shot(sx, sy, atan2f(sy - y, sx - x));
    }
}

using SceneFn = void (*)(int count);

std::vector<Entity> snapshot_of(SceneFn scene, int count) {
    rng::srand(SEED);
    entities_clear();
    scene(count);
    return std::vector<Entity>(entity_pool.items.begin(), entity_pool.items.end());
}

void restore_field(const std::vector<Entity>& snapshot) {
    entities_clear();
    entity_pool.items.append_many(snapshot.data(), snapshot.size());
    rng::srand(SEED);
}

// Writes over a buffer well past any second-level cache, so what the step finds in the caches
// is the same at every count.
void sweep_caches() {
    static std::vector<uint64_t> sweep(8u << 17);  // 8 MiB
    for (uint64_t& word : sweep) word += 1;
    benchmark::DoNotOptimize(sweep.data());
}

void run_steps(benchmark::State& state, SceneFn scene, bool full_walk) {
    entity_grid_disable(full_walk);
    file_assets();
    game.kill_count = 0;
    game.selected_tool = -1;
    difficulty = difficulty_normal;
    std::vector<Entity> snapshot = snapshot_of(scene, (int)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        restore_field(snapshot);
        sweep_caches();
        state.ResumeTiming();
        entity_step_all(STEP_SECONDS);
        benchmark::ClobberMemory();
    }
    state.counters["entities"] = (double)snapshot.size();
    entities_clear();
    entity_grid_disable(false);
}

// The reference: bringing the same snapshot back into the pool, a cost linear in the count.
void run_copies(benchmark::State& state, SceneFn scene) {
    file_assets();
    std::vector<Entity> snapshot = snapshot_of(scene, (int)state.range(0));
    for (auto _ : state) {
        restore_field(snapshot);
        benchmark::ClobberMemory();
    }
    state.counters["entities"] = (double)snapshot.size();
    entities_clear();
}

void BM_SpreadStep(benchmark::State& state) { run_steps(state, build_spread, false); }
void BM_SpreadCopy(benchmark::State& state) { run_copies(state, build_spread); }
void BM_CrowdedStep(benchmark::State& state) { run_steps(state, build_crowded, false); }
void BM_CrowdedCopy(benchmark::State& state) { run_copies(state, build_crowded); }
// The crowded steps with every search walking the whole pool.
void BM_CrowdedStepFullWalk(benchmark::State& state) { run_steps(state, build_crowded, true); }

BENCHMARK(BM_SpreadStep)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpreadCopy)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdedStep)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdedCopy)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdedStepFullWalk)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's processor time per iteration, in microseconds, by name
// ("BM_SpreadStep/1000"): the median when it was repeated (--benchmark_repetitions), else the
// one run. Processor time, because the machine is shared and waiting is not the step's cost.
class Summary : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> us;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                us[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && run.repetitions <= 1)
                us[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
        }
    }
    double at(const char* family, int count) const {
        auto it = us.find(std::string(family) + "/" + std::to_string(count));
        return it == us.end() ? 0 : it->second;
    }
};

void print_scene(const Summary& s, const char* name, const char* step, const char* copy) {
    printf("%-8s", name);
    double previous = 0;
    for (int count = 1000; count <= 8000; count *= 2) {
        double t = s.at(step, count), c = s.at(copy, count);
        if (t <= 0) continue;
        printf("  %5d: %7.0f us", count, t);
        if (c > 0) printf(" (%4.1f copies)", t / c);
        if (previous > 0) printf(" x%.2f", t / previous);
        previous = t;
    }
    printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    printf("\nOne entity step: time, in copies of the same pool, and growth per doubling (goal: spread <= x2.1)\n");
    print_scene(summary, "spread", "BM_SpreadStep", "BM_SpreadCopy");
    print_scene(summary, "crowded", "BM_CrowdedStep", "BM_CrowdedCopy");
    for (int count = 1000; count <= 2000; count *= 2) {
        double grid = summary.at("BM_CrowdedStep", count), walk = summary.at("BM_CrowdedStepFullWalk", count);
        if (grid > 0 && walk > 0) printf("crowded %d with the grid: %.3f of the full walk\n", count, grid / walk);
    }
    benchmark::Shutdown();
    return 0;
}
