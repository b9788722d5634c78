// Any level picture, decoded PNG or raw pixels, builds a field whose every tile names a
// known type and, when it has a picture, a cell wholly inside its tileset: a wrong auto-tile
// rule or variant draw would point the renderer outside the sheet.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <stb/stb_image.h>

#include "fuzz/fuzz_targets.h"
#include "game/level.h"

// The shipped sheets: grass auto-tiles, the two dirts hold plain variants.
static const TilesetSize TILESET_SIZES[TILE_TYPE_COUNT] = {{0, 0}, {1280, 256}, {1280, 256}, {3840, 768}};
enum { MAX_SIDE = 256 };  // a PNG header may claim any size; the game's levels are tiny

static void build_and_check(const LevelBMP& bitmap) {
    level_build(bitmap, 12345u, TILESET_SIZES);
    bool usable = bitmap.pixels && bitmap.width > 0 && bitmap.height > 0;
    if (level.width != (usable ? bitmap.width : 0) || level.height != (usable ? bitmap.height : 0)) abort();
    if ((u64)level.tiles.count != (u64)level.width * (u64)level.height) abort();
    for (int32_t row = 0; row < level.height; row++) {
        for (int32_t col = 0; col < level.width; col++) {
            const Tile* tile = level_tile(col, row);
            if (!tile || tile->type < 0 || tile->type >= TILE_TYPE_COUNT) abort();
            if (tile->type == TILE_NONE) continue;
            TilesetSize sheet = TILESET_SIZES[tile->type];
            const Rect& s = tile->source;
            if (s.w != TILE_UNITS || s.h != TILE_UNITS || s.x < 0 || s.y < 0 || s.x + s.w > sheet.width ||
                s.y + s.h > sheet.height)
                abort();
        }
    }
    if (level_tile(-1, 0) || level_tile(0, level.height) || level_tile(level.width, 0)) abort();
    level_free();
}

int fuzz_level_one(const uint8_t* data, size_t size) {
    // No clock: the same input must build the same field on every run.
    ReseedFn saved_reseed = level_reseed_hook;
    level_reseed_hook = nullptr;

    int w = 0, h = 0, channels = 0;
    stbi_uc* png = nullptr;
    if (size <= INT32_MAX && stbi_info_from_memory(data, (int)size, &w, &h, &channels) && w <= MAX_SIDE &&
        h <= MAX_SIDE)
        png = stbi_load_from_memory(data, (int)size, &w, &h, &channels, 4);
    if (png) {
        build_and_check(LevelBMP{w, h, png});
        stbi_image_free(png);
    } else {
        // Raw: width and height from the first two bytes, then RGBA rows, zero-padded.
        int32_t rw = size > 0 ? data[0] % 64 : 0, rh = size > 1 ? data[1] % 64 : 0;
        size_t bytes = (size_t)rw * (size_t)rh * 4;
        uint8_t* pixels = (uint8_t*)calloc(bytes ? bytes : 1, 1);  // exact size: ASan sees overreads
        size_t given = size > 2 ? size - 2 : 0;
        size_t copied = given < bytes ? given : bytes;
        if (copied) memcpy(pixels, data + 2, copied);
        build_and_check(LevelBMP{rw, rh, pixels});
        free(pixels);
    }

    level_reseed_hook = saved_reseed;
    return 0;
}

VW_FUZZ_ENTRY_POINT(fuzz_level_one)
