// `velderwick --verify FILE`: a replay played headless (no window, no sound) as fast as it
// goes, each wave's state hash and the last one held to the recorded ones.
#include "app/replay_verify.h"

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdio>

#include "anim/effects.h"
#include "assets/pack.h"
#include "core/process.h"
#include "core/step.h"
#include "game/level.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "game/run.h"
#include "game/run_state.h"
#include "game/tools.h"

// The engine reports what it loads on stdout; the checker's answer is its one line there.
struct QuietStdout {
    int saved = -1;
    void begin() {
        fflush(stdout);
        saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) dup2(null, STDOUT_FILENO), close(null);
    }
    void end() {
        fflush(stdout);
        if (saved >= 0) dup2(saved, STDOUT_FILENO), close(saved);
        saved = -1;
    }
};

int replay_verify(const char* path) {
    QuietStdout quiet;
    quiet.begin();
    App.base_path = SDL_GetBasePath();
    load_pack();
    // What the simulation needs without a renderer: the effects' clips and routines, and the
    // field built from its picture's sizes.
    particle_group = load_anim_group("particles.anm", nullptr, nullptr);
    decal_group = load_anim_group("decals.anm", nullptr, nullptr);
    particle_tables_init();
    level_load_hook = level_load_headless;
    run_hooks.anim_group = [](const char* name) { return load_anim_group(name, nullptr, nullptr); };  // no sounds

    ReplayRecord record = {};
    ReplayInfo info = {};
    ReplayPlayer player = {};
    char why[REPLAY_WHY_BYTES] = "";
    int status = 0;
    uint64_t diverged_wave = 0;
    bool loaded = replay_file_load(path, &record, &info);
    if (!loaded) snprintf(why, sizeof why, "%s", info.why);
    bool ok = loaded && replay_seek(&player, &record, 0, why, sizeof why);
    uint32_t line = 1;
    StepActions actions;
    StepMarks marks;
    while (ok && status == 0 && replay_next(&player, &actions, &marks)) {
        RunEvents events = run_step(actions, marks, STEP_SECONDS, true);
        if (!events.garden_began) continue;
        // Wave lines past the first are the garden phases' starts, in order, then the end.
        if (line + 1 >= record.lines.count || record.lines.items[line].step != player.step ||
            record.lines.items[line].hash != run_state_simulation_hash()) {
            status = 1;
            diverged_wave = (uint64_t)game.wave_number;
        }
        line++;
    }
    if (ok && status == 0 && player.failed) {
        ok = false;
        snprintf(why, sizeof why, "damaged (its actions)");
    }
    if (ok && status == 0 && (line + 1 != record.lines.count ||
                              record.lines.items[record.lines.count - 1].hash != run_state_simulation_hash())) {
        status = 1;
        diverged_wave = (uint64_t)game.wave_number;
    }
    quiet.end();

    if (!ok) {
        printf("[Replay]: %s: %s\n", path, why);
        status = 2;
    } else if (status == 1) {
        printf("%s: diverges in wave %llu (at step %llu of %llu)\n", path, (unsigned long long)diverged_wave,
               (unsigned long long)player.step, (unsigned long long)record.steps);
    } else {
        printf("%s: %d waves, %d kills, %llu steps: ok\n", path, info.wave, info.kills, (unsigned long long)record.steps);
    }
    record.free();
    return status;
}
