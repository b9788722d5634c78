// The five plants, stage by stage. Each stage is one drawing; its clips are made from it by
// the pose helpers (sway for idle, squash for hurt, wilt for dead, a lunge for attack), so every
// clip of a stage shows the same plant and a later stage always looks more grown.
//
// Frames are 256 x 256 texture pixels (one tile), drawn at 64 x 64 art pixels and scaled by 4.
// The plant stands where its sprite offset puts the tile centre: art y 57.6 for -0.4 tiles.
#include <cmath>
#include <functional>
#include <vector>

#include "artgen.h"
#include "sheet.h"

static const int ART = 64;
static const int SCALE = 4;

// ---- the plant table ------------------------------------------------------------------------
typedef Image (*PlantDrawFn)(int stage, float attack);

struct PlantInfo {
    const char* stem;  // asset stem
    int stages;        // number of growth stages; clips exist for phase0 … phase<stages>
    float base_y;      // art y of the ground point (the entity position)
    bool attacks;      // has phase<stages>_attack
    PlantDrawFn draw;
};

static Image draw_daisy(int stage, float attack);
static Image draw_bramble(int stage, float attack);
static Image draw_hedge(int stage, float attack);
static Image draw_bell(int stage, float attack);
static Image draw_rocket_plant(int stage, float attack);

//                                     stem            stages base_y attacks draw
static const PlantInfo plant_table[] = {{"daisy",        2,     57.f,  true,   draw_daisy},
                                        {"bramble",      3,     32.f,  false,  draw_bramble},
                                        {"hedge_wall",   2,     62.f,  false,  draw_hedge},
                                        {"bell_plant",   2,     51.f,  true,   draw_bell},
                                        {"rocket_plant", 4,     57.f,  false,  draw_rocket_plant}};
static_assert(sizeof(plant_table) / sizeof(plant_table[0]) == ART_PLANT_COUNT);

// ---- shared pieces --------------------------------------------------------------------------
void draw_mound(Image& img, float cx, float cy, float rx, float ry) {
    shade_ellipse(img, cx, cy, rx, ry, 0, pal::soil, SHADE_FLAT_TOP);
    // a few pebbles so the mound reads as fresh soil
    put(img, (int)(cx - rx * 0.4f), (int)(cy - ry * 0.2f), pal::soil.light);
    put(img, (int)(cx + rx * 0.35f), (int)(cy), pal::soil.shine);
}

static void leaf(Image& a, float x, float y, float len, float angle, const Material& m = pal::leaf) {
    // a pointed leaf: a long ellipse along its direction with a midrib
    float cx = x + std::cos(angle) * len * 0.5f, cy = y + std::sin(angle) * len * 0.5f;
    shade_ellipse(a, cx, cy, len * 0.5f, std::max(1.6f, len * 0.22f), angle, m, SHADE_RIM);
    draw_line(a, x + std::cos(angle) * 1.5f, y + std::sin(angle) * 1.5f, x + std::cos(angle) * len * 0.8f,
              y + std::sin(angle) * len * 0.8f, 0.5f, m.dark);
}

static void sprout(Image& a, float bx, float by, float h) {
    shade_line(a, bx, by, bx, by - h, 1.5f, pal::stem);
    leaf(a, bx, by - h, 7, -2.6f);
    leaf(a, bx, by - h, 7, -0.5f);
}

static void face(Image& a, float cx, float cy, float spread, bool happy = true) {
    put(a, (int)(cx - spread), (int)cy, pal::ink);
    put(a, (int)(cx - spread), (int)cy + 1, pal::ink);
    put(a, (int)(cx + spread), (int)cy, pal::ink);
    put(a, (int)(cx + spread), (int)cy + 1, pal::ink);
    if (happy) {
        put(a, (int)(cx - 1), (int)cy + 3, pal::ink);
        put(a, (int)cx, (int)cy + 3, pal::ink);
        put(a, (int)(cx - 2), (int)cy + 2, pal::ink);
        put(a, (int)(cx + 1), (int)cy + 2, pal::ink);
    }
    put(a, (int)(cx - spread - 2), (int)cy + 2, pal::petal_pink.light);
    put(a, (int)(cx + spread + 2), (int)cy + 2, pal::petal_pink.light);
}

