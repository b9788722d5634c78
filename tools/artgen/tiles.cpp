// Tilesets and the level pictures.
//
// Every tile is 64 x 64 art pixels scaled by 4 to 256. The dirt patterns repeat every tile, so
// any variant joins any other; variants only add details away from the edges. The grass sheet
// is an auto-tile sheet of 15 x 3 cells; each cell is drawn from the neighbour mask of the rule
// that selects it: a straight side whose neighbour is not in the mask is an open edge, and a
// diagonal that is missing while both straight sides beside it are grass is an inner notch.
// Where grass gives way, the cell shows the common dirt pattern, so grass next to dirt joins
// without a seam. Edges are inset by exactly EDGE art pixels where they meet a cell border and
// notches are quarter circles of that radius, so neighbouring cells always meet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "artgen.h"
#include "level_rules.h"

static const int T = 64;      // art pixels per tile
static const int SCALE = 4;   // to 256 texture pixels
static const int EDGE = 9;    // how far an open grass edge sits inside its cell
static const int CORNER = 7;  // the rounding of an outer corner

// ---- materials ----------------------------------------------------------------------------------
static const Rgba dirt_shades[] = {rgb(0x5a3c28), rgb(0x74503a), rgb(0x8a6244), rgb(0xa27a54), rgb(0x463022)};
static const Rgba dark_shades[] = {rgb(0x3a2a22), rgb(0x4a382c), rgb(0x5a4636), rgb(0x6c5642), rgb(0x2c201a)};
static const Rgba grass_shades[] = {rgb(0x2e7e30), rgb(0x44a23a), rgb(0x58b840), rgb(0x7cd052), rgb(0xa4e46a)};
static const Rgba grass_rim = rgb(0x1f5a2a);

// The common soil pattern: fine mottling, clods and grit, repeating every tile. It holds no
// broad dark patches: a patch that came back on every tile would show the tile grid. The
// patches are drawn per variant instead (soil_blotches).
static Rgba soil_pixel(const Rgba* s, int x, int y, int seed) {
    int wx = ((x % T) + T) % T, wy = ((y % T) + T) % T;
    float n = value_noise(x / 4.f, y / 4.f, T / 4, seed) * 0.7f + value_noise(x / 2.f, y / 2.f, T / 2, seed + 1) * 0.3f;
    float grit = hash_noise(wx, wy, seed + 2);
    if (grit > 0.985f) return s[3];
    // a clod: a dark pixel under a lit one
    if (hash_noise(wx, (wy + T - 1) % T, seed + 3) > 0.975f) return s[4];
    if (hash_noise(wx, wy, seed + 3) > 0.975f) return s[2];
    if (n > 0.42f && n < 0.54f) return (x + y) % 2 ? s[1] : s[2];  // dithered between the two shades
    return n < 0.48f ? s[1] : s[2];
}

// Damp dark patches and dry light ones, each a cluster of overlapping ellipses with a dithered
// rim, of a size and place of the variant's own. They keep clear of the tile's edges, so every
// variant still meets every other; the plain variant 0, which most tiles use, gets none, so
// tiles that repeat it side by side show no grid.
static void soil_blotches(Image& t, int variant, const Rgba* s, Rng& r, bool furrows) {
    int count = variant == 0 ? 0 : rng_int(r, 2, 4);
    for (int b = 0; b < count; b++) {
        bool dry = b == count - 1 && variant % 2 == 1;  // odd variants also get a sandy patch
        float size = rng_float(r, 4.f, 11.f);
        int margin = (int)(size * 1.6f) + 3;
        float cx = (float)rng_int(r, margin, T - 1 - margin), cy = (float)rng_int(r, margin, T - 1 - margin);
        struct Lobe { float x, y, rx, ry; } lobes[3];
        for (Lobe& l : lobes) {
            float ang = rng_float(r, 0, 6.2831853f), d = size * rng_float(r, 0.f, 0.6f);
            l = {cx + std::cos(ang) * d, cy + std::sin(ang) * d * 0.7f, size * rng_float(r, 0.5f, 0.9f),
                 size * rng_float(r, 0.35f, 0.65f)};
        }
        for (int y = 0; y < T; y++)
            for (int x = 0; x < T; x++) {
                float best = 9;
                for (const Lobe& l : lobes) {
                    float dx = (x + 0.5f - l.x) / l.rx, dy = (y + 0.5f - l.y) / l.ry;
                    best = std::min(best, dx * dx + dy * dy);
                }
                if (best > 1.35f) continue;
                if (furrows) {  // tilled soil: the patch stays between the furrow lines
                    int f = y % 16;
                    if (f <= 1 || f >= 14) continue;
                }
                bool rim = best > 0.8f;
                if (rim && (x + y) % 2) continue;  // a dithered edge, the pixel-art way
                Rgba keep = image_at(t, x, y);
                bool grit = keep.r == s[3].r && keep.g == s[3].g && keep.b == s[3].b;
                if (grit) continue;  // stones stay on top
                image_at(t, x, y) = dry ? (rim ? s[2] : s[3]) : (rim ? s[1] : s[0]);
            }
    }
}

