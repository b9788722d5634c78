// Immediate-mode widgets: every control is a pair of stateless calls, the behaviour (from a
// screen's fixed-step update: hit test and click) and the drawing (from its draw: picture and
// hover look). Both recompute the control's rectangle from the same arguments through one
// hit helper, so a screen must make the same calls, with the same arguments, in the same
// order in both passes. Nothing is registered or kept between frames.
#pragma once

#include <cstdint>

#include "render/frame.h"
#include "render/renderer.h"

struct Texture__Type;
struct TrueTypeFont__Type;

// ---- state ----

// Filled by the menu's start-up before the first frame; lives until shut-down.
struct UiState {
    TrueTypeFont__Type* font;  // "helsinki.ttf", sizes 20, 30, 35, 40, 50, 100 baked for 32..126 and "×"
    // Running line positions, fractions of the frame's or window's height: where the last
    // stacked label went. Draw and update keep their own, and so do frame and window columns,
    // so the two passes (and a menu and an overlay) never push each other's lines down.
    float frame_draw_y;
    float frame_update_y;
    float window_draw_y;
    float window_update_y;
};
extern UiState ui;

// The page (PAGE_WIDTH × PAGE_HEIGHT, render/frame.h) fitted into the window (letterboxed,
// centred). Recomputed at the start of every menu step; menu artwork is drawn with its scale,
// widgets are not.
struct MenuFrame {
    float x, y, w, h;  // window pixels
    float scale;       // min(window width / PAGE_WIDTH, window height / PAGE_HEIGHT)
};
extern MenuFrame menu_frame;

// A source cell of "hud.png" in texture pixels. A control's second look (hovered, or
// switched off) lies directly below: same x, y + 128.
struct HudCell {
    float x, y;
    float w = 128.0f, h = 128.0f;
};

// ---- colours ----

extern const Color ui_white;   // labels
extern const Color ui_yellow;  // hovered labels
extern const Color ui_black;   // text shadows

// ---- placement ----

// A laid-out text line: (x, y) is the left end of its baseline, w and h its measured box.
struct UiTextBox {
    float x, y, w, h;
};

void ui_window_size(float* w, float* h);  // the window's client size; headless: App's configured size
void ui_update_menu_frame();              // menu_frame from the current window size
// A line centred in the frame. y_fraction ≤ −1 puts it 1.3 line heights (of the current
// size) under the line at *running_position; the running position becomes its fraction.
UiTextBox ui_layout_text(const char* text, float y_fraction, float* running_position);
UiTextBox ui_layout_text_window(const char* text, float y_fraction, float* running_position);  // the window in place of the frame

// ---- plain text ----

// Every text a screen draws or measures goes through these (or the buttons below): UTF-8 at the
// font's current size, decoded by the render layer's one decoder (text_to_wide), so a text looks
// the same on every page. A letter the font does not bake (and U+FFFD, which stands for broken
// bytes) draws as nothing. Nothing is drawn, and every measure is 0, without a font or a text.
void ui_set_text_size(uint32_t size);  // a page text's size (ui_text_size) on the UI font
void ui_text_draw(const char* text, float x, float baseline, const Color& colour);
// With a drop shadow `shadow` pixels down and right, drawn first; a shadow of 0 draws none.
void ui_text_shadowed(const char* text, float x, float baseline, float shadow, const Color& colour,
                      const Color& shadow_colour = ui_black);
float ui_text_width(const char* text);   // the widest line
float ui_text_height(const char* text);  // line height × lines

// ---- hit rules ----

// The hit rules every control uses (ui_point_in and its kin, ui_icon_size, ui_icon_hit) live
// with the interface scale in render/frame.h, where the game's own HUD squares use them too.

// ---- text buttons (frame-relative, then window-relative) ----

// True on a left click inside [x, x + w) × [y − h, y) (y the baseline) when enabled; plays
// the click. A disabled label is a caption: it never clicks and never turns yellow.
bool ui_text_button(const char* label, float y_fraction, uint32_t font_size, bool enabled);
void ui_text_button_draw(const char* label, float y_fraction, uint32_t font_size, bool enabled);  // null label: nothing drawn, column still advances
bool ui_text_button_window(const char* label, float y_fraction, uint32_t font_size, bool enabled);
void ui_text_button_draw_window(const char* label, float y_fraction, uint32_t font_size, bool enabled);

// ---- icons from "hud.png", drawn at ui_scale × 0.25 ----

bool ui_icon_button(float x, float y);                         // ui_icon_hit, and plays the click
void ui_icon_button_draw(HudCell cell, float x, float y);      // the cell below while hovered

// ---- composites ----

// The music, sound and fullscreen toggles: one table in ui.cpp says each one's cell, what it
// reads and what it flips. They stand in a row leftwards from the music icon centred on
// (right_x, y), 1.1 icons apart, k = 0 music, 1 sound, 2 fullscreen. A click switches music
// between 0 and 0.7, sound between 0 and 0.8 (back on restores the Options page's level, those
// two until it is used) or the window's fullscreen state; they play no click. The title page
// puts the row in its frame's top right, the pause overlay at ui_overlay_toggles_at.
enum { UI_SETTINGS_TOGGLES = 3 };
Vec2 ui_settings_toggle_centre(float right_x, float y, int32_t k);
void ui_settings_toggles(float right_x, float y);
void ui_settings_toggles_draw(float right_x, float y);
Vec2 ui_overlay_toggles_at();  // the pause overlay's music toggle centre: bottom right, just above the dim overlay's band

// A picture (texture's source region at scale, with a soft shadow offset 2 × size) and the
// value with thousands separators to its right, at font size truncate(15 × size).
void ui_counter_badge_draw(Texture__Type* texture, float x, float y, float scale, float size, Rect source,
                           int32_t value);
void ui_dim_overlay_draw();  // black at 0.7 over the window, opaque bands over the top and bottom 15 %

// ---- sound ----

void ui_play_click();  // "click.wav" once; a refusal prints the line and the click still counts
