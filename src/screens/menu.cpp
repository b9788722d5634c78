// Menu screens. Layout is relative to menu_frame, the 1280 × 720 page letterboxed into the
// window: full-page artwork scales with it, widgets keep their pixel size. Each page is an
// update/draw pair dispatched from a table; the pairs call the same widgets with the same
// arguments in the same order, which is what keeps hover looks and clicks in step.
//
// Sections: constants · state · intro · title page · tutorial · credits · difficulty · gardens · options ·
// back button · page table · public calls.
#include "screens/menu.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/process.h"
#include "platform/audio.h"
#include "platform/best_waves.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/settings.h"
#include "assets/assets.h"
#include "core/difficulty.h"
#include "core/hash.h"
#include "core/random.h"
#include "core/version.h"
#include "game/level.h"
#include "game/waves.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"
#include "screens/game_screen.h"
#include "screens/garden_chooser.h"
#include "screens/options_page.h"
#include "screens/prompts.h"
#include "screens/replays_page.h"
#include "screens/saved_run.h"
#include "screens/ui.h"

// ---- constants ----

static constexpr float INTRO_SPEED = 2.0f;  // progress per second: half a second of pause, half of slide
static const char* const UI_FONT_NAME = "helsinki.ttf";
static const uint32_t UI_FONT_SIZES[] = {20, 30, 35, 40, 50, 100};
static const char* const MENU_TEXTURES[] = {"title.png", "credits.png"};

// "title.png": four 1280 × 720 rows; 0..2 the backdrop back to front, 3 the logo.
static constexpr float TITLE_ROW_LOGO = 3.0f;

static const HudCell CELL_BACK = {1408.0f, 0.0f};
static const HudCell CELL_PREVIOUS = {1536.0f, 0.0f};
static const HudCell CELL_NEXT = {1664.0f, 0.0f};

const MenuLinks menu_links = {
    "https://store.steampowered.com/search/?term=Velderwick",
    "https://twitter.com/velderwick",
    "https://www.youtube.com/@velderwick",
};

// ---- state ----

MenuState menu;

// SDL_OpenURL hands the address to xdg-open (or the platform's equivalent) as one argument,
// never through a shell, so an address cannot run commands. A failure is ignored.
static void open_url_with_desktop(const char* url) { SDL_OpenURL(url); }
OpenUrlFn menu_open_url_hook = open_url_with_desktop;

// ---- helpers ----

static float icon() { return ui_icon_size(); }

// A full-page picture: centred on the window at the frame's scale.
static void draw_page_picture(Texture__Type* texture, const Rect* source, const Color& tint) {
    float ww, wh;
    ui_window_size(&ww, &wh);
    draw_texture_ex(texture, ww / 2.0f, wh / 2.0f, menu_frame.scale, menu_frame.scale, 0.0f, nullptr, source, &tint);
}

static Rect title_row(float row) { return Rect{0.0f, PAGE_HEIGHT * row, PAGE_WIDTH, PAGE_HEIGHT}; }

static void play_page_flip() {
    play_sound(menu.page_flip_sounds[rng::rand() % MENU_PAGE_FLIP_SOUNDS], 0);
}

// ---- intro ----

// Progress runs from −1: the art waits while it is negative, the layers slide while it runs
// from 0 to 1. The sounds fire on crossings of 0 (whoosh) and 1 (thud) between steps, so a
// skip that jumps straight to 1 still plays both, together, on the next step.
static void intro_update(float dt) {
    if (menu.intro_progress < 1.0f) {
        float p = menu.intro_progress;
        if (p > 0.0f) {
            float left = PAGE_WIDTH * p - PAGE_WIDTH, right = PAGE_WIDTH - PAGE_WIDTH * p;
            menu.layer_offsets[1] = left < 0.0f ? left : 0.0f;
            menu.layer_offsets[2] = right > 0.0f ? right : 0.0f;
        }
        menu.previous_progress = p;
        menu.intro_progress += INTRO_SPEED * dt;
        if (menu.intro_progress >= 1.0f) {
            menu.intro_stage++;
            menu.intro_progress = 1.0f;
            menu.layer_offsets[1] = menu.layer_offsets[2] = 0.0f;
        }
    }
    bool whoosh = menu.previous_progress <= 0.0f && menu.intro_progress > 0.0f;
    bool thud = menu.previous_progress < 1.0f && menu.intro_progress >= 1.0f;
    if (whoosh) play_sound_named("whoosh.wav");
    if (thud) play_sound_named("thud.wav");
    if (whoosh || thud) menu.previous_progress = menu.intro_progress;
}

