// The entity model: the type table, the pool with its spawn, release and queries, and the
// per-step update that drives every entity in a fixed order. The kinds' own behaviour lives
// in plants.cpp, enemies.cpp, projectiles.cpp and coins.cpp.
//
// Sections: the type table · the pool · the step's grid · the step's followers · the step's
// clips · helpers · pool operations · queries · the step.

#include "game/entity.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/random.h"
#include "game/entity_routines.h"
#include "game/run.h"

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
//
// Square blocks of cells count what they hold per category, so a nearest search passes over
// ground without anything it wants (a garden's heart, for a plant looking for enemies) block
// by block instead of cell by cell.
enum {
    GRID_MAX_SIDE = 128,  // cells per side; records beyond are filed in the edge cells
    GRID_CATEGORIES = 6,  // one list per EntityCategory bit
    GRID_BLOCK = 8        // cells per block side
};
static const double GRID_CELL = ENTITY_TILE;  // world units per cell side: one tile measured best
static const float GRID_MARGIN = 8;           // world units added to every search, far above rounding
static const float GRID_SCALE = 1048576;      // beyond this a coordinate may round past the margin

// One record's place in its cell's list, with what a search asks of it: the position and
// radius it was last filed with (positions change only where a record is filed again), its
// lifelong flags, and whether it is alive (a release during the step clears it). A search
// measures and sorts out from these and reads the record itself only where the rule needs
// more. They sit together, 20 bytes, because a list walk reads them for every record it
// passes: the records of a cell lie anywhere in the pool, and on a field of thousands a record
// read is a trip past the processor's own cache.
struct GridSlot {
    Vec2 at;        // position when filed
    float radius;   // radius when filed
    int32_t next;   // the next index in its cell, or -1
    uint8_t flags;  // the record's flags of GRID_LIFELONG_FLAGS
    bool alive;     // filed alive and not released since
    uint8_t bit;    // its category's bit, the list it belongs in; GRID_CATEGORIES for none
};
// The flags a record keeps from its spawn on (only a coin's blink changes flags, FLAG_HIDDEN).
static const int32_t GRID_LIFELONG_FLAGS = FLAG_PASSABLE | FLAG_UNTARGETABLE | FLAG_FLYING;

struct EntityGrid {
    bool active;              // inside entity_step_all with the grid in use
    bool unsound;             // a filed record lies off the scale: searches walk the pool
    bool disabled;            // the step walks the pool and looks clips up by name (equivalence tests)
    double origin_x, origin_y;  // world position of cell (0, 0)'s top-left corner
    int32_t cols, rows;
    int32_t block_cols, block_rows;  // blocks per side, the last ones maybe cut short
    float max_radius[GRID_CATEGORIES];  // per category bit: the largest radius filed this step
    // Indices as 32 bits, half the bytes of the pool's own: the grid is rebuilt from the pool
    // at every step, and a pool past two thousand million records is out of the question.
    Array<int32_t> head;      // per category bit and cell (bit * cells + cell): a filed index, or -1
    Array<GridSlot> slot;     // per pool index: position, radius and the next index in its cell
    Array<int32_t> prev;      // per pool index: the previous one, or -1 when it is the head
    Array<int32_t> cell;      // per pool index: its list in head, or -1 while unfiled
    Array<int32_t> block_count;  // per category bit and block (bit * blocks + block): records filed
    // Per cell: a bit for each category filed there since the step began (not cleared when a
    // record moves away: a hint that lets a search pass over an empty cell without reading
    // its lists, which lie category by category far apart; the lists themselves are the truth).
    Array<uint8_t> filled;
    Array<uint64_t> found;    // the last search's candidates; valid until the next search
};
static EntityGrid entity_grid;
static FreeAtExit<Array<int32_t>> grid_head_at_exit{&entity_grid.head};
static FreeAtExit<Array<GridSlot>> grid_slot_at_exit{&entity_grid.slot};
static FreeAtExit<Array<int32_t>> grid_prev_at_exit{&entity_grid.prev};
static FreeAtExit<Array<int32_t>> grid_cell_at_exit{&entity_grid.cell};
static FreeAtExit<Array<int32_t>> grid_block_count_at_exit{&entity_grid.block_count};
static FreeAtExit<Array<uint8_t>> grid_filled_at_exit{&entity_grid.filled};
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

