// Best waves: the highest wave reached on each difficulty, in "best.dat" beside state.dat.
// A file of its own, so state.dat keeps its 30 bytes and an older game still reads it.
//
// 24 little-endian bytes: "VWBW", format version 1, the three waves (Easy, Normal, Hard;
// 0 = no record), then an FNV-1a hash of the 20 bytes before it. Written through the kept-file
// writer (temporary, fsync, rename), so a crash mid-write leaves the old record whole.
// A missing file is no record. A short, long, foreign or damaged file is ignored with one
// "[Best]: " line and replaced by the next record. A file that is there but cannot be read
// (permissions, an I/O error, not a plain file) may hold good records: it is left alone, with
// one "[Best]: " line, and this run keeps its records in memory. Nothing here stops the game.
#pragma once

#include <cstdint>

#include "core/difficulty.h"

enum { BEST_FILE_BYTES = 24, BEST_FORMAT_VERSION = 1 };
static_assert(BEST_FILE_BYTES == 8 + 4 * DIFFICULTY_COUNT + 4, "magic, version, one wave per difficulty, hash");

enum BestFileStatus : int32_t {
    BEST_FILE_READ,        // the waves came from the file
    BEST_FILE_MISSING,     // no file yet: silent
    BEST_FILE_DAMAGED,     // its contents are bad: one line; the next record replaces it
    BEST_FILE_UNREADABLE,  // it could not be read: one line; never written over
};

struct BestWaves {
    bool file_backed;                  // best_waves_load found the file missing, damaged or good: records go to it
    uint32_t wave[DIFFICULTY_COUNT];   // 0 = none
};

extern BestWaves best_waves;

// ---- in the game's state folder ----

// The game's start reads the file and, unless it could not be read, writes every new record
// to it from then on. Without it (the in-process tests) records live in memory only.
void best_waves_load();
// Records `wave` for the difficulty when it beats the record, and hands the file to the
// kept-file writer's thread: the fsync stays out of the simulation step that calls this.
// True when it was a new best. An index outside the difficulties records nothing.
bool best_waves_offer(int32_t difficulty_index, uint32_t wave);

// ---- the pure halves, used by the above and by tests ----

void best_waves_encode(const uint32_t waves[DIFFICULTY_COUNT], uint8_t out[BEST_FILE_BYTES]);
// False for anything but a whole, intact file of this format (waves untouched then).
bool best_waves_decode(const uint8_t* bytes, uint64_t size, uint32_t waves[DIFFICULTY_COUNT]);
// Reads `path` into `waves` (untouched unless BEST_FILE_READ), printing the line for a bad file.
BestFileStatus best_waves_read(const char* path, uint32_t waves[DIFFICULTY_COUNT]);
bool best_waves_write(const char* path, const uint32_t waves[DIFFICULTY_COUNT]);  // at once, through the kept-file writer