static bool any_key_or_button_pressed() {
    for (MouseButton b : {MOUSE_LEFT, MOUSE_MIDDLE, MOUSE_RIGHT})
        if (mouse_pressed(b)) return true;
    for (int k = KEY_NONE + 1; k < KEY_COUNT; k++)
        if (key_pressed((Key)k)) return true;
    for (int b = PAD_NONE + 1; b < PAD_COUNT; b++)
        if (pad_pressed((PadButton)b)) return true;
    return false;
}

// Below stage 2 any key or click moves one stage on: the first skips the slide, the one on
// the finished art opens the menu.
static void intro_input() {
    if (!any_key_or_button_pressed()) return;
    menu.intro_progress = 1.0f;
    menu.layer_offsets[1] = menu.layer_offsets[2] = 0.0f;
    menu.intro_stage++;
    if (menu.intro_stage == 2) {
        play_music_looping(load_music("menu.ogg", nullptr, nullptr));
        ui_play_click();
    }
}

// ---- title page ----

// The main column; update and draw walk the same rows.
struct TitleButton {
    const char* label;
    float y_fraction;  // −1: under the previous row
    uint32_t font_size;
};
static const TitleButton title_buttons[] = {
    // label          y      size
    {"Play",          0.75f, 50},
    {"How to Play",   -1.0f, 35},
    {"Credits",       -1.0f, 35},
    {"Exit",          -1.0f, 35},
};
enum { TITLE_PLAY, TITLE_HOW_TO_PLAY, TITLE_CREDITS, TITLE_EXIT };
static_assert(std::size(title_buttons) == TITLE_EXIT + 1);

// The settings row: the music toggle's centre, top right of the frame.
static float toggles_right_x() { return menu_frame.x + menu_frame.w - 0.6f * icon(); }
static float toggles_y() { return menu_frame.y + 0.6f * icon(); }

// Link hot areas, fractions of the frame: the store badge fills the bottom-right corner;
// the two social icons sit in a column at the bottom-left, one step of P apart.
struct LinkArea {
    float x0, y0, x1, y1;
};
static LinkArea store_link_area() {
    const MenuFrame& f = menu_frame;
    return {f.x + 0.65f * f.w, f.y + 0.62f * f.h, f.x + f.w, f.y + f.h};
}
static LinkArea social_link_area(int which) {  // 0 first (lower), 1 second (above it)
    const MenuFrame& f = menu_frame;
    float k = 0.06f * f.w, n = f.x + 0.15f * k, o = 0.1f * f.h, p = 1.3f * o;
    float q = f.y + f.h - p - (float)which * p;
    return {n, q, n + k, q + o};
}

struct TitleLink {
    LinkArea (*area)();
    const char* const* url;  // into menu_links
    bool* hovered;
};
static LinkArea first_social_area() { return social_link_area(0); }
static LinkArea second_social_area() { return social_link_area(1); }
static const TitleLink title_links[] = {
    {store_link_area, &menu_links.store, &menu.store_link_hovered},
    {first_social_area, &menu_links.first_social, &menu.first_social_link_hovered},
    {second_social_area, &menu_links.second_social, &menu.second_social_link_hovered},
};

// "Continue" stands between the logo and "Play" when there is a saved run, so the main column
// keeps its place with or without one.
static constexpr float CONTINUE_Y = 0.655f;
static constexpr uint32_t CONTINUE_FONT_SIZE = 40;

static const char* continue_label(String* out) {
    if (menu.continue_wave <= 0) return nullptr;
    int32_t d = menu.continue_difficulty >= 0 && menu.continue_difficulty < DIFFICULTY_COUNT ? menu.continue_difficulty : DIFFICULTY_NORMAL;
    return string_format(out, "Continue: wave %d, %s", menu.continue_wave, difficulty_name(d))->c_str();
}