static int32_t grid_cell_at(Vec2 p) {
    return grid_column(p.y, entity_grid.origin_y, entity_grid.rows) * entity_grid.cols +
           grid_column(p.x, entity_grid.origin_x, entity_grid.cols);
}

// The least distance from (x, y) to anything filed in the cells from (c0, r0) to (c1, r1). An
// edge cell also holds what lies beyond the grid, so its outer sides are open.
static double grid_cells_gap(double x, double y, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    const EntityGrid& g = entity_grid;
    double left = c0 == 0 ? -HUGE_VAL : g.origin_x + c0 * GRID_CELL;
    double right = c1 == g.cols - 1 ? HUGE_VAL : g.origin_x + (c1 + 1) * GRID_CELL;
    double top = r0 == 0 ? -HUGE_VAL : g.origin_y + r0 * GRID_CELL;
    double bottom = r1 == g.rows - 1 ? HUGE_VAL : g.origin_y + (r1 + 1) * GRID_CELL;
    double dx = std::max(std::max(left - x, x - right), 0.0), dy = std::max(std::max(top - y, y - bottom), 0.0);
    return sqrt(dx * dx + dy * dy);
}

// The block count of the list a record is filed in (bit * cells + cell).
static int32_t* grid_block_count_of(int32_t list) {
    EntityGrid& g = entity_grid;
    int32_t cells = g.cols * g.rows, bit = list / cells, cell = list % cells;
    int32_t block = (cell / g.cols) / GRID_BLOCK * g.block_cols + (cell % g.cols) / GRID_BLOCK;
    return &g.block_count[(uint64_t)bit * g.block_cols * g.block_rows + block];
}

static void grid_unlink(uint64_t index) {
    EntityGrid& g = entity_grid;
    int32_t c = g.cell[index];
    if (c < 0) return;
    *grid_block_count_of(c) -= 1;
    int32_t next = g.slot[index].next, prev = g.prev[index];
    if (prev >= 0) g.slot[prev].next = next;
    else g.head[c] = next;
    if (next >= 0) g.prev[next] = prev;
    g.cell[index] = -1;
}

// Notes what a search asks of the record as it stands (its place, reach, lifelong flags, life
// and list), without filing it.
static void grid_note(uint64_t index, const Entity& e) {
    EntityGrid& g = entity_grid;
    GridSlot& s = g.slot[index];
    s.at = e.position;
    s.radius = e.radius;
    s.flags = (uint8_t)(e.flags & GRID_LIFELONG_FLAGS);
    s.alive = e.alive;
    if (!grid_on_scale(e.position.x) || !grid_on_scale(e.position.y) || !grid_on_scale(e.radius)) g.unsound = true;
    // A record without a category is never a candidate; one with several would need several lists.
    int32_t bit = 0;
    while (bit < GRID_CATEGORIES && e.category != (1 << bit)) bit++;
    if (e.category != 0 && bit == GRID_CATEGORIES) g.unsound = true;
    s.bit = (uint8_t)bit;
}

// Files the record in the cell its note gives, or moves it there.
static void grid_link(uint64_t index) {
    EntityGrid& g = entity_grid;
    const GridSlot& s = g.slot[index];
    int32_t bit = s.bit;
    if (bit == GRID_CATEGORIES) {
        grid_unlink(index);
        return;
    }
    if (s.radius > g.max_radius[bit]) g.max_radius[bit] = s.radius;
    int32_t c = bit * g.cols * g.rows + grid_cell_at(s.at);
    if (c == g.cell[index]) return;
    grid_unlink(index);
    g.cell[index] = c;
    g.prev[index] = -1;
    g.slot[index].next = g.head[c];
    if (g.head[c] >= 0) g.prev[g.head[c]] = (int32_t)index;
    g.head[c] = (int32_t)index;
    g.filled[c % (g.cols * g.rows)] |= (uint8_t)(1 << bit);
    *grid_block_count_of(c) += 1;
}

// Files the record at its current position, or moves it there.
static void grid_file(uint64_t index) {
    EntityGrid& g = entity_grid;
    if (index >= (uint64_t)INT32_MAX) {
        g.unsound = true;  // past the 32-bit indices: searches walk the pool
        return;
    }
    while (g.cell.count <= index) {
        g.cell.push(-1);
        g.prev.push(-1);
        g.slot.push({{0, 0}, 0, -1, 0, false, GRID_CATEGORIES});
    }
    grid_note(index, entity_pool.items[index]);
    grid_link(index);
}

