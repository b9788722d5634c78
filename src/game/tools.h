// Player tools: every step takes the player's actions (the shop choice, the use of the held
// tool on the field, the tool put down) in world terms, and keeps the two values the HUD shows
// (the home tree's whole-number health and the catching-up money). The view turns the
// mouse, keys and pad into those actions (screens/hud.h) and moves the camera (screens/field_camera.h).
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "game/entity.h"
#include "game/level.h"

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