// What the title page offers, from what the saved run's module knows now.
static void continue_refresh() {
    const SavedRunInfo& run = saved_run_known;
    menu.continue_wave = run.valid ? (run.phase == PHASE_GARDEN ? run.wave_number + 1 : run.wave_number) : 0;
    menu.continue_difficulty = run.valid ? run.difficulty : 0;
}

static void title_update(float) {
    bool clicked[std::size(title_buttons)];
    for (size_t i = 0; i < std::size(title_buttons); i++) {
        const TitleButton& b = title_buttons[i];
        clicked[i] = ui_text_button(b.label, b.y_fraction, b.font_size, true);
    }
    continue_refresh();
    String label = {};
    bool on_continue = false;
    if (continue_label(&label)) {
        // At 1280 x 720 the line's right end reaches into the store link's corner: the line
        // is the link's for neither hover nor click, so one click never does both.
        if (ui.font) font_set_size(ui.font, ui_text_size(CONTINUE_FONT_SIZE));
        float running = 0.0f;
        UiTextBox box = ui_layout_text(label.c_str(), CONTINUE_Y, &running);
        on_continue = ui_mouse_in(box.x, box.y - box.h, box.x + box.w, box.y);
        if (ui_text_button(label.c_str(), CONTINUE_Y, CONTINUE_FONT_SIZE, true)) {
            if (saved_run_resume()) menu.page = MENU_TITLE;  // the game screen takes over next step
            continue_refresh();  // a run that cannot be continued is no longer offered
        }
    }
    label.free();
    if (clicked[TITLE_PLAY]) {
        garden_chooser_open();  // lists the gardens folder afresh: a picture added since shows
        menu.page = MENU_GARDENS;
    }
    if (clicked[TITLE_HOW_TO_PLAY]) {
        menu.page = MENU_TUTORIAL;
        menu.tutorial_page = 0;
    }
    if (clicked[TITLE_CREDITS]) menu.page = MENU_CREDITS;
    if (replays_entry_clicked()) {
        replays_page_open();
        menu.page = MENU_REPLAYS;
    }
    if (options_title_entry_clicked()) {
        options_page_open();
        menu.page = MENU_OPTIONS;
    }
    if (clicked[TITLE_EXIT] || key_pressed(KEY_ESCAPE)) App.running = false;

    ui_settings_toggles(toggles_right_x(), toggles_y());

    for (const TitleLink& link : title_links) {
        LinkArea a = link.area();
        *link.hovered = !on_continue && ui_mouse_in(a.x0, a.y0, a.x1, a.y1);
        if (on_continue || !ui_mouse_clicked_in(a.x0, a.y0, a.x1, a.y1)) continue;
        if (menu_open_url_hook) menu_open_url_hook(*link.url);
        ui_play_click();
    }
}

static void title_draw() {
    if (menu.intro_stage < 2) return;
    Rect logo = title_row(TITLE_ROW_LOGO);
    draw_page_picture(load_texture("title.png", nullptr, nullptr), &logo, ui_white);

    if (ui.font) {
        font_set_size(ui.font, ui_text_size(20));
        SizeMetrics m = font_metrics(ui.font);
        char version[32];
        snprintf(version, sizeof version, "v%d.%d.%d", VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH);
        const Color grey = {0.5f, 0.5f, 0.5f, 1.0f};
        ui_text_shadowed(version, menu_frame.x + 10.0f * ui_size, menu_frame.y + (m.ascender - m.descender), 5.0f * ui_size, grey);
    }

    for (const TitleButton& b : title_buttons) ui_text_button_draw(b.label, b.y_fraction, b.font_size, true);
    replays_entry_draw();
    options_title_entry_draw();
    String label = {};
    if (continue_label(&label)) ui_text_button_draw(label.c_str(), CONTINUE_Y, CONTINUE_FONT_SIZE, true);
    label.free();
    ui_settings_toggles_draw(toggles_right_x(), toggles_y());

    // Overlays back to front; a hovered link's icon brightens (a tint above 1 lightens).
    const Color bright = {2.2f, 2.2f, 2.2f, 1.0f};
    struct Overlay {
        const char* texture;
        bool hovered;
    };
    const Overlay overlays[] = {
        {"social_youtube.png", menu.second_social_link_hovered},
        {"steam.png", menu.store_link_hovered},
        {"social_twitter.png", menu.first_social_link_hovered},
    };
    for (const Overlay& o : overlays)
        draw_page_picture(load_texture(o.texture, nullptr, nullptr), nullptr, o.hovered ? bright : ui_white);
}

