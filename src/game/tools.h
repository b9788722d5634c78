// Player tools and the field camera: every step turns the player's input into the camera's
// movement, the shop choice and the use of the held tool on the field, and keeps the two
// values the HUD shows (the home tree's whole-number health and the catching-up money).
#pragma once

#include <cstdint>

#include "game/entity.h"
#include "game/level.h"
#include "render/renderer.h"

// ---- tools (indexed like the shop slots) ----

enum ToolId : int32_t {
    TOOL_DAISY = 0,
    TOOL_BRAMBLE = 1,
    TOOL_HEDGE_WALL = 2,
    TOOL_MISSILE_BELL = 3,
    TOOL_ROCKET_PLANT = 4,
    TOOL_FERTILIZER = 5,
    TOOL_INSTA_GROW = 6,
    TOOL_SHOVEL = 7,
    TOOL_SUMMONING_BELL = 8,
    TOOL_COUNT
};

struct Tool {
    const char* name;
    const char* description;
    int32_t cost;
    int32_t unlock_wave;  // choosable once waves_completed >= it
    int32_t kind;         // EntityKind the tool places; 0 for items
};

extern const Tool tool_table[TOOL_COUNT];  // compiled in; the shop shows names and descriptions

// ---- shop and pause-button geometry (window pixels) ----

Rect shop_slot_rect(int32_t i);  // half-open square of slot i
Vec2 pause_button_centre();      // the HUD's pause icon, top-right of the window

// ---- the field camera's kept matrices ----

// Copies of the projection and view of the last drawn field frame, written by the field
// drawing; pointer_to_world inverts them, so a click lands where the player saw it.
struct FieldView {
    float projection[16];  // column-major
    float view[16];
    bool kept;             // false until the field has been drawn once
};
extern FieldView field_view;

// ---- what a step takes from the player ----

// The player's part of one step in world terms: the shop slots chosen, where the held tool
// was used, whether it was put down, and where the held left button swept for coins. The live
// game reads it from the input; a replay hands back the recorded one, so the same actions make
// the same run whatever the window, the camera or the device they came from.
struct StepActions {
    uint32_t slots;  // bit i: shop slot i chosen (clicked, or its key pressed), taken in slot order
    bool use;        // a left press on the field: the held tool acts at use_at
    bool drop;       // a right press: the held tool is put down
    bool sweep;      // the left button held: coins under sweep_at are picked up
    Vec2 use_at, sweep_at;  // world units
    bool set_priority;        // the plant at pool index priority_plant takes `priority` (TargetPriority)
    uint32_t priority_plant;
    uint8_t priority;
};
extern StepActions step_actions;  // this step's; the coins read the sweep from it

// ---- operations ----

// The simulation's part of the player's step (run_step's first): the actions taken in order,
// the tree's health, and the money counter for the HUD when `counter_moves`.
void player_actions_step(const StepActions& actions, float dt, bool counter_moves);
bool tool_selectable(int32_t i);   // affordable, unlocked and allowed now (the bell only in the garden)
void tool_try_select(int32_t i);   // choose or drop tool i, if tool_selectable
void tool_use(Vec2 p);             // use the held tool at world point p
bool can_place(int32_t col, int32_t row);
bool can_fertilize(float x, float y);
bool can_insta_grow(float x, float y);
void camera_step(float dt);        // pan, keys, drag, wheel and Q/E zoom with easing
// The camera's one map between world units and window pixels (window w × h): the camera's
// centre at the window's centre, `zoom` pixels to a world unit, y downwards in both. The
// field drawing's matrices, the pointer before the first frame and the HUD's lane arrows all
// come from here.
void camera_matrices(const Camera& cam, float window_w, float window_h, float projection[16], float view[16]);
Vec2 camera_world_to_window(const Camera& cam, Vec2 world, float window_w, float window_h);
Vec2 camera_window_to_world(const Camera& cam, Vec2 window, float window_w, float window_h);
// The world point under window point (mx, my) as the last drawn frame showed it. Before the
// first field frame, the camera's own centre and zoom stand in for the kept matrices.
Vec2 pointer_to_world(float mx, float my);
Vec2 pointer_to_world_ex(float mx, float my, float window_w, float window_h);
