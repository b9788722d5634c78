// One step of a run: everything the simulation does in a step, in its one order, for every
// caller alike (the game screen, the replay viewer, the checker, the benchmarks, the soak).
//   1. the player's actions (tools, the shop, the plant panel's priority), the HUD's figures
//   2. the garden countdown and, when it runs out, the battle's start; or the battle's waves
//   3. the entities, then the effects (particles, splats)
//   4. the game-over test
// The step calls up into no screen: it returns what happened, and each caller turns that into
// banners, music and records as it wishes (a replay keeps no records; the checker shows nothing).
#pragma once

#include <cstdint>

#include "game/tools.h"

// What the player's step carries beside the actions, as the replay keeps it: the speed the
// player chose, whether the player had paused just before this step, and `count_gap`, how far
// the run's clock moved on beyond one a step since the last step, modulo 4 (paused frames
// count steps too, and the coins blink by the count). The live game's gap is 0: its paused
// steps moved the clock themselves (run_idle_step).
struct StepMarks {
    int32_t speed;
    bool paused_before;
    uint32_t count_gap;
};

// What one step did that the screens react to.
struct RunEvents {
    bool battle_began;     // the garden ran out (or the bell rang): wave_number is the new wave
    int32_t battle_track;  // with battle_began: the battle piece drawn for it (0 or 1)
    bool garden_began;     // the battle was won: the next garden phase began
    bool tool_unlocked;    // with garden_began: a plant or item became choosable
    bool tree_fell;        // the home tree's health went below 1: the run is over
};

enum { RUN_BATTLE_TRACKS = 2 };

// The run's phase as one number: it moves on when a battle begins and when a garden begins.
// Saving a phase as it begins, the recorder's keyframes and the checker's wave lines key on it.
int32_t run_phase_key();

// One step. `first_in_tick`: the first of the steps run for one tick of real time; the HUD's
// money counter catches up on those only, so it keeps real time at every speed (the view's
// figures only: the simulation is the same either way).
RunEvents run_step(const StepActions& actions, const StepMarks& marks, float dt, bool first_in_tick);
// A step the run stood paused: only its clock moves on, as the coins' blink beat does.
void run_idle_step();
bool run_over();  // the home tree has fallen

// ---- state ----

extern RunEvents run_events;  // the step's as it runs; wave_end notes an unlock in it

// ---- what the step needs from above, by name ----

// Set at start-up by the layers above (run_hooks_install in the screens); a member left null
// does nothing, so a headless program sets only what it needs (the checker sets the clips and
// no sounds) and gets the same run.
struct AnimGroup;
struct RunHooks {
    void (*play_sound)(const char* name);        // an effect, played once
    AnimGroup* (*anim_group)(const char* name);  // a sprite sheet's clips ("*.anm"), or null
};
extern RunHooks run_hooks;
void run_sound(const char* name);                // through the hook; nothing without one
AnimGroup* run_anim_group(const char* name);     // through the hook; null without one