// Sets the array's count to n, keeping its storage from step to step: the elements are left as
// they were, for the caller to write before anything reads them, or all set to `value`.
template <typename T>
static void array_size(Array<T>& a, uint64_t n) {
    a.count = 0;
    a.reserve(n);
    a.count = n;
}
template <typename T>
static void array_fill(Array<T>& a, uint64_t n, T value) {
    array_size(a, n);
    std::fill(a.items, a.items + n, value);
}

// The pool is walked once: each record's note is taken and the field's bounds measured in the
// same pass, and the filing works from the notes. On a field of thousands the pool is several
// times the processor's second-level cache, so every further walk of it fetches it all again
// from farther out; the notes are a ninth of its size. `followed`, when given, receives per
// record the index the followers' lists are to file it under (its target, or -1 for a record
// the release's rule never clears), taken in the same walk for the same reason.
static void grid_build(int64_t* followed) {
    EntityGrid& g = entity_grid;
    uint64_t count = entity_pool.items.count;
    uint64_t noted = std::min(count, (uint64_t)INT32_MAX);
    g.unsound = count > noted;  // past the 32-bit indices: searches walk the pool
    array_size(g.slot, noted);
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool any = false;
    for (uint64_t i = 0; i < count; i++) {
        const Entity& e = entity_pool.items[i];
        if (followed) followed[i] = e.kind != ENTITY_NONE && e.alive ? e.target : -1;
        if (i < noted) grid_note(i, e);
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
    for (float& r : g.max_radius) r = 0;
    array_fill(g.head, (uint64_t)GRID_CATEGORIES * g.cols * g.rows, -1);
    array_fill(g.filled, (uint64_t)g.cols * g.rows, (uint8_t)0);
    g.block_cols = (g.cols + GRID_BLOCK - 1) / GRID_BLOCK;
    g.block_rows = (g.rows + GRID_BLOCK - 1) / GRID_BLOCK;
    array_fill(g.block_count, (uint64_t)GRID_CATEGORIES * g.block_cols * g.block_rows, 0);
    array_fill(g.cell, noted, -1);
    array_size(g.prev, noted);  // written as each is linked
    for (uint64_t i = 0; i < noted; i++) grid_link(i);
    g.active = true;
}

void entity_grid_build() { grid_build(nullptr); }

void entity_grid_drop() { entity_grid.active = false; }

void entity_grid_disable(bool disabled) { entity_grid.disabled = disabled; }

// Whether any block over the cells from (c0, r0) to (c1, r1) holds a record of the category bit.
static bool grid_blocks_hold(int32_t bit, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    const EntityGrid& g = entity_grid;
    const int32_t* counts = &g.block_count[(uint64_t)bit * g.block_cols * g.block_rows];
    for (int32_t br = r0 / GRID_BLOCK; br <= r1 / GRID_BLOCK; br++)
        for (int32_t bc = c0 / GRID_BLOCK; bc <= c1 / GRID_BLOCK; bc++)
            if (counts[br * g.block_cols + bc] > 0) return true;
    return false;
}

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
        if (!grid_blocks_hold(bit, c0, r0, c1, r1)) continue;
        const int32_t* heads = &g.head[(uint64_t)bit * g.cols * g.rows];
        const uint8_t wanted = (uint8_t)(1 << bit);
        for (int32_t r = r0; r <= r1; r++) {
            for (int32_t c = c0; c <= c1; c++) {
                if (!(g.filled[r * g.cols + c] & wanted)) continue;
                for (int32_t i = heads[r * g.cols + c]; i >= 0; i = g.slot[i].next) {
                    // Out of reach by where it was filed: the record itself need not be read.
                    const GridSlot& s = g.slot[i];
                    Vec2 p = s.at;
                    float reach = GRID_MARGIN + (plus_radius ? s.radius : 0);
                    if (p.x < x0 - reach || p.x > x1 + reach || p.y < y0 - reach || p.y > y1 + reach) continue;
                    g.found.push((uint64_t)i);
                }
            }
        }
    }
    std::sort(g.found.begin(), g.found.end());
    return &g.found;
}

