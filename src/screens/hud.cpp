// HUD and shop panel. Everything is recomputed from the game state each frame; the slot
// squares and the pause square are computed here for the input too, so the picture and the
// click agree.
// With a = ui_scale (2 at the game's own interface size, up to 4) and s = a / 4, every
// "hud.png" cell is drawn at scale s.
//
// Sections: constants · helpers · shop bar · money and counters · tooltip · countdown and
// next wave · lane arrows · hud_draw.
#include "screens/hud.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/input.h"
#include "platform/pad.h"
#include "anim/anim.h"
#include "assets/assets.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/tools.h"
#include "game/waves.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"
#include "screens/field_camera.h"
#include "screens/field_draw.h"
#include "screens/field_marks.h"
#include "screens/game_screen.h"
#include "screens/prompts.h"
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

// Shop slot i: left 102.4 - 64 + 166.4 i, top 102.4 - 64, side 128, all times s = ui_scale / 4.
static const float SLOT_ORIGIN = 102.4f - 64.0f, SLOT_PITCH = 166.4f, SLOT_SIDE = 128.0f;
static const float PAUSE_INSET = 0.6f * 128.0f;  // pause icon centre from the top-right corner, times s

// "hud.png": slot icons along the row at 384 (slot i at 128 + 128 i), greyed copies at 512.
static const float SLOT_ICON_LEFT = 128.0f, SLOT_ICON_TOP = 384.0f, SLOT_GREYED_TOP = 512.0f;
static const Rect LOCKED_ICON = {0, 384, 128, 128};
static const Rect SLOT_FRAME = {256, 0, 256, 256};
// The frame's picture is a ring: clear 40 pixels in from every edge and in the middle, where
// the slot shows through. Only the ring is drawn (a quarter of the cell's fragments).
static const Insets SLOT_FRAME_CLEAR_EDGES = {40, 40, 40, 40};
static const Rect SLOT_FRAME_CLEAR_MIDDLE = {68, 68, 120, 120};
static const HudCell PAUSE_CELL = {1792, 0};
static const float SPEED_CELL_LEFT = 1280.0f, SPEED_CELL_TOP = 256.0f, SPEED_CELL_STEP = 128.0f;  // 1x, 2x, 3x side by side
enum { SPEED_CELLS = 3 };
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

// The garden countdown and the next wave's row, right of the shop bar (which ends at 749).
// Here and for the lane arrows: window pixels at the game's own size, grown by hud_px.
// The row has the band between the countdown and the lane arrows, 68 pixels: one row of
// 36-pixel icons, or two of 32 when a wave mixes many kinds in many groups.
static const float COUNTDOWN_LEFT = 780.0f;
static const float COUNTDOWN_WARNING_SECONDS = 10.0f;
static const float PREVIEW_TOP = 80.0f;       // under the countdown and the buttons
static const float PREVIEW_BOTTOM = 148.0f;
static const float PREVIEW_RIGHT_MARGIN = 12.0f;
static const float PREVIEW_ICON = 36.0f;      // full-sized icon edge
static const float PREVIEW_MIN_ICON = 16.0f;  // the least it shrinks to
static const float PREVIEW_ICON_STEP = 2.0f;
static const float PREVIEW_ICON_GAP = 2.0f;   // between a group's icons
static const float PREVIEW_COUNT_GAP = 4.0f;  // icons to their count
static const float PREVIEW_GROUP_GAP = 14.0f;
static const float PREVIEW_ROW_GAP = 4.0f;
static_assert((int)PREVIEW_MAX_GROUPS == (int)WAVE_MAX_GROUPS);

// Lane arrows: the band they keep to, and what they stay clear of. The band's top leaves the
// preview room for a sign (77 pixels) centred on an arrow in a top corner.
static const float ARROW_EDGE = 40.0f;        // from the window's sides and bottom
static const float ARROW_TOP = PREVIEW_BOTTOM + 40.0f;
static const float COUNTERS_RIGHT = 150.0f;   // the money and counters column ...
static const float COUNTERS_BOTTOM = 330.0f;  // ... ends here; arrows on the left go below it
static const float ARROW_LENGTH = 34.0f, ARROW_WIDTH = 24.0f, ARROW_OUTLINE = 2.0f;
static const float ARROW_SIGN_BACK = 44.0f;   // the warning sign sits this far behind the tip's base
static const float ARROW_SIGN_SCALE = 0.3f;   // of its 256-pixel cell
static const Rect LANE_SIGN_CELL = {768, 0, 256, 256};
static const Color ARROW_FILL = {0.95f, 0.2f, 0.12f, 1};