// ---- daisy: seedling, bud, flower ------------------------------------------------------------
static Image draw_daisy(int stage, float attack) {
    Image a = image_make(ART, ART);
    float bx = 32, by = 57;
    draw_mound(a, bx, by, 10, 3.5f);
    if (stage == 0) {
        sprout(a, bx, by - 1, 6);
    } else if (stage == 1) {
        leaf(a, bx, by - 2, 13, -2.7f);
        leaf(a, bx, by - 2, 12, -0.45f);
        shade_line(a, bx, by - 1, bx + 1, by - 22, 2, pal::stem);
        leaf(a, bx, by - 12, 9, -0.7f);
        shade_ellipse(a, bx + 1, by - 25, 4.5f, 6, 0, pal::leaf, SHADE_RIM);
        shade_ellipse(a, bx + 1, by - 29, 3, 3, 0, pal::petal_white, SHADE_RIM);
    } else {
        leaf(a, bx, by - 2, 15, -2.75f);
        leaf(a, bx, by - 2, 14, -0.4f);
        float hx = bx + 1 - attack * 2, hy = by - 33 + attack * 2;
        shade_line(a, bx, by - 1, hx, hy + 6, 2.5f, pal::stem);
        leaf(a, bx + 0.5f, by - 15, 11, -0.6f);
        leaf(a, bx + 0.5f, by - 19, 10, -2.5f);
        // petals round the head, back ones first so the front ones overlap them
        float pr = 8.5f + attack * 2.5f;
        for (int i = 0; i < 12; i++) {
            float ang = i * 6.2831853f / 12 + 0.13f;
            shade_ellipse(a, hx + std::cos(ang) * pr, hy + std::sin(ang) * pr * 0.92f, 5.5f + attack, 2.6f, ang,
                          pal::petal_white, SHADE_RIM);
        }
        shade_ellipse(a, hx, hy, 7 + attack * 1.5f, 6.5f + attack * 1.5f, 0, pal::petal_yellow, SHADE_RIM | SHADE_GLOSS);
        face(a, hx, hy - 1.5f, 2.5f, true);
        if (attack > 0.5f) {  // the pollen puff leaving the flower
            fill_ellipse(a, hx + 13, hy - 4, 3.5f, 3.5f, pal::petal_yellow.light);
            fill_ellipse(a, hx + 18, hy - 7, 2, 2, pal::petal_yellow.mid);
        }
    }
    outline(a);
    return a;
}

// ---- bramble: a thorny tangle of canes that lies flat on the ground --------------------------
static const Material cane{rgb(0x2a0e1e), rgb(0x5e1c38), rgb(0x8e2e4c), rgb(0xc0566a), rgb(0xf0a0a8)};

static Image draw_bramble(int stage, float) {
    Image a = image_make(ART, ART);
    Rng r{(uint32_t)(0xB4A3B1E + stage * 977)};
    float cx = 32, cy = 34;
    float radius = 8.f + stage * 6.f;
    int canes = 3 + stage * 2;
    std::vector<float> tips;
    for (int v = 0; v < canes; v++) {
        // each cane is an arc curling out from the root
        float ang = v * 6.2831853f / canes + rng_float(r, -0.3f, 0.3f);
        float bend = rng_float(r, 0.12f, 0.3f) * (v % 2 ? 1 : -1);
        float x = cx, y = cy, len = radius * rng_float(r, 0.8f, 1.1f);
        int segs = 8;
        for (int s = 0; s < segs; s++) {
            ang += bend;
            float nx = x + std::cos(ang) * len / segs, ny = y + std::sin(ang) * len / segs * 0.75f;
            shade_line(a, x, y, nx, ny, 1.2f, cane);
            x = nx, y = ny;
        }
        tips.push_back(x);
        tips.push_back(y);
    }
    // thorns and leaves go on top of all canes so none is buried
    Rng t{(uint32_t)(0x7407 + stage)};
    for (int y = 0; y < ART; y++)
        for (int x = 0; x < ART; x++)
            if (image_get(a, x, y).r == cane.mid.r && hash_noise(x, y, 11 + stage) < 0.16f) {
                int dx = hash_noise(x, y, 5) < 0.5f ? -1 : 1;
                put(a, x + dx, y - 1, cane.shine);
            }
    // Bright leaves over dark ones: seen from far off, a grown bramble must still read as a
    // green plant, not as a dark speck like a tar splat.
    for (int i = 0; i < 2 + stage * 3; i++) {
        float lx = cx + rng_float(t, -radius * 0.7f, radius * 0.7f), ly = cy + rng_float(t, -radius * 0.45f, radius * 0.45f);
        float la = rng_float(t, 0, 6.28f);
        leaf(a, lx, ly, 4.5f + stage * 0.5f, la, pal::leaf_dark);
        // a broad bright leaf: a narrow one would be all rim
        float len = 4.f + stage * 0.5f, lb = la + 1.3f;
        shade_ellipse(a, lx + std::cos(lb) * len * 0.5f, ly + std::sin(lb) * len * 0.5f, len * 0.55f, 2.3f, lb, pal::leaf,
                      SHADE_RIM | SHADE_GLOSS);
    }
    for (size_t i = 0; i + 1 < tips.size(); i += 2) {
        float x = tips[i], y = tips[i + 1];
        if (stage >= 2 && (i / 2) % 3 == 0) {  // blackberries
            shade_ellipse(a, x, y, 2.4f, 2.4f, 0, pal::berry_red, SHADE_RIM | SHADE_GLOSS);
            put(a, (int)x + 1, (int)y + 1, cane.dark);
        }
        if (stage >= 2 && (i / 2) % 3 != 0) {  // and pink and white bramble flowers
            for (int p = 0; p < 5; p++) {
                float pa = p * 1.2566f;
                fill_ellipse(a, x + std::cos(pa) * 2.2f, y + std::sin(pa) * 2.2f, 1.9f, 1.9f,
                             (i / 2) % 3 == 1 ? pal::petal_pink.light : pal::petal_white.light);
            }
            put(a, (int)x, (int)y, pal::petal_yellow.mid);
        }
    }
    outline(a);
    return a;
}