static Rgba dirt_pixel(int x, int y) { return soil_pixel(dirt_shades, x, y, 101); }

static Rgba dark_pixel(int x, int y) {
    // tilled soil: furrows every 16 art pixels, lit on their upper side
    int f = ((y % 16) + 16) % 16;
    if (f == 0) return dark_shades[4];
    if (f == 1) return dark_shades[0];
    if (f == 14 || f == 15) return dark_shades[3];
    return soil_pixel(dark_shades, x, y, 202);
}

static Rgba grass_pixel(int x, int y) {
    int wx = ((x % T) + T) % T, wy = ((y % T) + T) % T;
    float n = value_noise(x / 16.f, y / 16.f, T / 16, 303) * 0.8f + value_noise(x / 4.f, y / 4.f, T / 4, 305) * 0.2f;
    Rgba c = n < 0.33f ? grass_shades[1] : n < 0.72f ? grass_shades[2] : grass_shades[3];
    // blades: a bright tip, a mid body and a dark root in a little column
    for (int k = 0; k < 3; k++) {
        if (hash_noise(wx, (wy + k) % T, 304) > 0.955f) return k == 0 ? grass_shades[4] : k == 1 ? grass_shades[3] : grass_shades[0];
    }
    return c;
}

// ---- plain tilesets -----------------------------------------------------------------------------
static void pebble(Image& t, int x, int y, int r, const Rgba* s) {
    fill_ellipse(t, x + 0.5f, y + 1.5f, r + 0.5f, r * 0.7f + 0.5f, s[4]);
    fill_ellipse(t, x + 0.5f, y + 0.5f, r, r * 0.7f, s[3]);
    put(t, x - r / 2, y - r / 3, rgb(0xd8c0a0));
}

static Image plain_strip(bool dark) {
    Image strip = image_make(5 * T, T);
    for (int v = 0; v < 5; v++) {
        Image t = image_make(T, T);
        for (int y = 0; y < T; y++)
            for (int x = 0; x < T; x++) image_at(t, x, y) = dark ? dark_pixel(x, y) : dirt_pixel(x, y);
        // variant details stay clear of the edges so every variant meets every other
        Rng r{(uint32_t)(dark ? 0xDA4C0 : 0xD147) + v * 7919};
        const Rgba* s = dark ? dark_shades : dirt_shades;
        soil_blotches(t, v, s, r, dark);
        if (v == 1 || v == 3)
            for (int i = 0; i < 3; i++) pebble(t, rng_int(r, 10, 52), rng_int(r, 10, 52), rng_int(r, 1, 2), s);
        if (v == 2) {  // a buried root
            draw_line(t, 14, 40, 30, 34, 2, pal::wood.dark);
            draw_line(t, 30, 34, 46, 38, 1.5f, pal::wood.mid);
        }
        if (v == 4) {
            if (dark) {  // sprouting seeds in the furrow
                for (int i = 0; i < 3; i++) {
                    int x = 16 + i * 14;
                    put(t, x, 30, grass_shades[3]);
                    put(t, x + 1, 29, grass_shades[3]);
                    put(t, x - 1, 29, grass_shades[2]);
                }
            } else {  // a small grass tuft
                for (int i = -2; i <= 2; i++) draw_line(t, 32 + i, 36, 32 + i * 2, 30 - (i & 1) * 2, 1, grass_shades[2 + (i & 1)]);
            }
        }
        if (v == 3 && dark) {  // a worm
            draw_line(t, 24, 46, 30, 44, 1.5f, pal::petal_pink.mid);
            put(t, 30, 44, pal::petal_pink.light);
        }
        blit(strip, t, v * T, 0);
    }
    Image out = image_make(strip.w * SCALE, T * SCALE);
    blit(out, strip, 0, 0, SCALE);
    return out;
}

