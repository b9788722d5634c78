// Projectiles, the home tree with its status plates, the three coins and the explosion.
//
// Frame sizes in texture pixels (art pixels x scale): projectiles 128 (32 x 4), the rocket 320
// (80 x 4), coins 128 (32 x 4), the home tree 1024 (256 x 4), the explosion 1536 (192 x 8) so
// that, drawn at 0.75, its blast covers most of its 640-unit radius. Projectiles point right:
// the game turns them along their flight.
#include <cmath>
#include <vector>

#include "artgen.h"
#include "sheet.h"

// Builds each picture from shapes in code and packs the results into one sprite sheet per entity.
// Drawing functions take a frame number and return a fresh image; gen_props gathers these into
// named clips and saves the sheets. Randomness comes from locally created generators with fixed
// seeds, so a given frame is drawn the same way each time. The number of frames requested must
// agree with the divisors inside the drawing functions, which turn the frame number into progress
// through the effect. Painting order matters throughout, because later shapes cover earlier ones
// and some steps read back pixels already drawn.
static const float TAU = 6.2831853f;

// ---- projectiles ------------------------------------------------------------------------------
static Image pollen_art(int frame) {
    Image a = image_make(32, 32);
    // Each frame turns the grain 22.5 degrees, half the 45 degree gap between spikes, so frame 1
    // puts its spikes midway between those of frame 0 and frame 2 lines up with frame 0 again.
    float rot = frame * TAU / 16;
    for (int i = 0; i < 8; i++) {  // fluffy spikes round the grain
        float ang = rot + i * TAU / 8;
        draw_line(a, 16, 16, 16 + std::cos(ang) * 9, 16 + std::sin(ang) * 9, 1.5f, pal::petal_yellow.mid);
    }
    shade_ellipse(a, 16, 16, 6.5f, 6.5f, 0, pal::petal_yellow, SHADE_RIM | SHADE_GLOSS);
    put(a, 14, 17, pal::petal_yellow.dark);
    put(a, 18, 18, pal::petal_yellow.dark);
    outline(a);
    return a;
}

// Expects frames 0 to 2, giving t of 1/3, 2/3 and 1. The core shrinks from 5.6 to 2.8 pixels wide
// in radius while the droplets move from about 7.3 to 14 pixels out.
static Image splat_art(int frame, const Material& m, int seed) {
    // a burst of droplets flying outwards and fading
    Image a = image_make(32, 32);
    // The generator restarts from the same seed on every call, so a droplet keeps its angle from
    // frame to frame and flies in a straight line.
    Rng r{(uint32_t)seed};
    float t = (frame + 1) / 3.f;
    shade_ellipse(a, 16, 16, 7 * (1 - t * 0.6f), 6 * (1 - t * 0.6f), 0, m, SHADE_RIM);
    for (int i = 0; i < 7; i++) {
        float ang = i * TAU / 7 + rng_float(r, -0.3f, 0.3f);
        float d = 4 + t * 10;
        float s = 2.2f * (1.1f - t * 0.6f);
        shade_ellipse(a, 16 + std::cos(ang) * d, 16 + std::sin(ang) * d, s, s, 0, m, SHADE_RIM);
    }
    outline(a);
    // Fading after the outline makes the outline fade along with the droplets.
    if (frame == 2) fade(a, 0.6f);
    return a;
}

static Image bell_missile_art(int frame) {
    Image a = image_make(32, 32);
    // a glowing trail, then a little blue bell flying mouth-backwards
    for (int i = 0; i < 4; i++) {
        // Four puffs shrink towards the left, behind the bell. Odd frames shift the trail one
        // pixel back while the bell stays still, so two frames are enough to make it flicker.
        float x = 9 - i * 2.5f - (frame % 2);
        fill_ellipse(a, x, 16, 2.5f - i * 0.4f, 2.5f - i * 0.4f, mix(pal::petal_blue.light, rgb(0xffffff), 0.3f));
    }
    float body[] = {24, 12, 24, 20, 14, 23, 11, 16, 14, 9};
    shade_polygon(a, body, 5, pal::petal_blue);
    shade_ellipse(a, 24, 16, 3.5f, 4.2f, 0, pal::petal_blue, SHADE_RIM | SHADE_GLOSS);
    fill_ellipse(a, 11.5f, 16, 1.5f, 3.5f, pal::petal_blue.outline);
    put(a, 10, 16, pal::glow.light);
    outline(a);
    return a;
}