// ---- back button (credits, difficulty and tutorial pages) ----

static float back_x() { return menu_frame.x + 0.6f * icon(); }
static float back_y() { return menu_frame.y + 0.6f * icon(); }

// The last thing those pages do each step, so a page's own click is handled first.
static void ui_back_button() {
    if (ui_icon_button(back_x(), back_y())) menu.page = MENU_TITLE;
    if (ui_back_pressed()) menu.page = MENU_TITLE;  // silently
}

static void back_button_draw() { ui_icon_button_draw(CELL_BACK, back_x(), back_y()); }

// ---- tutorial ----

// The arrows and page number sit centred along the bottom of the frame.
static float book_x() { return menu_frame.x + menu_frame.w / 2.0f; }
static float book_y() { return menu_frame.y + menu_frame.h - 0.6f * icon(); }

static void tutorial_update(float) {
    float cx = book_x(), cy = book_y();
    // The shoulders turn the pages as the arrows do, with the arrow's click.
    bool back = pad_pressed(PAD_LEFT_SHOULDER), forward = pad_pressed(PAD_RIGHT_SHOULDER);
    if (menu.tutorial_page > 0 && (ui_icon_hit(cx - icon(), cy) || back)) {
        ui_play_click();
        play_page_flip();
        menu.tutorial_page--;
    }
    if (menu.tutorial_page < MENU_TUTORIAL_PAGES - 1 && (ui_icon_button(cx + icon(), cy) || forward)) {
        if (forward) ui_play_click();
        play_page_flip();
        menu.tutorial_page++;
    }
    ui_back_button();
}

// The pages that name keys and clicks come in a copy per pad family naming its buttons,
// shown after a pad press ("tutorial/02_xbox.png"); without one the page itself stands.
static const char* const BOOK_PAD_SUFFIXES[PAD_FAMILY_COUNT] = {"_xbox", "_playstation", "_nintendo"};
static bool book_page_names_controls(int32_t page) { return page == 2 || page == 7; }

static Texture__Type* tutorial_pad_picture(int32_t page, const char* digits) {
    int32_t family = Pad.family >= 0 && Pad.family < PAD_FAMILY_COUNT ? Pad.family : PAD_FAMILY_XBOX;
    uint32_t bit = 1u << (page * PAD_FAMILY_COUNT + family);
    if (menu.tutorial_pad_missing & bit) return nullptr;
    char name[48];
    snprintf(name, sizeof name, "tutorial/%s%s.png", digits, BOOK_PAD_SUFFIXES[family]);
    Texture__Type* picture = load_texture(name, nullptr, nullptr);
    if (!picture) menu.tutorial_pad_missing |= bit;
    return picture;
}

// The page's picture, looked up once: a missing one is skipped (and reported once, not
// every frame) while the number and the arrows still work.
static Texture__Type* tutorial_picture(int32_t page, const char* digits) {
    if (prompts_shown() && book_page_names_controls(page))
        if (Texture__Type* pad_copy = tutorial_pad_picture(page, digits)) return pad_copy;
    uint32_t bit = 1u << page;
    if (menu.tutorial_missing & bit) return nullptr;
    char name[32];
    snprintf(name, sizeof name, "tutorial/%s.png", digits);
    Texture__Type* picture = load_texture(name, nullptr, nullptr);
    if (!picture) menu.tutorial_missing |= bit;
    return picture;
}

static void tutorial_draw() {
    int32_t page = menu.tutorial_page;
    char digits[16];
    snprintf(digits, sizeof digits, "%02d", (int)page);
    if (Texture__Type* picture = tutorial_picture(page, digits)) draw_page_picture(picture, nullptr, ui_white);

    float cx = book_x(), cy = book_y();
    if (ui.font) {
        font_set_size(ui.font, ui_text_size(40));
        ui_text_shadowed(digits, cx - ui_text_width(digits) / 2.0f, cy + ui_text_height(digits) * 0.25f, 4.0f, ui_white);
    }
    if (page > 0) ui_icon_button_draw(CELL_PREVIOUS, cx - icon(), cy);
    if (page < MENU_TUTORIAL_PAGES - 1) ui_icon_button_draw(CELL_NEXT, cx + icon(), cy);
    back_button_draw();
}