HudState hud;
static FreeAtExit<Array<uint8_t>> hud_layer_tiles_release{&hud.layer.tiles};

// ---- helpers ----

static float a_scale() { return ui_scale; }
static float s_scale() { return ui_scale * 0.25f; }
// A length in window pixels at the game's own size, at the interface size in use.
static float hud_px(float v) { return v * ui_size; }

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

static int32_t line_count(const char* text) {
    int32_t lines = 1;
    for (const char* c = text; c && *c; c++)
        if (*c == '\n') lines++;
    return lines;
}

// The HUD's texts drop a black shadow 2 × ui_scale down and right.
static float text_shadow() { return 2 * a_scale(); }

static bool slot_locked(int32_t i) { return game.waves_completed < tool_table[i].unlock_wave; }

static Vec2 slot_centre(int32_t i) {
    Rect r = shop_slot_rect(i);
    return Vec2{r.x + r.w / 2, r.y + r.h / 2};
}

// ---- shop bar ----

Rect shop_slot_rect(int32_t i) {
    float s = s_scale();
    return Rect{s * SLOT_ORIGIN + (float)i * s * SLOT_PITCH, s * SLOT_ORIGIN, s * SLOT_SIDE, s * SLOT_SIDE};
}

Vec2 pause_button_centre() {
    float w, h;
    ui_window_size(&w, &h);
    float s = s_scale();
    return Vec2{w - PAUSE_INSET * s, PAUSE_INSET * s};
}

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
    for (const auto& o : outline) ui_text_draw(price.c_str(), x + o[0], y + o[1], BLACK);
    ui_text_draw(price.c_str(), x, y, game.money < tool.cost ? GREY : WHITE);
    price.free();
}

void draw_slot_frame(Texture__Type* hud, float x, float y, float scale, float angle, const Color* tint) {
    begin_batch(hud);
    batch_texture_ring(x, y, scale, scale, angle, &SLOT_FRAME, &SLOT_FRAME_CLEAR_EDGES, &SLOT_FRAME_CLEAR_MIDDLE, tint);
    flush_batch();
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
        draw_slot_frame(hud, c.x, c.y, s, angle, i == game.selected_tool ? &YELLOW : &BLACK);
        draw_slot_price(i, c);
        if (!slot_locked(i) && game.money < tool_table[i].cost) {  // not affordable: a cross in the corner besides the grey
            float a = a_scale();
            draw_cross(square.x + square.w - 9 * a, square.y + 9 * a, 5 * a, 2 * a, RED);
        }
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
    ui_text_shadowed(text.c_str(), 8 * a_scale(), baseline, text_shadow(), game.money_colour);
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
        size.x = max3(ui_text_width(tool.name), ui_text_width(t.cost.c_str()), ui_text_width(tool.description));
        size.y = ui_text_height(tool.name) + e;
        if (tool.cost != 0) size.y += lh * (float)line_count(t.cost.c_str()) + e;
        size.y += ui_text_height(tool.description);
    } else {
        size.x = max3(ui_text_width(LOCKED_NAME), ui_text_width(t.unlock.c_str()), 0.0f);
        size.y = ui_text_height(LOCKED_NAME) + e + lh * (float)line_count(t.unlock.c_str());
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
    float ax = pointer_x() + 16 * a_scale(), ay = pointer_y() + 16 * a_scale();
    Vec2 size = shop_tooltip_size(h);  // also selects the tooltip's font size
    draw_tooltip_frame(ax, ay, size);

    float e = 5 * a_scale(), lh = line_height();
    float x = ax + e, y = ay + e / 2 + lh;
    TooltipTexts t = tooltip_texts(tool);
    if (!slot_locked(h)) {
        ui_text_shadowed(tool.name, x, y, text_shadow(), WHITE);
        if (tool.cost > 0) {
            y += lh + e;
            ui_text_shadowed(t.cost.c_str(), x, y, text_shadow(), game.money >= tool.cost ? YELLOW : RED);
        }
        y += lh + e;
        ui_text_shadowed(tool.description, x, y, text_shadow(), LIGHT_GREY);
    } else {
        ui_text_shadowed(LOCKED_NAME, x, y, text_shadow(), WHITE);
        y += lh + e;
        ui_text_shadowed(t.unlock.c_str(), x, y, text_shadow(), LIGHT_GREY);
    }
    t.free();
}

