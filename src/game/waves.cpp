// Waves, phases and difficulty. The wave table is compiled in; its limits (one to eight
// lanes, a non-empty enemy mask and a minimum count of at least 8 in every used group) are
// what keep the lane draw and the bag draw from spinning, and are checked by the tests.
#include "game/waves.h"

#include <cassert>
#include <cstdlib>
#include <iterator>

#include "assets/assets.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/run.h"
#include "game/tools.h"

// ---- constants ----

static const int32_t LAST_ROW = WAVE_TABLE_ROWS - 1;  // repeats, stronger each time, after wave 16
static const float SCALE_STEP = 0.2f;                 // counts and bonus per wave past the table
static const int32_t RATE_CLIMB_LIMIT = 14;           // rates up to this double every step
static const int32_t RATE_DIVISOR = 1001;             // a rate is a chance in 1001 per step

// ---- tables ----

// Bag weights: a group's bag holds each enabled kind this many times, so a grunt is drawn
// sixty times as often as a goliath.
const EnemyBagWeight enemy_bag_weights[5] = {
    // mask bit              kind              weight
    {ENEMY_MASK_GRUNT,      ENTITY_GRUNT,      60},
    {ENEMY_MASK_SOLDIER,    ENTITY_SOLDIER,    25},
    {ENEMY_MASK_BARBARIAN,  ENTITY_BARBARIAN,  10},
    {ENEMY_MASK_DRIPPER,    ENTITY_DRIPPER,    15},
    {ENEMY_MASK_GOLIATH,    ENTITY_GOLIATH,    1},
};
static_assert(std::size(enemy_bag_weights) == 5);

// Group entries: delay / rate / enemy mask / min count / max count. A delay of -1 waits for
// the previous group to finish and the field to clear; 0 starts with the previous group.
const WaveDef wave_table[WAVE_TABLE_ROWS] = {
    // wave groups lanes garden bonus  group 0                   group 1                 group 2                 group 3
    {1,   1, 1, 90, 750,  {{-1, 5, 1, 8, 10}}},
    {2,   1, 2, 60, 800,  {{-1, 16, 1, 17, 20}}},
    {3,   3, 4, 60, 850,  {{-1, 20, 1, 15, 22},    {30, 40, 1, 20, 25},    {20, 60, 1, 25, 28}}},
    {4,   4, 5, 60, 900,  {{-1, 25, 1, 40, 48},    {10, 120, 1, 12, 17},   {20, 120, 1, 12, 17},   {30, 120, 1, 12, 17}}},
    {5,   3, 6, 60, 1200, {{-1, 10, 1, 50, 52},    {60, 20, 2, 18, 22},    {30, 40, 3, 30, 35}}},
    {6,   4, 8, 60, 1250, {{-1, 5, 1, 80, 89},     {0, 50, 3, 20, 28},     {20, 50, 3, 20, 28},    {20, 50, 3, 20, 28}}},
    {7,   3, 8, 60, 1300, {{-1, 7, 3, 100, 120},   {70, 90, 2, 12, 15},    {35, 90, 2, 12, 15}}},
    {8,   3, 8, 60, 1350, {{-1, 9, 3, 100, 120},   {60, 100, 2, 17, 20},   {30, 100, 2, 17, 20}}},
    {9,   3, 8, 60, 1500, {{-1, 20, 3, 70, 80},    {-1, 300, 4, 10, 12},   {-1, 300, 4, 12, 14}}},
    {10,  3, 8, 60, 2000, {{-1, 15, 3, 135, 145},  {60, 100, 4, 13, 15},   {30, 100, 4, 13, 15}}},
    {11,  4, 8, 60, 2250, {{-1, 25, 3, 100, 120},  {45, 150, 6, 20, 24},   {30, 150, 6, 22, 25},   {-1, 60, 8, 8, 12}}},
    {12,  4, 8, 60, 3000, {{-1, 35, 3, 135, 145},  {95, 100, 4, 14, 18},   {-1, 100, 11, 40, 55},  {-1, 50, 7, 60, 65}}},
    {13,  3, 8, 60, 3000, {{-1, 30, 11, 140, 150}, {30, 150, 4, 15, 18},   {60, 150, 4, 15, 18}}},
    {14,  4, 8, 60, 3500, {{-1, 40, 7, 170, 180},  {30, 150, 10, 30, 34},  {30, 150, 2, 25, 32},   {30, 150, 10, 30, 34}}},
    {15,  4, 8, 60, 5000, {{-1, 40, 15, 190, 200}, {30, 150, 6, 23, 27},   {30, 150, 6, 23, 27},   {30, 150, 6, 23, 27}}},
    {16,  2, 8, 60, 6000, {{-1, 45, 31, 150, 160}, {-1, 65, 31, 50, 70}}},
};
static_assert(std::size(wave_table) == WAVE_TABLE_ROWS);

