// HUD and shop panel, in window pixels over the field: the pause button, the nine-slot shop
// bar (icons, frames, prices), the money, the three counters (home tree health, wave,
// enemies defeated) and the tooltip of the hovered slot; and, beside the drawing, the input of
// the same squares (hud_input.cpp), which turns each running step's input into its actions.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "game/tools.h"
#include "render/layer.h"
#include "render/renderer.h"

// ---- state ----

struct HudState {
    // Everything in window pixels but the tooltip and the prompts, drawn once and laid over
    // the frames after while it holds still (render/layer.h).
    CachedLayer layer;
};
extern HudState hud;

// ---- input (each step of a running game) ----

// The view's part of the step (the hovered slot, the camera, the pad's cursor, the plant panel)
// and the step's actions from the mouse, the keys and the pad. False when the pause button was
// pressed: the caller pauses, and nothing of the step acts.
bool hud_input_step(float dt, StepActions* out);
// After the step: the pointer shows the item in hand (left alone when nothing is, or it was put down).
void hud_cursor_update(const StepActions& actions);

// ---- the panel of a placed shooting plant (view only: the simulation never reads it) ----

// Clicking a placed daisy, bell plant or rocket plant with nothing in hand opens a small panel
// beside it: its kind, its growth and its target priority, changed by a click on one of the
// four or by Tab (the next one). A click elsewhere on the field, a right click or B closes it,
// and so does the step after its plant is gone. The change is a step action, so replays carry
// it. Closed by game_start.
struct PlantPanel {
    int64_t plant;  // pool index, -1 closed
};
extern PlantPanel plant_panel;
enum { PLANT_PANEL_ROWS = 2 + TARGET_PRIORITY_COUNT };  // kind, growth, then one row per priority
Rect plant_panel_rect();                   // window pixels, right of the plant (left when no room); empty when its plant is gone
Rect plant_panel_choice_rect(int32_t p);   // the row of TargetPriority p, inside the panel
extern const char* const target_priority_names[TARGET_PRIORITY_COUNT];  // "Nearest", "First", ...

// ---- drawing ----

void hud_draw();           // placement marker (world space), then everything in window pixels
void draw_shop_bar();      // nine slots: backing, icon (normal, greyed or locked), turned frame, price
void draw_shop_tooltip();  // the hovered slot's name, cost and description in a nine-piece frame
// A slot's frame, centred on (x, y), at the scale and turn given, tinted: the ring of its
// "hud.png" cell only, since the rest of the cell is clear.
struct Texture__Type;
void draw_slot_frame(Texture__Type* hud, float x, float y, float scale, float angle, const Color* tint);

// ---- layout (shared with the tests) ----

// The shop's and the pause button's squares, in window pixels at the interface size in use:
// the drawing and the input both take them from here, so the picture and the click agree.
Rect shop_slot_rect(int32_t i);  // half-open square of slot i
Vec2 pause_button_centre();      // the HUD's pause icon, top-right of the window

float hud_money_baseline();      // baseline of the money line; the counters hang below it
Vec2 hud_speed_button_centre();  // one icon and a tenth left of the pause button's centre
// The tooltip's text box for a slot, margins included: locked slots show "??????" and the
// wave that unlocks them; the frame drawn around it is at least two corners wide and high.
Vec2 shop_tooltip_size(int32_t slot);

// ---- garden countdown, next-wave preview and lane arrows (layout shared with the tests) ----

// "m:ss" of the whole seconds left, rounded up; "0:00" at or below zero.
void hud_countdown_text(float seconds, String* out);
bool hud_countdown_warning(float seconds);  // the last ten seconds, drawn yellow
Rect hud_countdown_area();                 // what "Wave N in m:ss" covers, shadows included

enum { PREVIEW_MAX_KINDS = 5 };
struct PreviewGroup {
    int32_t kinds[PREVIEW_MAX_KINDS];  // EntityKind values in the order the group's bag holds them
    int32_t kind_count;
    int32_t count;                     // enemies the group will send, exactly as wave_prepare drew it
};
// The coming wave, one entry per group that will send anyone. Each enemy's kind is drawn from
// its group's bag only as it appears, so the exact figure is per group, with the kinds it mixes.
int32_t hud_wave_preview(PreviewGroup out[]);

// Where the preview goes: under the countdown and the buttons, right of the shop bar, inside
// the window, above the band the lane arrows keep to.
Rect hud_preview_area(float window_w);

enum { PREVIEW_MAX_GROUPS = 8, PREVIEW_MAX_ITEMS = PREVIEW_MAX_GROUPS * (PREVIEW_MAX_KINDS + 1) };
struct PreviewItem {
    Rect box;       // window pixels: an icon's square, or a group's count with its shadow
    int32_t kind;   // EntityKind of an icon; -1 for the count
    int32_t group;  // index into the groups laid out
};
struct PreviewLayout {
    float icon;          // icon edge, pixels
    int32_t rows;        // rows the area holds at that edge
    int32_t item_count;
    PreviewItem items[PREVIEW_MAX_ITEMS];
};
// Whole groups flow left to right along the rows: one row of full-sized icons while they fit,
// then a little smaller, then two rows. A group that would not fit even at the smallest icons
// is left out rather than drawn over something else.
void hud_wave_preview_layout(const PreviewGroup groups[], int32_t n, Rect area, PreviewLayout* out);

struct EdgeArrow {
    Vec2 at;      // centre, window pixels
    float angle;  // radians, pointing from the view towards the marker
};
// The arrow for a lane's marker (world units) at the current camera: false when the marker
// is in view. The arrow stays inside the field and the window's edge band, clear of the shop
// bar, the buttons, the next wave's row and the counters.
bool hud_lane_arrow(Vec2 marker, float window_w, float window_h, EdgeArrow* out);
