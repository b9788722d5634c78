// "hud.png": the interface sheet, 1920 x 640. Cells are 128 x 128 texture pixels (32 art pixels
// scaled by 4), drawn by the game at half size; a control's second look (hovered or switched off)
// lies one row, 128 pixels, below it.
//
//   x:    0        256      512      768      1024 1152 1280 1408 1536 1664 1792
//   y 0:  marker   slot     tooltip  lane     full music sound back prev next pause
//   y128: (256 x 256 cells)                    ---- off ----   ------ hovered -----
//   y256: kills wave tree cursor cursor2 ...  speed 1x 2x 3x (from x 1280; hovered at y384)
//   y384: locked, shop icons 0..8 (from x 128)
//   y512:         the same icons greyed
//
// Pictures the game tints (marker, slot frame, tooltip pieces) are white so the tint shows.
#include <algorithm>
#include <cmath>

#include "artgen.h"

static const int SCALE = 4;

// ---- tinted frames ------------------------------------------------------------------------------
static Image placement_marker() {
    Image a = image_make(64, 64);
    fill_rect(a, 3, 3, 58, 58, rgb(0xffffff, 50));
    for (int i = 0; i < 2; i++) {  // corner brackets, with a dark edge so they read on bright grass
        int o = 2 + i;
        Rgba c = i == 0 ? rgb(0xffffff) : rgb(0xc8c8c8);
        fill_rect(a, o, o, 14, 2, c), fill_rect(a, o, o, 2, 14, c);
        fill_rect(a, 64 - o - 14, o, 14, 2, c), fill_rect(a, 62 - o, o, 2, 14, c);
        fill_rect(a, o, 62 - o, 14, 2, c), fill_rect(a, o, 64 - o - 14, 2, 14, c);
        fill_rect(a, 64 - o - 14, 62 - o, 14, 2, c), fill_rect(a, 62 - o, 64 - o - 14, 2, 14, c);
    }
    for (int x = 20; x < 44; x += 4) put(a, x, 3, rgb(0xffffff, 160)), put(a, x, 60, rgb(0xffffff, 160)), put(a, 3, x, rgb(0xffffff, 160)), put(a, 60, x, rgb(0xffffff, 160));
    return a;
}

static Image slot_frame() {
    // a rounded ring just outside the 32 x 32 slot in the middle, with a leaf at every corner so
    // the quarter turns of the shop bar all look alike
    Image a = image_make(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float dx = std::fabs(x + 0.5f - 32) - 13, dy = std::fabs(y + 0.5f - 32) - 13;
            float d = std::hypot(std::max(dx, 0.f), std::max(dy, 0.f)) + std::min(std::max(dx, dy), 0.f);
            if (d >= 3 && d < 6) image_at(a, x, y) = d < 4 ? rgb(0xffffff) : d < 5 ? rgb(0xe0e0e0) : rgb(0xb0b0b0);
        }
    for (int k = 0; k < 4; k++) {
        float ang = 0.785f + k * 1.5708f;
        float cx = 32 + std::cos(ang) * 26, cy = 32 + std::sin(ang) * 26;
        shade_ellipse(a, cx, cy, 4.5f, 2.2f, ang, Material{rgb(0x909090), rgb(0xb0b0b0), rgb(0xe0e0e0), rgb(0xffffff), rgb(0xffffff)}, SHADE_RIM);
    }
    return a;
}

static Image tooltip_frame() {
    // a white rounded rectangle; the corners' radius (12 art = 48 px) stays inside one 64-pixel
    // corner piece, so the edge pieces are uniform along their stretch
    Image a = image_make(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float dx = std::max(0.f, std::fabs(x + 0.5f - 32) - 20), dy = std::max(0.f, std::fabs(y + 0.5f - 32) - 20);
            float d = std::hypot(dx, dy);
            if (d <= 12) image_at(a, x, y) = d > 10.5f ? rgb(0xffffff, 200) : rgb(0xffffff);
        }
    return a;
}

static Image lane_marker() {
    // a round warning sign on a post: a tar creature's face in a red ring
    Image a = image_make(64, 64);
    shade_line(a, 32, 36, 32, 60, 4, pal::wood);
    fill_ellipse(a, 32, 61, 8, 2.5f, rgb(0x000000, 70));
    shade_ellipse(a, 32, 24, 18, 18, 0, pal::rocket_red, SHADE_RIM | SHADE_GLOSS);
    shade_ellipse(a, 32, 24, 13, 13, 0, pal::petal_white, SHADE_RIM);
    shade_ellipse(a, 32, 26, 8, 7, 0, pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_DARK);
    draw_glow_eye(a, 30, 25, 1);
    draw_glow_eye(a, 35, 25, 1);
    draw_line(a, 26, 32, 38, 32, 1, pal::tar.mid);  // drips under it
    put(a, 28, 33, pal::tar.mid), put(a, 35, 34, pal::tar.mid);
    outline(a);
    return a;
}

