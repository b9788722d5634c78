// Particles, decals, the entity shadow and the hedge border with its corner piece.
//
// Every particle clip is one-shot: a particle without its own routine dies when its clip ends,
// so a looping clip would never die. Blobs and drips show one random frame for their whole
// flight, so their frames are picture variants; sparkle plays on from a random early frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "artgen.h"
#include "sheet.h"

static const float TAU = 6.2831853f;
static const int SCALE = 4;

// ---- particles ----------------------------------------------------------------------------------
static Image tar_burst(int frame) {
    // the splash at a tar creature's death: a glossy crown of tar flying apart (64 art = 256 px)
    Image a = image_make(64, 64);
    Rng r{(uint32_t)(0x7A4 + frame)};
    float t = (frame + 1) / 6.f;
    if (t < 0.7f) shade_ellipse(a, 32, 36, 16 * (1 - t), 12 * (1 - t), 0, pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_DARK);
    for (int i = 0; i < 10; i++) {
        float ang = i * TAU / 10 + rng_float(r, -0.2f, 0.2f);
        float d = 6 + t * 24 * rng_float(r, 0.7f, 1.f);
        float s = (4.5f - t * 2.5f) * rng_float(r, 0.7f, 1.2f);
        float x = 32 + std::cos(ang) * d, y = 34 + std::sin(ang) * d * 0.8f - (1 - t) * 6;
        shade_ellipse(a, x, y, s, s, 0, pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_DARK);
    }
    outline(a);
    if (frame >= 4) fade(a, frame == 4 ? 0.7f : 0.4f);
    return a;
}

static Image tar_blob(int variant) {
    Image a = image_make(12, 12);
    Rng r{(uint32_t)(0xB10B + variant * 17)};
    shade_ellipse(a, 6, 6, rng_float(r, 3, 4.5f), rng_float(r, 2.5f, 4), rng_float(r, 0, 3), pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_DARK);
    if (variant % 2) shade_ellipse(a, 8.5f, 8, 1.6f, 1.6f, 0, pal::tar, SHADE_RIM);
    put(a, 5, 4, pal::tar.shine);
    outline(a);
    return a;
}

static Image tar_drip(int variant) {
    Image a = image_make(8, 14);
    float len = 4 + variant * 1.5f;
    draw_line(a, 4, 2, 4, 2 + len, 1.5f, pal::tar.mid);
    fill_ellipse(a, 4, 3 + len, 2.2f, 2.6f, pal::tar.mid);
    put(a, 3, (int)(2 + len), pal::tar.light);
    outline(a);
    return a;
}

static Image sparkle(int frame) {
    // a four-pointed star that grows and fades: frames 0..4
    Image a = image_make(16, 16);
    static const float sizes[] = {2, 4, 6, 5, 3};
    float s = sizes[frame];
    Rgba core = frame < 4 ? rgb(0xffffff) : pal::glow.light;
    draw_line(a, 8 - s, 8, 8 + s, 8, 1, pal::glow.light);
    draw_line(a, 8, 8 - s, 8, 8 + s, 1, pal::glow.light);
    if (s > 3) {
        draw_line(a, 8 - s * 0.4f, 8 - s * 0.4f, 8 + s * 0.4f, 8 + s * 0.4f, 1, pal::glow.mid);
        draw_line(a, 8 - s * 0.4f, 8 + s * 0.4f, 8 + s * 0.4f, 8 - s * 0.4f, 1, pal::glow.mid);
    }
    fill_ellipse(a, 8, 8, 1.2f, 1.2f, core);
    return a;
}

