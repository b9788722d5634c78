// Level map and game start: the field is built from a small level picture, one pixel per
// tile; each tile takes its picture from its type's tileset, either a random plain variant
// or, on an auto-tile sheet, the cell that matches its same-coloured neighbours.
// game_start lays out the spawn lanes, resets the game state and plants the home tree.
#pragma once

#include <cstdint>

#include "assets/assets.h"
#include "core/geometry.h"
#include "game/waves.h"

// ---- tiles ----

enum TileType : int32_t {
    TILE_NONE = 0,       // white (or any unknown colour): no picture, takes no plant
    TILE_DIRT = 1,       // 0x71 0x75 0x34
    TILE_DARK_DIRT = 2,  // 0x5E 0x60 0x38
    TILE_GRASS = 3,      // 0x31 0xC4 0x3A: the only type that takes plants
    TILE_TYPE_COUNT
};

// Neighbour bits of a tile; a neighbour outside the level counts as the same colour.
enum NeighbourBits : int32_t {
    NB_N = 0x01, NB_NE = 0x02, NB_E = 0x04, NB_SE = 0x08,
    NB_S = 0x10, NB_SW = 0x20, NB_W = 0x40, NB_NW = 0x80,
};

constexpr int32_t TILE_UNITS = 256;  // world units per tile side, and pixels per tileset cell
// The first garden, the default every game is built from unless another is chosen (gardens.h),
// and the seed its tile variants are drawn with.
inline constexpr const char* LEVEL_NAME = "level00.png";
inline constexpr uint32_t LEVEL_SEED = 573273;

struct Tile {
    int32_t type;        // TileType
    int32_t neighbours;  // NeighbourBits of same-coloured neighbours (auto-tiled tiles only)
    Rect source;         // picture inside the type's tileset, pixels
};

struct TilesetSize {
    int32_t width, height;  // pixels: 1280 x 256 holds plain variants, anything else auto-tiles
};

struct TileColour {
    uint8_t rgba[4];
    const char* tileset;  // texture name, or null for TILE_NONE
};
extern const TileColour tile_colours[TILE_TYPE_COUNT];  // indexed by TileType

// One auto-tile rule: tried in order, the first whose mask is wholly set in `neighbours`
// picks the sheet cell. Rule 1 (all eight, random among five cells) is handled by its row's
// `random_span`; the last row (mask 0) always holds.
struct AutoTileRule {
    int32_t mask;
    int32_t column, row;
    int32_t random_span;  // > 0: column + rand() % span, chosen after a 70-in-101 draw
};
enum { AUTO_TILE_RULE_COUNT = 39 };
extern const AutoTileRule auto_tile_rules[AUTO_TILE_RULE_COUNT];

// The field. Lives from one game_start to the next; tiles released by level_free.
struct Level {
    int32_t width, height;       // tiles (the picture's size)
    Array<Tile> tiles;           // width * height, row by row from the top
    Texture__Type* border_texture;  // "border.png", or null
    Color background_colour;     // around and behind the field
};
extern Level level;

// ---- spawn lanes and camera ----

enum { LANE_COUNT = 8 };

struct SpawnLane {
    Vec2 marker;  // sign point outside the middle of the lane's half side
    Rect area;    // where the lane's enemies appear, world units
    bool active;  // the current wave uses this lane
};

struct Camera {
    Vec2 centre;         // world point shown at the window centre
    Vec2 centre_target;  // where centre is heading
    float zoom;          // window pixels per world unit
    float zoom_target;   // where zoom is heading
};

// ---- the state of one game (cleared by game_start) ----

enum { PLANT_KIND_SLOTS = 6 };  // [0] none, then the five plant kinds by EntityKind

struct GameState {
    int32_t money;
    int32_t money_display;     // the HUD's counter, catching up with money
    Color money_colour;        // red after spending, green after earning, fading to white
    int32_t selected_tool;     // tool_table index, -1 none
    int32_t hovered_tool;      // shop slot under the mouse, -1 none; set every step
    int32_t home_tree_health;  // whole-number mirror of the tree's health; game over below 1
    int32_t kill_count;        // enemies killed
    // The same by the plant kind whose shot or thorns dealt the blow (EntityKind 1..5); [0]
    // for the rest (crushed by a goliath's fall, ...). For the run's summary only.
    int32_t plant_kills[PLANT_KIND_SLOTS];
    Camera camera;
    // waves and phases
    int32_t phase;             // Phase
    float garden_timer;        // seconds left in the garden phase (counted down by run_step)
    const WaveDef* wave;       // the wave being prepared or fought, or null
    float count_scale;         // enemy counts past the last table row
    float bonus_scale;         // wave bonus past the last table row
    int32_t waves_completed;   // waves won; unlocks tools
    int32_t wave_number;       // raised when a battle starts; the next wave is wave_number + 1
    SpawnLane lanes[LANE_COUNT];
    WaveGroup groups[WAVE_MAX_GROUPS];
    // The run's clock: steps run, paused ones too (run_step and run_idle_step move it). The
    // coins blink by its low two bits, which are all a saved run keeps of it.
    uint64_t step_count;
};
extern GameState game;

// ---- the game screen's side of a game ----

// The pause and game-over flags and the banner belong to the game screen, which fills this in
// when it loads; null (headless runs) is skipped.
struct GameScreenHooks {
    void (*reset)();  // game_start: clears paused, game_over and the banner
};
extern GameScreenHooks game_screen_hooks;

// ---- operations ----

// Builds `level` from a picture already in memory. A picture with no pixels gives a 0 x 0
// field. The tilesets' sizes come from their textures, or, when `tileset_sizes` is given
// (pixels per TileType), from it: then no texture is touched, the border included, and no
// GL context is needed.
void level_build(const LevelBMP& bitmap, uint32_t seed, const TilesetSize* tileset_sizes);
// level_build of load_level_bitmap(name); a name with a separator is a custom garden's file,
// read and checked afresh.
void level_load(const char* name, uint32_t seed);
// The same without a renderer: the tilesets' sizes come from their pictures' headers.
void level_load_headless(const char* name, uint32_t seed);
void level_free();                                 // shut-down
Tile* level_tile(int32_t col, int32_t row);        // null outside the field
// The auto-tile sheet cell for a neighbour set; draws from the random generator only for
// the all-eight case.
void auto_tile_cell(int32_t neighbours, int32_t* column, int32_t* row);
void lanes_layout();                               // the eight lanes from the field size, none active

// Seams for headless runs. game_start builds its field through level_load_hook (level_load
// by default; tests build from a picture in memory), and level_build ends by calling
// level_reseed_hook, which seeds the generator from the clock so play after loading is not
// repeatable (a soak test puts a fixed seed there instead).
using LevelLoadFn = void (*)(const char* name, uint32_t seed);
using ReseedFn = void (*)();
extern LevelLoadFn level_load_hook;
extern ReseedFn level_reseed_hook;

int64_t game_start();  // new game on the current garden ("level00.png" by default); returns the home tree's pool index

// ---- loader (cached by name; a null folder picks the default) ----

LevelBMP load_level_bitmap(const char* name, const void* options, const char* folder);  // levels/
