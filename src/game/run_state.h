// A run's state as bytes: everything the simulation reads in later steps (the game record,
// the difficulty, the field it was built from, every entity with its clip and timers, the
// particles, the pools' free slots and the shared random generator), written out and read
// back bit for bit, so a run read back goes on exactly as if it had never stopped; and the
// splats on the ground, which the step never reads, as they look (each in its place, its life
// to a step, its fade to 1/255 and its size to 1/128).
// Asset references go by name (the field's picture, each clip), never by pointer or index.
// The screens wrap this in the saved-run file; the game layer knows nothing of files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_stream.h"

enum { RUN_STATE_VERSION = 4 };  // raised whenever the layout below changes

// What the title page shows of a run without reading all of it.
struct RunStateSummary {
    int32_t wave_number;      // battles begun
    int32_t waves_completed;  // waves won
    int32_t phase;            // Phase
    int32_t money;
};

void run_state_write(ByteWriter* out);
// All or nothing: on success the running game is the one written; on failure nothing has
// changed (but a field rebuilt from the game's own picture) and `why` says what was wrong.
bool run_state_read(ByteReader* in, char* why, size_t why_size);
// The summary from the start of the bytes, without touching the running game.
bool run_state_peek(const uint8_t* data, size_t size, RunStateSummary* out);
// FNV-1a (from FNV1A_SHORT_BASIS, core/hash.h) over run_state_write's bytes: two states with one
// hash are one state.
uint64_t run_state_hash();
// The same without the splats, which the step never reads and which are kept as they look
// rather than to the bit, and without the view (the camera, the money counter's catching-up
// figure), which the player steers or which follows real time: a run read back, or played
// again from its actions, goes on to the same simulation hash.
uint64_t run_state_simulation_hash();