Vec2 hud_speed_button_centre() {
    Vec2 pause = pause_button_centre();
    return Vec2{pause.x - 1.1f * ui_icon_size(), pause.y};
}

// ---- countdown and next wave ----

void hud_countdown_text(float seconds, String* out) {
    int32_t whole = seconds > 0.0f ? (int32_t)ceilf(seconds) : 0;
    string_format(out, "%d:%02d", whole / 60, whole % 60);
}

bool hud_countdown_warning(float seconds) { return seconds <= COUNTDOWN_WARNING_SECONDS; }

int32_t hud_wave_preview(PreviewGroup out[]) {
    if (!game.wave) return 0;
    int32_t n = 0;
    for (int32_t g = 0; g < game.wave->group_count && g < WAVE_MAX_GROUPS; g++) {
        const WaveGroup& group = game.groups[g];
        if (group.remaining <= 0 || group.bag.count == 0) continue;
        PreviewGroup p = {};
        p.count = group.remaining;
        for (u64 i = 0; i < group.bag.count; i++) {
            int32_t kind = group.bag[i];
            bool seen = false;
            for (int32_t k = 0; k < p.kind_count; k++) seen = seen || p.kinds[k] == kind;
            if (!seen && p.kind_count < PREVIEW_MAX_KINDS) p.kinds[p.kind_count++] = kind;
        }
        out[n++] = p;
    }
    return n;
}

// Baseline that centres the current size's capitals on y.
static float centred_baseline(float y) {
    if (!ui.font) return y;
    SizeMetrics m = font_metrics(ui.font);
    return y + (m.ascender + m.descender) / 2;
}

// "Wave N in " at size 20, then the time at size 30, both centred on the shop slots' middle.
struct Countdown {
    String label, time;
    float label_x, time_x, baseline;
    Rect area;  // ascender to descender of the larger size, shadows included
    void free() {
        label.free();
        time.free();
    }
};

static Countdown countdown_layout() {
    float a = a_scale();
    Countdown c = {};
    string_format(&c.label, "Wave %d in ", game.wave_number + 1);
    hud_countdown_text(game.garden_timer, &c.time);
    select_size((uint32_t)(a * 10.0f));
    Rect slot = shop_slot_rect(0);
    c.baseline = centred_baseline(slot.y + slot.h / 2);
    c.label_x = hud_px(COUNTDOWN_LEFT);
    c.time_x = hud_px(COUNTDOWN_LEFT) + ui_text_width(c.label.c_str());
    select_size((uint32_t)(a * 15.0f));
    SizeMetrics m = ui.font ? font_metrics(ui.font) : SizeMetrics{};
    float shadow = 2 * a;
    c.area = Rect{c.label_x, c.baseline - m.ascender, c.time_x + ui_text_width(c.time.c_str()) + shadow - c.label_x,
                  m.ascender - m.descender + shadow};
    return c;
}

Rect hud_countdown_area() {
    Countdown c = countdown_layout();
    c.free();
    return c.area;
}

static void draw_countdown() {
    Countdown c = countdown_layout();
    float a = a_scale();
    select_size((uint32_t)(a * 10.0f));
    ui_text_shadowed(c.label.c_str(), c.label_x, c.baseline, text_shadow(), WHITE);
    select_size((uint32_t)(a * 15.0f));
    ui_text_shadowed(c.time.c_str(), c.time_x, c.baseline, text_shadow(), hud_countdown_warning(game.garden_timer) ? YELLOW : WHITE);
    c.free();
}

Rect hud_preview_area(float window_w) {
    float left = hud_px(COUNTDOWN_LEFT), top = hud_px(PREVIEW_TOP);
    return Rect{left, top, window_w - hud_px(PREVIEW_RIGHT_MARGIN) - left, hud_px(PREVIEW_BOTTOM) - top};
}

// A group's count box at the preview's size: "x123" with its shadow, ascender to descender.
static Vec2 count_size(int32_t count, String* text) {
    string_format(text, "x%d", count);
    SizeMetrics m = ui.font ? font_metrics(ui.font) : SizeMetrics{};
    float shadow = 2 * a_scale();
    return Vec2{ui_text_width(text->c_str()) + shadow, m.ascender - m.descender + shadow};
}

