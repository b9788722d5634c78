// Level map and game start. The level picture is read once per game; every tile keeps the
// source rectangle it was given here, so the field drawing never re-runs the rules. The
// generator is seeded before building so one picture always gives the same field.
#include "game/level.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "anim/effects.h"
#include "assets/assets.h"
#include "assets/png_scale.h"
#include "core/process.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/gardens.h"
#include "game/tools.h"
#include "render/renderer.h"  // the tilesets' textures, for their sizes (a headless build reads the pictures' headers)

// ---- constants ----

static const int32_t START_MONEY = 750;
static const int32_t START_HOME_TREE_HEALTH = 100;  // the home tree's row in the entity table
static const float START_ZOOM = 0.5f;
static const Color BACKGROUND_COLOUR = {0.0157f, 0.2863f, 0.1412f, 1.0f};

// A tileset exactly this size holds five plain variants side by side; any other size is an
// auto-tile sheet of 256-pixel cells.
static const int32_t PLAIN_TILESET_WIDTH = 1280, PLAIN_TILESET_HEIGHT = 256;
static const int32_t PLAIN_VARIANT_ZERO_MAX = 70;  // rand() % 101 <= 70: the common variant

// Spawn strips are 640 units deep and begin 320 outside the field edge.
static const float LANE_GAP = 320.0f, LANE_DEPTH = 640.0f;

// ---- tables ----

// Pixels are compared as whole RGBA words; the first match in this order wins.
const TileColour tile_colours[TILE_TYPE_COUNT] = {
    //  R     G     B     A      tileset
    {{0xFF, 0xFF, 0xFF, 0xFF}, nullptr},                  // TILE_NONE
    {{0x71, 0x75, 0x34, 0xFF}, "tileset/dirt.png"},       // TILE_DIRT
    {{0x5E, 0x60, 0x38, 0xFF}, "tileset/dirt_dark.png"},  // TILE_DARK_DIRT
    {{0x31, 0xC4, 0x3A, 0xFF}, "tileset/grass.png"},      // TILE_GRASS
};
static_assert(std::size(tile_colours) == TILE_TYPE_COUNT);

// Tried top to bottom: the fuller masks (inner corners, several missing diagonals) must come
// before the shapes they contain, and the last row, with no straight neighbour, always holds.
const AutoTileRule auto_tile_rules[AUTO_TILE_RULE_COUNT] = {
    //  mask  col row span        #
    {0xFF, 10, 2, 4},  //  1 all eight: (10, 2) mostly, else (11..14, 2)
    {0xF7, 7, 0, 0},   //  2
    {0xDF, 8, 0, 0},   //  3
    {0xFD, 7, 1, 0},   //  4
    {0x7F, 8, 1, 0},   //  5
    {0x77, 9, 0, 0},   //  6
    {0xDD, 10, 0, 0},  //  7
    {0xD7, 11, 0, 0},  //  8
    {0x5F, 12, 0, 0},  //  9
    {0xF5, 11, 1, 0},  // 10
    {0x7D, 12, 1, 0},  // 11
    {0xD5, 13, 0, 0},  // 12
    {0x57, 14, 0, 0},  // 13
    {0x5D, 13, 1, 0},  // 14
    {0x75, 14, 1, 0},  // 15
    {0x7C, 4, 0, 0},   // 16
    {0x1F, 3, 1, 0},   // 17
    {0xF1, 5, 1, 0},   // 18
    {0xC7, 4, 2, 0},   // 19
    {0x55, 1, 1, 0},   // 20
    {0x1C, 3, 0, 0},   // 21
    {0x70, 5, 0, 0},   // 22
    {0x07, 3, 2, 0},   // 23
    {0xC1, 5, 2, 0},   // 24
    {0x54, 1, 0, 0},   // 25
    {0x15, 0, 1, 0},   // 26
    {0x51, 2, 1, 0},   // 27
    {0x45, 1, 2, 0},   // 28
    {0x14, 0, 0, 0},   // 29
    {0x50, 2, 0, 0},   // 30
    {0x05, 0, 2, 0},   // 31
    {0x41, 2, 2, 0},   // 32
    {0x11, 6, 1, 0},   // 33 N and S: a vertical strip
    {0x44, 8, 2, 0},   // 34 E and W: a horizontal strip
    {0x10, 6, 0, 0},   // 35 S only
    {0x01, 6, 2, 0},   // 36 N only
    {0x04, 7, 2, 0},   // 37 E only
    {0x40, 9, 2, 0},   // 38 W only
    {0x00, 4, 1, 0},   // 39 no straight neighbour
};
static_assert(std::size(auto_tile_rules) == AUTO_TILE_RULE_COUNT);

