// The HUD's input: each step of a running game turns the mouse, the keys and the pad into the
// step's actions in world terms (StepActions), beside the HUD that draws the same squares.
// The view's own part happens here too and never reaches the simulation: the slot under the
// pointer, the pause button, the camera, the pad's field cursor, the plant panel and the
// pointer's picture.
//
// Sections: helpers · the plant panel · the pad's cursor · the step.
#include "screens/hud.h"

#include <SDL.h>

#include <cmath>

#include "core/process.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/tools.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/settings.h"
#include "render/frame.h"
#include "screens/field_camera.h"

// ---- constants ----

static const float ICON_SIDE = 128.0f;  // "hud.png" cells, pixels
static const float PANEL_WIDTH = 200.0f, PANEL_ROW = 28.0f, PANEL_PAD = 8.0f;  // window pixels at the usual ui_scale of 2

// ---- state ----

PlantPanel plant_panel = {-1};
const char* const target_priority_names[TARGET_PRIORITY_COUNT] = {"Nearest", "First", "Strongest", "Weakest"};
static_assert(ACTION_SLOT_9 - ACTION_SLOT_1 + 1 == TOOL_COUNT, "a key for every shop slot");

// ---- helpers ----

static void window_size(float* w, float* h) {
    int iw = App.window_width, ih = App.window_height;  // headless: the configured size
    if (App.window) SDL_GetWindowSize(App.window, &iw, &ih);
    *w = (float)iw;
    *h = (float)ih;
}

// Half-open, like every hit test of the interface: left and top inside, right and bottom not.
static bool point_in_rect(float x, float y, const Rect& r) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

static float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The plant under world point (x, y), the way every item finds its target: a 1 x 1 box query.
static int64_t plant_under(float x, float y) { return entity_query_box(x, y, 1.0f, 1.0f, CAT_PLANT); }

// ---- the plant panel ----

static float panel_scale() { return ui_scale * 0.5f; }

// The panel's plant while it is still a living shooting plant, else null. Asking changes
// nothing: the step closes a panel whose plant is gone (plant_panel_check).
static const Entity* panel_plant() {
    const Entity* plant = entity_get(plant_panel.plant);
    if (!plant || plant->category != CAT_PLANT || !plant_shoots(plant->kind) || plant->state == STATE_DEAD) return nullptr;
    return plant;
}

static void plant_panel_check() {
    if (!panel_plant()) plant_panel.plant = -1;
}

Rect plant_panel_rect() {
    const Entity* plant = panel_plant();
    if (!plant) return Rect{};
    float w, h, s = panel_scale();
    window_size(&w, &h);
    Vec2 at = camera_world_to_window(game.camera, plant->position, w, h);
    float pw = PANEL_WIDTH * s, ph = (PANEL_ROW * (float)PLANT_PANEL_ROWS + 2 * PANEL_PAD) * s;
    float beside = 0.5f * ENTITY_TILE * game.camera.zoom + 8.0f * s;
    float x = at.x + beside + pw <= w ? at.x + beside : at.x - beside - pw;
    float y = clampf(at.y - ph / 2, 0.0f, h - ph > 0.0f ? h - ph : 0.0f);
    return Rect{x, y, pw, ph};
}
Rect plant_panel_choice_rect(int32_t p) {
    Rect r = plant_panel_rect();
    float s = panel_scale();
    return Rect{r.x + PANEL_PAD * s, r.y + (PANEL_PAD + PANEL_ROW * (float)(2 + p)) * s, r.w - 2 * PANEL_PAD * s, PANEL_ROW * s};
}

// The panel's share of a step: opening, choosing, closing. True when it took the press, so
// nothing else in the step acts on it.
static bool plant_panel_input(float px, float py, StepActions* a) {
    plant_panel_check();
    const Entity* open = panel_plant();
    if (open) {
        if (mouse_pressed(MOUSE_RIGHT) || pad_pressed(PAD_B)) {
            plant_panel.plant = -1;
            return false;  // the right press still drops a tool in hand, as ever
        }
        int32_t chosen = -1;
        for (int32_t p = 0; p < TARGET_PRIORITY_COUNT; p++)
            if (pointer_pressed() && point_in_rect(px, py, plant_panel_choice_rect(p))) chosen = p;
        if (chosen >= 0) play_sound_named("click.wav");
        else if (key_pressed(KEY_TAB)) chosen = (open->target_priority + 1) % TARGET_PRIORITY_COUNT;
        if (chosen >= 0) {
            a->set_priority = true;
            a->priority_plant = (uint32_t)plant_panel.plant;
            a->priority = (uint8_t)chosen;
        }
        if (pointer_pressed() && point_in_rect(px, py, plant_panel_rect())) return true;
    }
    if (!pointer_pressed() || game.selected_tool != -1 || game.hovered_tool != -1) return false;
    // A press on the field with nothing in hand: a shooting plant under it opens its panel,
    // anything else closes the panel.
    Vec2 at = pointer_to_world(px, py);
    int64_t index = plant_under(at.x, at.y);
    const Entity* plant = entity_get(index);
    plant_panel.plant = plant && plant_shoots(plant->kind) && plant->state != STATE_DEAD ? index : -1;
    return false;
}

// ---- the pad's cursor ----

