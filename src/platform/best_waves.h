// Best waves: the highest wave reached on each difficulty, in "best.dat" beside state.dat.
// A file of its own, so state.dat keeps its 30 bytes and an older game still reads it.
//
// 24 little-endian bytes: "VWBW", format version 1, the three waves (Easy, Normal, Hard;
// 0 = no record), then an FNV-1a hash of the 20 bytes before it. Written to "best.dat.tmp"
// and renamed over the old file, so a crash mid-write leaves the old record whole.
// A missing file is no record. A short, long, foreign or damaged file is ignored with one
// "[Best]: " line and replaced by the next record; nothing here ever stops the game.
#pragma once

#include <cstdint>

enum { BEST_DIFFICULTIES = 3, BEST_FILE_BYTES = 24, BEST_FORMAT_VERSION = 1 };

struct BestWaves {
    bool file_backed;                    // best_waves_load ran: new records are written to the file
    uint32_t wave[BEST_DIFFICULTIES];    // 0 = none
};

extern BestWaves best_waves;

// ---- in the game's state folder ----

// The game's start reads the file (silent when there is none) and from then on writes every
// new record to it. Without it (the in-process tests) records live in memory only.
void best_waves_load();
// Records `wave` for the difficulty when it beats the record, writing the file at once.
// True when it was a new best. An index outside 0..2 records nothing.
bool best_waves_offer(int32_t difficulty_index, uint32_t wave);

// ---- the pure halves, used by the above and by tests ----

void best_waves_encode(const uint32_t waves[BEST_DIFFICULTIES], uint8_t out[BEST_FILE_BYTES]);
// False for anything but a whole, intact file of this format (waves untouched then).
bool best_waves_decode(const uint8_t* bytes, uint64_t size, uint32_t waves[BEST_DIFFICULTIES]);
// Reads `path`: true with the waves, false for a missing file (silent) or a bad one (one line).
bool best_waves_read(const char* path, uint32_t waves[BEST_DIFFICULTIES]);
bool best_waves_write(const char* path, const uint32_t waves[BEST_DIFFICULTIES]);  // temp file, then rename
