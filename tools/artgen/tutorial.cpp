// The nine "How to Play" pages, "tutorial/00.png" to "tutorial/08.png": a sheet of paper with a
// heading and rows of picture + text that teach this game's rules, prices, unlocks and keys;
// the two that name keys and clicks also come in a copy per pad family.
// The paper stops above y 632 so the bottom centre stays free for the page number and arrows,
// and leaves the top-left corner to the back button. Every block a page draws goes into its
// layout, and a page whose text touches another block fails the build.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "artgen.h"
#include "text.h"

static const int PANEL_X = 92, PANEL_Y = 24, PANEL_W = 1100, PANEL_H = 608;
static const int ENTRY_PAD = 14;  // clear space below an entry's last line when its text outgrows its row

// Where the game draws over every page: the back button at the top left, and the page number
// between its two arrows at the bottom centre (64-pixel icons, 0.6 of an icon from the edges).
static const Box BACK_BUTTON = {6, 6, 71, 71};
static const Box PAGE_TURNER = {544, 649, 736, 714};

struct Entry {
    Image icon;         // art portrait, cropped
    int scale;          // whole-pixel enlargement of the portrait
    std::string title;  // bold line: name, price, unlock
    std::string text;   // what it does
};

static const TextStyle HEAD{56, 2, rgb(0x2a6a32), rgb(0xfffbee), CLEAR};
static const TextStyle NAME{26, 1, rgb(0x8a3a1a), CLEAR, CLEAR};
static const TextStyle BODY{22, 1, rgb(0x3a2a1e), CLEAR, CLEAR};

static Image icon_of(Image art) { return crop_opaque(art); }

struct Page {
    Image image;
    PageLayout layout;
};

static Page page_base(int number, const std::string& heading) {
    Page p;
    p.image = image_make(1280, 720);
    char name[32];
    std::snprintf(name, sizeof name, "tutorial page %02d", number);
    p.layout.page = name;
    p.layout.sheet = Box{PANEL_X, PANEL_Y, PANEL_X + PANEL_W, PANEL_Y + PANEL_H};
    draw_paper_panel(p.image, PANEL_X, PANEL_Y, PANEL_W, PANEL_H);
    layout_add(p.layout, heading, BLOCK_TEXT, text_draw_centred(p.image, heading, 640, PANEL_Y + 76, HEAD));
    layout_add(p.layout, "the back button", BLOCK_PICTURE, BACK_BUTTON);
    layout_add(p.layout, "the page number and arrows", BLOCK_PICTURE, PAGE_TURNER);
    return p;
}

static void add_picture(Page& p, const std::string& what, const Image& art, int x, int y, int scale) {
    blit(p.image, art, x, y, scale);
    layout_add(p.layout, what, BLOCK_PICTURE, opaque_box(art, x, y, scale));
}

// Rows of entries from y down, each with its picture in a 120-pixel column on the left. A row
// is row_h high, or taller when its text needs it, so a long text pushes the next row down.
static void draw_entries(Page& p, const std::vector<Entry>& entries, int y, int row_h) {
    for (const Entry& e : entries) {
        int tx = PANEL_X + 190, ty = y + 26;
        Box text = NO_BOX;  // the name and its text are one block: they belong together
        if (!e.title.empty()) {
            text = text_draw(p.image, e.title, tx, ty, NAME);
            ty += 30;
        }
        Box body;
        text_draw_wrapped(p.image, e.text, tx, ty, PANEL_W - 230, 27, BODY, &body);
        text = box_union(text, body);
        layout_add(p.layout, e.title.empty() ? e.text.substr(0, 24) : e.title, BLOCK_TEXT, text);
        int h = std::max(row_h, text.y1 - y + ENTRY_PAD);
        int iw = e.icon.w * e.scale, ih = e.icon.h * e.scale;
        add_picture(p, e.title + " picture", e.icon, PANEL_X + 40 + (120 - iw) / 2, y + (h - ih) / 2 - 8, e.scale);
        y += h;
    }
}

static void draw_paragraphs(Page& p, const std::vector<std::string>& paras, int x, int y, int w) {
    for (const std::string& text : paras) {
        Box ink;
        y = text_draw_wrapped(p.image, text, x, y, w, 28, BODY, &ink) + 12;
        layout_add(p.layout, text.substr(0, 24) + "...", BLOCK_TEXT, ink);
    }
}