static Image tarball_art(int frame) {
    Image a = image_make(32, 32);
    // Multiplying the width and dividing the height by the same factor keeps the blob's area
    // constant as it wobbles. Over four frames w runs 1, 1.08, 1, 0.92, so frame 1 is about 7.6 by
    // 6.5 in radius.
    float w = 1 + 0.08f * std::sin(frame * TAU / 4);
    shade_ellipse(a, 16, 16, 7 * w, 7 / w, 0, pal::tar, SHADE_RIM | SHADE_GLOSS | SHADE_DARK);
    put(a, 13, 13, pal::tar.shine);
    put(a, 14, 12, pal::tar.light);
    draw_line(a, 9, 17, 5 - (frame % 2), 17, 1.5f, pal::tar.mid);  // trailing goo
    outline(a);
    return a;
}

Image art_rocket(int frame) {
    Image a = image_make(80, 80);
    // flame first, under the body
    float fl = 14 + (frame % 3) * 4;
    float flame[] = {22, 34, 22, 46, 22 - fl, 40};
    fill_polygon(a, flame, 3, pal::fire.mid);
    float core[] = {22, 37, 22, 43, 22 - fl * 0.55f, 40};
    fill_polygon(a, core, 3, pal::fire.light);
    float fin_t[] = {26, 34, 34, 34, 24, 22};
    float fin_b[] = {26, 46, 34, 46, 24, 58};
    shade_polygon(a, fin_t, 3, pal::rocket_red);
    shade_polygon(a, fin_b, 3, pal::rocket_red);
    shade_ellipse(a, 42, 40, 20, 7.5f, 0, pal::petal_white, SHADE_RIM | SHADE_GLOSS);
    // The nose is a recolouring of the hull, not a shape of its own, so it must follow the hull
    // ellipse. Only opaque pixels with red above 150 change, which keeps the hull's curved
    // silhouette and leaves darker pixels as they are.
    for (int y = 30; y < 50; y++)  // the red nose
        for (int x = 54; x < 64; x++)
            if (image_get(a, x, y).a && image_get(a, x, y).r > 150) image_at(a, x, y) = (y < 38) ? pal::rocket_red.light : pal::rocket_red.mid;
    shade_ellipse(a, 44, 40, 3.2f, 3.2f, 0, pal::petal_blue, SHADE_RIM | SHADE_GLOSS);
    fill_rect(a, 22, 36, 3, 9, pal::metal.mid);
    outline(a);
    return a;
}

static Image burst_art(int frame, int size, const Material& m) {
    // a round burst: a flash, a ring of flame, then smoke puffs
    Image a = image_make(size, size);
    float c = size * 0.5f, t = (frame + 1) / 4.f;
    if (frame < 2) shade_ellipse(a, c, c, size * (0.18f + 0.2f * t), size * (0.18f + 0.2f * t), 0, m, SHADE_GLOSS);
    for (int i = 0; i < 8; i++) {
        float ang = i * TAU / 8 + 0.3f;
        float d = size * (0.12f + 0.3f * t);
        float s = size * (0.12f - 0.03f * t);
        shade_ellipse(a, c + std::cos(ang) * d, c + std::sin(ang) * d, s, s, 0, frame >= 2 ? pal::smoke : m, SHADE_RIM);
    }
    outline(a);
    if (frame >= 3) fade(a, 0.55f);
    return a;
}