// ---- buttons --------------------------------------------------------------------------------------
enum Glyph { G_FULLSCREEN, G_MUSIC, G_SOUND, G_BACK, G_PREV, G_NEXT, G_PAUSE, G_SPEED1, G_SPEED2, G_SPEED3 };

static void glyph(Image& a, int g, Rgba c) {
    switch (g) {
    case G_FULLSCREEN:
        for (int k = 0; k < 4; k++) {
            int sx = k & 1 ? 1 : -1, sy = k & 2 ? 1 : -1;
            int cx = 16 + sx * 7, cy = 16 + sy * 7;
            fill_rect(a, cx - (sx > 0 ? 3 : 0), cy - (sy > 0 ? 0 : 0), 4, 1, c);
            fill_rect(a, cx, cy - (sy > 0 ? 3 : 0), 1, 4, c);
            draw_line(a, cx - sx * 1.f, cy - sy * 1.f, 16 + sx * 2.f, 16 + sy * 2.f, 1, c);
        }
        break;
    case G_MUSIC:
        fill_ellipse(a, 12, 21, 3, 2.4f, c);
        fill_ellipse(a, 20, 19, 3, 2.4f, c);
        fill_rect(a, 14, 9, 1, 12, c), fill_rect(a, 22, 7, 1, 12, c);
        draw_line(a, 14, 9, 22, 7, 2, c);
        break;
    case G_SOUND: {
        float body[] = {8, 13, 12, 13, 17, 8, 17, 24, 12, 19, 8, 19};
        fill_polygon(a, body, 6, c);
        for (int r = 0; r < 2; r++)
            for (int t = -3; t <= 3; t++) {
                float ang = t * 0.25f, rad = 5.5f + r * 4;
                put(a, (int)(18 + std::cos(ang) * rad), (int)(16 + std::sin(ang) * rad), c);
            }
        break;
    }
    case G_BACK: {
        float head[] = {7, 14, 14, 8, 14, 20};
        fill_polygon(a, head, 3, c);
        draw_line(a, 13, 14, 20, 14, 3, c);
        for (int t = 0; t <= 8; t++) {  // the curve back round
            float ang = -1.5708f + t * 0.3927f;
            draw_line(a, 20 + std::cos(ang) * 5.5f, 19.5f + std::sin(ang) * 5.5f, 20 + std::cos(ang) * 5.5f, 19.5f + std::sin(ang) * 5.5f, 3, c);
        }
        draw_line(a, 13, 25, 20, 25, 3, c);
        break;
    }
    case G_PREV: {
        float tri[] = {9, 16, 20, 8, 20, 24};
        fill_polygon(a, tri, 3, c);
        break;
    }
    case G_NEXT: {
        float tri[] = {23, 16, 12, 8, 12, 24};
        fill_polygon(a, tri, 3, c);
        break;
    }
    case G_PAUSE:
        fill_rect(a, 10, 9, 4, 14, c), fill_rect(a, 18, 9, 4, 14, c);
        break;
    case G_SPEED1:
    case G_SPEED2:
    case G_SPEED3: {  // the game's speed as one, two or three arrowheads side by side
        int n = g - G_SPEED1 + 1;
        float w = n == 1 ? 11.0f : n == 2 ? 8.0f : 6.0f, h = n == 3 ? 6.0f : 7.5f;
        float left = 16.0f - w * (float)n / 2.0f + (n == 1 ? 1.0f : 0.0f);
        for (int i = 0; i < n; i++) {
            float x = left + w * (float)i;
            float tri[] = {x, 16 - h, x + w, 16, x, 16 + h};
            fill_polygon(a, tri, 3, c);
        }
        break;
    }
    }
}

// look: 0 normal, 1 hovered (brighter, yellow rim), 2 switched off (grey, struck through)
static Image button(int g, int look) {
    Image a = image_make(32, 32);
    Material face = look == 2 ? pal::metal : pal::leaf;
    shade_ellipse(a, 16, 17, 13, 13, 0, Material{face.outline, face.dark, face.dark, face.dark, face.dark}, SHADE_RIM);
    shade_ellipse(a, 16, 15.5f, 13, 12.5f, 0, face, SHADE_RIM | SHADE_GLOSS);
    if (look == 1) {
        for (Rgba& c : a.px)
            if (c.a) c = mix(c, rgb(0xffffff), 0.25f);
    }
    Image shadow = image_make(32, 32);
    glyph(shadow, g, rgb(0x000000, 120));
    blit(a, shadow, 1, 1);
    glyph(a, g, look == 1 ? rgb(0xfff27a) : rgb(0xfffbee));
    if (look == 2) {
        draw_line(a, 7, 7, 25, 25, 3, pal::berry_red.outline);
        draw_line(a, 7, 7, 25, 25, 1.6f, pal::berry_red.mid);
    }
    outline(a);
    return a;
}