// ---- hedge wall: sapling, bush, a solid wall of leaves --------------------------------------
static void leaf_ball_cluster(Image& a, float x0, float y0, float x1, float y1, float ball, Rng& r) {
    // overlapping leaf balls, painted from the back (top) row to the front
    for (float y = y0; y <= y1; y += ball * 0.8f)
        for (float x = x0; x <= x1; x += ball * 0.9f) {
            float jx = rng_float(r, -1, 1), jy = rng_float(r, -1, 1);
            shade_ellipse(a, x + jx, y + jy, ball, ball * 0.9f, 0, pal::leaf_dark, SHADE_RIM);
        }
}

static Image draw_hedge(int stage, float) {
    Image a = image_make(ART, ART);
    Rng r{(uint32_t)(0x4ED6E + stage * 31)};
    float bx = 32, by = 62;
    if (stage == 0) {
        draw_mound(a, bx, by - 1, 10, 3.5f);
        shade_line(a, bx, by - 2, bx, by - 10, 2, pal::wood);
        shade_ellipse(a, bx - 3, by - 12, 5, 4.5f, 0, pal::leaf_dark, SHADE_RIM);
        shade_ellipse(a, bx + 3, by - 13, 5, 4.5f, 0, pal::leaf_dark, SHADE_RIM);
        shade_ellipse(a, bx, by - 16, 4.5f, 4, 0, pal::leaf_dark, SHADE_RIM);
    } else if (stage == 1) {
        draw_mound(a, bx, by - 1, 16, 4);
        shade_line(a, bx - 4, by - 2, bx - 5, by - 10, 2, pal::wood);
        shade_line(a, bx + 4, by - 2, bx + 5, by - 10, 2, pal::wood);
        leaf_ball_cluster(a, bx - 12, by - 24, bx + 12, by - 10, 6, r);
    } else {
        // the grown hedge: a squared-off wall nearly a tile wide, with a lit top face
        fill_rect(a, 5, by - 5, 54, 4, pal::soil.dark);
        leaf_ball_cluster(a, 9, by - 40, 55, by - 8, 6.5f, r);
        for (int x = 6; x < 58; x++) {  // the clipped top edge catches the light
            int top = (int)(by - 44 + std::sin(x * 0.9f) * 0.8f);
            for (int y = top; y < top + 4; y++)
                if (image_get(a, x, y).a) image_at(a, x, y) = (y == top) ? pal::leaf.shine : pal::leaf.light;
        }
        for (int i = 0; i < 7; i++) {  // small white hedge flowers
            int fx = rng_int(r, 10, 54), fy = rng_int(r, (int)by - 36, (int)by - 12);
            put(a, fx, fy, pal::petal_white.light);
            put(a, fx + 1, fy, pal::petal_white.mid);
            put(a, fx, fy + 1, pal::petal_white.mid);
        }
    }
    outline(a);
    return a;
}

