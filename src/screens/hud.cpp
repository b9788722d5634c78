// HUD and shop panel. Everything is recomputed from the game state each frame; the slot
// squares and the pause square come from game/tools.h, so the picture and the click agree.
// With a = ui_scale (2) and s = a / 4 (0.5), every "hud.png" cell is drawn at scale s.
//
// Sections: constants · helpers · shop bar · money and counters · tooltip · hud_draw.
#include "screens/hud.h"

#include <cstdlib>

#include "platform/input.h"
#include "assets/assets.h"
#include "game/level.h"
#include "game/tools.h"
#include "game/waves.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"
#include "screens/field_draw.h"
#include "screens/game_screen.h"
#include "screens/ui.h"

// ---- constants ----

static const float PI = 3.14159265358979f;
static const Color WHITE = {1, 1, 1, 1};
static const Color BLACK = {0, 0, 0, 1};
static const Color YELLOW = {1, 1, 0, 1};
static const Color RED = {1, 0, 0, 1};
static const Color GREY = {0.5f, 0.5f, 0.5f, 1};
static const Color LIGHT_GREY = {0.7f, 0.7f, 0.7f, 1};
static const Color SLOT_BACKING = {0, 0, 0, 0.5f};
static const Color TOOLTIP_TINT = {0, 0, 0, 0.8f};

// "hud.png": slot icons along the row at 384 (slot i at 128 + 128 i), greyed copies at 512.
static const float SLOT_ICON_LEFT = 128.0f, SLOT_ICON_TOP = 384.0f, SLOT_GREYED_TOP = 512.0f;
static const Rect LOCKED_ICON = {0, 384, 128, 128};
static const Rect SLOT_FRAME = {256, 0, 256, 256};
static const HudCell PAUSE_CELL = {1792, 0};
static const float SPEED_CELL_LEFT = 1280.0f, SPEED_CELL_TOP = 256.0f, SPEED_CELL_STEP = 128.0f;  // 1x, 2x, 3x side by side
static const Rect HEALTH_COUNTER_CELL = {256, 256, 128, 128};
static const Rect WAVE_COUNTER_CELL = {128, 256, 128, 128};
static const Rect KILL_COUNTER_CELL = {0, 256, 128, 128};

// Tooltip frame pieces: a 3 x 3 grid of cells 64 pixels apart inside (512, 0)-(768, 256),
// each 128 square so neighbouring pieces share their inner halves:
//   (512,0) (576,0) (640,0)   corner  top     corner
//   (512,64)        (640,64)  left            right
//   (512,128)(576,128)(640,128) corner bottom corner
static const float TOOLTIP_PIECE = 128.0f;
static const float TOOLTIP_CORNER_SCALE = 0.25f;

static const char* const LOCKED_NAME = "??????";

// ---- helpers ----

static float a_scale() { return ui_scale; }
static float s_scale() { return ui_scale * 0.25f; }

static Texture__Type* hud_texture() { return load_texture("hud.png", nullptr, nullptr); }

static void select_size(uint32_t size) {
    if (ui.font) font_set_size(ui.font, size);
}

// Ascender minus descender of the current size: the step between stacked HUD lines.
static float line_height() {
    if (!ui.font) return 0.0f;
    SizeMetrics m = font_metrics(ui.font);
    return m.ascender - m.descender;
}

static float measure_width(const char* text) {
    if (!text || !ui.font) return 0.0f;
    WideText wide = text_to_wide(text);
    float w = text_width(ui.font, wide, -1);
    free(wide);
    return w;
}

static float measure_height(const char* text) { return ui.font && text ? text_height(ui.font, text, -1) : 0.0f; }

static int32_t line_count(const char* text) {
    int32_t lines = 1;
    for (const char* c = text; c && *c; c++)
        if (*c == '\n') lines++;
    return lines;
}

static void draw_text(const char* text, float x, float y, const Color& colour) {
    if (!text || !ui.font) return;
    WideText wide = text_to_wide(text);
    text_draw(ui.font, x, y, wide, &colour, false);
    free(wide);
}

static void draw_text_shadowed(const char* text, float x, float y, const Color& colour) {
    draw_text(text, x + 2 * a_scale(), y + 2 * a_scale(), BLACK);
    draw_text(text, x, y, colour);
}

static bool slot_locked(int32_t i) { return game.waves_completed < tool_table[i].unlock_wave; }

static Vec2 slot_centre(int32_t i) {
    Rect r = shop_slot_rect(i);
    return Vec2{r.x + r.w / 2, r.y + r.h / 2};
}