// ---- the pages that name controls ----

// Pages 2 and 7 name the keys and the mouse; each pad family gets its own copy of them naming
// its buttons ("tutorial/02_xbox.png" and so on), which the game shows after a pad press.
struct ControlWords {
    const char* suffix;  // file name: "" for keys and mouse, else "_xbox", "_playstation", "_nintendo"
    bool key_caps;       // the 1 to 9 caps under the shop's slots
    std::string pick, plant, sweep, camera, pause;
};

static const ControlWords KEYS_AND_MOUSE = {
    "", true,
    "The shop bar is in the top-left corner: five plants and four items. Click a slot, or press the keys 1 to 9, to pick it up.",
    "Left-click a free grass tile to plant. Plants only grow on grass, never on dirt. Right-click to put the tool away.",
    "Defeated enemies may drop coins. With no tool picked, hold the left mouse button and sweep over them. Coins blink and vanish after 30 seconds.",
    "Move: W A S D or the arrow keys, or drag with the middle mouse button. Zoom: mouse wheel, or Q and E.",
    "Escape, P or the pause button in the top-right corner pause the game.",
};

// A pad family's names for its buttons: the face buttons by position (south, east, west,
// north), the shoulders, start.
struct PadNames {
    const char* suffix;
    const char *south, *east, *west, *north, *left, *right, *start;
};
static const PadNames PAD_NAMES[] = {
    {"_xbox", "A", "B", "X", "Y", "LB", "RB", "Menu"},
    {"_playstation", "Cross", "Circle", "Square", "Triangle", "L1", "R1", "Options"},
    {"_nintendo", "B", "A", "Y", "X", "L", "R", "+"},
};

static ControlWords pad_words(const PadNames& n) {
    std::string s = n.south, e = n.east, w = n.west, no = n.north;
    return ControlWords{
        n.suffix, false,
        "The shop bar is in the top-left corner: five plants and four items. Press " + std::string(n.left) + " or " +
            n.right + " to pick the previous or next one, or point at a slot and press " + s + ".",
        "Move the cursor with the left stick (the d-pad moves it one tile) and press " + s +
            " on a free grass tile to plant. Plants only grow on grass, never on dirt. " + e + " puts the tool away.",
        "Defeated enemies may drop coins. With no tool picked, hold " + s +
            " and sweep the cursor over them. Coins blink and vanish after 30 seconds.",
        "Move: the right stick. Zoom: the right trigger in, the left trigger out.",
        std::string(n.start) + " or the pause button in the top-right corner pause the game. " + no +
            " speeds it up; " + w + " rings the bell in the garden phase.",
    };
}

static Page shop_page(const ControlWords& words) {
    Page p = page_base(2, "THE SHOP");
    static const char* keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // The slot keys as key caps: dark ink on a light cap reads at 1280 x 720, where thin
    // outlined figures blur into each other.
    TextStyle key{28, 1, rgb(0x1b1426), CLEAR, CLEAR};
    for (int i = 0; i < 9; i++) {
        Image ic = i < 5 ? art_plant(i, plant_stage_count(i)) : art_item_icon(i - 5);
        ic = icon_of(ic);
        int s = ic.w > 40 || ic.h > 40 ? 1 : 2;
        int cx = PANEL_X + 150 + i * 100;
        fill_rect(p.image, cx - 40, PANEL_Y + 120, 80, 80, rgb(0x000000, 90));
        add_picture(p, std::string("shop slot ") + keys[i], ic, cx - ic.w * s / 2, PANEL_Y + 160 - ic.h * s / 2, s);
        if (!words.key_caps) continue;
        int cap_y = PANEL_Y + 206;
        fill_rect(p.image, cx - 16, cap_y, 32, 32, pal::paper.outline);
        fill_rect(p.image, cx - 15, cap_y + 1, 30, 29, pal::paper.light);
        fill_rect(p.image, cx - 15, cap_y + 27, 30, 3, pal::paper.dark);
        layout_add(p.layout, std::string("key ") + keys[i], BLOCK_TEXT, text_draw_centred(p.image, keys[i], cx, cap_y + 22, key));
    }
    draw_paragraphs(p, {words.pick, words.plant,
                        "The price is under each slot. A grey icon: not enough money yet. A padlock: it unlocks after a later wave. Point at a slot to read about it.",
                        "You start every game with $750."},
                    PANEL_X + 80, PANEL_Y + 280, PANEL_W - 160);
    return p;
}