static Image puff(int frame, int size, const Material& m) {
    // a round cloud: three to five balls that swell and thin out
    Image a = image_make(size, size);
    float t = (frame + 1) / 5.f, c = size * 0.5f;
    float r = size * (0.14f + 0.16f * t);
    for (int i = 0; i < 5; i++) {
        float ang = i * TAU / 5 + 0.4f;
        float d = size * (0.06f + 0.2f * t);
        shade_ellipse(a, c + std::cos(ang) * d, c + std::sin(ang) * d * 0.8f, r, r * 0.9f, 0, m, SHADE_RIM);
    }
    shade_ellipse(a, c, c - size * 0.05f, r * 1.1f, r, 0, m, SHADE_RIM);
    if (frame >= 2) fade(a, 1.25f - t);
    return a;
}

static Image smoke(int frame) { return puff(frame, 24, pal::smoke); }

// ---- decals -------------------------------------------------------------------------------------
static Image splat(int size, int variant) {
    // a flat tar stain seen from above: a body with a few droplets around, dark violet-brown and
    // partly see-through with a lighter rim, so the ground still reads under a lane full of them
    Image shape = image_make(size, size);
    Rng r{(uint32_t)(0x5A1 + size * 31 + variant * 7)};
    float c = size * 0.5f;
    const Rgba on = rgb(0xffffff);
    for (int i = 0; i < 4; i++) {
        float ang = rng_float(r, 0, TAU), d = rng_float(r, 0, size * 0.1f);
        fill_ellipse(shape, c + std::cos(ang) * d, c + std::sin(ang) * d * 0.8f, size * rng_float(r, 0.16f, 0.24f),
                     size * rng_float(r, 0.12f, 0.18f), on);
    }
    static const Rgba rim = rgb(0x7a5468, 210), body = rgb(0x43283a, 165), core = rgb(0x321c2c, 185),
                      sheen = rgb(0x8a6a80, 150);
    Image a = image_make(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            if (!image_get(shape, x, y).a) continue;
            bool edge = !image_get(shape, x - 1, y).a || !image_get(shape, x + 1, y).a || !image_get(shape, x, y - 1).a ||
                        !image_get(shape, x, y + 1).a;
            float dx = (x + 0.5f - c) / size, dy = (y + 0.5f - c) / size;
            Rgba col = edge ? rim : dx * dx + dy * dy < 0.012f ? core : body;
            if (!edge && hash_noise(x, y, 0x5A1 + variant) > 0.93f) col = sheen;  // a dull glint here and there
            image_at(a, x, y) = col;
        }
    // droplets flung around the body: solid dots in the rim colour, one or two pixels across
    for (int i = 0; i < 5; i++) {
        float ang = rng_float(r, 0, TAU), d = size * rng_float(r, 0.32f, 0.44f);
        int dot = size >= 24 && i % 2 ? 2 : 1;
        int x = (int)(c + std::cos(ang) * d), y = (int)(c + std::sin(ang) * d * 0.8f);
        if (!image_get(a, x, y).a) fill_rect(a, x, y, dot, dot, rim);
    }
    return a;
}

// ---- shadow and border --------------------------------------------------------------------------
static Image shadow_art() {
    // a wide ellipse in three steps of opacity: the field scales it to each entity's width
    Image a = image_make(64, 32);
    fill_ellipse(a, 32, 16, 31, 15, rgb(0x000000, 110));
    fill_ellipse(a, 32, 16, 26, 12, rgb(0x000000, 190));
    fill_ellipse(a, 32, 16, 20, 9, rgb(0x000000, 255));
    return a;
}

// The border sheet: two 64 x 64 cells stacked, the edge piece above and the corner piece below.
// The field lays edge pieces centred on its edges, turned for each side, and then a corner piece
// centred on each corner, turned the same way, so the frame closes.
static const int BORDER = 64;
static const Rgba FIELD_BACKGROUND = rgb(0x044924);  // the level's colour around the field

// The hedge's band across a piece at position u along the edge: rows [top, bottom) of v, the
// field side towards small v. Both repeat every piece, so pieces join in any order.
static float hedge_top(int u) { return 22 + 2.f * std::sin(u * TAU / BORDER * 4) + 1.f * std::sin(u * TAU / BORDER * 7); }
static float hedge_bottom(int u) { return 50 + 1.5f * std::sin(u * TAU / BORDER * 3 + 1); }