// ---- the home tree --------------------------------------------------------------------------
Image art_home_tree(int frame) {
    Image a = image_make(256, 256);
    // The fixed seed gives the same fruit and blossoms on every call. The frame number is ignored;
    // the tree's movement is made in gen_props by bending and squashing this one drawing.
    Rng r{0x7EE};
    (void)frame;
    // roots and trunk; the entity's ground point is at art y 196
    float root_l[] = {96, 214, 70, 226, 88, 222, 112, 204};
    float root_r[] = {160, 214, 186, 226, 168, 222, 144, 204};
    shade_polygon(a, root_l, 4, pal::wood);
    shade_polygon(a, root_r, 4, pal::wood);
    float trunk[] = {106, 222, 150, 222, 144, 190, 140, 130, 116, 130, 112, 190};
    shade_polygon(a, trunk, 6, pal::wood);
    for (int y = 140; y < 216; y += 9) draw_line(a, 120 + (y % 3), y, 124 + (y % 3), y + 5, 1, pal::wood.dark);  // bark
    // a friendly door in the trunk: the home
    shade_ellipse(a, 128, 196, 10, 14, 0, Material{pal::wood.outline, rgb(0x3a2016), rgb(0x4e2c1c), rgb(0x6a3c24), rgb(0x8a5030)}, SHADE_RIM);
    // Squares off the lower half of the ellipse, leaving an arched top and straight sides down to
    // the sill.
    fill_rect(a, 118, 196, 21, 14, rgb(0x4e2c1c));
    put(a, 133, 200, pal::gold.light);
    // branches
    shade_line(a, 128, 140, 92, 106, 8, pal::wood);
    shade_line(a, 128, 140, 168, 100, 8, pal::wood);
    // the canopy: big leaf balls from back to front, lit from the top left
    static const float balls[][3] = {{80, 84, 34},  {128, 62, 44}, {176, 82, 34}, {58, 116, 28}, {198, 114, 28},
                                     {104, 112, 36}, {154, 110, 36}, {128, 92, 40}};
    for (const auto& b : balls) shade_ellipse(a, b[0], b[1], b[2], b[2] * 0.88f, 0, pal::leaf, SHADE_RIM);
    // leaf texture: little darker leaf marks and bright edges
    for (int y = 0; y < 150; y++)
        for (int x = 0; x < 256; x++) {
            Rgba c = image_get(a, x, y);
            // Skips transparent pixels and those with little green, so the marks land on the lit
            // parts of the leaves and not on dark edges.
            if (!c.a || c.g < 100) continue;
            // Dividing by 3 gives each 3 x 3 block one noise value, so the marks come out as small
            // patches instead of single-pixel speckle.
            float n = hash_noise(x / 3, y / 3, 77);
            if (n < 0.12f) image_at(a, x, y) = pal::leaf.dark;
            else if (n > 0.93f && c.g > 150) image_at(a, x, y) = pal::leaf.shine;
        }
    // blossoms and fruit so it reads as the precious tree
    for (int i = 0; i < 14; i++) {
        float x = rng_float(r, 56, 200), y = rng_float(r, 46, 136);
        // Spots that miss the tree are dropped, not retried, so 14 is an upper limit. Both
        // coordinates are drawn before this test, so a skipped spot does not shift the positions
        // of later ones.
        if (!image_get(a, (int)x, (int)y).a) continue;
        if (i % 3 == 0)
            shade_ellipse(a, x, y, 4, 4, 0, pal::berry_red, SHADE_RIM | SHADE_GLOSS);
        else {
            for (int p = 0; p < 5; p++)
                fill_ellipse(a, x + std::cos(p * 1.2566f) * 2.6f, y + std::sin(p * 1.2566f) * 2.6f, 2.2f, 2.2f, pal::petal_pink.light);
            fill_ellipse(a, x, y, 1.4f, 1.4f, pal::petal_yellow.light);
        }
    }
    outline(a);
    return a;
}