// ---- grass auto-tile cells ----------------------------------------------------------------------
// Inset of an open edge at position t along it: EDGE at both ends, gently wavy between.
static float edge_inset(int t, int salt) {
    float u = (t + 0.5f) / T;
    return EDGE + 1.6f * std::sin(u * 6.2831853f * 2) * (salt & 1 ? 1 : -1) + 1.0f * std::sin(u * 6.2831853f * 3);
}

static bool grass_covers(int mask, int x, int y) {
    bool n = mask & NB_N, e = mask & NB_E, s = mask & NB_S, w = mask & NB_W;
    if (!n && y < edge_inset(x, 1)) return false;
    if (!s && T - 1 - y < edge_inset(x, 2)) return false;
    if (!w && x < edge_inset(y, 3)) return false;
    if (!e && T - 1 - x < edge_inset(y, 4)) return false;
    // rounded outer corners
    float c = EDGE + CORNER;
    auto outside_round = [&](float cx, float cy) {
        return std::hypot(x + 0.5f - cx, y + 0.5f - cy) > CORNER;
    };
    if (!n && !w && x < c && y < c && outside_round(c, c)) return false;
    if (!n && !e && x >= T - c && y < c && outside_round(T - c, c)) return false;
    if (!s && !w && x < c && y >= T - c && outside_round(c, T - c)) return false;
    if (!s && !e && x >= T - c && y >= T - c && outside_round(T - c, T - c)) return false;
    // inner notches: quarter circles of radius EDGE round the corner
    auto in_notch = [&](float cx, float cy) { return std::hypot(x + 0.5f - cx, y + 0.5f - cy) < EDGE; };
    if (n && w && !(mask & NB_NW) && in_notch(0, 0)) return false;
    if (n && e && !(mask & NB_NE) && in_notch(T, 0)) return false;
    if (s && w && !(mask & NB_SW) && in_notch(0, T)) return false;
    if (s && e && !(mask & NB_SE) && in_notch(T, T)) return false;
    return true;
}

static Image grass_cell(int mask, int variant) {
    Image t = image_make(T, T);
    auto cov = [&](int x, int y) {
        // outside the cell the neighbour's grass continues exactly where this cell's does
        x = std::min(std::max(x, 0), T - 1), y = std::min(std::max(y, 0), T - 1);
        return grass_covers(mask, x, y);
    };
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            Rgba c;
            if (cov(x, y)) {
                c = grass_pixel(x, y);
                bool rim = !cov(x - 1, y) || !cov(x + 1, y) || !cov(x, y - 1) || !cov(x, y + 1);
                bool inner = !cov(x - 2, y) || !cov(x + 2, y) || !cov(x, y + 2);
                if (rim) c = grass_rim;
                else if (!cov(x, y - 2)) c = grass_shades[4];  // the lit upper lip of the turf
                else if (inner) c = grass_shades[0];
            } else {
                c = dirt_pixel(x, y);
                // the turf is raised a little: it shades the soil just below and beside it
                if (cov(x, y - 1) || cov(x, y - 2) || cov(x + 1, y - 1)) c = dirt_shades[4];
            }
            image_at(t, x, y) = c;
        }
    if (variant > 0) {
        // interior variants: wild flowers and clover in the middle of the cell
        Rng r{(uint32_t)(0x6A55 + variant * 131)};
        static const Rgba petals[] = {rgb(0xffffff), rgb(0xffe060), rgb(0xffa0c8), rgb(0xb0c0ff)};
        int count = variant == 1 ? 3 : variant == 2 ? 5 : 2;
        for (int i = 0; i < count; i++) {
            int x = rng_int(r, 12, 50), y = rng_int(r, 12, 50);
            Rgba p = petals[(variant + i) % 4];
            if (variant == 4) {  // a clover patch
                for (int k = 0; k < 3; k++) fill_ellipse(t, x + (k - 1) * 2.f, y + (k == 1 ? -1.5f : 0.f), 1.6f, 1.6f, grass_shades[3]);
                put(t, x, y + 1, grass_shades[0]);
                continue;
            }
            put(t, x, y, pal::petal_yellow.mid);
            put(t, x - 1, y, p), put(t, x + 1, y, p), put(t, x, y - 1, p), put(t, x, y + 1, p);
            put(t, x, y + 2, grass_shades[0]);
        }
        if (variant == 3) {  // a tall tuft
            for (int i = -2; i <= 2; i++) draw_line(t, 32 + i, 40, 32 + i * 2, 32 - (i & 1) * 3, 1, grass_shades[3 + (i & 1)]);
        }
    }
    return t;
}