// ---- credits ----

static void credits_update(float) { ui_back_button(); }

static void credits_draw() {
    draw_page_picture(load_texture("credits.png", nullptr, nullptr), nullptr, ui_white);
    back_button_draw();
}

// ---- difficulty ----

struct DifficultyButton {
    DifficultyIndex index;      // its label is the difficulty's name
    float y_fraction;
    const Difficulty* factors;  // enemy count, drop chance, wave bonus, garden time
};
static const DifficultyButton difficulty_buttons[] = {
    // index               y      factors
    {DIFFICULTY_EASY,      0.75f, &difficulty_easy},
    {DIFFICULTY_NORMAL,    -1.0f, &difficulty_normal},
    {DIFFICULTY_HARD,      -1.0f, &difficulty_hard},
};
static_assert(std::size(difficulty_buttons) == MENU_DIFFICULTY_BUTTONS);
static constexpr uint32_t DIFFICULTY_FONT_SIZE = 35;

// The records stand in a column right of the buttons, each on its button's baseline: the
// column of buttons has no room between its lines, and under "Hard" is the window's edge.
static constexpr uint32_t BEST_FONT_SIZE = 20;
static constexpr float BEST_GAP = 28.0f;     // from the widest button to the records' column
static constexpr float BEST_SHADOW = 3.0f;
static const Color BEST_COLOUR = {1.0f, 0.85f, 0.3f, 1.0f};

// "Best: wave N" for a difficulty with a record, or null.
static const char* best_caption(const DifficultyButton& b, String* out) {
    if (best_waves.wave[b.index] == 0) return nullptr;
    return string_format(out, "Best: wave %u", best_waves.wave[b.index])->c_str();
}

void menu_difficulty_layout(DifficultyLayout* out) {
    *out = DifficultyLayout{};
    float running = 0.0f, column = 0.0f;
    if (ui.font) font_set_size(ui.font, ui_text_size(DIFFICULTY_FONT_SIZE));
    for (size_t i = 0; i < std::size(difficulty_buttons); i++) {
        const DifficultyButton& b = difficulty_buttons[i];
        out->buttons[i] = ui_layout_text(difficulty_name(b.index), b.y_fraction, &running);
        float right = out->buttons[i].x + out->buttons[i].w;
        column = right > column ? right : column;
    }
    if (!ui.font) return;
    column += BEST_GAP;
    font_set_size(ui.font, ui_text_size(BEST_FONT_SIZE));
    SizeMetrics m = font_metrics(ui.font);
    String caption = {};
    for (size_t i = 0; i < std::size(difficulty_buttons); i++) {
        const char* best = best_caption(difficulty_buttons[i], &caption);
        if (!best) continue;
        float top = out->buttons[i].y - m.ascender;
        out->captions[i] = Rect{column, top, ui_text_width(best) + BEST_SHADOW, m.ascender - m.descender + BEST_SHADOW};
    }
    caption.free();
}

static void difficulty_update(float) {
    const DifficultyButton* chosen = nullptr;
    for (const DifficultyButton& b : difficulty_buttons)
        if (ui_text_button(difficulty_name(b.index), b.y_fraction, DIFFICULTY_FONT_SIZE, true)) chosen = &b;
    if (chosen && saved_run_known.valid) {
        // A new game replaces the saved run: asked once, on a page of its own.
        menu.abandon_difficulty = chosen->index;
        menu.page = MENU_ABANDON;
        return;
    }
    if (chosen) {
        difficulty = *chosen->factors;
        game_start();              // asks for the game screen
        menu.page = MENU_TITLE;    // where the next visit to the menu begins
    }
    ui_back_button();
}

// ---- gardens ----

static void gardens_update(float dt) {
    bool back = false;
    if (garden_chooser_update(dt, &back)) {
        menu.page = MENU_DIFFICULTY;
        return;
    }
    if (back || ui_icon_button(back_x(), back_y())) menu.page = MENU_TITLE;
}

static void gardens_draw() {
    garden_chooser_draw();
    back_button_draw();
}

// ---- options ----

static void options_update(float) {
    if (options_page_update()) menu.page = MENU_TITLE;
}