// One row per difficulty, in DifficultyIndex order; the best-wave file keeps one record per row.
// Hard pays like Easy: it differs in enemy numbers and garden time, not in rewards.
const Difficulty difficulty_table[] = {
    // enemies  drops  bonus  garden time
    {0.5f,      1.5f,  2.0f,  1.5f},  // DIFFICULTY_EASY
    {1.0f,      1.0f,  1.0f,  1.0f},  // DIFFICULTY_NORMAL
    {2.0f,      1.5f,  2.0f,  0.5f},  // DIFFICULTY_HARD
};
static_assert(std::size(difficulty_table) == DIFFICULTY_COUNT);
const Difficulty& difficulty_easy = difficulty_table[DIFFICULTY_EASY];
const Difficulty& difficulty_normal = difficulty_table[DIFFICULTY_NORMAL];
const Difficulty& difficulty_hard = difficulty_table[DIFFICULTY_HARD];

// ---- state ----

// Normal until the difficulty page chooses: a zero factor would make empty groups that never
// finish.
Difficulty difficulty = difficulty_normal;

static void free_group_bags() {
    for (WaveGroup& group : game.groups) group.bag.free();
}
struct GroupBagsRelease {
    ~GroupBagsRelease() { free_group_bags(); }
};
static GroupBagsRelease group_bags_release;

// ---- helpers ----

static void fill_bag(Array<int32_t>* bag, int32_t enemy_mask) {
    bag->reserve(WAVE_BAG_RESERVE);
    for (const EnemyBagWeight& entry : enemy_bag_weights) {
        if (!(enemy_mask & entry.mask_bit)) continue;
        for (int32_t n = 0; n < entry.weight; n++) bag->push(entry.kind);
    }
}

// Another group of the wave still to finish while the field is empty: a low rate then holds
// instead of climbing, so a slow opening group does not rush before the next one starts.
static bool other_group_pending_on_empty_field(int32_t self) {
    if (enemy_alive_on_field()) return false;
    for (int32_t i = 0; i < game.wave->group_count; i++)
        if (i != self && game.groups[i].state != GROUP_DONE) return true;
    return false;
}

static void spawn_from_group(WaveGroup* group) {
    int32_t lane = rng::rand() % LANE_COUNT;
    while (!game.lanes[lane].active) lane = rng::rand() % LANE_COUNT;
    int32_t kind = group->bag[(u64)rng::rand() % group->bag.count];
    const Rect& area = game.lanes[lane].area;
    float x = area.x + (float)rng::rand() / (32767.0f / area.w);
    float y = area.y + (float)rng::rand() / (32767.0f / area.h);
    entity_spawn(kind, x, y, 0.0f);
    group->remaining -= 1;
    if (group->remaining <= 0) group->state = GROUP_DONE;
}

static bool some_tool_unlocks_at(int32_t waves_completed) {
    for (const Tool& tool : tool_table)
        if (tool.unlock_wave == waves_completed) return true;
    return false;
}

// ---- public ----

bool enemy_alive_on_field() {
    for (u64 i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        if (e.kind != 0 && e.alive && e.state != STATE_DEAD && (e.category & CAT_ENEMY)) return true;
    }
    return false;
}

int32_t difficulty_index(const Difficulty& d) {
    for (int32_t i = 0; i < DIFFICULTY_COUNT; i++) {
        const Difficulty& k = difficulty_table[i];
        if (d.enemy_count_factor == k.enemy_count_factor && d.drop_chance_factor == k.drop_chance_factor &&
            d.wave_bonus_factor == k.wave_bonus_factor && d.garden_time_factor == k.garden_time_factor)
            return i;
    }
    return -1;
}

