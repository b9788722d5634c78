// The tar creatures: glossy black-purple bodies with highlights and glowing eyes. Every kind is
// one drawing routine taking a pose (walk phase, squash, throw); the clips are poses in a row,
// and "dead" melts the creature into a puddle of tar.
//
// Frames are 256 x 256 texture pixels (64 x 64 art pixels scaled by 4) with the feet on the
// bottom row, where the field puts the shadow; the goliath's are 1024 x 768 (256 x 192 art).
// Creatures face right: the game mirrors them when they walk left.
#include <cmath>
#include <vector>

#include "artgen.h"
#include "sheet.h"

static const int SCALE = 4;

struct Pose {
    float phase;   // walk or hover cycle, 0..1
    float throw_;  // soldier's throw, 0 = holding, 1 = released
};

// ---- shared pieces --------------------------------------------------------------------------
void draw_glow_eye(Image& img, int x, int y, int size) {
    // a soft orange halo, a yellow core and a white glint
    fill_ellipse(img, x + 0.5f, y + 0.5f, size + 1.2f, size + 1.2f, rgb(0xff8a1e, 110));
    fill_ellipse(img, x + 0.5f, y + 0.5f, size * 0.9f, size * 1.05f, pal::glow.light);
    if (size >= 2) fill_ellipse(img, x + 0.5f, y + 0.8f, size * 0.5f, size * 0.6f, pal::glow.mid);
    put(img, x, y - (size >= 2 ? 1 : 0), pal::glow.shine);
}

static void tar_body(Image& a, float cx, float cy, float rx, float ry, Rng& r, int drips) {
    shade_ellipse(a, cx, cy, rx, ry, 0, pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_DARK);
    // a second, smaller gloss streak along the top left
    for (int i = 0; i < 4; i++) put(a, (int)(cx - rx * 0.55f + i), (int)(cy - ry * 0.62f + (i > 1 ? 1 : 0)), pal::tar.light);
    put(a, (int)(cx - rx * 0.5f), (int)(cy - ry * 0.5f), pal::tar.shine);
    for (int i = 0; i < drips; i++) {  // tar running down the belly
        float dx = cx + rng_float(r, -rx * 0.7f, rx * 0.7f);
        float len = rng_float(r, 2, 5);
        float top = cy + ry * 0.5f;
        draw_line(a, dx, top, dx, top + len, 1.f, pal::tar.dark);
        fill_ellipse(a, dx + 0.5f, top + len + 0.5f, 1.2f, 1.4f, pal::tar.dark);
    }
}

static void tar_leg(Image& a, float x, float y, float lift) {
    shade_ellipse(a, x, y - lift, 3.5f, 2.6f, 0, pal::tar, SHADE_RIM);
}

static void mouth(Image& a, float x, float y, int w, bool teeth) {
    fill_rect(a, (int)x, (int)y, w, 2, pal::tar.outline);
    fill_rect(a, (int)x + 1, (int)y + 2, w - 2, 1, pal::tar.outline);
    if (teeth)
        for (int i = 0; i < w; i += 2) put(a, (int)x + i, (int)y, pal::petal_white.mid);
}

// A one-pixel lilac rim around the ink outline: a dark body with a dark outline vanishes on
// dark dirt and on tar splats, while the rim reads on grass, dirt and tar alike.
static const Rgba TAR_RIM = rgb(0x9a7ec0);

static void tar_rim(Image& a) {
    Image src = a;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            if (image_get(src, x, y).a >= 128) continue;
            if (image_get(src, x + 1, y).a >= 128 || image_get(src, x - 1, y).a >= 128 ||
                image_get(src, x, y + 1).a >= 128 || image_get(src, x, y - 1).a >= 128)
                image_at(a, x, y) = TAR_RIM;
        }
}

// ---- the kinds --------------------------------------------------------------------------------
static Image draw_grunt(Pose p) {
    Image a = image_make(64, 64);
    Rng r{0x6A7E};
    float bob = std::fabs(std::sin(p.phase * 6.2831853f)) * 1.5f;
    float step = std::sin(p.phase * 6.2831853f);
    tar_leg(a, 26, 60, step > 0 ? step * 2.5f : 0);
    tar_leg(a, 38, 60, step < 0 ? -step * 2.5f : 0);
    tar_body(a, 32, 48 - bob, 13, 11.5f, r, 3);
    draw_glow_eye(a, 34, (int)(44 - bob), 2);
    draw_glow_eye(a, 40, (int)(44 - bob), 2);
    mouth(a, 35, 50 - bob, 5, false);
    outline(a);
    return a;
}