// The heart is green for 0, yellow with a crack for 1 and red for 2, where the plank turns red as
// well.
static Image plate_art(int which) {
    // 105 x 32 art pixels (420 x 128): a wooden sign with a heart; healthy, damaged, hit
    Image a = image_make(105, 32);
    Material plank = which == 2 ? pal::berry_red : pal::wood;
    fill_rect(a, 4, 5, 97, 22, plank.mid);
    fill_rect(a, 4, 5, 97, 3, plank.light);
    fill_rect(a, 4, 24, 97, 3, plank.dark);
    for (int x = 10; x < 100; x += 17) draw_line(a, x, 9, x + 6, 9, 1, plank.dark);  // grain
    for (int x = 4; x < 101; x++) put(a, x, 15, plank.dark);
    put(a, 7, 10, pal::metal.light), put(a, 97, 10, pal::metal.light), put(a, 7, 20, pal::metal.light), put(a, 97, 20, pal::metal.light);
    Material heart = which == 0 ? pal::leaf : which == 1 ? pal::petal_yellow : pal::berry_red;
    float hx = 52, hy = 16;
    shade_ellipse(a, hx - 4, hy - 2, 5, 5, 0, heart, SHADE_RIM | SHADE_GLOSS);
    shade_ellipse(a, hx + 4, hy - 2, 5, 5, 0, heart, SHADE_RIM | SHADE_GLOSS);
    float tip[] = {hx - 9, hy - 1, hx + 9, hy - 1, hx, hy + 9};
    shade_polygon(a, tip, 3, heart);
    // Covers the shaded edges where the two round lobes meet the triangle, so the three shapes
    // read as one heart.
    fill_rect(a, (int)hx - 7, (int)hy - 2, 15, 3, heart.mid);
    if (which == 1) draw_line(a, hx - 1, hy - 6, hx + 2, hy + 5, 1, pal::ink);  // a crack
    // Whitening comes before the leaves are drawn, so they keep their normal colour on the hit
    // plate.
    if (which == 2) tint_toward(a, rgb(0xffffff), 0.25f);
    // leaves on both ends of the sign
    shade_ellipse(a, 12, 6, 6, 3, -0.4f, pal::leaf, SHADE_RIM);
    shade_ellipse(a, 93, 6, 6, 3, 0.4f, pal::leaf, SHADE_RIM);
    outline(a);
    return a;
}

// ---- coins ------------------------------------------------------------------------------------
static const Material* coin_material(int coin) {
    // Any value other than copper or silver gets gold. The pointer refers to a shared palette
    // entry, so callers must not free it.
    return coin == ART_COPPER ? &pal::copper : coin == ART_SILVER ? &pal::silver : &pal::gold;
}

Image art_coin(int coin, int frame) {
    Image a = image_make(32, 32);
    const Material& m = *coin_material(coin);
    float r = coin == ART_COPPER ? 10.f : coin == ART_SILVER ? 11.5f : 13.f;
    // The width follows the cosine in 30 degree steps. For gold, with radius 13, frames 0 to 5
    // give about 13, 11.3, 6.5, 1.5, 6.5 and 11.3; the minimum of 1.5 keeps the edge-on coin
    // visible, and frame 6 would match frame 0.
    float w = std::fabs(std::cos(frame * TAU / 12));  // six frames cover half a turn
    float rx = std::max(1.5f, r * w);
    shade_ellipse(a, 16, 16, rx, r, 0, m, SHADE_RIM | SHADE_GLOSS);
    // An almost edge-on coin has no room for a face. With these radii only frame 3 falls below the
    // limit; copper at frame 2 is still 5 wide.
    if (rx > 4) {
        shade_ellipse(a, 16, 16, rx * 0.62f, r * 0.62f, 0, Material{m.dark, m.light, m.mid, m.dark, m.light}, 0);
        // a leaf stamped on the face
        fill_ellipse(a, 16, 16, std::max(1.f, rx * 0.25f), r * 0.32f, m.light);
    }
    outline(a);
    return a;
}

static Image coin_glint(int coin, int frame) {
    Image a = art_coin(coin, 0);
    // The coin is faded before the cross is drawn, so it sinks from full strength to a quarter
    // while the glint stays bright and its arms grow from 4 to 13 pixels.
    fade(a, 1 - frame * 0.25f);
    float s = 4 + frame * 3.f;
    draw_line(a, 16 - s, 16, 16 + s, 16, 1, pal::glow.shine);
    draw_line(a, 16, 16 - s, 16, 16 + s, 1, pal::glow.shine);
    fill_ellipse(a, 16, 16, 2, 2, pal::glow.shine);
    return a;
}