// ---- shop bar ----

static Rect slot_icon(int32_t i) {
    if (slot_locked(i)) return LOCKED_ICON;
    bool greyed = game.money < tool_table[i].cost || (i == TOOL_SUMMONING_BELL && game.phase == PHASE_BATTLE);
    return Rect{SLOT_ICON_LEFT + 128.0f * (float)i, greyed ? SLOT_GREYED_TOP : SLOT_ICON_TOP, 128, 128};
}

static void draw_slot_price(int32_t i, Vec2 centre) {
    const Tool& tool = tool_table[i];
    if (tool.cost <= 0 || slot_locked(i)) return;
    float a = a_scale();
    select_size((uint32_t)(a * 10.0f));
    String price = {};
    string_append_grouped(&price, tool.cost);
    float x = centre.x - 16 * a, y = centre.y + 18 * a;
    // A black outline keeps the number readable over any icon.
    const float outline[4][2] = {{2 * a, a}, {2 * a, -a}, {-a, a}, {-a, -a}};
    for (const auto& o : outline) draw_text(price.c_str(), x + o[0], y + o[1], BLACK);
    draw_text(price.c_str(), x, y, game.money < tool.cost ? GREY : WHITE);
    price.free();
}

void draw_shop_bar() {
    Texture__Type* hud = hud_texture();
    float s = s_scale();
    for (int32_t i = 0; i < TOOL_COUNT; i++) {
        Rect square = shop_slot_rect(i);
        Vec2 c = slot_centre(i);
        draw_rect(square.x, square.y, square.w, square.h, &SLOT_BACKING);
        Rect icon = slot_icon(i);
        draw_texture_ex(hud, c.x, c.y, s, s, 0.0f, nullptr, &icon, &WHITE);
        // Each slot's frame is turned a further quarter: the bar does not look stamped.
        float angle = (float)((90 * i) % 360) * PI / 180.0f;
        draw_texture_ex(hud, c.x, c.y, s, s, angle, nullptr, &SLOT_FRAME, i == game.selected_tool ? &YELLOW : &BLACK);
        draw_slot_price(i, c);
    }
}

// ---- money and counters ----

float hud_money_baseline() {
    select_size((uint32_t)(a_scale() * 15.0f));
    return line_height() + s_scale() * 179.2f;
}

static void draw_money(float baseline) {
    select_size((uint32_t)(a_scale() * 15.0f));
    String text = String::from("$");
    string_append_grouped(&text, game.money_display);
    draw_text_shadowed(text.c_str(), 8 * a_scale(), baseline, game.money_colour);
    text.free();
}

static void draw_counters(float baseline) {
    Texture__Type* hud = hud_texture();
    float a = a_scale(), w = s_scale() * 0.8f;
    float x = w * 102.4f;
    float y1 = baseline + w * 153.6f, y2 = y1 + w * 128.0f, y3 = y2 + w * 128.0f;
    ui_counter_badge_draw(hud, x, y1, w, a, HEALTH_COUNTER_CELL, game.home_tree_health);
    ui_counter_badge_draw(hud, x, y2, w, a, WAVE_COUNTER_CELL, game.wave_number);
    ui_counter_badge_draw(hud, x, y3, w, a, KILL_COUNTER_CELL, game.kill_count);
}

// ---- tooltip ----

struct TooltipTexts {
    String cost;    // "Cost: $1,234"
    String unlock;  // "Unlocks After Wave 12"
    void free() {
        cost.free();
        unlock.free();
    }
};

static TooltipTexts tooltip_texts(const Tool& tool) {
    TooltipTexts t = {String::from("Cost: $"), String::from("Unlocks After Wave ")};
    string_append_grouped(&t.cost, tool.cost);
    string_append_grouped(&t.unlock, tool.unlock_wave);
    return t;
}

static float max3(float a, float b, float c) {
    float m = a > b ? a : b;
    return m > c ? m : c;
}

Vec2 shop_tooltip_size(int32_t slot) {
    const Tool& tool = tool_table[slot];
    select_size((uint32_t)(a_scale() * 10.0f));
    float e = 5 * a_scale(), lh = line_height();
    TooltipTexts t = tooltip_texts(tool);
    Vec2 size;
    if (!slot_locked(slot)) {
        size.x = max3(measure_width(tool.name), measure_width(t.cost.c_str()), measure_width(tool.description));
        size.y = measure_height(tool.name) + e;
        if (tool.cost != 0) size.y += lh * (float)line_count(t.cost.c_str()) + e;
        size.y += measure_height(tool.description);
    } else {
        size.x = max3(measure_width(LOCKED_NAME), measure_width(t.unlock.c_str()), 0.0f);
        size.y = measure_height(LOCKED_NAME) + e + lh * (float)line_count(t.unlock.c_str());
    }
    if (size.x < 0) size.x = 0;
    size.x += 2 * e;
    size.y += 2 * e;
    t.free();
    return size;
}