// ---- counters, cursors, shop icons ------------------------------------------------------------------
static Image kills_icon() {
    Image a = image_make(32, 32);
    shade_ellipse(a, 16, 18, 11, 10, 0, pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_DARK);
    for (int s = 0; s < 2; s++) {  // crossed-out eyes
        int x = 12 + s * 7;
        draw_line(a, x - 2, 14, x + 2, 18, 1, pal::glow.light);
        draw_line(a, x - 2, 18, x + 2, 14, 1, pal::glow.light);
    }
    fill_rect(a, 13, 22, 6, 1, pal::tar.outline);
    outline(a);
    return a;
}

static Image wave_icon() {
    Image a = image_make(32, 32);
    shade_line(a, 9, 5, 9, 28, 2, pal::wood);
    float flag[] = {10, 6, 26, 9, 21, 13, 26, 17, 10, 17};
    shade_polygon(a, flag, 5, pal::rocket_red);
    fill_ellipse(a, 9, 28, 5, 1.5f, pal::leaf.mid);
    outline(a);
    return a;
}

static Image tree_health_icon() {
    Image a = image_make(32, 32);
    shade_ellipse(a, 11, 13, 7, 7, 0, pal::berry_red, SHADE_RIM | SHADE_GLOSS);
    shade_ellipse(a, 21, 13, 7, 7, 0, pal::berry_red, SHADE_RIM | SHADE_GLOSS);
    float tip[] = {4.5f, 15, 27.5f, 15, 16, 28};
    shade_polygon(a, tip, 3, pal::berry_red);
    fill_rect(a, 7, 13, 18, 3, pal::berry_red.mid);
    shade_ellipse(a, 20, 6, 4, 2, -0.6f, pal::leaf, SHADE_RIM);  // a leaf: it is the tree's heart
    shade_line(a, 17, 9, 16, 6, 1, pal::stem);
    outline(a);
    return a;
}

static Image cursor(bool holding) {
    // the tip of the arrow is at art (4, 4): texture (16, 16), which the game puts on the mouse point
    Image a = image_make(32, 32);
    float arrow[] = {4, 4, 4, 22, 9, 17.5f, 13, 26, 16, 24.5f, 12.5f, 16, 19, 16};
    fill_polygon(a, arrow, 7, rgb(0xfffbee));
    for (int y = 10; y < 22; y++)
        for (int x = 4; x < 12; x++)
            if (image_get(a, x, y).a && x + y > 24) image_at(a, x, y) = rgb(0xd8d0c0);
    if (holding) {  // a seedling in hand
        shade_line(a, 22, 28, 22, 22, 1.2f, pal::stem);
        shade_ellipse(a, 19, 21, 3.5f, 1.8f, -2.6f, pal::leaf, SHADE_RIM);
        shade_ellipse(a, 25, 20.5f, 3.5f, 1.8f, -0.5f, pal::leaf, SHADE_RIM);
        fill_ellipse(a, 22, 28.5f, 4, 1.5f, pal::soil.mid);
    }
    outline(a);
    return a;
}

static Image locked_icon() {
    Image a = image_make(32, 32);
    for (int t = 0; t <= 12; t++) {
        float ang = 3.1416f + t * 0.2618f;
        draw_line(a, 16 + std::cos(ang) * 6, 14 + std::sin(ang) * 6, 16 + std::cos(ang) * 6, 14 + std::sin(ang) * 6, 3, pal::metal.mid);
    }
    fill_rect(a, 9, 14, 2, 3, pal::metal.mid), fill_rect(a, 21, 14, 2, 3, pal::metal.mid);
    float body[] = {7, 15, 25, 15, 25, 27, 7, 27};
    shade_polygon(a, body, 4, pal::gold);
    fill_ellipse(a, 16, 20, 2, 2, pal::gold.outline);
    fill_rect(a, 15, 20, 2, 4, pal::gold.outline);
    outline(a);
    return a;
}