// ---- level --------------------------------------------------------------------------------------
static const Rgba LEVEL_GRASS = rgb(0x31C43A), LEVEL_DIRT = rgb(0x717534), LEVEL_DARK = rgb(0x5E6038);

// The field: 25 x 25 tiles of grass around a worn dirt clearing under the home tree, four
// tilled beds in the corners' quadrants and small bare patches on the four sides, laid out with
// four-fold symmetry so no lane is favoured. Every grass tile's neighbour pattern is one the
// auto-tile rules draw correctly (the generator checks it).
std::vector<int> level_layout(int& w, int& h) {
    w = h = 25;
    std::vector<int> t(w * h, TILE_GRASS_ID);
    auto set = [&](int x, int y, int v) {
        if (x >= 0 && y >= 0 && x < w && y < h) t[y * w + x] = v;
    };
    int c = 12;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int dx = x - c, dy = y - c;
            if (dx * dx + dy * dy <= 6) set(x, y, TILE_DIRT_ID);  // the clearing under the tree
        }
    // tilled beds: 3 x 3 of dark soil inside a ring of dirt, in each quadrant
    for (int qy : {5, 19})
        for (int qx : {5, 19})
            for (int y = -2; y <= 2; y++)
                for (int x = -2; x <= 2; x++) set(qx + x, qy + y, (std::abs(x) <= 1 && std::abs(y) <= 1) ? TILE_DARK_ID : TILE_DIRT_ID);
    // bare patches halfway out on each side, and single holes for variety
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++) {
            set(c - 1 + k, 4 + j, TILE_DIRT_ID), set(c - 1 + k, 19 + j, TILE_DIRT_ID);
            set(4 + j, c - 1 + k, TILE_DIRT_ID), set(19 + j, c - 1 + k, TILE_DIRT_ID);
        }
    set(c + 1, 1, TILE_DIRT_ID), set(c - 1, 23, TILE_DIRT_ID), set(1, c - 1, TILE_DIRT_ID), set(23, c + 1, TILE_DIRT_ID);
    return t;
}

bool gen_tiles(const std::string& root) {
    texture_write_png(plain_strip(false), root + "/textures/tileset/dirt.png");
    texture_write_png(plain_strip(true), root + "/textures/tileset/dirt_dark.png");

    Image cells = image_make(15 * T, 3 * T);
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 15; col++) {
            int mask = grass_cell_mask(col, row);
            int variant = (row == 2 && col >= 11) ? col - 10 : 0;
            blit(cells, grass_cell(mask, variant), col * T, row * T);
        }
    Image grass = image_make(cells.w * SCALE, cells.h * SCALE);
    blit(grass, cells, 0, 0, SCALE);
    texture_write_png(grass, root + "/textures/tileset/grass.png");

    int w, h;
    std::vector<int> layout = level_layout(w, h);
    bool ok = write_level_picture(layout, w, h, root + "/levels/level00.png");
    return gen_gardens(root) && ok;
}