const Array<uint64_t>* entity_grid_touching(float x, float y, float radius, int32_t categories) {
    Array<uint64_t>* found = (Array<uint64_t>*)entity_grid_candidates(x - radius, y - radius, x + radius, y + radius,
                                                                       categories, true);
    if (!found) return nullptr;
    // The box let in its corners: keep the circles as filed, with the margin, and the living.
    const EntityGrid& g = entity_grid;
    uint64_t kept = 0;
    for (uint64_t k = 0; k < found->count; k++) {
        const GridSlot& s = g.slot[(*found)[k]];
        float dx = s.at.x - x, dy = s.at.y - y, reach = radius + s.radius + GRID_MARGIN;
        if (s.alive && dx * dx + dy * dy < reach * reach) (*found)[kept++] = (*found)[k];
    }
    found->count = kept;
    return found;
}

bool entity_wanted(const EntityWanted& wanted, const Entity* e) {
    int32_t c = e->category;
    return e->alive && (c & wanted.categories) && (c & (c - 1)) == 0 && (e->flags & wanted.with) == wanted.with &&
           !(e->flags & wanted.without);
}

int64_t entity_nearest(const Entity* searcher, float range, const EntityWanted& wanted) {
    assert(!((wanted.with | wanted.without) & ~GRID_LIFELONG_FLAGS));
    const int32_t categories = wanted.categories;
    EntityGrid& g = entity_grid;
    int64_t best = -1;
    float best_distance = 0;
    if (!g.active || g.unsound || !grid_on_scale(searcher->position.x) || !grid_on_scale(searcher->position.y) ||
        !(range < GRID_SCALE)) {
        // Linear: the cells cannot answer (no step running, or something far off the field).
        for (uint64_t i = 0; i < entity_pool.items.count; i++) {
            const Entity* e = &entity_pool.items[i];
            if (!entity_wanted(wanted, e)) continue;
            float d = entity_distance(searcher, e);
            if (d > range) continue;
            if (best == -1 || d < best_distance) {  // a tie keeps the lower index
                best = (int64_t)i;
                best_distance = d;
            }
        }
        return best;
    }
    const double x = searcher->position.x, y = searcher->position.y;
    const uint64_t cells = (uint64_t)g.cols * g.rows, blocks = (uint64_t)g.block_cols * g.block_rows;
    int32_t bits[GRID_CATEGORIES], bit_count = 0;
    for (int32_t bit = 0; bit < GRID_CATEGORIES; bit++)
        if (categories & (1 << bit)) bits[bit_count++] = bit;
    const uint8_t filled_bits = (uint8_t)(categories & ((1 << GRID_CATEGORIES) - 1));
    // The cells the range reaches into, and which of their blocks hold anything wanted. None:
    // no need to go round the rings.
    float reach = range + GRID_MARGIN;
    int32_t c0 = grid_column(x - reach, g.origin_x, g.cols), c1 = grid_column(x + reach, g.origin_x, g.cols);
    int32_t r0 = grid_column(y - reach, g.origin_y, g.rows), r1 = grid_column(y + reach, g.origin_y, g.rows);
    const int32_t bc0 = c0 / GRID_BLOCK, br0 = r0 / GRID_BLOCK;
    bool held[GRID_MAX_SIDE / GRID_BLOCK][GRID_MAX_SIDE / GRID_BLOCK];
    int32_t held_br0 = INT32_MAX, held_br1 = -1, held_bc0 = INT32_MAX, held_bc1 = -1;
    for (int32_t br = br0; br <= r1 / GRID_BLOCK; br++) {
        for (int32_t bc = bc0; bc <= c1 / GRID_BLOCK; bc++) {
            bool h = false;
            for (int32_t n = 0; n < bit_count && !h; n++)
                h = g.block_count[bits[n] * blocks + (uint64_t)br * g.block_cols + bc] > 0;
            held[br - br0][bc - bc0] = h;
            if (!h) continue;
            held_br0 = std::min(held_br0, br), held_br1 = std::max(held_br1, br);
            held_bc0 = std::min(held_bc0, bc), held_bc1 = std::max(held_bc1, bc);
        }
    }
    if (held_br1 < 0) return -1;
    // Only the cells of blocks holding something wanted can answer: the rings end at the farthest
    // of them rather than at the range. A search that finds nothing in its range (a plant in a
    // garden's heart, with a lane's enemies at a corner of its reach) went round every ring out
    // to the range, cell by cell.
    c0 = std::max(c0, held_bc0 * GRID_BLOCK), c1 = std::min(c1, held_bc1 * GRID_BLOCK + GRID_BLOCK - 1);
    r0 = std::max(r0, held_br0 * GRID_BLOCK), r1 = std::min(r1, held_br1 * GRID_BLOCK + GRID_BLOCK - 1);

    // Rings of cells outwards from the searcher's: a record k rings out is more than k - 1
    // cells away, so the search ends once that exceeds the range or the nearest found. Within
    // the rings visited, the lower index wins a tie as in the walk. Cells out of reach, cells
    // of empty blocks and empty cells are passed over before they are measured.
    int32_t cx = grid_column(x, g.origin_x, g.cols);
    int32_t cy = grid_column(y, g.origin_y, g.rows);
    int32_t last = std::max(std::max(cx - c0, c1 - cx), std::max(cy - r0, r1 - cy));
    for (int32_t k = 0; k <= last; k++) {
        float beyond = (float)((k - 1) * GRID_CELL) - GRID_MARGIN;
        if (k > 0 && (beyond > range || (best != -1 && beyond > best_distance))) break;
        for (int32_t r = std::max(cy - k, r0); r <= std::min(cy + k, r1); r++) {
            // A ring's top and bottom rows, cut to the cells in reach; its two sides between.
            bool edge_row = r == cy - k || r == cy + k;
            int32_t from = edge_row ? std::max(cx - k, c0) : cx - k, to = edge_row ? std::min(cx + k, c1) : cx + k;
            int32_t step = edge_row ? 1 : 2 * k;
            for (int32_t c = from; c <= to; c += step) {
                if (c < c0 || c > c1 || !held[r / GRID_BLOCK - br0][c / GRID_BLOCK - bc0]) continue;
                uint64_t cell = (uint64_t)r * g.cols + c;
                if (!(g.filled[cell] & filled_bits)) continue;
                double gap = grid_cells_gap(x, y, c, r, c, r) - GRID_MARGIN;
                if (gap > range || (best != -1 && gap > best_distance)) continue;
                for (int32_t n = 0; n < bit_count; n++) {
                    for (int32_t i = g.head[bits[n] * cells + cell]; i >= 0; i = g.slot[i].next) {
                        // Measured as entity_distance does, from where it was filed, and judged
                        // from what was noted then: the lists hold one category each, and the
                        // flags asked about do not change, so the record need not be read.
                        const GridSlot& s = g.slot[i];
                        if (!s.alive || (s.flags & wanted.with) != wanted.with || (s.flags & wanted.without)) continue;
                        float dx = s.at.x - searcher->position.x, dy = s.at.y - searcher->position.y;
                        float d = sqrtf(dx * dx + dy * dy);
                        if (d > range) continue;
                        if (best != -1 && (d > best_distance || (d == best_distance && i > best))) continue;
                        best = i;
                        best_distance = d;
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

// ---- the step's followers ----------------------------------------------------------------

// A freed slot may be taken by the next spawn, so no record may keep following it: a release
// clears every target that names a slot no longer alive. Rather than walk the pool at each
// release, the step lists every record under the index it follows. The lists are derived from
// the records when the step begins (so a target set between steps, by a loaded run or a test,
// is read as it stands), kept exact by every change of a target during the step (spawn,
// release, entity_set_target) and dropped when it ends; outside a step a release walks the
// pool. A record found following a free slot when the lists are made (only a damaged or a
// hand-made run holds one) sends the next release back to the walk, which clears it.
struct EntityFollowers {
    bool active;           // inside entity_step_all with the lists in use
    bool stray;            // a record follows a free slot: the next release walks the pool
    Array<int64_t> first;  // per pool index t: a record whose target is t, or -1
    Array<int64_t> next;   // per pool index: the next record following the same index, or -1
    Array<int64_t> prev;   // per pool index: the previous one, or -1 when it is first
    Array<int64_t> under;  // per pool index: the index it is listed under, or -1
};
static EntityFollowers entity_followers;
static FreeAtExit<Array<int64_t>> followers_first_at_exit{&entity_followers.first};
static FreeAtExit<Array<int64_t>> followers_next_at_exit{&entity_followers.next};
static FreeAtExit<Array<int64_t>> followers_prev_at_exit{&entity_followers.prev};
static FreeAtExit<Array<int64_t>> followers_under_at_exit{&entity_followers.under};

static void followers_cover(uint64_t count) {
    EntityFollowers& f = entity_followers;
    while (f.first.count < count) {
        f.first.push(-1);
        f.next.push(-1);
        f.prev.push(-1);
        f.under.push(-1);
    }
}

static void followers_unlist(uint64_t index) {
    EntityFollowers& f = entity_followers;
    int64_t t = f.under[index];
    if (t < 0) return;
    if (f.prev[index] >= 0) f.next[f.prev[index]] = f.next[index];
    else f.first[t] = f.next[index];
    if (f.next[index] >= 0) f.prev[f.next[index]] = f.prev[index];
    f.under[index] = -1;
}

// Lists the record under `target`, the index it follows, when the release's rule could ever
// clear it: it follows a living record (`target_alive`). -1 stands for a record that follows
// nothing, or that the rule passes over (without a kind, or not alive).
static void followers_file(uint64_t index, int64_t target, bool target_alive) {
    EntityFollowers& f = entity_followers;
    if (target == -1) return;
    if (!target_alive) {
        f.stray = true;
        return;
    }
    uint64_t t = (uint64_t)target;
    f.under[index] = (int64_t)t;
    f.prev[index] = -1;
    f.next[index] = f.first[t];
    if (f.first[t] >= 0) f.prev[f.first[t]] = (int64_t)index;
    f.first[t] = (int64_t)index;
}

// Lists the record under its target, if it is a living record of a kind.
static void followers_list(uint64_t index) {
    const Entity& e = entity_pool.items[index];
    if (e.kind == ENTITY_NONE || !e.alive) return;
    followers_file(index, e.target, entity_get(e.target) != nullptr);
}

// Empties the lists for a pool of `count` records: every record unlisted, followed by none.
static void followers_reset(uint64_t count) {
    EntityFollowers& f = entity_followers;
    array_fill(f.first, count, (int64_t)-1);
    array_fill(f.under, count, (int64_t)-1);
    array_size(f.next, count);  // written as each is listed
    array_size(f.prev, count);
}

// From the records as they stand: a release inside the step lists afresh after its walk.
static void followers_build() {
    EntityFollowers& f = entity_followers;
    followers_reset(entity_pool.items.count);
    f.stray = false;
    for (uint64_t i = 0; i < entity_pool.items.count; i++) followers_list(i);
    f.active = true;
}

// The step's set-up: the grid, and the lists from the targets its walk of the pool took (see
// grid_build), so that the pool is walked once. The grid's notes, taken in the same walk, say
// which records are alive.
static void step_setup() {
    EntityFollowers& f = entity_followers;
    const EntityGrid& g = entity_grid;
    uint64_t count = entity_pool.items.count;
    followers_reset(count);
    grid_build(f.under.items);  // each record's target to list it under, or -1
    f.stray = false;
    for (uint64_t i = 0; i < count; i++) {
        int64_t t = f.under[i];
        if (t == -1) continue;
        f.under[i] = -1;  // listing writes it again; the records after i still hold their targets
        bool alive = t >= 0 && (uint64_t)t < count &&
                     ((uint64_t)t < g.slot.count ? g.slot[t].alive : entity_pool.items[t].alive);
        followers_file(i, t, alive);
    }
    f.active = true;
}

void entity_set_target(Entity* entity, int64_t target) {
    entity->target = target;
    if (!entity_followers.active) return;
    assert(entity >= entity_pool.items.begin() && entity < entity_pool.items.end());
    uint64_t index = (uint64_t)(entity - entity_pool.items.begin());
    followers_unlist(index);
    followers_list(index);
}

// ---- the step's clips --------------------------------------------------------------------

// Every spawn and change of state looks its clip up by a name built from the category, the
// growth stage and the state, in a set fetched by its file name. Within a step the asset cache
// neither drops nor replaces a set, so the answers are kept per kind, stage and state until
// the step ends; a record whose set or category is not its kind's goes by name as before.
enum { CLIP_STAGES = ENTITY_MAX_GROWTH_TIMES };  // growth stages 0 to 8

struct StateClip {
    AnimGroup* group;  // the set the answer is for; null until asked
    AnimClip* clip;    // the clip of the built name, or null when the set has none
};

struct EntityClips {
    bool active;                    // inside entity_step_all with the answers in use
    AnimGroup* group[ENTITY_COUNT]; // each kind's set, once fetched (a missing set is asked again)
    StateClip clip[ENTITY_COUNT][CLIP_STAGES][ANIM_STATE_NAME_COUNT];
};
static EntityClips entity_clips;

static AnimGroup* kind_anim_group(int32_t kind) {
    const char* path = entity_type_table[kind].anim_path;
    if (!path) return nullptr;
    if (!entity_clips.active) return run_anim_group(path);
    AnimGroup*& group = entity_clips.group[kind];
    if (!group) group = run_anim_group(path);
    return group;
}

static AnimClip* clip_by_name(const Entity* entity) {
    if (!entity->anim.group) return nullptr;
    String name = build_clip_name(entity);
    AnimClip* clip = name.c_str()[0] ? entity->anim.group->find(name.c_str()) : nullptr;
    name.free();
    return clip;
}

// The clip named for the entity's state and stage in its set, or null.
static AnimClip* state_clip(const Entity* entity) {
    int32_t kind = entity->kind, stage = entity->category == CAT_PLANT ? entity->growth_stage : 0;
    bool kept = entity_clips.active && entity->anim.group && kind > ENTITY_NONE && kind < ENTITY_COUNT &&
                entity->category == entity_type_table[kind].category && stage >= 0 && stage < CLIP_STAGES &&
                entity->state >= 0 && entity->state < ANIM_STATE_NAME_COUNT;
    if (!kept) return clip_by_name(entity);
    StateClip& answer = entity_clips.clip[kind][stage][entity->state];
    if (answer.group != entity->anim.group) {
        answer.group = entity->anim.group;
        answer.clip = clip_by_name(entity);
    }
    return answer.clip;
}

static void clips_begin() {
    memset(&entity_clips, 0, sizeof entity_clips);
    entity_clips.active = true;
}

// ---- helpers -----------------------------------------------------------------------------

bool entity_has_clip(const Entity* entity, const char* name) {
    return entity->anim.group && name[0] && anim_has_clip(&entity->anim, name);
}

void entity_play_clip(Entity* entity, const char* name, bool restart) {
    if (entity->anim.group && name[0]) anim_play(&entity->anim, name, restart);
}

bool entity_has_state_clip(const Entity* entity) { return state_clip(entity) != nullptr; }

void entity_play_state_clip(Entity* entity) {
    AnimClip* clip = state_clip(entity);
    if (clip) anim_play_clip(&entity->anim, clip, false);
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
    e.anim.group = kind_anim_group(kind);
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
    if (entity_followers.active) {
        // A freed slot's followers were cleared when it was freed.
        followers_cover(index + 1);
        followers_unlist(index);
        assert(entity_followers.first[index] == -1);
    }
    return index;
}

void entity_release(int64_t index) {
    if (index < 0 || (uint64_t)index >= entity_pool.items.count) return;
    entity_pool.items[index].alive = false;
    entity_pool.release((uint64_t)index);
    if (entity_grid.active && (uint64_t)index < entity_grid.slot.count) entity_grid.slot[index].alive = false;
    EntityFollowers& f = entity_followers;
    if (f.active && !f.stray) {
        // The record's own target stays as it was; it just no longer counts as following.
        followers_unlist((uint64_t)index);
        for (int64_t j = f.first[index], next; j >= 0; j = next) {
            next = f.next[j];
            entity_pool.items[j].target = -1;
            followers_unlist((uint64_t)j);
        }
        return;
    }
    // Linear: outside a step releases are rare, and no record may keep following a freed slot.
    for (Entity& e : entity_pool.items)
        if (e.kind != ENTITY_NONE && e.alive && e.target != -1 && !entity_get(e.target)) e.target = -1;
    if (f.active) followers_build();  // the strays are cleared: list afresh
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
    const Array<uint64_t>* near = entity_grid_touching(entity->position.x, entity->position.y, entity->radius,
                                                       categories);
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
    const Array<uint64_t>* near = entity_grid_touching(self->position.x, self->position.y, self->radius, CAT_PROJECTILE);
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
    if (!entity_grid.disabled) {
        step_setup();
        clips_begin();
    }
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
    entity_followers.active = false;
    entity_clips.active = false;
}
