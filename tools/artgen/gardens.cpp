// The built-in gardens after the first: each a small picture, one pixel a tile, laid out so it
// plays differently. Any grass tile whose neighbours would make a shape the auto-tiler cannot
// draw is worn to the ground around it, so every layout passes the tile check by construction;
// the home tree's plate at the centre is always ground.
#include <cstdlib>
#include <string>
#include <vector>

#include "artgen.h"
#include "level_rules.h"

// ---- layouts ----------------------------------------------------------------------------------

// Crossroads, 25 x 25: four grass arms three tiles wide cross bare dirt, each cut by a path,
// with a bare clearing under the tree: few places to plant, each far from the next lane.
static void crossroads(std::vector<int>& t, int w, int h) {
    int cx = w / 2, cy = h / 2;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int dx = std::abs(x - cx), dy = std::abs(y - cy);
            int along = dx <= 1 ? dy : dy <= 1 ? dx : -1;  // distance along an arm, or -1 off the arms
            int v = TILE_DIRT_ID;
            if (along >= 3 && along != 7 && along != 8) v = TILE_GRASS_ID;
            else if (along < 0 && dx >= 5 && dy >= 5 && (dx - 8) * (dx - 8) + (dy - 8) * (dy - 8) <= 5) v = TILE_DARK_ID;
            t[y * w + x] = v;
        }
}

// Moat, 21 x 21: a ring of grass round the tree, then a wide dirt moat and tilled soil beyond:
// every plant stands close to the tree, and every fight comes to it.
static void moat(std::vector<int>& t, int w, int h) {
    int cx = w / 2, cy = h / 2;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int dx = x - cx, dy = y - cy, r2 = dx * dx + dy * dy;
            t[y * w + x] = r2 <= 2 ? TILE_DIRT_ID : r2 <= 20 ? TILE_GRASS_ID : r2 <= 56 ? TILE_DIRT_ID : TILE_DARK_ID;
        }
}

// Islands, 29 x 23: small grass islands scattered over dark soil, the tree on a dirt clearing
// with four islands a hop away: plants stand apart, so long reach matters more than numbers.
static void islands(std::vector<int>& t, int w, int h) {
    int cx = w / 2, cy = h / 2;
    for (int& v : t) v = TILE_DARK_ID;
    for (int y = cy - 2; y <= cy + 2; y++)
        for (int x = cx - 2; x <= cx + 2; x++) t[y * w + x] = TILE_DIRT_ID;
    for (int gy = 0; gy < 5; gy++)
        for (int gx = 0; gx < 6; gx++) {
            // one island per cell of a 5-tile grid, nudged by a fixed noise, 2 or 3 tiles wide
            int size = hash_noise(gx, gy, 41) < 0.25f ? 2 : 3;
            int x0 = gx * 5 + (int)(hash_noise(gx, gy, 42) * 2), y0 = gy * 5 + (int)(hash_noise(gx, gy, 43) * 2);
            bool on_clearing = x0 + size > cx - 2 && x0 < cx + 3 && y0 + size > cy - 2 && y0 < cy + 3;
            if (on_clearing) continue;
            for (int y = y0; y < y0 + size && y < h; y++)
                for (int x = x0; x < x0 + size && x < w; x++) t[y * w + x] = TILE_GRASS_ID;
        }
    // four islands a short hop from the clearing, one towards each side, to hold the first waves
    for (int k = 0; k < 4; k++) {
        int ix = k == 0 ? cx - 6 : k == 1 ? cx + 4 : cx - 1, iy = k == 2 ? cy - 6 : k == 3 ? cy + 4 : cy - 1;
        for (int y = iy; y < iy + 3; y++)
            for (int x = ix; x < ix + 3; x++) t[y * w + x] = TILE_GRASS_ID;
    }
}

struct GardenArt {
    const char* file;  // under levels/
    int w, h;
    void (*lay_out)(std::vector<int>& tiles, int w, int h);
};

//                                    file           w   h   layout
static const GardenArt garden_art[] = {{"level01.png", 25, 25, crossroads},
                                       {"level02.png", 21, 21, moat},
                                       {"level03.png", 29, 23, islands}};

// ---- public -------------------------------------------------------------------------------------

std::vector<int> garden_layout(int index, int& w, int& h) {
    const GardenArt& g = garden_art[index];
    w = g.w, h = g.h;
    std::vector<int> t((size_t)w * h, TILE_DIRT_ID);
    g.lay_out(t, w, h);
    level_wear_misfits(t.data(), w, h, TILE_DIRT_ID);
    return t;
}

int garden_art_count() { return (int)(sizeof garden_art / sizeof garden_art[0]); }

bool gen_gardens(const std::string& root) {
    bool ok = true;
    for (int i = 0; i < garden_art_count(); i++) {
        int w, h;
        std::vector<int> t = garden_layout(i, w, h);
        ok = write_level_picture(t, w, h, root + "/levels/" + garden_art[i].file) && ok;
    }
    return ok;
}
