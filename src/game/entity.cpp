// The entity model: the type table, the pool with its spawn, release and queries, and the
// per-step update that drives every entity in a fixed order. The kinds' own behaviour lives
// in plants.cpp, enemies.cpp, projectiles.cpp and coins.cpp.
//
// Sections: the type table · the pool · the step's grid · helpers · pool operations · queries ·
// the step.

#include "game/entity.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

#include "assets/assets.h"
#include "core/random.h"
#include "game/entity_routines.h"

// ---- the type table ----------------------------------------------------------------------

// Death sounds: tar creatures burst wetly, shots splat.
#define TAR_SOUNDS  {"splat_wet_000.wav", "splat_wet_001.wav", "splat_wet_002.wav"}
#define SHOT_SOUNDS {"splat_000.wav", "splat_001.wav", "splat_002.wav"}
#define NO_SOUNDS   {}

// Each row takes two lines: identity and numbers (lengths in tiles), then growth stages,
// death effects and coins. Row 0 is empty but for its default state.
const EntityType entity_type_table[ENTITY_COUNT] = {
//   texture_path                   anim_path                       category        default_state flags update               health damage speed range radius altitude hit_mask  sprite_offset  size
//   growth_times (s per stage)     death_sounds                    burst_particle  blob_particle      blob     splat_decal        splat     coin: chance min max
    {nullptr,                       nullptr,                        0,              STATE_IDLE,  0x00, nullptr,              0,     0,     0,    0,    0,     0,       0,        {0, 0},        {0, 0},
     {},                            NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/daisy.png",            "entity/daisy.anm",             CAT_PLANT,      STATE_IDLE,  0x00, daisy_update,         5,     0,     0,    5,    0.3f,  0,       0,        {0, -0.4f},    {1, 1},
     {10, 15},                      NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/bramble.png",          "entity/bramble.anm",           CAT_PLANT,      STATE_IDLE,  0x0E, bramble_update,       5,     0,     0,    0,    0.3f,  0,       0,        {0, 0},        {1, 1},
     {150, 270, 510},               NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/hedge_wall.png",       "entity/hedge_wall.anm",        CAT_PLANT,      STATE_IDLE,  0x00, hedge_wall_update,    20,    0,     0,    0,    0.4f,  0,       0,        {0, -0.5f},    {1, 1},
     {25, 500},                     NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/bell_plant.png",       "entity/bell_plant.anm",        CAT_PLANT,      STATE_IDLE,  0x00, bell_plant_update,    5,     0,     0,    7,    0.3f,  0,       0,        {0, -0.3f},    {1, 1},
     {10, 15},                      NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/rocket_plant.png",     "entity/rocket_plant.anm",      CAT_PLANT,      STATE_IDLE,  0x00, rocket_plant_update,  7,     0,     0,    10,   0.3f,  0,       0,        {0, -0.4f},    {1, 1},
     {3, 5, 10, 15},                NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/grunt.png",            "entity/grunt.anm",             CAT_ENEMY,      STATE_MOVE,  0x00, walker_update,        6,     1,     0.5f, 0,    0.3f,  0,       0,        {0, -0.25f},   {1, 1},
     {},                            TAR_SOUNDS,                     "tar_explosion", "tar_blobs_small", 18, 26, "tar_splat_large", 8,  12,    20, 1,  4},
    {"entity/soldier.png",          "entity/soldier.anm",           CAT_ENEMY,      STATE_MOVE,  0x00, walker_update,        12,    1,     0.65f, 4,   0.3f,  0,       0,        {0, -0.25f},   {1, 1},
     {},                            TAR_SOUNDS,                     "tar_explosion", "tar_blobs_small", 18, 26, "tar_splat_large", 8,  12,    30, 1,  5},
    {"entity/barbarian.png",        "entity/barbarian.anm",         CAT_ENEMY,      STATE_MOVE,  0x00, walker_update,        24,    1,     1,    0,    0.3f,  0,       0,        {0, -0.25f},   {1, 1},
     {},                            TAR_SOUNDS,                     "tar_explosion", "tar_blobs_small", 18, 26, "tar_splat_large", 8,  12,    40, 3,  7},
    {"entity/dripper.png",          "entity/dripper.anm",           CAT_ENEMY,      STATE_MOVE,  0x10, dripper_update,       10,    1,     0.3f, 0,    0.3f,  0,       0,        {0, -0.25f},   {1, 1},
     {},                            TAR_SOUNDS,                     "tar_explosion", "tar_blobs_small", 24, 32, nullptr,           0,  0,     30, 2,  5},
    {"entity/goliath.png",          "entity/goliath.anm",           CAT_ENEMY,      STATE_MOVE,  0x00, goliath_update,       375,   5,     0.15f, 0,   1.1f,  0,       0,        {0, -0.25f},   {4, 3},
     {},                            TAR_SOUNDS,                     "tar_explosion", "tar_blobs_small", 150, 200, "tar_splat_large", 80, 100, 25, 12, 24},
    {"entity/pollen.png",           "entity/pollen.anm",            CAT_PROJECTILE, STATE_IDLE,  0x00, nullptr,              1,     2,     5,    6,    0.1f,  0.5f,    CAT_ENEMY, {0, 0},       {0.5f, 0.5f},
     {},                            SHOT_SOUNDS,                    nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/bell_missile.png",     "entity/bell_missile.anm",      CAT_PROJECTILE, STATE_IDLE,  0x10, bell_missile_update,  1,     1.5f,  3.5f, 9,    0.1f,  1,       CAT_ENEMY, {0, 0},       {0.5f, 0.5f},
     {},                            SHOT_SOUNDS,                    nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/rocket.png",           "entity/rocket.anm",            CAT_PROJECTILE, STATE_IDLE,  0x00, rocket_update,        1,     40,    9,    25,   0.3f,  0.5f,    CAT_ENEMY, {0, 0},       {1.25f, 1.25f},
     {},                            NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/tarball.png",          "entity/tarball.anm",           CAT_PROJECTILE, STATE_IDLE,  0x00, nullptr,              1,     1,     5,    6,    0.1f,  0.5f,    CAT_PLANT, {0, 0},       {0.5f, 0.5f},
     {},                            SHOT_SOUNDS,                    nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/home_tree.png",        "entity/home_tree.anm",         CAT_HOME_TREE,  STATE_IDLE,  0x00, nullptr,              100,   0,     0,    0,    1.4f,  0,       0,        {0, -0.8f},    {3, 3},
     {},                            NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/coin_copper.png",      "entity/coin_copper.anm",       CAT_COIN,       STATE_IDLE,  0x00, coin_update,          1,     0,     0,    0,    0.4f,  0,       0,        {0, 0},        {0.3f, 0.3f},
     {},                            NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/coin_silver.png",      "entity/coin_silver.anm",       CAT_COIN,       STATE_IDLE,  0x00, coin_update,          1,     0,     0,    0,    0.4f,  0,       0,        {0, 0},        {0.35f, 0.35f},
     {},                            NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/coin_gold.png",        "entity/coin_gold.anm",         CAT_COIN,       STATE_IDLE,  0x00, coin_update,          1,     0,     0,    0,    0.4f,  0,       0,        {0, 0},        {0.4f, 0.4f},
     {},                            NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
    {"entity/explosion.png",        "entity/explosion.anm",         CAT_EXPLOSION,  STATE_IDLE,  0x00, explosion_update,     1,     150,   0,    0,    2.5f,  0,       0,        {0, 0},        {0, 0},
     {},                            NO_SOUNDS,                      nullptr,        nullptr,           0,   0,  nullptr,           0,  0,     0,  0,  0},
};
static_assert(std::size(entity_type_table) == ENTITY_COUNT, "one row per entity kind");

#undef TAR_SOUNDS
#undef SHOT_SOUNDS
#undef NO_SOUNDS

// ---- the pool ----------------------------------------------------------------------------

Pool<Entity> entity_pool;
static FreeAtExit<Pool<Entity>> entity_pool_at_exit{&entity_pool};

// ---- the step's grid ---------------------------------------------------------------------

// Every record is filed in a square cell a tile wide when the step begins, and spawns and
// motion keep its cell current, so a per-entity search visits the cells around the entity
// instead of the whole pool. Searches get their candidates in ascending index order and test
// each with the same rule as a full walk, so they give the full walk's answers. The cells only
// narrow the search: a record's cell is never trusted for anything else. Each cell keeps one
// list per category, so a search for projectiles never reads the crowd around them. Rebuilt by
// every step; lives until shut-down.
enum {
    GRID_MAX_SIDE = 128,  // cells per side; records beyond are filed in the edge cells
    GRID_CATEGORIES = 6   // one list per EntityCategory bit
};
static const double GRID_CELL = ENTITY_TILE;  // world units per cell side: one tile measured best
static const float GRID_MARGIN = 8;           // world units added to every search, far above rounding
static const float GRID_SCALE = 1048576;      // beyond this a coordinate may round past the margin

struct EntityGrid {
    bool active;              // inside entity_step_all with the grid in use
    bool unsound;             // a filed record lies off the scale: searches walk the pool
    bool disabled;            // set by the equivalence test: the step walks the pool
    double origin_x, origin_y;  // world position of cell (0, 0)'s top-left corner
    int32_t cols, rows;
    float max_radius[GRID_CATEGORIES];  // per category bit: the largest radius filed this step
    Array<int64_t> head;      // per category bit and cell (bit * cells + cell): a filed index, or -1
    Array<int64_t> next;      // per pool index: the next index in its cell, or -1
    Array<int64_t> prev;      // per pool index: the previous one, or -1 when it is the head
    Array<int32_t> cell;      // per pool index: its list in head, or -1 while unfiled
    Array<uint64_t> found;    // the last search's candidates; valid until the next search
};
static EntityGrid entity_grid;
static FreeAtExit<Array<int64_t>> grid_head_at_exit{&entity_grid.head};
static FreeAtExit<Array<int64_t>> grid_next_at_exit{&entity_grid.next};
static FreeAtExit<Array<int64_t>> grid_prev_at_exit{&entity_grid.prev};
static FreeAtExit<Array<int32_t>> grid_cell_at_exit{&entity_grid.cell};
static FreeAtExit<Array<uint64_t>> grid_found_at_exit{&entity_grid.found};

static bool grid_on_scale(float v) { return v > -GRID_SCALE && v < GRID_SCALE; }  // false for NaN too

// Clamping keeps the order of coordinates, so a search rectangle's cell range still covers
// every record filed in an edge cell from beyond the grid.
static int32_t grid_column(double v, double origin, int32_t side) {
    double c = floor((v - origin) / GRID_CELL);
    if (!(c >= 0)) return 0;
    if (c >= side) return side - 1;
    return (int32_t)c;
}

static int32_t grid_cell_of(const Entity& e) {
    return grid_column(e.position.y, entity_grid.origin_y, entity_grid.rows) * entity_grid.cols +
           grid_column(e.position.x, entity_grid.origin_x, entity_grid.cols);
}

// The least distance from (x, y) to anything filed in cell (c, r). An edge cell also holds
// what lies beyond the grid, so its outer sides are open.
static double grid_cell_gap(double x, double y, int32_t c, int32_t r) {
    const EntityGrid& g = entity_grid;
    double left = c == 0 ? -HUGE_VAL : g.origin_x + c * GRID_CELL;
    double right = c == g.cols - 1 ? HUGE_VAL : g.origin_x + (c + 1) * GRID_CELL;
    double top = r == 0 ? -HUGE_VAL : g.origin_y + r * GRID_CELL;
    double bottom = r == g.rows - 1 ? HUGE_VAL : g.origin_y + (r + 1) * GRID_CELL;
    double dx = std::max(std::max(left - x, x - right), 0.0), dy = std::max(std::max(top - y, y - bottom), 0.0);
    return sqrt(dx * dx + dy * dy);
}

static void grid_unlink(uint64_t index) {
    EntityGrid& g = entity_grid;
    int32_t c = g.cell[index];
    if (c < 0) return;
    if (g.prev[index] >= 0) g.next[g.prev[index]] = g.next[index];
    else g.head[c] = g.next[index];
    if (g.next[index] >= 0) g.prev[g.next[index]] = g.prev[index];
    g.cell[index] = -1;
}

// Files the record at its current position, or moves it there.
static void grid_file(uint64_t index) {
    EntityGrid& g = entity_grid;
    while (g.cell.count <= index) {
        g.cell.push(-1);
        g.next.push(-1);
        g.prev.push(-1);
    }
    const Entity& e = entity_pool.items[index];
    if (!grid_on_scale(e.position.x) || !grid_on_scale(e.position.y) || !grid_on_scale(e.radius)) g.unsound = true;
    // A record without a category is never a candidate; one with several would need several lists.
    int32_t bit = 0;
    while (bit < GRID_CATEGORIES && e.category != (1 << bit)) bit++;
    if (e.category != 0 && bit == GRID_CATEGORIES) g.unsound = true;
    if (bit == GRID_CATEGORIES) {
        grid_unlink(index);
        return;
    }
    if (e.radius > g.max_radius[bit]) g.max_radius[bit] = e.radius;
    int32_t c = bit * g.cols * g.rows + grid_cell_of(e);
    if (c == g.cell[index]) return;
    grid_unlink(index);
    g.cell[index] = c;
    g.prev[index] = -1;
    g.next[index] = g.head[c];
    if (g.head[c] >= 0) g.prev[g.head[c]] = (int64_t)index;
    g.head[c] = (int64_t)index;
}

void entity_grid_build() {
    EntityGrid& g = entity_grid;
    uint64_t count = entity_pool.items.count;
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool any = false;
    for (uint64_t i = 0; i < count; i++) {
        const Entity& e = entity_pool.items[i];
        if (!e.alive || !grid_on_scale(e.position.x) || !grid_on_scale(e.position.y)) continue;
        if (!any || e.position.x < min_x) min_x = e.position.x;
        if (!any || e.position.x > max_x) max_x = e.position.x;
        if (!any || e.position.y < min_y) min_y = e.position.y;
        if (!any || e.position.y > max_y) max_y = e.position.y;
        any = true;
    }
    g.origin_x = min_x;
    g.origin_y = min_y;
    g.cols = (int32_t)fmin(floor((max_x - min_x) / GRID_CELL) + 1, GRID_MAX_SIDE);
    g.rows = (int32_t)fmin(floor((max_y - min_y) / GRID_CELL) + 1, GRID_MAX_SIDE);
    g.unsound = false;
    for (float& r : g.max_radius) r = 0;
    g.head.count = 0;
    g.head.reserve((uint64_t)GRID_CATEGORIES * g.cols * g.rows);
    for (int32_t c = 0; c < GRID_CATEGORIES * g.cols * g.rows; c++) g.head.push(-1);
    g.cell.count = g.next.count = g.prev.count = 0;
    for (uint64_t i = 0; i < count; i++) grid_file(i);
    g.active = true;
}

void entity_grid_drop() { entity_grid.active = false; }

void entity_grid_disable(bool disabled) { entity_grid.disabled = disabled; }

const Array<uint64_t>* entity_grid_candidates(float x0, float y0, float x1, float y1, int32_t categories,
                                              bool plus_radius) {
    EntityGrid& g = entity_grid;
    if (!g.active || g.unsound || !grid_on_scale(x0) || !grid_on_scale(y0) || !grid_on_scale(x1) ||
        !grid_on_scale(y1))
        return nullptr;
    g.found.count = 0;
    for (int32_t bit = 0; bit < GRID_CATEGORIES; bit++) {
        if (!(categories & (1 << bit))) continue;
        // Each category by its own largest radius: the home tree's must not widen every bite.
        float grow = GRID_MARGIN + (plus_radius ? g.max_radius[bit] : 0);
        int32_t c0 = grid_column(x0 - grow, g.origin_x, g.cols), c1 = grid_column(x1 + grow, g.origin_x, g.cols);
        int32_t r0 = grid_column(y0 - grow, g.origin_y, g.rows), r1 = grid_column(y1 + grow, g.origin_y, g.rows);
        const int64_t* heads = &g.head[(uint64_t)bit * g.cols * g.rows];
        for (int32_t r = r0; r <= r1; r++)
            for (int32_t c = c0; c <= c1; c++)
                for (int64_t i = heads[r * g.cols + c]; i >= 0; i = g.next[i]) g.found.push((uint64_t)i);
    }
    std::sort(g.found.begin(), g.found.end());
    return &g.found;
}

int64_t entity_nearest(const Entity* searcher, float range, int32_t categories, EntityAccept accept) {
    EntityGrid& g = entity_grid;
    int64_t best = -1;
    float best_distance = 0;
    if (!g.active || g.unsound || !grid_on_scale(searcher->position.x) || !grid_on_scale(searcher->position.y) ||
        !(range < GRID_SCALE)) {
        // Linear: the cells cannot answer (no step running, or something far off the field).
        for (uint64_t i = 0; i < entity_pool.items.count; i++) {
            const Entity* e = &entity_pool.items[i];
            if (!(e->category & categories) || !accept(searcher, e)) continue;
            float d = entity_distance(searcher, e);
            if (d > range) continue;
            if (best == -1 || d < best_distance) {  // a tie keeps the lower index
                best = (int64_t)i;
                best_distance = d;
            }
        }
        return best;
    }
    // Rings of cells outwards from the searcher's: a record k rings out is more than k - 1
    // cells away, so the search ends once that exceeds the range or the nearest found. Within
    // the rings visited, the lower index wins a tie as in the walk.
    int32_t cx = grid_column(searcher->position.x, g.origin_x, g.cols);
    int32_t cy = grid_column(searcher->position.y, g.origin_y, g.rows);
    int32_t last = std::max(std::max(cx, g.cols - 1 - cx), std::max(cy, g.rows - 1 - cy));
    for (int32_t k = 0; k <= last; k++) {
        float beyond = (float)((k - 1) * GRID_CELL) - GRID_MARGIN;
        if (k > 0 && (beyond > range || (best != -1 && beyond > best_distance))) break;
        for (int32_t r = std::max(cy - k, 0); r <= std::min(cy + k, g.rows - 1); r++) {
            bool edge_row = r == cy - k || r == cy + k;
            int32_t step = edge_row ? 1 : 2 * k;
            for (int32_t c = cx - k; c <= cx + k; c += step > 0 ? step : 1) {
                if (c < 0 || c >= g.cols) continue;
                double gap = grid_cell_gap(searcher->position.x, searcher->position.y, c, r) - GRID_MARGIN;
                if (gap > range || (best != -1 && gap > best_distance)) continue;
                for (int32_t bit = 0; bit < GRID_CATEGORIES; bit++) {
                    if (!(categories & (1 << bit))) continue;
                    for (int64_t i = g.head[((uint64_t)bit * g.rows + r) * g.cols + c]; i >= 0; i = g.next[i]) {
                        const Entity* e = &entity_pool.items[i];
                        if (!accept(searcher, e)) continue;
                        float d = entity_distance(searcher, e);
                        if (d > range) continue;
                        if (best == -1 || d < best_distance || (d == best_distance && i < best)) {
                            best = i;
                            best_distance = d;
                        }
                    }
                }
            }
        }
    }
    return best;
}

// The categories any projectile can strike: entities of other categories skip the contact
// pass of the step.
static int32_t projectile_hit_categories() {
    int32_t mask = 0;
    for (const EntityType& row : entity_type_table)
        if (row.category == CAT_PROJECTILE) mask |= row.hit_mask;
    return mask;
}

// ---- helpers -----------------------------------------------------------------------------

bool entity_has_clip(const Entity* entity, const char* name) {
    return entity->anim.group && name[0] && anim_has_clip(&entity->anim, name);
}

void entity_play_clip(Entity* entity, const char* name, bool restart) {
    if (entity->anim.group && name[0]) anim_play(&entity->anim, name, restart);
}

bool entity_has_state_clip(const Entity* entity) {
    String name = build_clip_name(entity);
    bool has = entity_has_clip(entity, name.c_str());
    name.free();
    return has;
}

void entity_play_state_clip(Entity* entity) {
    String name = build_clip_name(entity);
    entity_play_clip(entity, name.c_str(), false);
    name.free();
}

float entity_distance(const Entity* a, const Entity* b) {
    float dx = b->position.x - a->position.x, dy = b->position.y - a->position.y;
    return sqrtf(dx * dx + dy * dy);
}

// ---- pool operations ---------------------------------------------------------------------

uint64_t entity_spawn(int32_t kind, float x, float y, float altitude) {
    assert(kind >= 0 && kind < ENTITY_COUNT);
    const EntityType* row = &entity_type_table[kind];
    const float tile = ENTITY_TILE;

    Entity e = {};
    e.category = row->category;
    e.kind = kind;
    e.flags = row->flags;
    e.health = row->health;
    e.damage = row->damage;
    e.hit_mask = row->hit_mask;
    e.speed = row->speed * tile;
    e.range = row->range * tile;
    e.radius = row->radius * tile;
    e.altitude = row->altitude * tile;
    e.sprite_offset = {row->sprite_offset.x * tile, row->sprite_offset.y * tile};
    e.size = {row->size.x * tile, row->size.y * tile};
    e.target = -1;
    e.position = e.origin = {x, y};
    e.scale_x = e.scale_y = 1;
    e.tint = {1, 1, 1, 1};
    e.alive = true;

    // Until a clip is chosen by state the sprite shows the set's first clip.
    if (row->anim_path) e.anim.group = load_anim_group(row->anim_path, nullptr, nullptr);
    if (e.anim.group) {
        auto* first = e.anim.group->first();
        e.anim.clip = first ? &first->value : nullptr;
    }
    if (row->default_state != STATE_NONE) {
        e.state = row->default_state;
        if (entity_has_state_clip(&e) || e.state == STATE_DEAD) entity_play_state_clip(&e);
        else e.state = STATE_NONE;
    }
    if (altitude != 0) e.altitude = altitude;
    if (e.category == CAT_PLANT && kind != ENTITY_ROCKET_PLANT && rand_chance(50)) e.scale_x = -1;

    uint64_t index = entity_pool.acquire(e);
    if (entity_grid.active) grid_file(index);
    return index;
}

void entity_release(int64_t index) {
    if (index < 0 || (uint64_t)index >= entity_pool.items.count) return;
    entity_pool.items[index].alive = false;
    entity_pool.release((uint64_t)index);
    // Linear: releases are rare next to steps, and no record may keep following a freed slot.
    for (Entity& e : entity_pool.items)
        if (e.kind != ENTITY_NONE && e.alive && e.target != -1 && !entity_get(e.target)) e.target = -1;
}

Entity* entity_get(int64_t index) {
    if (index < 0 || (uint64_t)index >= entity_pool.items.count) return nullptr;
    Entity* e = &entity_pool.items[index];
    return e->alive ? e : nullptr;
}

void entities_clear() { entity_pool.clear(); }

void entities_free() { entity_pool.free(); }

void entity_set_state(Entity* entity, int32_t state) {
    if (entity->state == state) return;
    int32_t previous = entity->state;
    entity->state = state;
    if (entity_has_state_clip(entity) || state == STATE_DEAD) entity_play_state_clip(entity);
    else entity->state = previous;
}

// ---- queries -----------------------------------------------------------------------------

int64_t entity_find_kind(int32_t kind) {
    for (uint64_t i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        if (e.alive && e.kind == kind) return (int64_t)i;
    }
    return -1;
}

int64_t entity_query_box(float x, float y, float w, float h, int32_t categories) {
    for (uint64_t i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        if (e.kind == ENTITY_NONE || !e.alive || !(e.category & categories)) continue;
        float left = e.position.x - e.size.x / 2, right = e.position.x + e.size.x / 2;
        float top = e.position.y - e.size.y / 2, bottom = e.position.y + e.size.y / 2;
        if (x < right && x + w > left && y < bottom && y + h > top) return (int64_t)i;
    }
    return -1;
}

bool entities_touch(const Entity* a, const Entity* b) {
    if (!a->alive || !b->alive || a->state == STATE_DEAD || b->state == STATE_DEAD) return false;
    return entity_distance(a, b) < a->radius + b->radius;
}

int64_t entity_first_touching(const Entity* entity, int32_t categories) {
    if (!entity->alive || entity->state == STATE_DEAD) return -1;
    float reach = entity->radius;
    const Array<uint64_t>* near = entity_grid_candidates(entity->position.x - reach, entity->position.y - reach,
                                                         entity->position.x + reach, entity->position.y + reach,
                                                         categories, true);
    uint64_t n = near ? near->count : entity_pool.items.count;
    for (uint64_t k = 0; k < n; k++) {
        uint64_t i = near ? (*near)[k] : k;
        const Entity& e = entity_pool.items[i];
        if (e.kind == ENTITY_NONE || !e.alive || e.state == STATE_DEAD || !(e.category & categories)) continue;
        if (entities_touch(entity, &e)) return (int64_t)i;
    }
    return -1;
}

bool plant_fully_grown(const Entity* entity) {
    return entity->category == CAT_PLANT && entity->growth_stage >= entity_stage_count(entity->kind);
}

int32_t entity_stage_count(int32_t kind) {
    if (kind < 0 || kind >= ENTITY_COUNT) return 0;
    const EntityType* row = &entity_type_table[kind];
    int32_t n = 0;
    while (n < ENTITY_MAX_GROWTH_TIMES && row->growth_times[n] > 0) n++;
    return n;
}

// ---- the step ----------------------------------------------------------------------------

// Item 2 of the step: every live projectile whose hit mask holds the entity's category and
// whose circle overlaps it strikes it (flying contacts also count the altitude difference).
static void entity_contacts(uint64_t index) {
    // The 3-D distance is never below the ground one, so the flat reach bounds both tests. No
    // projectile spawns during the pass (a kill drops only coins), so the candidates stay whole.
    const Entity* self = &entity_pool.items[index];
    float reach = self->radius;
    const Array<uint64_t>* near = entity_grid_candidates(self->position.x - reach, self->position.y - reach,
                                                         self->position.x + reach, self->position.y + reach,
                                                         CAT_PROJECTILE, true);
    uint64_t n = near ? near->count : entity_pool.items.count;
    for (uint64_t k = 0; k < n; k++) {
        uint64_t j = near ? (*near)[k] : k;
        Entity* e = &entity_pool.items[index];
        const Entity* p = &entity_pool.items[j];
        if (p->category != CAT_PROJECTILE || p->kind == ENTITY_ROCKET || p->state == STATE_DEAD || !p->alive ||
            !(p->hit_mask & e->category))
            continue;
        bool touch;
        if ((e->flags | p->flags) & FLAG_FLYING) {
            float dx = p->position.x - e->position.x, dy = p->position.y - e->position.y;
            float dz = p->altitude - e->altitude;
            touch = e->alive && e->state != STATE_DEAD && sqrtf(dx * dx + dy * dy + dz * dz) < e->radius + p->radius;
        } else {
            touch = entities_touch(e, p);
        }
        if (!touch) continue;
        entity_damage((int64_t)index, p->damage, p->kind);
        entity_kill((int64_t)j);
        entity_pool.items[j].velocity = {0, 0};  // the record stays in the array even when released
    }
}

void entity_step_all(float dt) {
    static const int32_t struck_categories = projectile_hit_categories();
    uint64_t count = entity_pool.items.count;
    if (!entity_grid.disabled) entity_grid_build();
    for (uint64_t i = 0; i < count; i++) {
        // Look the record up again at every stage: routines spawn, and a spawn may move the
        // array; a kill without a dead clip releases the record at once.
        Entity* e = entity_get((int64_t)i);
        if (!e || e->kind == ENTITY_NONE) continue;
        const EntityType* row = &entity_type_table[e->kind];

        // 1. growth, or a projectile's fall
        bool dead_projectile = false;
        if (e->category == CAT_PLANT) {
            plant_step(e, dt);
        } else if (e->category == CAT_PROJECTILE) {
            dead_projectile = e->state == STATE_DEAD;
            if (!dead_projectile && e->kind != ENTITY_ROCKET) {
                projectile_fall(i, dt);
                if (!(e = entity_get((int64_t)i))) continue;
            }
        }

        // 2. projectile contacts
        if (!dead_projectile && (e->category & struck_categories) && e->state != STATE_DEAD &&
            !(e->flags & FLAG_UNTARGETABLE)) {
            entity_contacts(i);
            if (!(e = entity_get((int64_t)i))) continue;
        }

        // 3. the kind's routine. A plant playing its death no longer acts: a shot would swap the
        // dead clip for the attack clip, and its end would bring the plant back to idle, never
        // to be released (and the shovel would refund it a second time).
        if (row->update && !(e->category == CAT_PLANT && e->state == STATE_DEAD)) {
            row->update(e, i, dt);
            if (!(e = entity_get((int64_t)i))) continue;
        }

        // 4. motion
        e->position.x += e->velocity.x * dt;
        e->position.y += e->velocity.y * dt;
        e->altitude += e->vertical_speed * dt;
        if (e->altitude < 0) e->altitude = 0;
        if (entity_grid.active) grid_file(i);

        // 5. animation: a finished one-shot clip ends the death, or returns to the default state
        if (e->anim.clip) {
            anim_update(&e->anim, dt);
            if (!e->anim.clip->loop && anim_finished(&e->anim) && e->state != row->default_state) {
                if (e->state == STATE_DEAD) {
                    entity_release((int64_t)i);
                    continue;
                }
                entity_set_state(e, row->default_state);
            }
        }

        // 6. timers; they may end a little below 0 and stay there
        if (e->hurt_timer > 0) e->hurt_timer -= dt;
        if (e->fertilizer_timer > 0) e->fertilizer_timer -= dt;

        // 7. no health left: the death (its effects happen only the first time)
        if (e->health <= 0) entity_kill((int64_t)i);
    }
    entity_grid_drop();
}
