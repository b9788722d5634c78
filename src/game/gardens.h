// Gardens: the fields a game can be played on. Each is a small picture, one pixel a tile, in
// the four tile colours of level.h. The built-in ones ship in levels/; a player adds more by
// dropping PNG files in <state folder>/gardens/. Every custom picture is checked when listed:
// a bad one stays in the list with its problem in words, so the chooser can say why it cannot
// be played, and one "[Garden]: " line is printed. Nothing a player drops there stops the game.
//
// The home tree stands at the field's centre on a plate of 3 x 3 tiles; every tile under the
// plate must be ground (dirt, dark dirt or grass), and the field needs at least one grass tile
// to plant on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/assets.h"
#include "core/containers.h"
#include "platform/state_folder.h"

enum {
    GARDEN_MIN_TILES = 8,    // per side
    GARDEN_MAX_TILES = 64,   // per side; a picture whose header claims more is never decoded
    GARDEN_NAME_BYTES = 64,
    GARDEN_MESSAGE_BYTES = 96,
    GARDEN_BUILTIN_COUNT = 4,
    GARDEN_PLATE_TILES = 3,  // the home tree's footprint, tiles per side
};

enum GardenProblem : int32_t {
    GARDEN_OK,
    GARDEN_NOT_PNG,          // no PNG signature and header
    GARDEN_UNREADABLE,       // the file cannot be read, or its picture data is damaged
    GARDEN_TOO_SMALL,
    GARDEN_TOO_LARGE,
    GARDEN_NO_GRASS,
    GARDEN_TREE_OFF_GROUND,  // a tile under the home tree's plate is not ground
};

// What the checker found. `message` is the problem in words, empty when the garden is good.
struct GardenCheck {
    int32_t problem;                    // GardenProblem
    int32_t width, height;              // tiles, as far as the header told (0 when unknown)
    uint64_t hash;                      // of the decoded picture (size and pixels); 0 unless good
    char message[GARDEN_MESSAGE_BYTES];
};

// A built-in garden: its picture in levels/ and the seed its tile variants are drawn with.
struct GardenDef {
    const char* name;
    const char* picture;
    uint32_t seed;
    const char* description;  // one line for the chooser's card
};
extern const GardenDef garden_builtins[GARDEN_BUILTIN_COUNT];  // [0] is the default, level00.png

// One row of the chooser: a built-in garden, or a custom picture named after its file.
struct Garden {
    char name[GARDEN_NAME_BYTES];
    const char* description;         // built-in only; null for custom
    char picture[STATE_PATH_BYTES];  // a name in levels/ (built-in) or the file's full path (custom)
    uint32_t seed;
    bool builtin;
    GardenCheck check;               // custom only; built-in gardens are checked by the generator
    // Its tiles for the chooser's thumbnail: TileType per tile, row by row, in Gardens.tiles.
    int32_t tiles_width, tiles_height;  // 0 until known (built-in: read at the first request)
    u64 tiles_at;
};

struct Gardens {
    Array<Garden> list;  // built-in first, in table order, then custom by file name; set by gardens_list
    int32_t current;     // index into list of the garden game_start builds; 0 (the default) at start
    Array<uint8_t> tiles;  // every listed garden's thumbnail tiles, one after another
};
extern Gardens gardens;

// ---- the checker (pure) ----

// Checks a picture's bytes. When good and `out` is given, the decoded RGBA picture is handed
// over there (free its pixels with free()).
GardenCheck garden_check(const uint8_t* bytes, size_t size, LevelBMP* out);
// The same for a file on disk; an unreadable file is GARDEN_UNREADABLE.
GardenCheck garden_check_file(const char* path, LevelBMP* out);
uint64_t garden_picture_hash(const LevelBMP& picture);  // FNV-1a over width, height, pixels

// ---- the list ----

// Built-in gardens, then every *.png in `folder` (a path ending in a separator; null or missing:
// none), checked, with one "[Garden]: " line for each bad one. The current garden goes back to 0.
void gardens_list(const char* folder);
// Adds one custom picture (velderwick --garden FILE) and makes it current when it is good.
// Its index, or -1 with one "[Garden]: " line when it cannot be played.
int32_t gardens_add_file(const char* path);
// Choosing a garden also selects its best-wave records (best_waves.h).
bool gardens_choose(int32_t index);  // false (nothing changes) for an index out of range or a bad garden
// The garden's tiles (TileType per tile, row by row) for its thumbnail, or null with 0 x 0 for
// a bad garden or a built-in picture that cannot be found.
const uint8_t* garden_thumbnail_tiles(int32_t index, int32_t* width, int32_t* height);
// The garden game_start builds: the current list row, or the default when nothing is listed.
const char* garden_picture();
uint32_t garden_seed();
const char* garden_name();
uint64_t garden_record_hash(const Garden& garden);  // its best-wave key: 0 built-in, else the picture's hash
// Whether a run kept with `picture` and `seed` (a saved run, a replay's keyframe) can be read
// back: a built-in picture with its own seed, or a custom file that is still there, still a good
// garden and still the same picture (a custom garden's seed is its picture hash's low half).
// False with the reason in `why`: "the garden \"F\" is missing", "... has changed", ...
bool garden_playable(const char* picture, uint32_t seed, char* why, size_t why_size);
// A built-in garden's picture name, or a custom garden's path (not yet checked).
bool garden_known(const char* picture);
// Makes the garden of `picture` current, adding a custom file to the list; false when it cannot be.
bool gardens_choose_picture(const char* picture);
// True when `picture` names a custom file rather than a built-in picture in levels/.
bool garden_is_file(const char* picture);