// ---- abandoning a saved run ----

static void abandon_update(float) {
    bool yes = ui_text_button("Yes, start anew", 0.7f, 40, true);
    bool no = ui_text_button("No", -1.0f, 35, true) || ui_back_pressed();
    if (yes) {
        saved_run_abandon();
        int32_t d = menu.abandon_difficulty >= 0 && menu.abandon_difficulty < DIFFICULTY_COUNT ? menu.abandon_difficulty : DIFFICULTY_NORMAL;
        difficulty = *difficulty_buttons[d].factors;
        game_start();
        menu.page = MENU_TITLE;
    } else if (no) {
        menu.page = MENU_DIFFICULTY;
    }
}

// ---- replays ----

static void replays_update(float) {
    bool left = replays_page_update();
    if (menu.page != MENU_REPLAYS) return;
    if (ui_icon_button(back_x(), back_y()) || left) {
        replays_page_close();
        menu.page = MENU_TITLE;
    }
}

static void replays_draw() {
    replays_page_draw();
    back_button_draw();
}

static void abandon_draw() {
    ui_text_button_draw("Abandon the saved run?", 0.4f, 70, false);
    ui_text_button_draw("Yes, start anew", 0.7f, 40, true);
    ui_text_button_draw("No", -1.0f, 35, true);
}

static void difficulty_draw() {
    ui_text_button_draw("Select Your Difficulty", 0.4f, 100, false);
    for (const DifficultyButton& b : difficulty_buttons) ui_text_button_draw(difficulty_name(b.index), b.y_fraction, DIFFICULTY_FONT_SIZE, true);

    DifficultyLayout layout;
    menu_difficulty_layout(&layout);
    String caption = {};
    for (size_t i = 0; i < std::size(difficulty_buttons); i++) {
        const char* best = best_caption(difficulty_buttons[i], &caption);
        if (!best || !ui.font) continue;
        font_set_size(ui.font, ui_text_size(BEST_FONT_SIZE));
        float baseline = layout.captions[i].y + font_metrics(ui.font).ascender;
        ui_text_shadowed(best, layout.captions[i].x, baseline, BEST_SHADOW, BEST_COLOUR);
    }
    caption.free();
    back_button_draw();
}

// ---- page table ----

struct MenuPageRoutines {
    void (*update)(float dt);
    void (*draw)();
};
static const MenuPageRoutines menu_pages[] = {
    // update             draw
    {title_update,        title_draw},       // MENU_TITLE
    {tutorial_update,     tutorial_draw},    // MENU_TUTORIAL
    {credits_update,      credits_draw},     // MENU_CREDITS
    {difficulty_update,   difficulty_draw},  // MENU_DIFFICULTY
    {abandon_update,      abandon_draw},     // MENU_ABANDON
    {replays_update,      replays_draw},     // MENU_REPLAYS
    {gardens_update,      gardens_draw},     // MENU_GARDENS
    {options_update,      options_page_draw},  // MENU_OPTIONS
};
static_assert(std::size(menu_pages) == MENU_OPTIONS + 1);

// ---- public calls ----

// The interface font's sizes and code points, the same for the bake ahead and the load.
static FontConfig ui_font_config() {
    FontConfig config = {};
    for (uint32_t size : UI_FONT_SIZES) config.sizes.push(size);
    config.ranges.push(GlyphRange{32, 126});
    config.ranges.push(GlyphRange{0xD7, 0xD7});  // "×" in a garden's size
    return config;
}

void menu_load_assets() {
    FontConfig config = ui_font_config();
    ui.font = load_font(UI_FONT_NAME, &config, nullptr);
    config.sizes.free();
    config.ranges.free();

    SDL_ShowCursor(SDL_DISABLE);  // the game draws its own cursor
    ui_size_update();  // the game's own size, or the one settings.dat asks for that fits
    active_screen = ScreenMenu;
    requested_screen = ScreenMenu;

    for (const char* name : {"click.wav", "whoosh.wav", "thud.wav"}) load_sound(name, nullptr, nullptr);
    for (const char* name : MENU_TEXTURES) load_texture(name, nullptr, nullptr);
    load_music("menu.ogg", nullptr, nullptr);
    for (int i = 0; i < MENU_PAGE_FLIP_SOUNDS; i++) {
        char name[32];
        snprintf(name, sizeof name, "page_flip_%03d.wav", i);
        menu.page_flip_sounds[i] = load_sound(name, nullptr, nullptr);
    }

    menu_start_intro();
    game_load_assets();
}

