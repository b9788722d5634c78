// Widgets. Every control's behaviour and drawing go through the same placement call and the
// same hit helper (ui_point_in), so what lights up under the mouse is exactly what clicks.
// Text is measured in the UI font at the size the control selects; sprites come from
// "hud.png" at ui_scale × 0.25: icons are 64 pixels whatever the window size at the game's
// own interface size, and grow with a larger one.
#include "screens/ui.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/process.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/window_state.h"
#include "assets/assets.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"

// ---- constants ----

static constexpr float LINE_SPACING = 1.3f;    // stacked labels, in line heights
static constexpr float LABEL_SHADOW = 5.0f;    // text-button shadow offset, pixels
static constexpr float HUD_CELL = 128.0f;      // "hud.png" cell edge; second looks lie one cell down

const Color ui_white = {1, 1, 1, 1};
const Color ui_yellow = {1, 1, 0, 1};
const Color ui_black = {0, 0, 0, 1};

// The settings toggles, right to left. Switching back on restores the level the Options page
// set (0.7 and 0.8 until it is used), not whatever was playing: the toggle is a mute switch.
static constexpr float TOGGLE_STEP = 1.1f;  // icons from one toggle's centre to the next

struct SettingsToggle {
    HudCell cell;     // "on" look; "off" one cell below
    bool (*is_on)();
    void (*flip)();
};

static const SettingsToggle settings_toggles[] = {
    // cell              is_on                                        flip
    {{1152.0f, 0.0f}, [] { return Audio.music_volume > 0.0f; },
     [] { set_music_volume(Audio.music_volume > 0.0f ? 0.0f : settings.music_level); }},
    {{1280.0f, 0.0f}, [] { return Audio.sound_volume > 0.0f; },
     [] { set_sound_volume(Audio.sound_volume > 0.0f ? 0.0f : settings.sound_level); }},
    {{1024.0f, 0.0f}, [] { return App.fullscreen; },
     [] { set_fullscreen(!App.fullscreen); }},
};
static_assert(std::size(settings_toggles) == UI_SETTINGS_TOGGLES);

// ---- state ----

UiState ui;
MenuFrame menu_frame;

// ---- helpers ----

static float icon_scale() { return ui_scale * 0.25f; }

static float line_height() {
    SizeMetrics m = font_metrics(ui.font);
    return m.ascender - m.descender;
}

// The shared layout: (area_x, area_y, area_w, area_h) is the frame or the window.
static UiTextBox layout_in(const char* text, float y_fraction, float* running_position, float area_x, float area_y,
                           float area_w, float area_h) {
    if (y_fraction <= -1.0f && area_h > 0.0f)
        y_fraction = (line_height() * LINE_SPACING + area_h * *running_position) / area_h;
    UiTextBox box;
    box.w = ui_text_width(text);
    box.h = ui_text_height(text);
    box.x = area_x + (area_w - box.w) / 2.0f;
    box.y = area_y + area_h * y_fraction;
    *running_position = y_fraction;
    return box;
}

// Text boxes hang above their baseline: [x, x + w) × [y − h, y).
static bool mouse_in_text(const UiTextBox& b) { return ui_mouse_in(b.x, b.y - b.h, b.x + b.w, b.y); }

static bool text_button_behaviour(const UiTextBox& b, bool enabled) {
    if (!enabled) return false;
    if (!ui_mouse_clicked_in(b.x, b.y - b.h, b.x + b.w, b.y)) return false;
    ui_play_click();
    return true;
}

static void text_button_look(const char* label, const UiTextBox& b, bool enabled) {
    ui_text_shadowed(label, b.x, b.y, LABEL_SHADOW * ui_size, enabled && mouse_in_text(b) ? ui_yellow : ui_white);
}

static void draw_hud_cell(HudCell cell, float x, float y) {
    Texture__Type* hud = load_texture("hud.png", nullptr, nullptr);
    Rect source = {cell.x, cell.y, cell.w, cell.h};
    draw_texture_ex(hud, x, y, icon_scale(), icon_scale(), 0.0f, nullptr, &source, &ui_white);
}

// The cell below while off; a toggle has no hover look.
static void toggle_icon_draw(HudCell cell, float x, float y, bool on) {
    if (!on) cell.y += HUD_CELL;
    draw_hud_cell(cell, x, y);
}

// ---- placement ----

void ui_window_size(float* w, float* h) {
    int iw = App.window_width, ih = App.window_height;
    if (App.window) SDL_GetWindowSize(App.window, &iw, &ih);
    *w = (float)iw;
    *h = (float)ih;
}

void ui_update_menu_frame() {
    float ww, wh;
    ui_window_size(&ww, &wh);
    float sx = ww / PAGE_WIDTH, sy = wh / PAGE_HEIGHT;
    menu_frame.scale = sx < sy ? sx : sy;
    menu_frame.w = PAGE_WIDTH * menu_frame.scale;
    menu_frame.h = PAGE_HEIGHT * menu_frame.scale;
    menu_frame.x = (ww - menu_frame.w) / 2.0f;
    menu_frame.y = (wh - menu_frame.h) / 2.0f;
}

UiTextBox ui_layout_text(const char* text, float y_fraction, float* running_position) {
    return layout_in(text, y_fraction, running_position, menu_frame.x, menu_frame.y, menu_frame.w, menu_frame.h);
}