// Neighbour offsets in bit order N, NE, E, SE, S, SW, W, NW.
static const int32_t NEIGHBOUR_OFFSETS[8][2] = {
    {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1},
};

// ---- state ----

Level level;           // replaced by every level_build, freed by level_free
GameState game;        // cleared by game_start
GameScreenHooks game_screen_hooks;

static void reseed_from_clock() { rng::srand((uint32_t)time(nullptr)); }

LevelLoadFn level_load_hook = level_load;
ReseedFn level_reseed_hook = reseed_from_clock;

static FreeAtExit<Array<Tile>> level_tiles_release{&level.tiles};

// ---- helpers ----

static const uint8_t* pixel_at(const LevelBMP& bitmap, int32_t x, int32_t y) {
    return bitmap.pixels + ((size_t)y * (size_t)bitmap.width + (size_t)x) * 4;
}

static bool same_pixel(const uint8_t* a, const uint8_t* b) { return memcmp(a, b, 4) == 0; }

static int32_t tile_type_of(const uint8_t* pixel) {
    for (int32_t t = 0; t < TILE_TYPE_COUNT; t++)
        if (same_pixel(pixel, tile_colours[t].rgba)) return t;
    return TILE_NONE;
}

static int32_t neighbours_of(const LevelBMP& bitmap, int32_t x, int32_t y) {
    const uint8_t* own = pixel_at(bitmap, x, y);
    int32_t bits = 0;
    for (int32_t i = 0; i < 8; i++) {
        int32_t nx = x + NEIGHBOUR_OFFSETS[i][0], ny = y + NEIGHBOUR_OFFSETS[i][1];
        bool outside = nx < 0 || ny < 0 || nx >= bitmap.width || ny >= bitmap.height;
        if (outside || same_pixel(pixel_at(bitmap, nx, ny), own)) bits |= 1 << i;
    }
    return bits;
}

// The tileset's pixel size: from the caller's table in headless runs, else from the texture.
// A texture that failed to load has no size and so takes the auto-tile path.
static TilesetSize tileset_size(int32_t type, const TilesetSize* sizes) {
    if (sizes) return sizes[type];
    Texture__Type* texture = load_texture(tile_colours[type].tileset, nullptr, nullptr);
    if (!texture) return TilesetSize{0, 0};
    return TilesetSize{(int32_t)texture->width, (int32_t)texture->height};
}

// ---- public ----

void auto_tile_cell(int32_t neighbours, int32_t* column, int32_t* row) {
    for (const AutoTileRule& rule : auto_tile_rules) {
        if ((neighbours & rule.mask) != rule.mask) continue;
        *column = rule.column;
        *row = rule.row;
        if (rule.random_span > 0 && rng::rand() % 101 > PLAIN_VARIANT_ZERO_MAX)
            *column = rule.column + 1 + rng::rand() % rule.random_span;
        return;
    }
}