void menu_bake_font_ahead() {
    FontConfig config = ui_font_config();
    font_bake_ahead_start(UI_FONT_NAME, &config);
    config.sizes.free();
    config.ranges.free();
}

void menu_startup_textures(Array<const char*>* out) {
    for (const char* name : MENU_TEXTURES) out->push(name);
    game_startup_textures(out);
}

void menu_start_intro() {
    menu.layer_offsets[0] = 0.0f;
    menu.layer_offsets[1] = -PAGE_WIDTH;
    menu.layer_offsets[2] = PAGE_WIDTH;
    menu.intro_progress = -1.0f;
    menu.previous_progress = -1.0f;
    menu.page = MENU_TITLE;
    menu.intro_stage = 0;
}

void menu_skip_intro() {
    menu.intro_progress = menu.previous_progress = 1.0f;
    menu.layer_offsets[1] = menu.layer_offsets[2] = 0.0f;
    menu.intro_stage = 2;
    menu.page = MENU_TITLE;
}

void menu_update(float dt) {
    ui_update_menu_frame();
    if (menu.page == MENU_TITLE) {
        intro_update(dt);
        // The key or click that opens the menu is spent on that: it neither presses a title
        // button under the mouse nor, for Escape, quits in the same step.
        if (menu.intro_stage < 2) {
            intro_input();
            return;
        }
    }
    if (menu.page >= MENU_TITLE && menu.page <= MENU_OPTIONS) menu_pages[menu.page].update(dt);
}

uint64_t menu_frame_digest() {
    float ww, wh;
    ui_window_size(&ww, &wh);
    struct {
        MenuState menu;
        GardenChooser chooser;  // its focus and scroll
        OptionsPage options;    // its row, drag, waiting key and word
        Settings settings;      // what it shows
        float mouse_x, mouse_y, window_w, window_h, sound, music;
        bool fullscreen;
    } shown = {};  // zeroed first so padding never differs
    shown.menu = menu;
    shown.chooser = garden_chooser;
    shown.options = options_page;
    shown.settings = settings;
    shown.mouse_x = Input.mouse_x;
    shown.mouse_y = Input.mouse_y;
    shown.window_w = ww;
    shown.window_h = wh;
    shown.sound = Audio.sound_volume;
    shown.music = Audio.music_volume;
    shown.fullscreen = App.fullscreen;
    return fnv1a_bytes(FNV1A_SHORT_BASIS, &shown, sizeof shown);
}

void menu_draw() {
    float ww, wh;
    ui_window_size(&ww, &wh);
    float s = menu_frame.scale;

    // The backdrop layers slide in from outside the page: cut them off at the frame so a
    // window wider than 16:9 shows bars, not the layers' far ends.
    glEnable(GL_SCISSOR_TEST);
    glScissor((GLint)((ww - PAGE_WIDTH * s) / 2.0f), (GLint)(wh - ((wh - PAGE_HEIGHT * s) / 2.0f + PAGE_HEIGHT * s)),
              (GLsizei)(PAGE_WIDTH * s), (GLsizei)(PAGE_HEIGHT * s));
    Texture__Type* title = load_texture("title.png", nullptr, nullptr);
    for (int layer = 0; layer < 3; layer++) {
        Rect row = title_row((float)layer);
        draw_texture_ex(title, ww / 2.0f + s * menu.layer_offsets[layer], wh / 2.0f, s, s, 0.0f, nullptr, &row,
                        &ui_white);
    }
    glDisable(GL_SCISSOR_TEST);

    if (menu.intro_stage == 2) {
        const Color dim = {0.0f, 0.0f, 0.0f, 0.6f};
        draw_rect(0.0f, 0.0f, ww, wh, &dim);
    }
    if (menu.page >= MENU_TITLE && menu.page <= MENU_OPTIONS) menu_pages[menu.page].draw();
    if (menu.intro_stage == 2) prompts_menu_draw(menu.page != MENU_TITLE, menu.page == MENU_TUTORIAL);  // B never quits from the title
}