UiTextBox ui_layout_text_window(const char* text, float y_fraction, float* running_position) {
    float ww, wh;
    ui_window_size(&ww, &wh);
    return layout_in(text, y_fraction, running_position, 0.0f, 0.0f, ww, wh);
}

// ---- plain text ----

void ui_set_text_size(uint32_t size) {
    if (ui.font) font_set_size(ui.font, ui_text_size(size));
}

void ui_text_draw(const char* text, float x, float baseline, const Color& colour) {
    ui_text_shadowed(text, x, baseline, 0.0f, colour);
}

void ui_text_shadowed(const char* text, float x, float baseline, float shadow, const Color& colour,
                      const Color& shadow_colour) {
    if (!ui.font || !text) return;
    WideText wide = text_to_wide(text);
    if (shadow > 0.0f) text_draw(ui.font, x + shadow, baseline + shadow, wide, &shadow_colour, false);
    text_draw(ui.font, x, baseline, wide, &colour, false);
    free(wide);
}

float ui_text_width(const char* text) {
    if (!ui.font || !text) return 0.0f;
    WideText wide = text_to_wide(text);
    float w = text_width(ui.font, wide, -1);
    free(wide);
    return w;
}

float ui_text_height(const char* text) { return ui.font && text ? text_height(ui.font, text, -1) : 0.0f; }

// ---- hit rules ----

// ---- text buttons ----

bool ui_text_button(const char* label, float y_fraction, uint32_t font_size, bool enabled) {
    ui_set_text_size(font_size);
    return text_button_behaviour(ui_layout_text(label, y_fraction, &ui.frame_update_y), enabled);
}

void ui_text_button_draw(const char* label, float y_fraction, uint32_t font_size, bool enabled) {
    ui_set_text_size(font_size);
    text_button_look(label, ui_layout_text(label, y_fraction, &ui.frame_draw_y), enabled);
}

bool ui_text_button_window(const char* label, float y_fraction, uint32_t font_size, bool enabled) {
    ui_set_text_size(font_size);
    return text_button_behaviour(ui_layout_text_window(label, y_fraction, &ui.window_update_y), enabled);
}

void ui_text_button_draw_window(const char* label, float y_fraction, uint32_t font_size, bool enabled) {
    ui_set_text_size(font_size);
    text_button_look(label, ui_layout_text_window(label, y_fraction, &ui.window_draw_y), enabled);
}

// ---- icons ----

bool ui_icon_button(float x, float y) {
    if (!ui_icon_hit(x, y)) return false;
    ui_play_click();
    return true;
}

void ui_icon_button_draw(HudCell cell, float x, float y) {
    if (ui_mouse_in_icon(x, y)) cell.y += HUD_CELL;
    draw_hud_cell(cell, x, y);
}

// ---- composites ----

Vec2 ui_settings_toggle_centre(float right_x, float y, int32_t k) {
    return Vec2{right_x - TOGGLE_STEP * (float)k * ui_icon_size(), y};
}

// Behaviour and drawing walk the same table through the same centre, in the same order.
void ui_settings_toggles(float right_x, float y) {
    for (int32_t k = 0; k < UI_SETTINGS_TOGGLES; k++) {
        Vec2 c = ui_settings_toggle_centre(right_x, y, k);
        if (ui_icon_hit(c.x, c.y)) settings_toggles[k].flip();
    }
}

void ui_settings_toggles_draw(float right_x, float y) {
    for (int32_t k = 0; k < UI_SETTINGS_TOGGLES; k++) {
        Vec2 c = ui_settings_toggle_centre(right_x, y, k);
        toggle_icon_draw(settings_toggles[k].cell, c.x, c.y, settings_toggles[k].is_on());
    }
}

// 0.85 of the height is where the dim overlay's bottom band begins; the row's centres stand 0.6
// icons above it and the music toggle's 0.6 icons in from the right edge.
Vec2 ui_overlay_toggles_at() {
    float w, h;
    ui_window_size(&w, &h);
    float icon = ui_icon_size();
    return Vec2{w - 0.6f * icon, 0.85f * h - 0.6f * icon};
}

void ui_counter_badge_draw(Texture__Type* texture, float x, float y, float scale, float size, Rect source,
                           int32_t value) {
    if (ui.font) font_set_size(ui.font, (uint32_t)(15.0f * size));  // size already carries the interface size
    const Color shadow = {0, 0, 0, 0.35f};
    draw_texture_ex(texture, x + 2.0f * size, y + 2.0f * size, scale, scale, 0.0f, nullptr, &source, &shadow);
    draw_texture_ex(texture, x, y, scale, scale, 0.0f, nullptr, &source, &ui_white);

    String number = {};
    string_append_grouped(&number, value);
    // 83.2 = 0.65 of a 128-pixel cell: the number starts just past the picture's right edge.
    float tx = x + scale * 83.2f;
    float ty = y + line_height() * 0.25f;
    ui_text_shadowed(number.c_str(), tx, ty, 2.0f * size, ui_white);
    number.free();
}

void ui_dim_overlay_draw() {
    float ww, wh;
    ui_window_size(&ww, &wh);
    const Color dim = {0, 0, 0, 0.7f};
    draw_rect(0.0f, 0.0f, ww, wh, &dim);
    float band = 0.15f * wh;
    draw_rect(0.0f, 0.0f, ww, band, &ui_black);
    draw_rect(0.0f, 0.85f * wh, ww, band, &ui_black);
}

// ---- sound ----

void ui_play_click() { play_sound(load_sound("click.wav", nullptr, nullptr), 0); }
