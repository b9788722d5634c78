// Best waves: the highest wave reached on each difficulty in each garden, in "best.dat" beside
// state.dat. A file of its own, so state.dat keeps its 30 bytes and an older game still reads it.
//
// Format version 2, little-endian: "VWBW", the version, the number of gardens, then per garden
// its name (one length byte, 1..63, and the bytes), its key hash (0 for a built-in garden, the
// picture's hash for a custom one, so an edited picture starts afresh) and the three waves
// (Easy, Normal, Hard; 0 = no record); last an FNV-1a hash of every byte before it.
// Version 1 (24 bytes: magic, version, three waves, hash) knew one garden: its records are read
// as the first garden's, and the next record writes version 2.
// Written through the kept-file writer (temporary, fsync, rename), so a crash mid-write leaves
// the old records whole. A missing file is no record. A short, long, foreign or damaged file is
// ignored with one "[Best]: " line and replaced by the next record. A file that is there but
// cannot be read (permissions, an I/O error, not a plain file) may hold good records: it is
// left alone, with one "[Best]: " line, and this run keeps its records in memory. Nothing here
// stops the game.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/difficulty.h"

enum {
    BEST_FORMAT_VERSION = 2,
    BEST_V1_FILE_BYTES = 24,         // magic, version, one wave per difficulty, hash
    BEST_NAME_BYTES = 64,            // a garden's name, with its terminator
    BEST_MAX_GARDENS = 4096,         // more is a damaged file
};
static_assert(BEST_V1_FILE_BYTES == 8 + 4 * DIFFICULTY_COUNT + 4, "magic, version, one wave per difficulty, hash");

// The first built-in garden's name (gardens.h): a version-1 file's records are its.
#define BEST_FIRST_GARDEN "Meadow"

enum BestFileStatus : int32_t {
    BEST_FILE_READ,        // the records came from the file
    BEST_FILE_MISSING,     // no file yet: silent
    BEST_FILE_DAMAGED,     // its contents are bad: one line; the next record replaces it
    BEST_FILE_UNREADABLE,  // it could not be read: one line; never written over
};

// One garden's records, keyed by name and hash.
struct BestGarden {
    char name[BEST_NAME_BYTES];
    uint64_t hash;                     // 0 for a built-in garden
    uint32_t wave[DIFFICULTY_COUNT];   // 0 = none
};

struct BestWaves {
    bool file_backed;                  // best_waves_load found the file missing, damaged or good: records go to it
    uint32_t wave[DIFFICULTY_COUNT];   // the selected garden's records (0 = none): what the menu and game show
    Array<BestGarden> book;            // every garden's records, as the file holds them
    char selected_name[BEST_NAME_BYTES];  // the garden wave[] belongs to; empty: the first garden
    uint64_t selected_hash;
};

extern BestWaves best_waves;

// ---- in the game's state folder ----

// The game's start reads the file and, unless it could not be read, writes every new record
// to it from then on. Without it (the in-process tests) records live in memory only. The first
// garden is selected.
void best_waves_load();
void best_waves_reset();  // no records, nothing selected, memory only (tests)
// Makes the garden's records the ones wave[] shows and best_waves_offer raises.
void best_waves_select(const char* name, uint64_t hash);
// A garden's records, all 0 when it has none (the chooser's cards).
void best_waves_of(const char* name, uint64_t hash, uint32_t out[DIFFICULTY_COUNT]);
// Records `wave` for the difficulty in the selected garden when it beats the record, and hands
// the file to the kept-file writer's thread: the fsync stays out of the simulation step that
// calls this. True when it was a new best. An index outside the difficulties records nothing.
bool best_waves_offer(int32_t difficulty_index, uint32_t wave);

// ---- the pure halves, used by the above and by tests ----

void best_waves_encode(const Array<BestGarden>& book, Array<uint8_t>* out);  // version 2, replaces out's bytes
// False for anything but a whole, intact file of version 1 or 2 (book untouched then).
bool best_waves_decode(const uint8_t* bytes, uint64_t size, Array<BestGarden>* book);
// Reads `path` into `book` (untouched unless BEST_FILE_READ), printing the line for a bad file.
BestFileStatus best_waves_read(const char* path, Array<BestGarden>* book);
bool best_waves_write(const char* path, const Array<BestGarden>& book);  // at once, through the kept-file writer