// One attempt at an icon edge: false when some group does not fit the rows the area holds.
static bool preview_flow(const PreviewGroup groups[], int32_t n, Rect area, float icon, PreviewLayout* out) {
    String text = {};
    float row_h = icon;
    for (int32_t g = 0; g < n; g++) row_h = fmaxf(row_h, count_size(groups[g].count, &text).y);
    out->icon = icon;
    out->rows = (int32_t)((area.h + hud_px(PREVIEW_ROW_GAP)) / (row_h + hud_px(PREVIEW_ROW_GAP)));
    out->item_count = 0;
    int32_t row = 0;
    float x = area.x;
    bool fits = out->rows > 0;
    for (int32_t g = 0; g < n && fits; g++) {
        Vec2 count = count_size(groups[g].count, &text);
        float gap = hud_px(PREVIEW_ICON_GAP);
        float width = (float)groups[g].kind_count * (icon + gap) - gap + hud_px(PREVIEW_COUNT_GAP) + count.x;
        if (x > area.x && x + width > area.x + area.w) {  // on to the next row, whole
            row++;
            x = area.x;
        }
        if (row >= out->rows || x + width > area.x + area.w) {
            fits = false;
            break;
        }
        float cy = area.y + (float)row * (row_h + hud_px(PREVIEW_ROW_GAP)) + row_h / 2;
        for (int32_t k = 0; k < groups[g].kind_count; k++) {
            out->items[out->item_count++] = PreviewItem{Rect{x, cy - icon / 2, icon, icon}, groups[g].kinds[k], g};
            x += icon + hud_px(PREVIEW_ICON_GAP);
        }
        x += hud_px(PREVIEW_COUNT_GAP) - hud_px(PREVIEW_ICON_GAP);
        out->items[out->item_count++] = PreviewItem{Rect{x, cy - (count.y - 2 * a_scale()) / 2, count.x, count.y}, -1, g};
        x += count.x + hud_px(PREVIEW_GROUP_GAP);
    }
    text.free();
    return fits;
}

void hud_wave_preview_layout(const PreviewGroup groups[], int32_t n, Rect area, PreviewLayout* out) {
    select_size((uint32_t)(a_scale() * 10.0f));
    for (float icon = hud_px(PREVIEW_ICON); icon >= hud_px(PREVIEW_MIN_ICON); icon -= hud_px(PREVIEW_ICON_STEP))
        if (preview_flow(groups, n, area, icon, out)) return;
    // Even the smallest icons overflow: the groups that fit, and no more.
    preview_flow(groups, n, area, hud_px(PREVIEW_MIN_ICON), out);
}

// An enemy's first idle frame (its first moving one, for a set without one): its painted part
// fitted into the icon's square, centred.
static void draw_enemy_icon(int32_t kind, Rect box) {
    const EntityType& type = entity_type_table[kind];
    Texture__Type* sheet = cached_texture(type.texture_path);
    auto* set = dynamic_cast<Asset<AnimGroup*>*>(asset_lookup(type.anim_path));
    if (!sheet || !set || !set->value) return;
    AnimClip* clip = set->value->find("idle");
    if (!clip) clip = set->value->find("move");
    if (!clip || clip->frames.count == 0) return;
    const AnimFrame& f = clip->frames[0];
    Rect body = painted_part(sheet, Rect{f.x, f.y, f.w, f.h});
    float scale = box.w / (body.w > body.h ? body.w : body.h);
    draw_texture_ex(sheet, box.x + box.w / 2, box.y + box.h / 2, scale, scale, 0.0f, nullptr, &body, &WHITE);
}

static void draw_wave_preview(float window_w) {
    PreviewGroup groups[WAVE_MAX_GROUPS];
    int32_t n = hud_wave_preview(groups);
    PreviewLayout layout;
    hud_wave_preview_layout(groups, n, hud_preview_area(window_w), &layout);
    float ascender = ui.font ? font_metrics(ui.font).ascender : 0.0f;  // the layout left the preview's size selected
    String count = {};
    for (int32_t i = 0; i < layout.item_count; i++) {
        const PreviewItem& item = layout.items[i];
        if (item.kind >= 0) {
            draw_enemy_icon(item.kind, item.box);
            continue;
        }
        string_format(&count, "x%d", groups[item.group].count);
        ui_text_shadowed(count.c_str(), item.box.x, item.box.y + ascender, text_shadow(), WHITE);
    }
    count.free();
}

// ---- lane arrows ----

