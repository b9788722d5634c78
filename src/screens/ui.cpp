// Widgets. Every control's behaviour and drawing go through the same placement call and the
// same hit helper (ui_point_in), so what lights up under the mouse is exactly what clicks.
// Text is measured in the UI font at the size the control selects; sprites come from
// "hud.png" at ui_scale × 0.25: icons are 64 pixels whatever the window size at the game's
// own interface size, and grow with a larger one.
#include "screens/ui.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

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

struct SettingsToggle {
    HudCell cell;     // "on" look; "off" one cell below
    float step;       // icons left of the music toggle's centre
    bool (*is_on)();
    void (*flip)();
};

static const SettingsToggle settings_toggles[] = {
    // cell              step  is_on                                        flip
    {{1152.0f, 0.0f}, 0.0f, [] { return Audio.music_volume > 0.0f; },
     [] { set_music_volume(Audio.music_volume > 0.0f ? 0.0f : settings.music_level); }},
    {{1280.0f, 0.0f}, 1.1f, [] { return Audio.sound_volume > 0.0f; },
     [] { set_sound_volume(Audio.sound_volume > 0.0f ? 0.0f : settings.sound_level); }},
    {{1024.0f, 0.0f}, 2.2f, [] { return App.fullscreen; },
     [] { set_fullscreen(!App.fullscreen); }},
};

// ---- state ----

UiState ui;
MenuFrame menu_frame;

// ---- helpers ----

static float icon_scale() { return ui_scale * 0.25f; }

// Selects a page text's pixel size, grown by the interface size, on the UI font; without a
// font (headless) every text measures 0.
static void select_size(uint32_t size) {
    if (ui.font) font_set_size(ui.font, ui_text_size(size));
}

static float line_height() {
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

static void draw_text(const char* text, float x, float y, const Color& colour) {
    if (!text || !ui.font) return;
    WideText wide = text_to_wide(text);
    text_draw(ui.font, x, y, wide, &colour, false);
    free(wide);
}

// The shared layout: (area_x, area_y, area_w, area_h) is the frame or the window.
static UiTextBox layout_in(const char* text, float y_fraction, float* running_position, float area_x, float area_y,
                           float area_w, float area_h) {
    if (y_fraction <= -1.0f && area_h > 0.0f)
        y_fraction = (line_height() * LINE_SPACING + area_h * *running_position) / area_h;
    UiTextBox box;
    box.w = measure_width(text);
    box.h = ui.font && text ? text_height(ui.font, text, -1) : 0.0f;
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
    if (!label) return;
    draw_text(label, b.x + LABEL_SHADOW * ui_size, b.y + LABEL_SHADOW * ui_size, ui_black);
    draw_text(label, b.x, b.y, enabled && mouse_in_text(b) ? ui_yellow : ui_white);
}

static void draw_hud_cell(HudCell cell, float x, float y) {
    Texture__Type* hud = load_texture("hud.png", nullptr, nullptr);
    Rect source = {cell.x, cell.y, cell.w, cell.h};
    draw_texture_ex(hud, x, y, icon_scale(), icon_scale(), 0.0f, nullptr, &source, &ui_white);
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

// The font's code units from UTF-8: two-byte sequences become their letter, any other byte
// keeps its value (ASCII, the game's own texts, comes through unchanged).
static WideText utf8_to_wide(const char* text) {
    size_t n = strlen(text);
    uint16_t* wide = (uint16_t*)malloc((n + 1) * sizeof(uint16_t));
    size_t out = 0;
    for (size_t i = 0; wide && i < n; i++) {
        uint8_t c = (uint8_t)text[i];
        if (c >= 0xC0 && c < 0xE0 && i + 1 < n && ((uint8_t)text[i + 1] & 0xC0) == 0x80) {
            wide[out++] = (uint16_t)((c & 0x1F) << 6 | ((uint8_t)text[i + 1] & 0x3F));
            i++;
        } else {
            wide[out++] = c;
        }
    }
    if (wide) wide[out] = 0;
    return wide;
}

void ui_text_shadowed(const char* text, float x, float baseline, float shadow, const Color& colour,
                      const Color& shadow_colour) {
    if (!ui.font || !text) return;
    WideText wide = utf8_to_wide(text);
    text_draw(ui.font, x + shadow, baseline + shadow, wide, &shadow_colour, false);
    text_draw(ui.font, x, baseline, wide, &colour, false);
    free(wide);
}

float ui_text_width(const char* text) {
    if (!ui.font || !text) return 0.0f;
    WideText wide = utf8_to_wide(text);
    float w = text_width(ui.font, wide, -1);
    free(wide);
    return w;
}

// ---- hit rules ----

// ---- text buttons ----

bool ui_text_button(const char* label, float y_fraction, uint32_t font_size, bool enabled) {
    select_size(font_size);
    return text_button_behaviour(ui_layout_text(label, y_fraction, &ui.frame_update_y), enabled);
}

void ui_text_button_draw(const char* label, float y_fraction, uint32_t font_size, bool enabled) {
    select_size(font_size);
    text_button_look(label, ui_layout_text(label, y_fraction, &ui.frame_draw_y), enabled);
}

bool ui_text_button_window(const char* label, float y_fraction, uint32_t font_size, bool enabled) {
    select_size(font_size);
    return text_button_behaviour(ui_layout_text_window(label, y_fraction, &ui.window_update_y), enabled);
}

void ui_text_button_draw_window(const char* label, float y_fraction, uint32_t font_size, bool enabled) {
    select_size(font_size);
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

void ui_toggle_icon_draw(HudCell cell, float x, float y, bool on) {
    if (!on) cell.y += HUD_CELL;
    draw_hud_cell(cell, x, y);
}

// ---- composites ----

void ui_settings_toggles(float right_x, float y) {
    for (const SettingsToggle& t : settings_toggles) {
        if (!ui_icon_hit(right_x - t.step * ui_icon_size(), y)) continue;
        t.flip();
    }
}

void ui_settings_toggles_draw(float right_x, float y) {
    for (const SettingsToggle& t : settings_toggles) ui_toggle_icon_draw(t.cell, right_x - t.step * ui_icon_size(), y, t.is_on());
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
    draw_text(number.c_str(), tx + 2.0f * size, ty + 2.0f * size, ui_black);
    draw_text(number.c_str(), tx, ty, ui_white);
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