static void draw_tooltip_frame(float ax, float ay, Vec2 size) {
    Texture__Type* hud = hud_texture();
    float q = TOOLTIP_PIECE * s_scale() / 2;  // 32: a corner's edge on screen
    float mid_w = size.x - 2 * q > 0 ? size.x - 2 * q : 0;
    float mid_h = size.y - 2 * q > 0 ? size.y - 2 * q : 0;
    float x0 = ax + q / 2, x1 = ax + q + mid_w / 2, x2 = ax + 1.5f * q + mid_w;
    float y0 = ay + q / 2, y1 = ay + q + mid_h / 2, y2 = ay + 1.5f * q + mid_h;
    float k = TOOLTIP_CORNER_SCALE, stretch_w = mid_w / TOOLTIP_PIECE, stretch_h = mid_h / TOOLTIP_PIECE;
    struct Piece {
        float sx, sy, x, y, scale_x, scale_y;
    };
    const Piece pieces[8] = {
        {512, 0, x0, y0, k, k},   {576, 0, x1, y0, stretch_w, k},   {640, 0, x2, y0, k, k},
        {512, 64, x0, y1, k, stretch_h},                            {640, 64, x2, y1, k, stretch_h},
        {512, 128, x0, y2, k, k}, {576, 128, x1, y2, stretch_w, k}, {640, 128, x2, y2, k, k},
    };
    for (const Piece& p : pieces) {
        Rect source = {p.sx, p.sy, TOOLTIP_PIECE, TOOLTIP_PIECE};
        draw_texture_ex(hud, p.x, p.y, p.scale_x, p.scale_y, 0.0f, nullptr, &source, &TOOLTIP_TINT);
    }
    if (mid_w > 0 && mid_h > 0) draw_rect(ax + q, ay + q, mid_w, mid_h, &TOOLTIP_TINT);
}

void draw_shop_tooltip() {
    int32_t h = game.hovered_tool;
    if (h < 0 || h >= TOOL_COUNT) return;
    const Tool& tool = tool_table[h];
    // Anchored below and right of the pointer; it may run off the window's edge.
    float ax = Input.mouse_x + 32, ay = Input.mouse_y + 32;
    Vec2 size = shop_tooltip_size(h);  // also selects the tooltip's font size
    draw_tooltip_frame(ax, ay, size);

    float e = 5 * a_scale(), lh = line_height();
    float x = ax + e, y = ay + e / 2 + lh;
    TooltipTexts t = tooltip_texts(tool);
    if (!slot_locked(h)) {
        draw_text_shadowed(tool.name, x, y, WHITE);
        if (tool.cost > 0) {
            y += lh + e;
            draw_text_shadowed(t.cost.c_str(), x, y, game.money >= tool.cost ? YELLOW : RED);
        }
        y += lh + e;
        draw_text_shadowed(tool.description, x, y, LIGHT_GREY);
    } else {
        draw_text_shadowed(LOCKED_NAME, x, y, WHITE);
        y += lh + e;
        draw_text_shadowed(t.unlock.c_str(), x, y, LIGHT_GREY);
    }
    t.free();
}

Vec2 hud_speed_button_centre() {
    Vec2 pause = pause_button_centre();
    return Vec2{pause.x - 1.1f * ui_icon_size(), pause.y};
}

// ---- hud_draw ----

void hud_draw() {
    if (game_screen.paused || game_screen.game_over) {
        use_screen_space();
        return;
    }
    draw_placement_preview();
    use_screen_space();

    Vec2 pause = pause_button_centre();
    ui_icon_button_draw(PAUSE_CELL, pause.x, pause.y);
    Vec2 speed = hud_speed_button_centre();
    ui_icon_button_draw(HudCell{SPEED_CELL_LEFT + SPEED_CELL_STEP * (float)(game_steps_per_tick() - 1), SPEED_CELL_TOP}, speed.x, speed.y);
    draw_shop_bar();
    float baseline = hud_money_baseline();
    draw_money(baseline);
    draw_counters(baseline);
    if (game.hovered_tool != -1 && game.selected_tool == -1) draw_shop_tooltip();
}
