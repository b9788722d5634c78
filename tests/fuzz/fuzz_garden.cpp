// Any file dropped in the gardens folder gets a verdict and never a crash: a good picture is
// within the size limits, has grass and a grounded plate, and builds a field of its size; a
// bad one has its problem in words and hands back no pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_targets.h"
#include "game/gardens.h"
#include "game/level.h"

static const TilesetSize TILESET_SIZES[TILE_TYPE_COUNT] = {{0, 0}, {1280, 256}, {1280, 256}, {3840, 768}};

int fuzz_garden_one(const uint8_t* data, size_t size) {
    LevelBMP picture = {};
    GardenCheck check = garden_check(data, size, &picture);
    size_t message = strnlen(check.message, sizeof check.message);
    if (message == sizeof check.message) abort();  // always terminated
    if (check.problem < GARDEN_OK || check.problem > GARDEN_TREE_OFF_GROUND) abort();
    if (check.problem != GARDEN_OK) {
        if (message == 0 || picture.pixels || check.hash != 0) abort();
        return 0;
    }
    if (message != 0 || !picture.pixels) abort();
    if (picture.width < GARDEN_MIN_TILES || picture.width > GARDEN_MAX_TILES || picture.height < GARDEN_MIN_TILES ||
        picture.height > GARDEN_MAX_TILES || check.width != picture.width || check.height != picture.height)
        abort();
    if (check.hash != garden_picture_hash(picture)) abort();

    ReseedFn saved_reseed = level_reseed_hook;
    level_reseed_hook = nullptr;
    level_build(picture, (uint32_t)check.hash, TILESET_SIZES);
    if (level.width != picture.width || level.height != picture.height) abort();
    bool grass = false;
    for (const Tile& tile : level.tiles) grass |= tile.type == TILE_GRASS;
    // The tile under the tree's centre is ground.
    if (!grass || level_tile(level.width / 2, level.height / 2)->type == TILE_NONE) abort();
    level_free();
    level_reseed_hook = saved_reseed;
    free(picture.pixels);
    return 0;
}

VW_FUZZ_ENTRY_POINT(fuzz_garden_one)