static Image draw_soldier(Pose p) {
    Image a = image_make(64, 64);
    Rng r{0x501D};
    float bob = std::fabs(std::sin(p.phase * 6.2831853f)) * 1.5f;
    float step = std::sin(p.phase * 6.2831853f);
    tar_leg(a, 26, 60, step > 0 ? step * 2.5f : 0);
    tar_leg(a, 38, 60, step < 0 ? -step * 2.5f : 0);
    // the arm with the tarball swings from behind the head to the front
    float arm = -2.4f + p.throw_ * 2.6f;
    float sx = 28, sy = 42 - bob;
    float hx = sx + std::cos(arm) * 13, hy = sy + std::sin(arm) * 13;
    if (p.throw_ < 0.5f) {
        shade_line(a, sx, sy, hx, hy, 3, pal::tar);
        shade_ellipse(a, hx, hy, 4, 4, 0, pal::tar, SHADE_RIM | SHADE_GLOSS);
    }
    tar_body(a, 32, 46 - bob, 12, 13, r, 3);
    // a dented pot helmet with a strap
    shade_ellipse(a, 32, 36 - bob, 12, 7, 0, pal::metal, SHADE_RIM | SHADE_GLOSS | SHADE_FLAT_TOP);
    fill_rect(a, 19, (int)(37 - bob), 26, 2, pal::metal.dark);
    fill_rect(a, 19, (int)(36 - bob), 26, 1, pal::metal.outline);
    draw_glow_eye(a, 34, (int)(42 - bob), 2);
    draw_glow_eye(a, 40, (int)(42 - bob), 2);
    mouth(a, 35, 48 - bob, 5, false);
    if (p.throw_ >= 0.5f) {
        shade_line(a, 36, 46 - bob, 47, 42 - bob, 3, pal::tar);
        if (p.throw_ < 0.9f) shade_ellipse(a, 52, 38 - bob, 4, 4, 0, pal::tar, SHADE_RIM | SHADE_GLOSS);
    }
    outline(a);
    return a;
}

static Image draw_barbarian(Pose p) {
    Image a = image_make(64, 64);
    Rng r{0xBA4B};
    float bob = std::fabs(std::sin(p.phase * 6.2831853f)) * 2.f;
    float step = std::sin(p.phase * 6.2831853f);
    tar_leg(a, 23, 60, step > 0 ? step * 3.f : 0);
    tar_leg(a, 41, 60, step < 0 ? -step * 3.f : 0);
    // horns behind the body so the body's rim separates them
    float hy = 30 - bob;
    float horn_l[] = {18, hy + 6, 10, hy - 6, 13, hy - 8, 24, hy + 2};
    float horn_r[] = {46, hy + 6, 54, hy - 6, 51, hy - 8, 40, hy + 2};
    shade_polygon(a, horn_l, 4, pal::petal_white);
    shade_polygon(a, horn_r, 4, pal::petal_white);
    tar_body(a, 32, 45 - bob, 17, 15, r, 4);
    // shoulder spikes
    for (int i = 0; i < 3; i++) {
        float x = 19 + i * 3.f, y = 38 - bob - i;
        float spike[] = {x - 2, y + 2, x, y - 4, x + 2, y + 2};
        shade_polygon(a, spike, 3, pal::metal);
    }
    // angry brow and red-hot eyes
    draw_line(a, 33, 38 - bob, 39, 40 - bob, 1, pal::tar.outline);
    draw_line(a, 41, 40 - bob, 47, 38 - bob, 1, pal::tar.outline);
    draw_glow_eye(a, 37, (int)(42 - bob), 2);
    draw_glow_eye(a, 44, (int)(42 - bob), 2);
    for (int y = 0; y < 64; y++)  // the eyes burn red
        for (int x = 30; x < 50; x++)
            if (image_get(a, x, y).r == pal::glow.light.r && image_get(a, x, y).g == pal::glow.light.g)
                image_at(a, x, y) = pal::berry_red.light;
    mouth(a, 35, 49 - bob, 11, true);
    outline(a);
    return a;
}

