// The garden chooser. Cards are laid out on the 1280 x 720 page and scale with it, so the page
// fits any window at least the minimum size; rows scroll whole, so a card is never cut. A
// thumbnail is drawn tile by tile from the field's tilesets (a plain variant for dirt, the
// interior cell for grass) by the same sprite calls the field uses.
#include "screens/garden_chooser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/difficulty.h"
#include "game/gardens.h"
#include "game/level.h"
#include "platform/best_waves.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/state_folder.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"
#include "screens/ui.h"

// ---- constants ----

// Page units (1280 x 720): three cards a row, two rows shown under the heading.
static const float CARD_W = 380.0f, CARD_H = 250.0f, CARD_GAP = 20.0f, GRID_TOP = 150.0f;
static const float THUMB_H = 130.0f, PAD = 12.0f;
static const uint32_t NAME_SIZE = 30, LINE_SIZE = 20;
static const float TEXT_SHADOW = 2.0f;  // window pixels, whatever the page's scale
static const Color CARD_COLOUR = {0.05f, 0.12f, 0.07f, 0.85f};
static const Color FOCUS_COLOUR = {1.0f, 0.85f, 0.3f, 1.0f};
static const Color PROBLEM_COLOUR = {1.0f, 0.45f, 0.35f, 1.0f};
static const Color LINE_COLOUR = {0.85f, 0.9f, 0.8f, 1.0f};
static const Color TILE_NONE_COLOUR = {1.0f, 1.0f, 1.0f, 1.0f};
// The cell of each tileset a thumbnail tile shows: dirt's first plain variant, grass's interior.
static const Rect THUMB_SOURCE[TILE_TYPE_COUNT] = {
    {0, 0, 0, 0}, {0, 0, 256, 256}, {0, 0, 256, 256}, {10 * 256, 2 * 256, 256, 256}};

// ---- state ----

GardenChooser garden_chooser;
const char* garden_chooser_folder;

// ---- helpers ----

static int32_t row_count() { return ((int32_t)gardens.list.count + CHOOSER_COLUMNS - 1) / CHOOSER_COLUMNS; }

static void keep_focus_shown() {
    int32_t row = garden_chooser.focused / CHOOSER_COLUMNS;
    if (row < garden_chooser.first_row) garden_chooser.first_row = row;
    if (row >= garden_chooser.first_row + CHOOSER_ROWS_SHOWN) garden_chooser.first_row = row - CHOOSER_ROWS_SHOWN + 1;
}

static void scroll_rows(int32_t by) {
    int32_t last = row_count() - CHOOSER_ROWS_SHOWN;
    int32_t row = garden_chooser.first_row + by;
    garden_chooser.first_row = row > last ? (last > 0 ? last : 0) : row < 0 ? 0 : row;
}

static bool playable(int32_t index) {
    const Garden& g = gardens.list[(u64)index];
    return g.builtin || g.check.problem == GARDEN_OK;
}

static void draw_thumbnail(int32_t index, const Rect& area) {
    int32_t w = 0, h = 0;
    const uint8_t* tiles = garden_thumbnail_tiles(index, &w, &h);
    if (!tiles) {
        draw_rect(area.x, area.y, area.w, area.h, &ui_black);
        return;
    }
    float side = area.w / (float)w;
    Texture__Type* sheets[TILE_TYPE_COUNT] = {};
    for (int32_t t = 1; t < TILE_TYPE_COUNT; t++) sheets[t] = load_texture(tile_colours[t].tileset, nullptr, nullptr);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            int32_t type = tiles[y * w + x];
            float cx = area.x + (x + 0.5f) * side, cy = area.y + (y + 0.5f) * side;
            if (type == TILE_NONE) {
                draw_rect(area.x + x * side, area.y + y * side, side, side, &TILE_NONE_COLOUR);
                continue;
            }
            float scale = side / TILE_UNITS;
            draw_texture_ex(sheets[type], cx, cy, scale, scale, 0.0f, nullptr, &THUMB_SOURCE[type], &ui_white);
        }
}

