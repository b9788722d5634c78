// The menu's full-page pictures: "title.png" (three backdrop layers and the logo row, each
// 1280 x 720, stacked), "credits.png" and the three link overlays whose icons sit on the title
// page's hot areas. Backdrops are drawn at 320 x 180 art pixels and scaled by 4.
//
// Layer 0 stays put (sky and far hills); layer 1 slides in from the left (the meadow with the
// home tree); layer 2 from the right (the flower bank and tar creatures creeping in). The logo
// row is drawn over the dimmed backdrop with the menu's buttons below it from y 540.
#include <cmath>

#include "artgen.h"
#include "layout.h"
#include "text.h"

static const int W = 320, H = 180, SCALE = 4;
static const int ROCKET_X = 181, GRUNT_X = 226;  // art pixels, on the front layer
static const float TAU = 6.2831853f;

// The game's menu buttons ("Play", "How to Play", "Credits", "Exit") stand in a column at the
// bottom centre of the title page; the sprites on the sliding layers keep clear of it.
static const Box MENU_BUTTONS = {520, 488, 760, 700};

// Blits a sprite onto a backdrop layer (art pixels) and enters it in the title page's layout.
static void place(Image& layer, const Image& art, int x, int y, PageLayout& title, const char* what) {
    blit(layer, art, x, y);
    layout_add(title, what, BLOCK_PICTURE, opaque_box(art, x * SCALE, y * SCALE, SCALE));
}

// ---- backdrop layers ------------------------------------------------------------------------------
static Image layer_sky() {
    Image a = image_make(W, H);
    static const Rgba bands[] = {rgb(0x4aa8e8), rgb(0x5cb8f0), rgb(0x72c8f4), rgb(0x8ad6f6), rgb(0xa8e4f8), rgb(0xc8f0fa)};
    for (int y = 0; y < H; y++) {
        // banded sky with a one-pixel dither between bands, the pixel-art way
        int b = std::min(5, y * 6 / 110);
        int next = std::min(5, (y + 2) * 6 / 110);
        for (int x = 0; x < W; x++) image_at(a, x, y) = (next != b && (x + y) % 2) ? bands[next] : bands[b];
    }
    shade_ellipse(a, 262, 34, 16, 16, 0, pal::petal_yellow, SHADE_GLOSS);
    fill_ellipse(a, 262, 34, 20, 20, rgb(0xfff8c8, 70));
    Rng r{0x5C1};
    for (int i = 0; i < 6; i++) {  // clouds
        float cx = rng_float(r, 10, 300), cy = rng_float(r, 14, 60);
        for (int k = 0; k < 4; k++)
            fill_ellipse(a, cx + k * 8 - 12, cy - (k % 2) * 4, 9, 6, rgb(0xffffff));
        fill_rect(a, (int)cx - 20, (int)cy + 2, 40, 3, rgb(0xe4f4fa));
    }
    for (int x = 0; x < W; x++) {  // far hills in haze
        int top = 108 + (int)(10 * std::sin(x * 0.021f + 1) + 6 * std::sin(x * 0.047f));
        for (int y = top; y < H; y++) image_at(a, x, y) = y == top ? rgb(0x9ad0a8) : rgb(0x7cbc92);
    }
    return a;
}

static Image layer_meadow(PageLayout& title) {
    Image a = image_make(W, H);
    for (int x = 0; x < W; x++) {
        int top = 124 + (int)(8 * std::sin(x * 0.018f) + 4 * std::sin(x * 0.05f + 2));
        for (int y = top; y < H; y++) {
            Rgba c = y < top + 2 ? rgb(0x8ade62) : ((x / 3 + y / 2) % 7 == 0 ? rgb(0x4caa40) : rgb(0x5cbc48));
            image_at(a, x, y) = c;
        }
        put(a, x, top - 1, pal::leaf.outline);
    }
    // hedgerows across the meadow
    for (int x = 0; x < W; x += 5) shade_ellipse(a, x, 150 + std::sin(x * 0.05f) * 3, 5, 4, 0, pal::leaf_dark, SHADE_RIM);
    // the home tree on its hill, left of the menu buttons
    place(a, downscale(art_home_tree(0), 2), 12, 36, title, "the home tree");
    return a;
}