static Image draw_dripper(Pose p) {
    Image a = image_make(64, 64);
    Rng r{0xD41B};
    float hover = std::sin(p.phase * 6.2831853f) * 1.5f;
    float flap = std::sin(p.phase * 6.2831853f * 2);
    float cy = 30 + hover;
    // bat wings of stretched tar, beating
    float wy = cy - 2 - flap * 7;
    float wing_l[] = {24, cy - 2, 6, wy - 4, 9, wy + 2, 5, wy + 7, 14, wy + 6, 22, cy + 4};
    float wing_r[] = {40, cy - 2, 58, wy - 4, 55, wy + 2, 59, wy + 7, 50, wy + 6, 42, cy + 4};
    shade_polygon(a, wing_l, 6, pal::tar);
    shade_polygon(a, wing_r, 6, pal::tar);
    tar_body(a, 32, cy, 11, 11, r, 0);
    // long drips hanging under it
    for (int i = 0; i < 3; i++) {
        float x = 27 + i * 5.f, len = 5 + ((i + (int)(p.phase * 4)) % 3) * 2.f;
        draw_line(a, x, cy + 9, x, cy + 9 + len, 1.5f, pal::tar.mid);
        fill_ellipse(a, x + 0.5f, cy + 10 + len, 1.6f, 2, pal::tar.mid);
        put(a, (int)x, (int)(cy + 9 + len), pal::tar.light);
    }
    draw_glow_eye(a, 33, (int)(cy - 3), 2);
    draw_glow_eye(a, 39, (int)(cy - 3), 2);
    mouth(a, 34, cy + 3, 5, true);
    outline(a);
    return a;
}

static Image draw_goliath(Pose p) {
    Image a = image_make(256, 192);
    Rng r{0x6011};
    float t = p.phase * 6.2831853f;
    float bob = std::fabs(std::sin(t)) * 3.f;
    float step = std::sin(t);
    // four stumpy legs, the far ones first
    shade_ellipse(a, 84, 178 - (step < 0 ? -step * 5 : 0), 15, 10, 0, pal::tar, SHADE_RIM);
    shade_ellipse(a, 170, 178 - (step > 0 ? step * 5 : 0), 15, 10, 0, pal::tar, SHADE_RIM);
    shade_ellipse(a, 104, 182 - (step > 0 ? step * 6 : 0), 18, 10, 0, pal::tar, SHADE_RIM);
    shade_ellipse(a, 152, 182 - (step < 0 ? -step * 6 : 0), 18, 10, 0, pal::tar, SHADE_RIM);
    // the great mound, with lumps on its back
    shade_ellipse(a, 96, 92 - bob, 44, 36, 0, pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_DARK);
    shade_ellipse(a, 150, 84 - bob, 40, 38, 0, pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_DARK);
    tar_body(a, 128, 120 - bob, 94, 58, r, 12);
    // many eyes of different sizes
    static const int eyes[][3] = {{148, 96, 8}, {176, 92, 8}, {200, 106, 5}, {124, 106, 5}, {162, 72, 4}, {190, 76, 3}};
    for (const auto& e : eyes) draw_glow_eye(a, e[0], (int)(e[1] - bob), e[2]);
    // a wide jaw full of teeth
    float my = 132 - bob;
    shade_ellipse(a, 168, my, 30, 10, 0, Material{pal::tar.outline, rgb(0x3a0c24), rgb(0x5a1434), rgb(0x7a2040), rgb(0x9a3050)}, SHADE_RIM);
    for (int i = 0; i < 9; i++) {
        float x = 144 + i * 6.f;
        float tooth[] = {x, my - 7, x + 4, my - 7, x + 2, my - 1};
        shade_polygon(a, tooth, 3, pal::petal_white);
        float low[] = {x + 1, my + 8, x + 5, my + 8, x + 3, my + 3};
        shade_polygon(a, low, 3, pal::petal_white);
    }
    outline(a);
    return a;
}

// ---- the enemy table ----------------------------------------------------------------------------
typedef Image (*EnemyDrawFn)(Pose p);