void level_build(const LevelBMP& bitmap, uint32_t seed, const TilesetSize* tileset_sizes) {
    rng::srand(seed);

    level.border_texture = tileset_sizes ? nullptr : load_texture("border.png", nullptr, nullptr);
    level.background_colour = BACKGROUND_COLOUR;
    bool usable = bitmap.pixels && bitmap.width > 0 && bitmap.height > 0;
    level.width = usable ? bitmap.width : 0;
    level.height = usable ? bitmap.height : 0;
    level.tiles.free();
    u64 tile_count = (u64)level.width * (u64)level.height;
    level.tiles.reserve(tile_count);  // fresh storage comes zero-filled
    level.tiles.count = tile_count;

    for (int32_t y = 0; y < level.height; y++) {
        for (int32_t x = 0; x < level.width; x++) {
            Tile* tile = &level.tiles[(u64)y * (u64)level.width + (u64)x];
            tile->type = tile_type_of(pixel_at(bitmap, x, y));
            if (tile->type == TILE_NONE) continue;
            TilesetSize size = tileset_size(tile->type, tileset_sizes);
            if (size.width == PLAIN_TILESET_WIDTH && size.height == PLAIN_TILESET_HEIGHT) {
                int32_t variant = 0;
                if (rng::rand() % 101 > PLAIN_VARIANT_ZERO_MAX) variant = 1 + rng::rand() % 4;
                tile->source = Rect{(float)(TILE_UNITS * variant), 0.0f, (float)TILE_UNITS, (float)TILE_UNITS};
            } else {
                tile->neighbours = neighbours_of(bitmap, x, y);
                int32_t column = 0, row = 0;
                auto_tile_cell(tile->neighbours, &column, &row);
                tile->source = Rect{(float)(TILE_UNITS * column), (float)(TILE_UNITS * row), (float)TILE_UNITS,
                                    (float)TILE_UNITS};
            }
        }
    }

    if (level_reseed_hook) level_reseed_hook();
}

// A custom garden's picture, read and checked afresh from its file: the player may have
// changed it since the list was made. A bad one gives the 0 x 0 field, with its line.
static LevelBMP load_garden_file(const char* path) {
    LevelBMP picture = {};
    GardenCheck check = garden_check_file(path, &picture);
    if (check.problem != GARDEN_OK) printf("[Garden]: %s: %s\n", path, check.message);
    return picture;
}

void level_load(const char* name, uint32_t seed) {
    if (garden_is_file(name)) {
        LevelBMP picture = load_garden_file(name);
        level_build(picture, seed, nullptr);
        free(picture.pixels);
        return;
    }
    // A missing picture reads as a zeroed bitmap: the 0 x 0 field, already reported.
    LevelBMP bitmap = load_level_bitmap(name, nullptr, nullptr);
    level_build(bitmap, seed, nullptr);
}

void level_load_headless(const char* name, uint32_t seed) {
    // A tileset's size is its picture's, enlarged as its texture would be: read from the
    // PNG's header and its scale chunk, so the field comes out as the windowed game builds it.
    TilesetSize sizes[TILE_TYPE_COUNT] = {};
    for (int32_t type = 0; type < TILE_TYPE_COUNT; type++) {
        if (!tile_colours[type].tileset) continue;
        AssetBytes found = {};
        int w = 0, h = 0, channels = 0;
        if (find_asset_bytes(tile_colours[type].tileset, nullptr, "textures/", &found) &&
            stbi_info_from_memory(found.bytes, (int)found.size, &w, &h, &channels)) {
            int32_t scale = png_scale_factor(found.bytes, found.size, w, h);
            sizes[type] = TilesetSize{w * scale, h * scale};
        }
        free(found.owned);
        found.relative_path.free();
        found.full_path.free();
    }
    if (garden_is_file(name)) {
        LevelBMP picture = load_garden_file(name);
        level_build(picture, seed, sizes);
        free(picture.pixels);
        return;
    }
    level_build(load_level_bitmap(name, nullptr, nullptr), seed, sizes);
}

void level_free() {
    level.tiles.free();
    level.width = level.height = 0;
}