bool hud_lane_arrow(Vec2 marker, float window_w, float window_h, EdgeArrow* out) {
    auto to_screen = [&](float wx, float wy) { return camera_world_to_window(game.camera, Vec2{wx, wy}, window_w, window_h); };
    Vec2 m = to_screen(marker.x, marker.y);
    float edge = hud_px(ARROW_EDGE);
    float left = edge, right = window_w - edge, top = hud_px(ARROW_TOP), bottom = window_h - edge;
    if (m.x >= left && m.x <= right && m.y >= top && m.y <= bottom) return false;
    // Inside the field as well, where it is on screen: an arrow over the backdrop would point
    // past the garden rather than at its edge.
    Vec2 field_min = to_screen(0, 0);
    Vec2 field_max = to_screen((float)(TILE_UNITS * level.width), (float)(TILE_UNITS * level.height));
    float l = fmaxf(left, field_min.x), r = fminf(right, field_max.x);
    float t = fmaxf(top, field_min.y), b = fminf(bottom, field_max.y);
    if (l < r && t < b) left = l, right = r, top = t, bottom = b;
    Vec2 c = {(left + right) / 2, (top + bottom) / 2};
    float dx = m.x - c.x, dy = m.y - c.y;
    float half_w = (right - left) / 2, half_h = (bottom - top) / 2;
    // Along the ray from the band's centre to the marker, to where it leaves the band.
    float k = 1.0f;
    if (fabsf(dx) * half_h > fabsf(dy) * half_w) k = dx != 0.0f ? half_w / fabsf(dx) : 0.0f;
    else k = dy != 0.0f ? half_h / fabsf(dy) : 0.0f;
    if (k > 1.0f) k = 1.0f;
    out->at = Vec2{c.x + dx * k, c.y + dy * k};
    out->angle = atan2f(dy, dx);
    if (out->at.x < hud_px(COUNTERS_RIGHT) && out->at.y < hud_px(COUNTERS_BOTTOM)) out->at.y = hud_px(COUNTERS_BOTTOM);
    return true;
}

static void push_triangle(Vec2 a, Vec2 b, Vec2 c, const Color& colour) {
    for (Vec2 p : {a, b, c}) push_vertex({p.x, p.y, 0, 0, colour.r, colour.g, colour.b, colour.a});
}

// A warning sign with a red arrowhead beyond it, pointing out of the view towards the lane.
static void draw_lane_arrows() {
    float w, h;
    ui_window_size(&w, &h);
    EdgeArrow arrows[LANE_COUNT];
    int32_t n = 0;
    for (const SpawnLane& lane : game.lanes)
        if (lane.active && hud_lane_arrow(lane.marker, w, h, &arrows[n])) n++;
    if (n == 0) return;
    Texture__Type* hud = hud_texture();
    for (int32_t i = 0; i < n; i++) {
        Vec2 d = {cosf(arrows[i].angle), sinf(arrows[i].angle)};
        Vec2 sign = {arrows[i].at.x - d.x * hud_px(ARROW_SIGN_BACK), arrows[i].at.y - d.y * hud_px(ARROW_SIGN_BACK)};
        draw_texture_ex(hud, sign.x, sign.y, hud_px(ARROW_SIGN_SCALE), hud_px(ARROW_SIGN_SCALE), 0.0f, nullptr, &LANE_SIGN_CELL, &WHITE);
    }
    // The arrowheads in one untextured batch: each outline (the head pushed out from its middle)
    // before its fill.
    begin_batch(nullptr);
    for (int32_t i = 0; i < n; i++) {
        Vec2 d = {cosf(arrows[i].angle), sinf(arrows[i].angle)}, p = {-d.y, d.x}, at = arrows[i].at;
        float half = hud_px(ARROW_LENGTH) / 2, side = hud_px(ARROW_WIDTH) / 2;
        Vec2 corners[3] = {{at.x + d.x * half, at.y + d.y * half},
                           {at.x - d.x * half + p.x * side, at.y - d.y * half + p.y * side},
                           {at.x - d.x * half - p.x * side, at.y - d.y * half - p.y * side}};
        Vec2 mid = {(corners[0].x + corners[1].x + corners[2].x) / 3, (corners[0].y + corners[1].y + corners[2].y) / 3};
        Vec2 grown[3];
        for (int k = 0; k < 3; k++) {
            float ox = corners[k].x - mid.x, oy = corners[k].y - mid.y, len = sqrtf(ox * ox + oy * oy);
            float push = len > 0.0f ? (len + 2.0f * hud_px(ARROW_OUTLINE)) / len : 1.0f;
            grown[k] = {mid.x + ox * push, mid.y + oy * push};
        }
        push_triangle(grown[0], grown[1], grown[2], BLACK);
        push_triangle(corners[0], corners[1], corners[2], ARROW_FILL);
    }
    flush_batch();
}