// "Best: Easy 12, Normal 4, Hard -" from the garden's records.
static void best_line(const Garden& g, char* out, size_t size) {
    uint32_t waves[DIFFICULTY_COUNT];
    best_waves_of(g.name, garden_record_hash(g), waves);
    int n = snprintf(out, size, "Best:");
    for (int d = 0; d < DIFFICULTY_COUNT && n > 0 && (size_t)n < size; d++) {
        char wave[16];
        snprintf(wave, sizeof wave, "%u", waves[d]);
        n += snprintf(out + n, size - (size_t)n, "%s %s %s", d ? "," : "", difficulty_name(d), waves[d] ? wave : "-");
    }
}

// ---- public ----

void garden_chooser_open() {
    char folder[STATE_PATH_BYTES];
    const char* state = garden_chooser_folder ? nullptr : state_folder();
    bool have = state && snprintf(folder, sizeof folder, "%sgardens/", state) < (int)sizeof folder;
    gardens_list(garden_chooser_folder ? garden_chooser_folder : have ? folder : nullptr);
    garden_chooser = GardenChooser{};
}

ChooserCard garden_chooser_card(int32_t index) {
    ChooserCard card = {};
    float s = menu_frame.scale;
    int32_t row = index / CHOOSER_COLUMNS, column = index % CHOOSER_COLUMNS;
    float left = (PAGE_WIDTH - (float)CHOOSER_COLUMNS * CARD_W - (CHOOSER_COLUMNS - 1) * CARD_GAP) / 2.0f;
    float x = left + column * (CARD_W + CARD_GAP);
    float y = GRID_TOP + (row - garden_chooser.first_row) * (CARD_H + CARD_GAP);
    card.box = Rect{menu_frame.x + x * s, menu_frame.y + y * s, CARD_W * s, CARD_H * s};
    card.shown = row >= garden_chooser.first_row && row < garden_chooser.first_row + CHOOSER_ROWS_SHOWN;
    // The picture keeps its shape inside the thumbnail band.
    int32_t w = 0, h = 0;
    const Garden* g = (u64)index < gardens.list.count ? &gardens.list[(u64)index] : nullptr;
    if (g && !g->builtin) w = g->tiles_width, h = g->tiles_height;
    if (g && g->builtin) garden_thumbnail_tiles(index, &w, &h);
    float band_w = CARD_W - 2 * PAD, band_h = THUMB_H;
    float tw = band_w, th = band_h;
    if (w > 0 && h > 0) {
        float fit = band_w / (float)w < band_h / (float)h ? band_w / (float)w : band_h / (float)h;
        tw = fit * (float)w, th = fit * (float)h;
    }
    card.thumbnail = Rect{card.box.x + (PAD + (band_w - tw) / 2) * s, card.box.y + PAD * s, tw * s, th * s};
    return card;
}