// ---- explosion --------------------------------------------------------------------------------
static Image explosion_art(int frame) {
    Image a = image_make(192, 192);
    float c = 96;
    // A negative frame selects the spark and returns early, before the progress value below is
    // worked out.
    if (frame < 0) {  // idle: the spark at the moment of impact
        shade_ellipse(a, c, c, 14, 14, 0, pal::fire, SHADE_GLOSS);
        return a;
    }
    float t = (frame + 1) / 6.f;
    // The seed changes with the frame, so the fireballs are scattered anew each time, unlike the
    // droplets in splat_art.
    Rng r{(uint32_t)(0xB0B + frame)};
    // the shock ring spreads to the edge of the blast radius
    float ring = 26 + 68 * t;
    for (int y = 0; y < 192; y++)
        for (int x = 0; x < 192; x++) {
            float d = std::hypot(x + 0.5f - c, (y + 0.5f - c) * 1.0f);
            // The ring thins from about 6.3 to 3 pixels and its alpha falls from 215 to 20 as it
            // grows from radius 37 to 94, staying inside the 96 pixel half-width.
            if (d < ring && d > ring - 3 - 4 * (1 - t)) put(a, x, y, Rgba{255, 236, 170, (uint8_t)(235 * (1 - t) + 20)});
        }
    // fireballs, turning to smoke
    int balls = 10;
    for (int i = 0; i < balls; i++) {
        float ang = i * TAU / balls + rng_float(r, -0.2f, 0.2f);
        float d = ring * rng_float(r, 0.45f, 0.8f);
        float s = (30 - 14 * t) * rng_float(r, 0.8f, 1.2f);
        // Frames 0 and 1 are fire, 2 and 3 yellow, 4 and 5 smoke. Frame 2 has t of exactly 0.5 and
        // so already counts as yellow.
        const Material& m = t < 0.5f ? pal::fire : t < 0.8f ? pal::petal_yellow : pal::smoke;
        shade_ellipse(a, c + std::cos(ang) * d, c + std::sin(ang) * d, s, s, 0, t < 0.8f ? m : pal::smoke, SHADE_RIM);
    }
    if (t < 0.6f) shade_ellipse(a, c, c, 34 * (1 - t), 34 * (1 - t), 0, pal::fire, SHADE_GLOSS);
    // Applies to the last two frames, with factors of about 0.67 and 0.5.
    if (t > 0.8f) fade(a, 1.5f - t);
    return a;
}

// ---- generation -------------------------------------------------------------------------------
static std::vector<Image> frames_of(Image (*fn)(int), int first, int count) {
    std::vector<Image> out;
    for (int i = 0; i < count; i++) out.push_back(fn(first + i));
    return out;
}

// The idle function supplies the looping flight frames; the splat material and seed shape the
// burst that ends it.
static void projectile_sheet(const std::string& root, const char* stem, Image (*idle)(int), int idle_count,
                             const Material& splat, int seed) {
    Sheet s = sheet_make(1024);
    sheet_add_clip(s, "idle", true, frames_of(idle, 0, idle_count), 4, 0.08f);
    std::vector<Image> dead;
    // Three frames match the division by 3 and the fade on frame 2 in splat_art; change them
    // together.
    for (int i = 0; i < 3; i++) dead.push_back(splat_art(i, splat, seed));
    sheet_add_clip(s, "dead", false, dead, 4, 0.07f);
    sheet_save(s, root, std::string("entity/") + stem);
}

// Fixes the size and material so that burst_art fits the single-argument function type frames_of
// takes. The size matches art_rocket's canvas.
static Image rocket_dead(int frame) { return burst_art(frame, 80, pal::fire); }