Image art_item_icon(int item) {
    Image a = image_make(32, 32);
    if (item == 0) {  // fertilizer: a sack with a leaf on it
        float sack[] = {8, 10, 24, 10, 27, 28, 5, 28};
        shade_polygon(a, sack, 4, pal::paper);
        shade_ellipse(a, 16, 9, 7, 3, 0, pal::paper, SHADE_RIM);
        draw_line(a, 11, 11, 21, 11, 1, pal::wood.dark);
        shade_ellipse(a, 16, 19, 5, 2.5f, -0.7f, pal::leaf, SHADE_RIM);
        shade_line(a, 13, 22, 16, 19, 1, pal::stem);
        fill_ellipse(a, 16, 8, 3, 1, pal::soil.mid);
    } else if (item == 1) {  // insta-grow: a bubbling green potion with a spark
        shade_ellipse(a, 16, 21, 9, 8, 0, Material{rgb(0x104020), rgb(0x20a040), rgb(0x40d060), rgb(0x90f090), rgb(0xffffff)}, SHADE_RIM | SHADE_GLOSS);
        fill_rect(a, 13, 6, 6, 8, pal::petal_white.mid);
        fill_rect(a, 14, 6, 2, 8, pal::petal_white.light);
        fill_rect(a, 12, 4, 8, 3, pal::wood.mid);
        put(a, 13, 17, rgb(0xe0ffe0)), put(a, 18, 20, rgb(0xe0ffe0)), put(a, 15, 23, rgb(0xe0ffe0));
        draw_line(a, 25, 5, 25, 11, 1, pal::glow.light), draw_line(a, 22, 8, 28, 8, 1, pal::glow.light);
    } else if (item == 2) {  // shovel
        shade_line(a, 22, 5, 14, 19, 2.2f, pal::wood);
        fill_rect(a, 20, 3, 6, 2, pal::wood.mid);
        float blade[] = {11, 17, 17, 21, 12, 29, 6, 25};
        shade_polygon(a, blade, 4, pal::metal);
    } else {  // summoning bell: a golden hand bell
        shade_line(a, 16, 4, 16, 9, 2.5f, pal::wood);
        float bell[] = {12, 10, 20, 10, 22, 20, 26, 25, 6, 25, 10, 20};
        shade_polygon(a, bell, 6, pal::gold);
        shade_ellipse(a, 16, 11, 4.5f, 3, 0, pal::gold, SHADE_RIM | SHADE_GLOSS);
        fill_ellipse(a, 16, 27, 2.2f, 2, pal::gold.dark);
        draw_line(a, 4, 12, 2, 10, 1, pal::glow.light), draw_line(a, 28, 12, 30, 10, 1, pal::glow.light);
    }
    outline(a);
    return a;
}

static Image shop_icon(int slot) {
    // plants as grown, from their 64-pixel portraits (scaled by 2 into the 128 cell); items at 32
    if (slot < ART_PLANT_COUNT) {
        Image p = art_plant(slot, plant_stage_count(slot));
        return p;
    }
    return art_item_icon(slot - ART_PLANT_COUNT);
}

void gen_hud(const std::string& root) {
    Image hud = image_make(1920, 640);
    blit(hud, placement_marker(), 0, 0, SCALE);
    blit(hud, slot_frame(), 256, 0, SCALE);
    blit(hud, tooltip_frame(), 512, 0, SCALE);
    blit(hud, lane_marker(), 768, 0, SCALE);
    static const int toggles[] = {G_FULLSCREEN, G_MUSIC, G_SOUND};
    for (int i = 0; i < 3; i++) {
        blit(hud, button(toggles[i], 0), 1024 + 128 * i, 0, SCALE);
        blit(hud, button(toggles[i], 2), 1024 + 128 * i, 128, SCALE);
    }
    static const int pushes[] = {G_BACK, G_PREV, G_NEXT, G_PAUSE};
    for (int i = 0; i < 4; i++) {
        blit(hud, button(pushes[i], 0), 1408 + 128 * i, 0, SCALE);
        blit(hud, button(pushes[i], 1), 1408 + 128 * i, 128, SCALE);
    }
    blit(hud, kills_icon(), 0, 256, SCALE);
    blit(hud, wave_icon(), 128, 256, SCALE);
    blit(hud, tree_health_icon(), 256, 256, SCALE);
    blit(hud, cursor(false), 384, 256, SCALE);
    blit(hud, cursor(true), 512, 256, SCALE);
    for (int i = 0; i < 3; i++) {  // the game's speed button, 1x to 3x; hovered below, clear of the shop icons
        blit(hud, button(G_SPEED1 + i, 0), 1280 + 128 * i, 256, SCALE);
        blit(hud, button(G_SPEED1 + i, 1), 1280 + 128 * i, 384, SCALE);
    }
    blit(hud, locked_icon(), 0, 384, SCALE);
    for (int i = 0; i < 9; i++) {
        // crop to the picture and scale it by the largest whole factor that fits the cell
        Image crop = crop_opaque(shop_icon(i));
        int bw = crop.w, bh = crop.h;
        int scale = std::max(1, std::min(4, 120 / std::max(bw, bh)));
        int ox = (128 - bw * scale) / 2, oy = (128 - bh * scale) / 2;
        blit(hud, crop, 128 + 128 * i + ox, 384 + oy, scale);
        greyscale(crop, 0.f);
        darken(crop, 0.35f);
        blit(hud, crop, 128 + 128 * i + ox, 512 + oy, scale);
    }
    texture_write_png(hud, root + "/textures/hud.png");
}