bool garden_chooser_update(float dt, bool* back) {
    *back = false;
    int32_t count = (int32_t)gardens.list.count;
    if (count == 0) {
        *back = ui_back_pressed();
        return false;
    }
    int32_t& f = garden_chooser.focused;
    int32_t was = f;
    if (key_pressed(KEY_RIGHT) && f + 1 < count) f++;
    if (key_pressed(KEY_LEFT) && f > 0) f--;
    if (key_pressed(KEY_DOWN) && f + CHOOSER_COLUMNS < count) f += CHOOSER_COLUMNS;
    if (key_pressed(KEY_UP) && f >= CHOOSER_COLUMNS) f -= CHOOSER_COLUMNS;
    if (key_pressed(KEY_HOME)) f = 0;
    if (key_pressed(KEY_END)) f = count - 1;
    // A pad walks the grid as the arrow keys do; its left stick goes card by card.
    if (Pad.owns_pointer) {
        cursor.kind = -1;  // the focused card stands in for the pointer
        int32_t dx = (int32_t)pad_repeat(PAD_DPAD_RIGHT) - (int32_t)pad_repeat(PAD_DPAD_LEFT);
        int32_t dy = (int32_t)pad_repeat(PAD_DPAD_DOWN) - (int32_t)pad_repeat(PAD_DPAD_UP);
        bool dpad = pad_down(PAD_DPAD_UP) || pad_down(PAD_DPAD_RIGHT) || pad_down(PAD_DPAD_DOWN) || pad_down(PAD_DPAD_LEFT);
        if (!dpad) dx = pad_menu_direction(dt);  // the stick alone: its d-pad repeats are counted above
        if (f + dx >= 0 && f + dx < count) f += dx;
        if (f + dy * CHOOSER_COLUMNS >= 0 && f + dy * CHOOSER_COLUMNS < count) f += dy * CHOOSER_COLUMNS;
    }
    // The keyboard's focus brings its row into view; the wheel scrolls freely past it.
    if (f != was) keep_focus_shown();
    if (Input.wheel_y != 0.0f) scroll_rows(Input.wheel_y > 0 ? -1 : 1);

    int32_t clicked = -1;
    for (int32_t i = 0; i < count; i++) {
        ChooserCard card = garden_chooser_card(i);
        bool over = card.shown && Input.mouse_x >= card.box.x && Input.mouse_x < card.box.x + card.box.w &&
                    Input.mouse_y >= card.box.y && Input.mouse_y < card.box.y + card.box.h;
        if (!over) continue;
        if (Input.mouse_dx != 0.0f || Input.mouse_dy != 0.0f) f = i;  // a moving pointer takes the focus
        if (mouse_pressed(MOUSE_LEFT)) clicked = i;
    }
    bool pad_chose = Pad.owns_pointer && pad_pressed(PAD_A);
    if (pad_chose) pointer_consume_press();  // A chose the focused card, not what lies under the pad's cursor
    int32_t chosen = clicked >= 0 ? clicked : key_pressed(KEY_RETURN) || key_pressed(KEY_SPACE) || pad_chose ? f : -1;
    if (chosen >= 0 && playable(chosen) && gardens_choose(chosen)) {
        ui_play_click();
        return true;
    }
    *back = ui_back_pressed();
    return false;
}

void garden_chooser_draw() {
    ui_text_button_draw("Choose Your Garden", 0.12f, 50, false);
    float s = menu_frame.scale;
    char line[128];
    for (int32_t i = 0; i < (int32_t)gardens.list.count; i++) {
        ChooserCard card = garden_chooser_card(i);
        if (!card.shown) continue;
        const Garden& g = gardens.list[(u64)i];
        const Rect& b = card.box;
        if (i == garden_chooser.focused) draw_rect(b.x - 3, b.y - 3, b.w + 6, b.h + 6, &FOCUS_COLOUR);
        draw_rect(b.x, b.y, b.w, b.h, &CARD_COLOUR);
        draw_thumbnail(i, card.thumbnail);
        float x = b.x + PAD * s, y = b.y + (PAD + THUMB_H + 34) * s;
        // A garden's problem says "64×64", and its file name may hold any letter.
        ui_set_text_size(NAME_SIZE);
        ui_text_shadowed(g.name, x, y, TEXT_SHADOW, ui_white);
        bool bad = !g.builtin && g.check.problem != GARDEN_OK;
        const char* about = bad ? g.check.message : g.description ? g.description : "Your own garden.";
        ui_set_text_size(LINE_SIZE);
        ui_text_shadowed(about, x, y + 28 * s, TEXT_SHADOW, bad ? PROBLEM_COLOUR : LINE_COLOUR);
        if (!bad) {
            best_line(g, line, sizeof line);
            ui_text_shadowed(line, x, y + 54 * s, TEXT_SHADOW, FOCUS_COLOUR);
        }
    }
    int32_t rows = row_count();
    if (rows > CHOOSER_ROWS_SHOWN) {
        snprintf(line, sizeof line, "rows %d-%d of %d: wheel or arrows to scroll", garden_chooser.first_row + 1,
                 garden_chooser.first_row + CHOOSER_ROWS_SHOWN, rows);
        ui_set_text_size(LINE_SIZE);
        ui_text_shadowed(line, menu_frame.x + 50 * s, menu_frame.y + 705 * s, TEXT_SHADOW, LINE_COLOUR);
    }
}