static Page coins_page(const ControlWords& words) {
    Page p = page_base(7, "COINS AND CAMERA");
    draw_entries(p, {{icon_of(art_coin(ART_GOLD, 0)), 3, "COINS: copper $10, silver $15, gold $25", words.sweep},
                     {icon_of(art_enemy(ART_DRIPPER, 2)), 2, "CAMERA", words.camera},
                     {icon_of(art_plant(ART_BELL_PLANT, 1)), 2, "PAUSE", words.pause}},
                 PANEL_Y + 120, 150);
    return p;
}

bool gen_tutorial(const std::string& root, const std::string& font_path) {
    bool have_font = text_open(font_path);
    std::vector<Page> pages;

    {  // 0: the goal
        Page p = page_base(0, "PROTECT THE HOME TREE");
        add_picture(p, "the home tree", icon_of(downscale(art_home_tree(0), 2)), PANEL_X + 40, PANEL_Y + 150, 2);
        add_picture(p, "a grunt", icon_of(art_enemy(ART_GRUNT, 0)), PANEL_X + 320, PANEL_Y + 460, 2);
        draw_paragraphs(p, {"Tar creatures are coming for the Home Tree in the middle of your garden. They walk (or fly) straight at it and chew through anything in their way.",
                            "The tree has 100 health. When it reaches zero, the game is over.",
                            "Grow plants around the tree to stop them. Waves never end: after wave 16 the last wave comes back, stronger every time.",
                            "How long can your garden hold out?"},
                        PANEL_X + 440, PANEL_Y + 150, 600);
        pages.push_back(p);
    }
    {  // 1: the two phases
        Page p = page_base(1, "GARDEN AND BATTLE");
        draw_entries(p, {{icon_of(art_plant(ART_DAISY, 1)), 3, "GARDEN PHASE", "A timer counts down. Buy plants and items and use them on the field. Warning signs outside the field show the sides the next wave comes from."},
                         {icon_of(art_enemy(ART_SOLDIER, 0)), 2, "BATTLE PHASE", "Enemies pour in from the marked sides. Your plants keep growing during the battle."},
                         {icon_of(art_coin(ART_GOLD, 0)), 3, "WAVE WON", "When every enemy is gone you earn a money bonus, and after some waves new plants and items unlock."},
                         {icon_of(art_item_icon(3)), 3, "SUMMONING BELL - free", "Ring it in the garden phase to start the battle at once."}},
                     PANEL_Y + 120, 118);
        pages.push_back(p);
    }
    pages.push_back(shop_page(KEYS_AND_MOUSE));
    {  // 3: plants, part one
        Page p = page_base(3, "PLANTS");
        draw_entries(p, {{icon_of(art_plant(ART_DAISY, 2)), 3, "DAISY - $100 - from the start", "Shoots pollen at the nearest ground enemy within 5 tiles, every 2.75 seconds. Fully grown after 25 seconds."},
                         {icon_of(art_plant(ART_BRAMBLE, 3)), 2, "BRAMBLE - $75 - after wave 1", "Lies flat and hurts every ground enemy walking over it, every 2 seconds; stronger as it grows. Enemies walk over it and cannot target it."},
                         {icon_of(art_plant(ART_HEDGE_WALL, 2)), 2, "HEDGE WALL - $250 - after wave 5", "A living wall that stops enemies. Fragile as a seedling, very tough when fully grown. It does not attack."}},
                     PANEL_Y + 120, 150);
        pages.push_back(p);
    }
    {  // 4: plants, part two
        Page p = page_base(4, "MORE PLANTS");
        draw_entries(p, {{icon_of(art_plant(ART_BELL_PLANT, 2)), 3, "MISSILE BELL - $150 - after wave 10", "Fires homing missiles at flying enemies within 7 tiles. It cannot hit ground enemies."},
                         {icon_of(art_plant(ART_ROCKET_PLANT, 4)), 3, "ROCKET PLANT - $300 - after wave 15", "Grows a rocket in 33 seconds, then launches it at a ground enemy up to 10 tiles away. The blast hurts every enemy around. Then it grows a new one."},
                         {icon_of(art_plant(ART_DAISY, 0)), 4, "GROWING", "Plants grow in stages. Daisies, Missile Bells and Rocket Plants only attack when fully grown; the Bramble bites from the start."}},
                     PANEL_Y + 120, 150);
        pages.push_back(p);
    }
    {  // 5: items
        Page p = page_base(5, "ITEMS");
        draw_entries(p, {{icon_of(art_item_icon(0)), 3, "FERTILIZER - $225 - after wave 12", "210 seconds of boost: Daisy shoots 4x as often, Bramble does double damage, Hedge takes half damage, Bell fires 4x as often with faster missiles, Rocket Plant grows twice as fast. Daisies and Bells must be fully grown."},
                         {icon_of(art_item_icon(1)), 3, "INSTA-GROW - $400 - after wave 17", "Grows a plant to its last stage at once."},
                         {icon_of(art_item_icon(2)), 3, "SHOVEL - free", "Digs up a plant and gives back half of its price."},
                         {icon_of(art_item_icon(3)), 3, "SUMMONING BELL - free", "Starts the battle right away (garden phase only)."}},
                     PANEL_Y + 110, 118);
        pages.push_back(p);
    }
    {  // 6: enemies
        Page p = page_base(6, "THE TAR CREATURES");
        draw_entries(p, {{icon_of(art_enemy(ART_GRUNT, 0)), 2, "GRUNT", "Slow and weak. Chews through plants and the tree."},
                         {icon_of(art_enemy(ART_SOLDIER, 0)), 2, "SOLDIER", "Throws tar balls at plants within 4 tiles."},
                         {icon_of(art_enemy(ART_BARBARIAN, 0)), 2, "BARBARIAN - from wave 9", "Fast and tough, and bites twice as often."},
                         {icon_of(art_enemy(ART_DRIPPER, 0)), 2, "DRIPPER - from wave 11", "Flies over your plants and attacks only the tree. Missile Bells and rockets can reach it."},
                         {icon_of(downscale(art_enemy(ART_GOLIATH, 0), 2)), 1, "GOLIATH - from wave 16", "Huge and slow. Crushes every plant it walks over."}},
                     PANEL_Y + 104, 96);
        pages.push_back(p);
    }
    pages.push_back(coins_page(KEYS_AND_MOUSE));
    {  // 8: difficulties
        Page p = page_base(8, "DIFFICULTY");
        draw_entries(p, {{icon_of(art_plant(ART_DAISY, 2)), 2, "EASY", "Half the enemies, one and a half times the garden time, double wave bonus, more coins."},
                         {icon_of(art_enemy(ART_GRUNT, 1)), 2, "NORMAL", "The garden as it is meant to be."},
                         {icon_of(art_enemy(ART_BARBARIAN, 1)), 2, "HARD", "Twice the enemies and half the garden time, but double wave bonus and more coins."}},
                     PANEL_Y + 120, 130);
        TextStyle good{40, 2, rgb(0x2a6a32), CLEAR, CLEAR};
        layout_add(p.layout, "Good luck", BLOCK_TEXT, text_draw_centred(p.image, "Good luck, gardener!", 640, PANEL_Y + 560, good));
        pages.push_back(p);
    }

    int faults = 0;
    for (size_t i = 0; i < pages.size(); i++) {
        char name[64];
        std::snprintf(name, sizeof name, "/textures/tutorial/%02d.png", (int)i);
        texture_write_png(pages[i].image, root + name);
        faults += layout_check(pages[i].layout);
    }
    for (const PadNames& names : PAD_NAMES) {
        ControlWords words = pad_words(names);
        const Page copies[] = {shop_page(words), coins_page(words)};
        const int numbers[] = {2, 7};
        for (int k = 0; k < 2; k++) {
            char name[64];
            std::snprintf(name, sizeof name, "/textures/tutorial/%02d%s.png", numbers[k], names.suffix);
            texture_write_png(copies[k].image, root + name);
            faults += layout_check(copies[k].layout);
        }
    }
    if (!have_font) std::fprintf(stderr, "artgen: tutorial pages drawn without text\n");
    text_close();
    return faults == 0;
}