void wave_prepare() {
    int32_t wave = game.wave_number + 1;
    int32_t candidates[WAVE_TABLE_ROWS];
    int32_t candidate_count = 0;
    for (int32_t r = 0; r < WAVE_TABLE_ROWS; r++)
        if (wave_table[r].wave == wave) candidates[candidate_count++] = r;

    const WaveDef* def;
    if (candidate_count > 0) {
        game.count_scale = 1.0f;
        game.bonus_scale = 1.0f;
        def = &wave_table[candidates[rng::rand() % candidate_count]];
    } else {
        def = &wave_table[LAST_ROW];
        game.count_scale += SCALE_STEP;
        game.bonus_scale += SCALE_STEP;
    }
    game.wave = def;

    // Every lane is inactive here after game_start or wave_end; clearing again keeps the
    // draw below finite even if a caller prepared twice.
    for (SpawnLane& lane : game.lanes) lane.active = false;
    assert(def->lane_count >= 1 && def->lane_count <= LANE_COUNT);
    for (int32_t activated = 0; activated < def->lane_count;) {
        int32_t i = rng::rand() % LANE_COUNT;
        if (game.lanes[i].active) continue;
        game.lanes[i].active = true;
        activated++;
    }

    free_group_bags();
    for (WaveGroup& group : game.groups) group = WaveGroup{};
    for (int32_t g = 0; g < def->group_count; g++) {
        const WaveGroupDef& src = def->groups[g];
        WaveGroup* group = &game.groups[g];
        group->state = GROUP_WAITING;
        group->delay = src.delay;
        group->rate = src.rate;
        float factor = game.count_scale * difficulty.enemy_count_factor;
        int32_t a = (int32_t)((float)src.min_count * factor);
        int32_t b = (int32_t)((float)src.max_count * factor);
        group->remaining = (a < b ? a : b) + rng::rand() % (abs(b - a) + 1);
        fill_bag(&group->bag, src.enemy_mask);
    }

    game.garden_timer = difficulty.garden_time_factor * def->garden_time;
}

void battle_step(float dt) {
    if (!game.wave) return;
    int32_t group_count = game.wave->group_count;
    int32_t done = 0;
    for (int32_t i = 0; i < group_count; i++) {
        WaveGroup* group = &game.groups[i];
        switch (group->state) {
        case GROUP_WAITING: {
            if (group->delay == 0.0f) {
                group->state = GROUP_SPAWNING;  // spawns from the next step
            } else if (i == 0) {
                group->delay = 0.0f;
            } else {
                // A positive delay runs only while the group before is spawning, and is cut
                // short once that group is done and the field is clear.
                const WaveGroup* previous = &game.groups[i - 1];
                if (previous->state == GROUP_SPAWNING && group->delay > 0.0f) {
                    group->delay -= dt;
                    if (group->delay < 0.0f) group->delay = 0.0f;
                }
                if (previous->state == GROUP_DONE && !enemy_alive_on_field()) group->delay = 0.0f;
            }
            break;
        }
        case GROUP_SPAWNING: {
            if (group->rate <= RATE_CLIMB_LIMIT && !other_group_pending_on_empty_field(i)) group->rate *= 2;
            if (rng::rand() % RATE_DIVISOR < group->rate) spawn_from_group(group);
            break;
        }
        case GROUP_DONE:
            done++;
            break;
        }
    }
    // A group that finished during this step is counted in the next, so the wave ends one
    // step after its last spawn at the earliest.
    if (done < group_count) return;
    if (enemy_alive_on_field()) return;
    wave_end();
}

void wave_end() {
    const WaveDef* won = game.wave;
    game.waves_completed += 1;
    game.phase = PHASE_GARDEN;
    game.wave = nullptr;
    for (SpawnLane& lane : game.lanes) lane.active = false;

    if (won) game.money += (int32_t)((float)won->bonus * game.bonus_scale * difficulty.wave_bonus_factor);

    wave_prepare();

    // The screens show the banner and bring the garden music back (run_step returns the news).
    bool unlock = some_tool_unlocks_at(game.waves_completed);
    run_events.tool_unlocked = unlock;
    run_sound(unlock ? "fanfare_unlock.wav" : "fanfare_normal.wav");
}

void waves_free() { free_group_bags(); }