// Every sheet gets an idle and a dead clip; the home tree also gets a hurt clip.
void gen_props(const std::string& root) {
    projectile_sheet(root, "pollen", pollen_art, 4, pal::petal_yellow, 1);
    projectile_sheet(root, "bell_missile", bell_missile_art, 2, pal::petal_blue, 2);
    projectile_sheet(root, "tarball", tarball_art, 4, pal::tar, 3);

    Sheet rocket = sheet_make(1280);
    sheet_add_clip(rocket, "idle", true, frames_of(art_rocket, 0, 3), 4, 0.06f);
    sheet_add_clip(rocket, "dead", false, frames_of(rocket_dead, 0, 4), 4, 0.07f);
    sheet_save(rocket, root, "entity/rocket");

    // home tree: the status plates sit at (1280, 0), (1280, 128), (1280, 256); frames below them
    Sheet tree = sheet_make(4096, 384);
    // Each plate is 128 texture pixels high, so three fill the 384 rows set aside at the top of
    // the sheet.
    for (int i = 0; i < 3; i++) blit(tree.image, plate_art(i), 1280, 128 * i, 4);
    Image still = art_home_tree(0);
    std::vector<Image> idle;
    // The offsets swing right, back through zero and left, ending one step short of the start so
    // the loop does not hold a repeated frame. Shearing about art y 196 ties the sway to the
    // tree's ground point.
    for (float s : {0.f, 2.f, 3.f, 2.f, 0.f, -2.f, -3.f, -2.f}) idle.push_back(shear(still, 196, s));
    sheet_add_clip(tree, "idle", true, idle, 4, 0.25f);
    // The tint changes its image in place, so it is applied to this sheared copy; the untouched
    // drawing is still needed for the recoil and the dead frames.
    Image shake = shear(still, 196, 6);
    tint_toward(shake, rgb(0xffffff), 0.3f);
    sheet_add_clip(tree, "hurt", false, {shake, shear(still, 196, -3)}, 4, 0.08f);
    std::vector<Image> dead;
    for (int i = 1; i <= 4; i++) {
        float t = i / 4.f;
        // The squash is anchored at the foot of the trunk, y 222, so the crown sinks towards the
        // ground. Each frame starts from the original drawing, so the height goes 0.925, 0.85,
        // 0.775, 0.7 without compounding.
        Image f = transform(still, 1 + 0.05f * t, 1 - 0.3f * t, 128, 222);
        greyscale(f, 1 - 0.7f * t);
        tint_toward(f, pal::wood.dark, 0.3f * t);
        dead.push_back(f);
    }
    sheet_add_clip(tree, "dead", false, dead, 4, 0.3f);
    sheet_save(tree, root, "entity/home_tree");

    static const char* coin_stems[] = {"coin_copper", "coin_silver", "coin_gold"};
    // The index picks both the file stem and the coin kind, so the stems must stay in the order of
    // the coin constants.
    for (int c = 0; c < 3; c++) {
        Sheet s = sheet_make(1024);
        std::vector<Image> spin, glint;
        for (int i = 0; i < 6; i++) spin.push_back(art_coin(c, i));
        for (int i = 0; i < 4; i++) glint.push_back(coin_glint(c, i));
        sheet_add_clip(s, "idle", true, spin, 4, 0.09f);
        sheet_add_clip(s, "dead", false, glint, 4, 0.06f);
        sheet_save(s, root, std::string("entity/") + coin_stems[c]);
    }

    Sheet ex = sheet_make(4608);
    std::vector<Image> blast;
    // Six frames match the division by 6 in explosion_art, which brings the last frame to t = 1.
    for (int i = 0; i < 6; i++) blast.push_back(explosion_art(i));
    sheet_add_clip(ex, "dead", false, blast, 8, 0.085f);
    // the idle spark shows for one step only: a small frame packed under the blast
    Image spark = image_make(48, 48);
    // Shifting by 72 moves the spark's centre from 96 to 24, the middle of the 48 pixel image. Its
    // radius of 14 then spans 10 to 38, so nothing is cropped.
    blit(spark, explosion_art(-1), -72, -72);
    sheet_add_clip(ex, "idle", true, {spark}, 8, 0.1f);
    sheet_save(ex, root, "entity/explosion");
}