// ---- hud_draw ----

// ---- the plant panel ----

// The open panel beside its plant, and over the plant a badge with the priority's initial, so
// the player sees which plant the panel speaks of. The chosen priority is marked by a ">" as
// well as its colour.
static void draw_plant_panel() {
    const Entity* plant = entity_get(plant_panel.plant);
    Rect r = plant_panel_rect();  // empty once its plant is gone
    if (!plant || plant_panel.plant < 0 || r.w <= 0.0f) return;
    draw_rect(r.x, r.y, r.w, r.h, &TOOLTIP_TINT);
    const char* name = "";
    for (const Tool& t : tool_table)
        if (t.kind == plant->kind) name = t.name;
    char growth[48];
    snprintf(growth, sizeof growth, "Growth %d/%d", (int)plant->growth_stage, (int)entity_stage_count(plant->kind));
    ui_set_text_size(20);
    Rect first = plant_panel_choice_rect(0);
    float row = first.h, baseline_lift = row * 0.3f;
    ui_text_shadowed(name, first.x, first.y - row - baseline_lift, text_shadow(), WHITE);
    ui_text_shadowed(growth, first.x, first.y - baseline_lift, text_shadow(), LIGHT_GREY);
    for (int32_t p = 0; p < TARGET_PRIORITY_COUNT; p++) {
        Rect c = plant_panel_choice_rect(p);
        bool chosen = plant->target_priority == p;
        bool hover = ui_point_in(pointer_x(), pointer_y(), c.x, c.y, c.x + c.w, c.y + c.h);
        char label[32];
        snprintf(label, sizeof label, "%s %s", chosen ? ">" : "  ", target_priority_names[p]);
        ui_text_shadowed(label, c.x, c.y + c.h - baseline_lift, text_shadow(), chosen || hover ? YELLOW : WHITE);
    }
    float w, h;
    ui_window_size(&w, &h);
    Vec2 at = camera_world_to_window(game.camera, plant->position, w, h);
    float side = 26.0f * a_scale() * 0.5f;
    float top = at.y - 0.5f * ENTITY_TILE * game.camera.zoom - side;
    const Color badge = {0, 0, 0, 0.75f};
    draw_rect(at.x - side / 2, top, side, side, &badge);
    char initial[2] = {target_priority_names[plant->target_priority % TARGET_PRIORITY_COUNT][0], 0};
    ui_text_draw(initial, at.x - ui_text_width(initial) / 2, top + side * 0.8f, YELLOW);
}

// Everything in window pixels but the tooltip and the pad's prompts, which come and go with
// the pointer: it changes with the money, a counter, the countdown's second or the camera
// (the lane arrows), and is laid over from the HUD's cached layer while it holds still.
static void draw_hud_steady() {
    use_screen_space();
    Vec2 pause = pause_button_centre();
    ui_icon_button_draw(PAUSE_CELL, pause.x, pause.y);
    Vec2 speed = hud_speed_button_centre();
    int32_t steps = game_steps_per_tick();
    int32_t cell = steps < SPEED_CELLS ? steps : SPEED_CELLS;
    ui_icon_button_draw(HudCell{SPEED_CELL_LEFT + SPEED_CELL_STEP * (float)(cell - 1), SPEED_CELL_TOP}, speed.x, speed.y);
    if (steps > SPEED_CELLS) {  // faster than the art draws: the three arrowheads, and the speed written under them
        char label[16];
        snprintf(label, sizeof label, "%dx", (int)steps);
        ui_set_text_size(20);
        ui_text_shadowed(label, speed.x - ui_text_width(label) / 2, speed.y + ui_icon_size() / 2 + line_height() * 0.5f, text_shadow(), YELLOW);
    }
    draw_plant_panel();
    draw_shop_bar();
    float baseline = hud_money_baseline();
    draw_money(baseline);
    draw_counters(baseline);
    draw_lane_arrows();
    if (game.phase == PHASE_GARDEN) {
        float window_w, window_h;
        ui_window_size(&window_w, &window_h);
        draw_countdown();
        draw_wave_preview(window_w);
    }
}

void hud_draw() {
    if (game_screen.paused || game_screen.game_over) {
        use_screen_space();
        return;
    }
    draw_reach_circle();
    draw_placement_preview();
    cached_layer_draw(&hud.layer, draw_hud_steady);
    use_screen_space();
    if (game.hovered_tool != -1 && game.selected_tool == -1) draw_shop_tooltip();
    prompts_field_draw();  // only after a pad press
}