// The hedge's colour at (u along, v across), or CLEAR outside its band.
static Rgba hedge_pixel(int u, int v) {
    float top = hedge_top(u), bottom = hedge_bottom(u);
    if (v < (int)top || v >= (int)bottom) return CLEAR;
    float n = value_noise(u / 4.f, v / 4.f, BORDER / 4, 404);
    Rgba c = n < 0.35f ? pal::leaf_dark.dark : n < 0.7f ? pal::leaf_dark.mid : pal::leaf_dark.light;
    if (v < top + 3) c = v < top + 1 ? pal::leaf.light : pal::leaf.mid;
    if (v > bottom - 4) c = pal::leaf_dark.outline;
    if (hash_noise(u, v, 405) > 0.965f && v > top + 4) c = pal::leaf.shine;
    return c;
}

static void hedge_flower(Image& a, int x, int y, Rgba p) {
    put(a, x, y, pal::petal_yellow.mid);
    put(a, x - 1, y, p), put(a, x + 1, y, p), put(a, x, y - 1, p), put(a, x, y + 1, p);
}

static Image border_edge() {
    // a square piece of clipped hedge laid on the field's edge: the top half lies on the field,
    // the bottom half outside it
    Image a = image_make(BORDER, BORDER);
    for (int x = 0; x < BORDER; x++) {
        float top = hedge_top(x);
        for (int y = (int)top; y < BORDER; y++)
            if (Rgba c = hedge_pixel(x, y); c.a) image_at(a, x, y) = c;
        put(a, x, (int)top - 1, pal::ink);
        // the hedge's shadow on the grass inside the field
        for (int y = (int)top - 4; y < (int)top - 1; y++) put(a, x, y, rgb(0x000000, 60));
    }
    for (int i = 0; i < 3; i++)  // a few small flowers in the hedge
        hedge_flower(a, 10 + i * 21, 32 + (i % 2) * 7, i == 1 ? pal::petal_pink.light : pal::petal_white.light);
    return a;
}

static Image border_corner() {
    // Drawn for the bottom-right corner (the field up and to the left); the field turns it for
    // the others. The bottom hedge comes in from the left as the edge piece has it; the right
    // hedge comes down from the top as the right edge's piece, turned three quarters, has it
    // (its u runs upwards). They meet in a mitre with a rounded outer corner. Everything outside
    // the hedge is the field's surround, opaque, to hide the half pieces that the edges put past
    // the corner.
    Image a = image_make(BORDER, BORDER);
    const float ROUND = 6;
    for (int y = 0; y < BORDER; y++)
        for (int x = 0; x < BORDER; x++) {
            int hu = x, hv = y;               // the bottom hedge
            int vu = BORDER - y, vv = x;      // the right hedge
            float h_out = hedge_bottom(hu), v_out = hedge_bottom(vu);
            bool in_h = hv >= (int)hedge_top(hu) && hv < (int)h_out && x < (int)v_out;
            bool in_v = vv >= (int)hedge_top(vu) && vv < (int)v_out && y < (int)h_out;
            float rx = v_out - ROUND, ry = h_out - ROUND;
            if (x > rx && y > ry && std::hypot(x + 0.5f - rx, y + 0.5f - ry) > ROUND) in_h = in_v = false;
            Rgba c = CLEAR;
            if (in_h && in_v) c = x > y ? hedge_pixel(vu, vv) : hedge_pixel(hu, hv);
            else if (in_h) c = hedge_pixel(hu, hv);
            else if (in_v) c = hedge_pixel(vu, vv);
            bool inside = y < (int)hedge_top(hu) && x < (int)hedge_top(vu);
            if (!c.a && !inside) c = FIELD_BACKGROUND;
            if (c.a) image_at(a, x, y) = c;
        }
    // the outer corner's edge is as dark as the hedge's outer side
    Image src = a;
    for (int y = 0; y < BORDER; y++)
        for (int x = 0; x < BORDER; x++) {
            Rgba c = image_get(src, x, y);
            bool hedge = c.a && !(c.r == FIELD_BACKGROUND.r && c.g == FIELD_BACKGROUND.g && c.b == FIELD_BACKGROUND.b);
            if (!hedge) continue;
            auto bg = [&](int i, int j) {
                Rgba n = image_get(src, i, j);
                return n.a && n.r == FIELD_BACKGROUND.r && n.g == FIELD_BACKGROUND.g && n.b == FIELD_BACKGROUND.b;
            };
            if (bg(x + 1, y) || bg(x, y + 1) || bg(x - 1, y) || bg(x, y - 1)) image_at(a, x, y) = pal::leaf_dark.outline;
            // the ink line along the inner edges, where the field meets the hedge
            if (!image_get(src, x, y - 1).a) put(a, x, y - 1, pal::ink);
            if (!image_get(src, x - 1, y).a) put(a, x - 1, y, pal::ink);
        }
    hedge_flower(a, 40, 40, pal::petal_pink.light);
    hedge_flower(a, 14, 38, pal::petal_white.light);
    hedge_flower(a, 37, 14, pal::petal_white.light);
    return a;
}