bool write_level_picture(const std::vector<int>& tiles, int w, int h, const std::string& path) {
    int bad = level_check_autotile(tiles.data(), w, h);
    if (bad) std::fprintf(stderr, "artgen: %s has %d grass tiles whose auto-tile cell does not fit\n", path.c_str(), bad);
    // The tree's 3 x 3 plate stands at the centre: every tile it touches must be ground.
    bool plate = true;
    for (int y = (h - 3) / 2; y <= (h + 2) / 2; y++)
        for (int x = (w - 3) / 2; x <= (w + 2) / 2; x++)
            plate = plate && tiles[y * w + x] >= TILE_DIRT_ID && tiles[y * w + x] <= TILE_GRASS_ID;
    if (!plate) std::fprintf(stderr, "artgen: %s has the home tree's plate off the ground\n", path.c_str());
    Image level = image_make(w, h);
    for (int i = 0; i < w * h; i++)
        level.px[i] = tiles[i] == TILE_GRASS_ID ? LEVEL_GRASS : tiles[i] == TILE_DARK_ID ? LEVEL_DARK : LEVEL_DIRT;
    image_write_png(level, path);
    return bad == 0 && plate;
}

// A picture of a level as the game lays it out (art resolution, 64 pixels a tile): the tool's
// check that grass, dirt and tilled soil meet cleanly. `artgen --field out.png`.
Image render_level_preview(const std::vector<int>& tiles, int w, int h) {
    Image out = image_make(w * T, h * T);
    Image dirt = plain_strip(false), dark = plain_strip(true);
    Image dirt_art = downscale(dirt, SCALE), dark_art = downscale(dark, SCALE);
    static const int dx[] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int type = tiles[y * w + x];
            Image cell = image_make(T, T);
            if (type == TILE_GRASS_ID) {
                int nb = 0;
                for (int k = 0; k < 8; k++) {
                    int nx = x + dx[k], ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || tiles[ny * w + nx] == TILE_GRASS_ID) nb |= 1 << k;
                }
                int col = 4, row = 1;
                autotile_rule(nb, &col, &row);
                if (nb == 0xFF) col = 10 + (int)(hash_noise(x, y, 9) * 5) % 5;
                cell = grass_cell(grass_cell_mask(col, row), row == 2 && col >= 11 ? col - 10 : 0);
            } else {
                const Image& strip = type == TILE_DARK_ID ? dark_art : dirt_art;
                int v = hash_noise(x, y, 3) < 0.7f ? 0 : 1 + (int)(hash_noise(x, y, 4) * 4) % 4;
                for (int j = 0; j < T; j++)
                    for (int i = 0; i < T; i++) image_at(cell, i, j) = image_get(strip, v * T + i, j);
            }
            blit(out, cell, x * T, y * T);
        }
    return out;
}

void write_field_preview(const std::string& path) {
    int w, h;
    std::vector<int> tiles = level_layout(w, h);
    image_write_png(downscale(render_level_preview(tiles, w, h), 2), path);
    for (int i = 0; i < garden_art_count(); i++) {
        std::vector<int> garden = garden_layout(i, w, h);
        std::string name = path.substr(0, path.size() - 4) + "_garden" + std::to_string(i + 1) + ".png";
        image_write_png(downscale(render_level_preview(garden, w, h), 4), name);
    }
    // every neighbour pattern the rules know: a field of small shapes
    const char* shapes[] = {"..........", ".##..#.##.", ".##..#..#.", "....###...", ".#.....##.",
                            ".#.#..#.#.", "...#..##..", "..###.....", ".#.#.#..#.", ".........."};
    std::vector<int> t;
    for (const char* row : shapes)
        for (int i = 0; i < 10; i++) t.push_back(row[i] == '#' ? TILE_GRASS_ID : TILE_DIRT_ID);
    image_write_png(render_level_preview(t, 10, 10), path.substr(0, path.size() - 4) + "_shapes.png");
}
