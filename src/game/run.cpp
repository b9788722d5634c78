// One step of a run, in its one order (see run.h). The events are gathered in a record of
// this module's own while the step runs, because the battle's end is found deep in the wave
// step (wave_end), which notes it here rather than calling up to a screen.
#include "game/run.h"

#include "anim/effects.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/waves.h"

// ---- state ----

RunEvents run_events;  // this step's; cleared as each step begins

// ---- the step ----

int32_t run_phase_key() { return game.wave_number * 2 + game.phase; }

// The garden ran out: the next wave's battle begins, with one of the two battle pieces. The
// piece is drawn from the game's generator, so the draw is part of the run (a replay draws it
// again at the same point).
static void battle_begin() {
    game.wave_number += 1;
    game.phase = PHASE_BATTLE;
    run_events.battle_began = true;
    run_events.battle_track = rng::rand() % RUN_BATTLE_TRACKS;
}

RunEvents run_step(const StepActions& actions, const StepMarks& marks, float dt, bool first_in_tick) {
    run_events = RunEvents{};
    game.step_count += marks.count_gap;  // the frames the player paused for, in a replay
    int32_t key = run_phase_key();

    player_actions_step(actions, dt, first_in_tick);
    if (game.phase == PHASE_GARDEN) {
        game.garden_timer -= dt;
        if (game.garden_timer <= 0.0f) battle_begin();
    } else if (game.phase == PHASE_BATTLE) {
        battle_step(dt);  // wave_end notes a won battle in run_events
    }
    entity_step_all(dt);
    particles_update(dt);
    decals_update(dt);

    // A garden begins only by a battle won; the key keeps the test the recorder's and the
    // checker's alike.
    run_events.garden_began = run_phase_key() != key && game.phase == PHASE_GARDEN;
    run_events.tree_fell = run_over();
    game.step_count++;
    return run_events;
}

void run_idle_step() { game.step_count++; }

bool run_over() { return game.home_tree_health < 1; }

// ---- hooks ----

RunHooks run_hooks;  // set at start-up; null members do nothing

void run_sound(const char* name) {
    if (run_hooks.play_sound) run_hooks.play_sound(name);
}

AnimGroup* run_anim_group(const char* name) { return run_hooks.anim_group ? run_hooks.anim_group(name) : nullptr; }
