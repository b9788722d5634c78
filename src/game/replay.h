// A run's record, for watching it again: the actions of every step it ran (in world terms,
// see StepActions), a line per wave with the state's hash, the complete state at the start of
// every garden phase (a keyframe, as the saved run keeps it) and the money and the tree's
// health every second. The simulation is deterministic, so the first keyframe and the actions
// bring back every later step exactly; the other keyframes let a viewer jump to any wave, and
// the hashes let a checker prove the run plays again as it was played.
//
// The live game records into `replay_record`; the record goes into the saved run, so a
// continued run goes on recording, and into a replay file when the run ends (screens layer).
// A ReplayPlayer hands the recorded actions back step by step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_stream.h"
#include "core/containers.h"
#include "game/level.h"
#include "game/run.h"
#include "game/tools.h"

enum { REPLAY_RECORD_VERSION = 1, REPLAY_SAMPLE_STEPS = 60 };

// One per garden phase begun (the first at step 0) and one when the run ends.
struct WaveLine {
    uint64_t step;          // steps run before it
    int32_t wave;           // game.wave_number: battles begun
    int32_t waves_won;
    int32_t money;
    int32_t tree_health;
    int32_t kills;
    int32_t plants[PLANT_KIND_SLOTS];       // living plants by kind ([0] unused)
    int32_t plant_kills[PLANT_KIND_SLOTS];  // game.plant_kills then
    uint64_t hash;          // run_state_simulation_hash
};

struct Keyframe {
    uint64_t step;
    uint64_t actions_at;    // where the step's actions begin in the stream
    Array<uint8_t> state;   // run_state_write's bytes
};

struct ReplaySample {
    int32_t money, tree_health;
};

struct ReplayRecord {
    bool recording;           // the live game adds to it
    uint64_t steps;           // steps recorded
    Array<uint8_t> actions;   // the action stream (replay.cpp says how it is coded)
    Array<WaveLine> lines;
    Array<Keyframe> keyframes;
    Array<ReplaySample> samples;  // every REPLAY_SAMPLE_STEPS steps, from step 0
    // The stream's coder: steps without actions since the last token, the last sweep point,
    // the speed last written.
    uint64_t idle;
    Vec2 last_sweep;
    int32_t last_speed;
    int32_t phase_key;        // wave_number * 2 + phase at the last step, to see a phase begin
    uint64_t last_count;      // game.step_count the last step recorded ran at (mod 4 is what counts)

    void free();
};
extern ReplayRecord replay_record;

// ---- recording (the live game) ----

// A new run at step 0: the first line and keyframe. Recording goes on until replay_record_end.
void replay_record_begin();
// After each step the simulation ran (run_step), with the actions it took, the marks, and
// whether a garden began in it (a wave line and a keyframe are taken then).
void replay_record_step(const StepActions& actions, const StepMarks& marks, bool garden_began);
void replay_record_end();  // the last line; recording stops
void replay_record_stop();  // nothing more is recorded (a replay being watched, tests)

// ---- the record as bytes (inside the saved run and the replay file) ----

void replay_record_write(ByteWriter* w, const ReplayRecord& record);
// All or nothing, checked against the stream's size; on failure `out` is left empty.
bool replay_record_read(ByteReader* r, ReplayRecord* out);

// ---- playing back ----

struct ReplayPlayer {
    const ReplayRecord* record;
    uint64_t step;       // steps played
    uint64_t at;         // place in the action stream
    uint64_t idle;       // steps with nothing to hand out before the pending one
    bool has_pending;    // a token read, its step not yet handed out
    StepActions pending;
    StepMarks pending_marks;
    Vec2 last_sweep;
    int32_t speed;
    bool failed;         // the stream ran short or was damaged
};

// Puts the game in the state of keyframe k and the player at its step; false (with why) if
// the state is refused. Stops recording.
bool replay_seek(ReplayPlayer* player, const ReplayRecord* record, uint32_t k, char* why, size_t why_size);
// The next step's actions and marks; false at the record's end (or a damaged stream).
bool replay_next(ReplayPlayer* player, StepActions* actions, StepMarks* marks);
// The keyframe to start from for wave `wave` (the last one at or before it).
uint32_t replay_keyframe_for_wave(const ReplayRecord* record, int32_t wave);