struct EnemyInfo {
    const char* stem;
    EnemyDrawFn draw;
    int move_frames;   // frames of the looping move clip
    float move_time;   // seconds per move frame
    bool throws;       // has the soldier's attack clip
    float base_y;      // art y of the feet
};

//                                      stem         draw            frames time   throws base_y
static const EnemyInfo enemy_table[] = {{"grunt",     draw_grunt,     4,     0.16f, false, 62},
                                        {"soldier",   draw_soldier,   4,     0.14f, true,  62},
                                        {"barbarian", draw_barbarian, 4,     0.1f,  false, 62},
                                        {"dripper",   draw_dripper,   6,     0.1f,  false, 44},
                                        {"goliath",   draw_goliath,   6,     0.22f, false, 188}};
static_assert(sizeof(enemy_table) / sizeof(enemy_table[0]) == ART_ENEMY_COUNT);

// The melt: the body sinks and spreads into a glossy puddle, then the puddle soaks away.
static std::vector<Image> melt_frames(const Image& base, float base_y) {
    std::vector<Image> out;
    float cx = base.w * 0.5f;
    for (int i = 1; i <= 6; i++) {
        float t = i / 6.f;
        Image f = transform(base, 1 + 0.45f * t, 1 - 0.85f * t, cx, base_y);
        // the glow leaves the eyes as the body melts
        for (Rgba& c : f.px)
            if (c.a && c.r > 180 && c.b < 140) c = mix(c, pal::tar.mid, std::min(1.f, t * 1.6f));
        Image puddle = image_make(base.w, base.h);
        float pw = base.w * (0.18f + 0.22f * t), ph = base.w * (0.05f + 0.04f * t);
        shade_ellipse(puddle, cx, base_y - ph * 0.6f, pw, ph, 0, pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_FLAT_TOP);
        blit(puddle, f, 0, 0);
        if (i >= 5) fade(puddle, i == 5 ? 0.75f : 0.45f);
        out.push_back(puddle);
    }
    return out;
}

static std::vector<Image> hurt_frames(const Image& base, float base_y) {
    Image squash = transform(base, 1.15f, 0.85f, base.w * 0.5f, base_y);
    tint_toward(squash, rgb(0xffffff), 0.45f);
    Image back = transform(base, 0.95f, 1.05f, base.w * 0.5f, base_y);
    return {squash, back};
}

// Every frame of a creature, with its rim.
static Image draw_enemy(const EnemyInfo& e, Pose p) {
    Image a = e.draw(p);
    tar_rim(a);
    return a;
}

Image art_enemy(int enemy, int frame) { return draw_enemy(enemy_table[enemy], Pose{frame * 0.25f, 0}); }

void gen_enemies(const std::string& root) {
    for (const EnemyInfo& e : enemy_table) {
        bool big = e.draw == draw_goliath;
        Sheet sheet = sheet_make(big ? 4096 : 2048);
        std::vector<Image> move;
        for (int i = 0; i < e.move_frames; i++) move.push_back(draw_enemy(e, Pose{(float)i / e.move_frames, 0}));
        // squash, stretch and melt resample the drawing, so they start from the plain one and
        // get their rim afterwards: a resampled rim would stripe the body
        Image still = e.draw(Pose{0, 0});
        sheet_add_clip(sheet, "move", true, move, SCALE, e.move_time);
        // hurt is the stun of a hit for the walkers: keep it short
        std::vector<Image> hurt = hurt_frames(still, e.base_y), melt = melt_frames(still, e.base_y);
        for (Image& f : hurt) tar_rim(f);
        for (Image& f : melt) tar_rim(f);
        sheet_add_clip(sheet, "hurt", false, hurt, SCALE, 0.09f);
        if (e.throws) {
            std::vector<Image> attack = {draw_enemy(e, Pose{0, 0.2f}), draw_enemy(e, Pose{0, 0.6f}), draw_enemy(e, Pose{0, 1.f})};
            sheet_add_clip_timed(sheet, "attack", false, attack, SCALE, {0.12f, 0.1f, 0.14f});
        }
        sheet_add_clip(sheet, "dead", false, melt, SCALE, 0.07f);
        sheet_save(sheet, root, std::string("entity/") + e.stem);
    }
}