// ---- bell plant: sprout, budding stalk, an arch of blue bells ---------------------------------
static void bell_flower(Image& a, float x, float y, float size, float tilt, bool flash) {
    // a hanging bell: flared skirt polygon, dark mouth, clapper
    float ca = std::cos(tilt), sa = std::sin(tilt);
    float pts[] = {-0.45f, 0.f, 0.45f, 0.f, 0.6f, 0.7f, 0.95f, 1.05f, -0.95f, 1.05f, -0.6f, 0.7f};
    float p[12];
    for (int i = 0; i < 6; i++) {
        float px = pts[2 * i] * size, py = pts[2 * i + 1] * size;
        p[2 * i] = x + px * ca - py * sa;
        p[2 * i + 1] = y + px * sa + py * ca;
    }
    shade_polygon(a, p, 6, flash ? pal::glow : pal::petal_blue);
    shade_ellipse(a, x, y + 0.05f * size, size * 0.5f, size * 0.35f, tilt, flash ? pal::glow : pal::petal_blue, SHADE_RIM | SHADE_GLOSS);
    float mx = x - sa * size * 1.05f, my = y + ca * size * 1.05f;
    fill_ellipse(a, mx, my, size * 0.7f, size * 0.22f, pal::petal_blue.outline);
    put(a, (int)mx, (int)(my + 1), pal::petal_yellow.light);
}

static Image draw_bell(int stage, float attack) {
    Image a = image_make(ART, ART);
    float bx = 32, by = 51;
    draw_mound(a, bx, by, 10, 3.5f);
    if (stage == 0) {
        sprout(a, bx, by - 1, 6);
    } else if (stage == 1) {
        leaf(a, bx, by - 2, 12, -2.6f);
        leaf(a, bx, by - 2, 12, -0.5f);
        shade_line(a, bx, by - 1, bx + 2, by - 22, 2, pal::stem);
        shade_line(a, bx + 2, by - 22, bx + 7, by - 24, 1.5f, pal::stem);
        shade_ellipse(a, bx + 8, by - 20, 3, 4, 0, pal::petal_blue, SHADE_RIM);
    } else {
        leaf(a, bx, by - 2, 15, -2.7f);
        leaf(a, bx, by - 2, 14, -0.45f);
        leaf(a, bx, by - 10, 11, -2.2f);
        // the stalk arches over to the right; the big bell hangs from its tip
        float tx = bx + 10, ty = by - 38 + attack * 3;
        shade_line(a, bx, by - 1, bx - 2, by - 22, 2.5f, pal::stem);
        shade_line(a, bx - 2, by - 22, bx + 2, by - 36, 2.5f, pal::stem);
        shade_line(a, bx + 2, by - 36, tx, ty, 2.5f, pal::stem);
        bell_flower(a, bx - 8, by - 24, 5, 0.2f, false);
        bell_flower(a, tx + 1, ty + 1, 9, -0.15f - attack * 0.9f, attack > 0.3f);
        if (attack > 0.5f) {  // the launch flash above the bell's mouth
            fill_ellipse(a, tx + 13, ty + 2, 3, 3, pal::glow.light);
            put(a, (int)tx + 17, (int)ty, pal::glow.shine);
        }
    }
    outline(a);
    return a;
}

// ---- rocket plant: sprout, leaves, a pod that grows into a rocket ready to launch -----------
static void pod_rocket(Image& a, float x, float y, float h, bool ready) {
    // a rocket standing nose up with its base at (x, y)
    float w = h * 0.36f;
    float fins[] = {x - w * 1.5f, y, x - w * 0.6f, y - h * 0.45f, x - w * 0.5f, y};
    shade_polygon(a, fins, 3, pal::rocket_red);
    float fins2[] = {x + w * 1.5f, y, x + w * 0.6f, y - h * 0.45f, x + w * 0.5f, y};
    shade_polygon(a, fins2, 3, pal::rocket_red);
    shade_ellipse(a, x, y - h * 0.5f, w, h * 0.5f, 0, ready ? pal::petal_white : pal::leaf, SHADE_RIM | SHADE_GLOSS);
    // the red nose and a band
    float nose_y = y - h * 0.78f;
    for (int yy = (int)(y - h); yy < (int)nose_y; yy++)
        for (int xx = (int)(x - w - 1); xx <= (int)(x + w + 1); xx++)
            if (image_get(a, xx, yy).a && image_get(a, xx, yy).r > 150) image_at(a, xx, yy) = pal::rocket_red.mid;
    shade_ellipse(a, x, nose_y, w * 0.9f, 1.2f, 0, pal::rocket_red, 0);
    if (ready) {
        shade_ellipse(a, x, y - h * 0.5f, w * 0.45f, w * 0.45f, 0, pal::petal_blue, SHADE_RIM | SHADE_GLOSS);  // porthole
        fill_rect(a, (int)(x - w * 0.5f), (int)y - 1, (int)(w + 1), 2, pal::metal.mid);
    }
}