static Image layer_front(PageLayout& title) {
    Image a = image_make(W, H);
    for (int x = 0; x < W; x++) {
        int top = 156 + (int)(5 * std::sin(x * 0.03f + 0.5f) + 3 * std::sin(x * 0.11f));
        for (int y = top; y < H; y++) image_at(a, x, y) = y < top + 2 ? rgb(0x6ccc4c) : rgb(0x3a9a3c);
        put(a, x, top - 1, pal::leaf.outline);
        if (x % 3 == 0) draw_line(a, x, top, x + 1, top - 3 - (x % 2) * 2, 1, rgb(0x4caa40));  // grass blades
    }
    // plants on the bank: daisies and a bell on the left; on the right the rocket plant faces
    // the tar creatures creeping in; the middle stays open under the menu buttons
    place(a, art_plant(ART_DAISY, 2), 8, 110, title, "a daisy");
    place(a, art_plant(ART_BELL_PLANT, 2), 44, 118, title, "a bell");
    place(a, art_plant(ART_DAISY, 2), 78, 120, title, "a daisy");
    place(a, art_plant(ART_ROCKET_PLANT, 4), ROCKET_X, 116, title, "the rocket plant");
    place(a, art_enemy(ART_GRUNT, 0), GRUNT_X, 104, title, "a grunt");
    place(a, art_enemy(ART_SOLDIER, 1), GRUNT_X + 32, 100, title, "a soldier");
    place(a, art_enemy(ART_BARBARIAN, 2), GRUNT_X + 54, 110, title, "a barbarian");
    place(a, art_enemy(ART_DRIPPER, 1), 226, 40, title, "a dripper");
    return a;
}

static Image logo_row(bool have_font) {
    Image page = image_make(1280, 720);
    if (!have_font) return page;
    // a leafy banner behind the title
    Image vine = image_make(W, H);
    for (int x = 46; x < 274; x += 6) {
        float y = 62 + std::sin(x * 0.09f) * 2;
        shade_ellipse(vine, x, y, 4.5f, 2.2f, (x % 12 ? 0.5f : -0.5f), pal::leaf, SHADE_RIM);
    }
    blit(page, vine, 0, 0, SCALE);
    TextStyle title{150, 5, rgb(0xffe87a), rgb(0x1b1426), rgb(0x1b1426, 160)};
    text_draw_centred(page, "VELDERWICK", 640, 232, title);
    TextStyle sub{40, 2, rgb(0xc6f27a), rgb(0x1b1426), CLEAR};
    text_draw_centred(page, "A GARDEN DEFENCE", 640, 308, sub);
    return page;
}

// ---- credits --------------------------------------------------------------------------------------
void draw_paper_panel(Image& page, int x, int y, int w, int h) {
    // a sheet of paper with a leafy corner, drawn at art scale so its edges are pixel-crisp
    Image p = image_make(w / SCALE, h / SCALE);
    for (int j = 0; j < p.h; j++)
        for (int i = 0; i < p.w; i++) {
            bool edge = i == 0 || j == 0 || i == p.w - 1 || j == p.h - 1;
            bool corner = (i < 2 || i > p.w - 3) && (j < 2 || j > p.h - 3);
            if (corner && (i == 0 || i == p.w - 1) && (j == 0 || j == p.h - 1)) continue;
            Rgba c = edge ? pal::paper.outline : (j < 3 ? pal::paper.light : j > p.h - 4 ? pal::paper.dark : pal::paper.mid);
            if (!edge && hash_noise(i, j, 55) > 0.96f) c = pal::paper.dark;
            image_at(p, i, j) = c;
        }
    fill_rect(p, 2, p.h - 3, p.w - 4, 1, pal::paper.dark);
    shade_ellipse(p, 6, 5, 5, 2.5f, -0.7f, pal::leaf, SHADE_RIM);
    shade_ellipse(p, 11, 3, 4, 2, 0.3f, pal::leaf, SHADE_RIM);
    blit(page, p, x, y, SCALE);
}

// The back button the game draws over the credits and tutorial pages (a 64-pixel icon 0.6 of
// an icon from the top-left corner).
static const Box BACK_BUTTON = {6, 6, 71, 71};

static Image credits_page(bool have_font, PageLayout& layout) {
    Image page = image_make(1280, 720);
    layout.page = "credits";
    layout.sheet = Box{160, 64, 1120, 624};
    draw_paper_panel(page, 160, 64, 960, 560);
    layout_add(layout, "the back button", BLOCK_PICTURE, BACK_BUTTON);
    if (!have_font) return page;
    TextStyle head{64, 2, rgb(0x2a6a32), rgb(0xfffbee), CLEAR};
    TextStyle body{24, 1, rgb(0x3a2a1e), CLEAR, CLEAR};
    TextStyle small{20, 1, rgb(0x5a4630), CLEAR, CLEAR};
    layout_add(layout, "CREDITS", BLOCK_TEXT, text_draw_centred(page, "CREDITS", 640, 150, head));
    int y = 204;
    const char* lines[] = {"VELDERWICK - a garden defence game",
                           "Design, code, pictures, sounds and music: the Velderwick team",
                           "Every picture, sound and tune is made by the game's own generator tools.",
                           "",
                           "Interface font: Lato Black by \xC5\x81ukasz Dziedzic,",
                           "used under the SIL Open Font License 1.1",
                           "",
                           "Built with SDL2, SDL2_mixer, GLEW, FreeType and stb_image.",
                           "",
                           "Thank you for protecting the garden!"};
    Box text = NO_BOX;  // one block: the lines are read together
    for (const char* l : lines) {
        if (*l) text = box_union(text, text_draw_centred(page, l, 640, y, body));
        y += 32;
    }
    layout_add(layout, "the credits", BLOCK_TEXT, text);
    // the three coins in a row of their own between the thanks and the way back
    for (int i = 0; i < 3; i++) {
        Image coin = art_coin(i, 0);
        int x = 640 - 32 + (i - 1) * 80, top = 510;
        blit(page, coin, x, top, 2);
        layout_add(layout, "a coin", BLOCK_PICTURE, opaque_box(coin, x, top, 2));
    }
    const char* back = "Press Escape or the back button to return.";
    layout_add(layout, back, BLOCK_TEXT, text_draw_centred(page, back, 640, 606, small));
    return page;
}