Tile* level_tile(int32_t col, int32_t row) {
    if (col < 0 || row < 0 || col >= level.width || row >= level.height) return nullptr;
    return &level.tiles[(u64)row * (u64)level.width + (u64)col];
}

void lanes_layout() {
    float w = (float)(TILE_UNITS * level.width), h = (float)(TILE_UNITS * level.height);
    const float far = LANE_GAP + LANE_DEPTH;  // 960: the outer edge of a top or left strip
    SpawnLane* lanes = game.lanes;
    //                 marker                           area x         area y         area w      area h
    lanes[0] = {{w / 4, -LANE_GAP},         {0,            -far,          w / 2,      LANE_DEPTH}, false};
    lanes[1] = {{3 * w / 4, -LANE_GAP},     {w / 2,        -far,          w / 2,      LANE_DEPTH}, false};
    lanes[2] = {{-LANE_GAP, h / 4},         {-far,         0,             LANE_DEPTH, h / 2},      false};
    lanes[3] = {{-LANE_GAP, 3 * h / 4},     {-far,         h / 2,         LANE_DEPTH, h / 2},      false};
    lanes[4] = {{w + LANE_GAP, h / 4},      {w + LANE_GAP, 0,             LANE_DEPTH, h / 2},      false};
    lanes[5] = {{w + LANE_GAP, 3 * h / 4},  {w + LANE_GAP, h / 2,         LANE_DEPTH, h / 2},      false};
    lanes[6] = {{w / 4, h + LANE_GAP},      {0,            h + LANE_GAP,  w / 2,      LANE_DEPTH}, false};
    lanes[7] = {{3 * w / 4, h + LANE_GAP},  {w / 2,        h + LANE_GAP,  w / 2,      LANE_DEPTH}, false};
}

int64_t game_start() {
    if (level_load_hook) level_load_hook(garden_picture(), garden_seed());  // LEVEL_NAME unless chosen
    lanes_layout();

    // Waves: garden phase, base scales, then the first wave is drawn and its timer set.
    game.phase = PHASE_GARDEN;
    game.count_scale = 1.0f;
    game.bonus_scale = 1.0f;
    game.waves_completed = 0;
    game.wave_number = 0;
    game.wave = nullptr;
    game.garden_timer = 0.0f;
    wave_prepare();

    entities_clear();

    game.money = START_MONEY;
    game.money_display = START_MONEY;
    game.money_colour = Color{1, 1, 1, 1};
    game.home_tree_health = START_HOME_TREE_HEALTH;
    game.kill_count = 0;
    memset(game.plant_kills, 0, sizeof game.plant_kills);
    game.selected_tool = -1;
    game.hovered_tool = -1;
    game.step_count = 0;  // the new run's clock
    effects_clear();
    Vec2 centre = {(float)(TILE_UNITS * level.width) / 2, (float)(TILE_UNITS * level.height) / 2};
    game.camera = Camera{centre, centre, START_ZOOM, START_ZOOM};

    int64_t home_tree = entity_spawn(ENTITY_HOME_TREE, centre.x, centre.y, 0);

    // The screen's banner is cleared here too: nothing reads it between wave_prepare and now.
    if (game_screen_hooks.reset) game_screen_hooks.reset();
    requested_screen = ScreenGame;
    return home_tree;
}

// ---- loader ----

template <> Asset<LevelBMP>::~Asset() {
    free(value.pixels);
    value = LevelBMP{};
}

LevelBMP load_level_bitmap(const char* name, const void*, const char* folder) {
    LevelBMP cached = {};
    if (asset_cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "levels/", &found)) return LevelBMP{};
    int w = 0, h = 0, channels = 0;
    LevelBMP level = {};
    uint8_t* pixels = stbi_load_from_memory(found.bytes, (int)found.size, &w, &h, &channels, 4);
    free(found.owned);
    if (pixels) level = LevelBMP{w, h, pixels};
    return asset_finish(name, &found, level);
}