static Image draw_rocket_plant(int stage, float) {
    Image a = image_make(ART, ART);
    float bx = 32, by = 57;
    draw_mound(a, bx, by, 11, 3.5f);
    if (stage == 0) {
        sprout(a, bx, by - 1, 5);
        outline(a);
        return a;
    }
    // broad, jagged leaves that grow with each stage
    float ls = 8 + stage * 2.5f;
    leaf(a, bx - 1, by - 1, ls, -2.8f);
    leaf(a, bx + 1, by - 1, ls, -0.35f);
    if (stage >= 2) {
        leaf(a, bx - 1, by - 3, ls * 0.8f, -2.2f, pal::leaf_dark);
        leaf(a, bx + 1, by - 3, ls * 0.8f, -0.9f, pal::leaf_dark);
    }
    if (stage == 1) {
        shade_line(a, bx, by - 1, bx, by - 10, 2, pal::stem);
        shade_ellipse(a, bx, by - 12, 3, 3.5f, 0, pal::leaf, SHADE_RIM);
    } else if (stage == 2) {
        shade_line(a, bx, by - 1, bx, by - 12, 2.5f, pal::stem);
        shade_ellipse(a, bx, by - 16, 4, 6, 0, pal::leaf, SHADE_RIM | SHADE_GLOSS);
        put(a, (int)bx, (int)by - 21, pal::rocket_red.mid);
    } else if (stage == 3) {
        pod_rocket(a, bx, by - 4, 22, false);
    } else {
        pod_rocket(a, bx, by - 4, 34, true);
        leaf(a, bx - 2, by - 2, 9, -2.4f);
        leaf(a, bx + 2, by - 2, 9, -0.7f);
        face(a, bx, by - 30, 2, true);
    }
    outline(a);
    return a;
}

// ---- poses ------------------------------------------------------------------------------------
static std::vector<Image> idle_frames(const Image& base, float base_y) {
    static const float sway[] = {0, 1.5f, 0, -1.5f};
    std::vector<Image> out;
    for (float s : sway) out.push_back(shear(base, base_y, s));
    return out;
}

static std::vector<Image> hurt_frames(const Image& base, float base_y) {
    Image squash = transform(base, 1.18f, 0.8f, 32, base_y);
    Image back = transform(base, 0.94f, 1.06f, 32, base_y);
    tint_toward(squash, rgb(0xffffff), 0.35f);
    return {squash, back};
}

static std::vector<Image> wilt_frames(const Image& base, float base_y) {
    std::vector<Image> out;
    for (int i = 1; i <= 4; i++) {
        float t = i / 4.f;
        Image f = shear(base, base_y, 7 * t);
        f = transform(f, 1 + 0.15f * t, 1 - 0.65f * t, 32, base_y);
        greyscale(f, 1 - 0.6f * t);
        tint_toward(f, pal::soil.mid, 0.35f * t);
        if (i == 4) fade(f, 0.6f);
        out.push_back(f);
    }
    return out;
}

// ---- public ---------------------------------------------------------------------------------
int plant_stage_count(int plant) { return plant_table[plant].stages; }

Image art_plant(int plant, int stage) { return plant_table[plant].draw(stage, 0.f); }

void gen_plants(const std::string& root) {
    for (const PlantInfo& p : plant_table) {
        Sheet sheet = sheet_make(2048);
        for (int stage = 0; stage <= p.stages; stage++) {
            Image base = p.draw(stage, 0.f);
            std::string prefix = "phase" + std::to_string(stage) + "_";
            sheet_add_clip(sheet, prefix + "idle", true, idle_frames(base, p.base_y), SCALE, 0.22f);
            sheet_add_clip(sheet, prefix + "hurt", false, hurt_frames(base, p.base_y), SCALE, 0.08f);
            sheet_add_clip(sheet, prefix + "dead", false, wilt_frames(base, p.base_y), SCALE, 0.1f);
            if (p.attacks && stage == p.stages) {
                std::vector<Image> attack = {p.draw(stage, 0.5f), p.draw(stage, 1.f), p.draw(stage, 0.4f)};
                sheet_add_clip_timed(sheet, prefix + "attack", false, attack, SCALE, {0.08f, 0.14f, 0.1f});
            }
        }
        sheet_save(sheet, root, std::string("entity/") + p.stem);
    }
}