// ---- link overlays ------------------------------------------------------------------------------
// The hot areas in the 1280 x 720 page: the store link covers the bottom-right 35 % x 38 %
// (x 832..1280, y 446.4..720); the social links are 76.8 x 72 squares at x 11.52 whose tops are at
// y 626.4 (first) and 532.8 (second). Colours stay mid-bright: the hovered overlay is drawn at 2.2x.
static Image store_overlay(bool have_font) {
    Image page = image_make(1280, 720);
    Image badge = image_make(80, 30);
    Material m{rgb(0x101820), rgb(0x2a3a48), rgb(0x3a5060), rgb(0x4a6478), rgb(0x6a8aa0)};
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 80; x++) {
            bool corner = (x < 2 || x > 77) && (y < 2 || y > 27);
            if (corner) continue;
            bool edge = x == 0 || y == 0 || x == 79 || y == 29 || ((x == 1 || x == 78) && (y == 1 || y == 28));
            image_at(badge, x, y) = edge ? m.outline : y < 3 ? m.light : y > 26 ? m.dark : m.mid;
        }
    // a shopping bag
    float bag[] = {8, 10, 24, 10, 26, 25, 6, 25};
    fill_polygon(badge, bag, 4, rgb(0x6a5030));
    fill_rect(badge, 9, 11, 15, 2, rgb(0x806040));
    for (int t = 0; t <= 8; t++) {
        float ang = 3.1416f + t * 0.3927f;
        put(badge, (int)(16 + std::cos(ang) * 4), (int)(10 + std::sin(ang) * 4), rgb(0x3a2a1a));
    }
    blit(page, badge, 940, 580, SCALE);
    if (have_font) {
        TextStyle st{28, 1, rgb(0x8098a8), rgb(0x101820), CLEAR};
        text_draw(page, "STORE", 1066, 634, st);
        text_draw(page, "PAGE", 1066, 666, st);
    }
    return page;
}

static Image social_overlay(int which) {
    // which 0: the first social link (speech bubble), 1: the second (video play button)
    Image page = image_make(1280, 720);
    Image icon = image_make(18, 18);
    Rgba base = which == 0 ? rgb(0x3a6a8a) : rgb(0x8a3a3a), light = which == 0 ? rgb(0x4a82a8) : rgb(0xa84a4a);
    Rgba ink = rgb(0x101820), mark = rgb(0x9aa0a8);
    if (which == 0) {
        fill_ellipse(icon, 9, 8, 8, 6.5f, base);
        float tail[] = {4, 11, 8, 13, 2, 17};
        fill_polygon(icon, tail, 3, base);
        fill_ellipse(icon, 8, 6, 5, 3, light);
        for (int i = 0; i < 3; i++) fill_rect(icon, 5 + i * 3, 8, 2, 2, mark);
    } else {
        for (int y = 2; y < 16; y++)
            for (int x = 1; x < 17; x++)
                if (!((x == 1 || x == 16) && (y == 2 || y == 15))) image_at(icon, x, y) = y < 5 ? light : base;
        float play[] = {7, 5, 13, 9, 7, 13};
        fill_polygon(icon, play, 3, mark);
    }
    outline(icon, ink);
    // centred on the hot square: x 11.52..88.32; y 626.4..698.4 or 532.8..604.8
    int cy = which == 0 ? 662 : 569;
    blit(page, icon, 50 - 36, cy - 36, 4);
    return page;
}

// ---- generation ---------------------------------------------------------------------------------
bool gen_pages(const std::string& root, const std::string& font_path) {
    bool have_font = text_open(font_path);
    Image title = image_make(1280, 2880);
    blit(title, layer_sky(), 0, 0, SCALE);
    PageLayout title_page;
    title_page.page = "title page";
    layout_add(title_page, "the menu buttons", BLOCK_TEXT, MENU_BUTTONS);
    blit(title, layer_meadow(title_page), 0, 720, SCALE);
    blit(title, layer_front(title_page), 0, 1440, SCALE);
    blit(title, logo_row(have_font), 0, 2160);
    texture_write_png(title, root + "/textures/title.png");
    PageLayout credits;
    texture_write_png(credits_page(have_font, credits), root + "/textures/credits.png");
    texture_write_png(store_overlay(have_font), root + "/textures/steam.png");
    texture_write_png(social_overlay(0), root + "/textures/social_twitter.png");
    texture_write_png(social_overlay(1), root + "/textures/social_youtube.png");
    text_close();
    int faults = layout_check(title_page) + layout_check(credits);
    return faults == 0;
}