// LB/RB: the previous or next slot that can be chosen now, from the one in hand (or from
// either end with none), as its number key would choose it. 0: no shoulder, or none to choose.
static uint32_t pad_shoulder_slot() {
    int32_t dir = pad_pressed(PAD_RIGHT_SHOULDER) ? 1 : pad_pressed(PAD_LEFT_SHOULDER) ? -1 : 0;
    if (dir == 0) return 0;
    int32_t from = game.selected_tool >= 0 ? game.selected_tool : dir > 0 ? -1 : TOOL_COUNT;
    for (int32_t step = 1; step <= TOOL_COUNT; step++) {
        int32_t i = ((from + dir * step) % TOOL_COUNT + TOOL_COUNT) % TOOL_COUNT;
        if (i == game.selected_tool) return 0;  // the one in hand is the only choice: keep it
        if (tool_selectable(i)) return 1u << i;
    }
    return 0;
}

// The pad's cursor drifts to the centre of the tile under it when slow, and the d-pad moves
// it one tile; both in the camera's terms, so the cursor lands where tiles are drawn.
static PadVec tile_centre_at(PadVec p, int32_t dx, int32_t dy) {
    float w, h;
    window_size(&w, &h);
    Vec2 world = pointer_to_world_ex(p.x, p.y, w, h);
    float col = floorf(world.x / TILE_UNITS) + (float)dx, row = floorf(world.y / TILE_UNITS) + (float)dy;
    Vec2 centre = {(col + 0.5f) * TILE_UNITS, (row + 0.5f) * TILE_UNITS};
    Vec2 back = camera_world_to_window(game.camera, centre, w, h);
    return PadVec{back.x, back.y};
}

static PadVec snap_to_tile(PadVec p) {
    for (int32_t i = 0; i < TOOL_COUNT; i++)
        if (point_in_rect(p.x, p.y, shop_slot_rect(i))) return p;  // the shop is not the field
    return tile_centre_at(p, 0, 0);
}

static PadVec step_one_tile(PadVec p, int32_t dx, int32_t dy) { return tile_centre_at(p, dx, dy); }

static void pad_field_cursor_step(float dt) {
    float w, h;
    window_size(&w, &h);
    pad_cursor_step(dt, w, h, PadCursorHooks{snap_to_tile, step_one_tile});
}

// The pointer shows the item in hand (its icon from the shop), or the plain pointer for a plant.
void hud_cursor_update(const StepActions& a) {
    if (a.drop || game.selected_tool == -1) return;
    int32_t i = game.selected_tool;
    if (i >= TOOL_FERTILIZER) {
        cursor.kind = CURSOR_CUSTOM;
        cursor.texture = nullptr;  // "hud.png"
        cursor.source = Rect{ICON_SIDE + ICON_SIDE * (float)i, 384.0f, ICON_SIDE, ICON_SIDE};
        cursor.offset = Vec2{0, 0};
    } else {
        cursor.kind = CURSOR_POINTER_ALT;
        cursor.texture = nullptr;
        cursor.source = Rect{0, 0, 0, 0};
        cursor.offset = Vec2{0, 0};
    }
}

// ---- the step ----

bool hud_input_step(float dt, StepActions* out) {
    *out = StepActions{};
    game.hovered_tool = -1;
    plant_panel_check();

    Vec2 pause = pause_button_centre();
    if (ui_icon_hit(pause.x, pause.y)) {  // the HUD draws it with the same square
        play_sound_named("click.wav");    // as every icon button's click
        return false;
    }

    // Fast-forward's extra steps leave the view alone: the camera and the counter move once
    // per tick of real time, so the player steers them at the same pace at every speed.
    if (App.step_in_tick == 0) {
        camera_step(dt);
        pad_field_cursor_step(dt);
    }

    // The pointer is the mouse or the pad's cursor, A a left press: pad play makes the same
    // actions mouse play does, so a run played by pad replays the same.
    float px = pointer_x(), py = pointer_y();
    StepActions& a = *out;
    for (int32_t i = 0; i < TOOL_COUNT; i++) {
        if (point_in_rect(px, py, shop_slot_rect(i))) {
            game.hovered_tool = i;
            if (pointer_pressed()) {
                a.slots |= 1u << i;
                continue;
            }
        }
        if (action_pressed((KeyAction)(ACTION_SLOT_1 + i))) a.slots |= 1u << i;
    }
    a.slots |= pad_shoulder_slot();
    bool on_panel = plant_panel_input(px, py, &a);
    // A click on a slot or on the plant panel never also acts on the field behind it.
    a.use = !on_panel && game.hovered_tool == -1 && pointer_pressed();
    if (a.use) a.use_at = pointer_to_world(px, py);
    a.drop = mouse_pressed(MOUSE_RIGHT) || pad_pressed(PAD_B);
    a.sweep = pointer_down();
    if (a.sweep) a.sweep_at = pointer_to_world(px, py);
    // X rings the bell in the garden: the bell chosen as with its key, then used as a click.
    if (pad_pressed(PAD_X) && game.phase == PHASE_GARDEN && tool_selectable(TOOL_SUMMONING_BELL)) {
        if (game.selected_tool != TOOL_SUMMONING_BELL) a.slots |= 1u << TOOL_SUMMONING_BELL;
        a.use = true;
        a.use_at = pointer_to_world(px, py);
    }
    return true;
}