// ---- generation -----------------------------------------------------------------------------------
void gen_effects(const std::string& root) {
    Sheet p = sheet_make(2048);
    std::vector<Image> frames;
    for (int i = 0; i < 6; i++) frames.push_back(tar_burst(i));
    sheet_add_clip(p, "tar_explosion", false, frames, SCALE, 0.06f);
    frames.clear();
    for (int i = 0; i < 6; i++) frames.push_back(tar_blob(i));
    sheet_add_clip(p, "tar_blobs_small", false, frames, SCALE, 0.1f);
    frames.clear();
    for (int i = 0; i < 4; i++) frames.push_back(tar_drip(i));
    sheet_add_clip(p, "tar_drips", false, frames, SCALE, 0.1f);
    frames.clear();
    for (int i = 0; i < 5; i++) frames.push_back(sparkle(i));
    sheet_add_clip(p, "sparkle", false, frames, SCALE, 0.08f);
    frames.clear();
    for (int i = 0; i < 5; i++) frames.push_back(smoke(i));
    sheet_add_clip(p, "smoke_small", false, frames, SCALE, 0.08f);
    static const struct { const char* name; int size; } puffs[] = {{"puff_small", 24}, {"puff_medium", 32}, {"puff_large", 40}};
    for (const auto& pf : puffs) {
        frames.clear();
        for (int i = 0; i < 5; i++) frames.push_back(puff(i, pf.size, pal::petal_white));
        sheet_add_clip(p, pf.name, false, frames, SCALE, 0.07f);
    }
    sheet_save(p, root, "particles");

    Sheet d = sheet_make(2048);
    frames.clear();
    for (int i = 0; i < 4; i++) frames.push_back(splat(14, i));
    sheet_add_clip(d, "tar_splat_small", false, frames, SCALE, 0.1f);
    frames.clear();
    for (int i = 0; i < 4; i++) frames.push_back(splat(30, i));
    sheet_add_clip(d, "tar_splat_large", false, frames, SCALE, 0.1f);
    sheet_save(d, root, "decals");

    Image shadow = shadow_art(), big_shadow = image_make(shadow.w * SCALE, shadow.h * SCALE);
    blit(big_shadow, shadow, 0, 0, SCALE);
    texture_write_png(big_shadow, root + "/textures/shadow.png");
    Image border = image_make(BORDER, 2 * BORDER);
    blit(border, border_edge(), 0, 0);
    blit(border, border_corner(), 0, BORDER);
    Image big_border = image_make(border.w * SCALE, border.h * SCALE);
    blit(big_border, border, 0, 0, SCALE);
    texture_write_png(big_border, root + "/textures/border.png");
}
