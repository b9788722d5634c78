// Replay files: "<state folder>/replays/YYYY-MM-DD_HHMM_<Difficulty>_wave<N>.vwr", one per run
// that ended, written when the home tree falls.
//
// File: magic "VWREPLAY", format version, the game's version, the difficulty, the garden's
// name (the head); the run's record (game/replay.h) deflated, after its two sizes (the body);
// the summary (the footer: when the run ended, the wave reached, waves won, kills, steps and
// the final hash, then an FNV-1a over the head and the footer); the footer's size; and an
// FNV-1a checksum over everything before it. A listing reads the head and the footer only, so
// thousands of files list at once; opening one reads and checks it whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_stream.h"
#include "game/replay.h"

enum { REPLAY_FILE_FORMAT = 3, REPLAY_WHY_BYTES = 200, REPLAY_TEXT_BYTES = 64 };

// What the head and the footer say.
struct ReplayInfo {
    bool valid;                      // head and footer read and sound
    bool this_version;               // recorded by this very version of the game
    char why[REPLAY_WHY_BYTES];      // when not valid, or when recorded by another version
    uint32_t format;
    char version[REPLAY_TEXT_BYTES];
    int32_t difficulty;
    char garden[REPLAY_TEXT_BYTES];
    int64_t finished;                // seconds since 1970, UTC
    int32_t wave, waves_won, kills;
    uint64_t steps;
    uint64_t final_hash;
};

// ---- bytes ----

// The file's bytes for a record that has ended (its last line is the end).
void replay_file_encode(ByteWriter* out, const ReplayRecord& record, int32_t difficulty, int64_t finished);
// The head and the footer of a whole file or of its two ends: `head` is the file's first
// bytes (at least up to the body), `tail` its last ones (at least the footer and what follows).
bool replay_file_peek(const uint8_t* head, size_t head_size, const uint8_t* tail, size_t tail_size,
                      uint64_t file_size, ReplayInfo* info);
// The whole file checked and its record read; refuses another version's file with
// "recorded with version X; this is Y".
bool replay_file_decode(const uint8_t* data, size_t size, ReplayRecord* out, ReplayInfo* info);

// ---- files ----

// The record of the run that just ended, written to the replays folder on the writer thread.
void replay_file_save_run();
// The head and footer of the file at `path` (one "[Replay]:" line is the caller's to print).
bool replay_file_peek_path(const char* path, ReplayInfo* info);
// Reads and decodes the file; false with info->why set.
bool replay_file_load(const char* path, ReplayRecord* out, ReplayInfo* info);
// "<state folder>/replays/" into out; false without a state folder.
bool replay_folder(char* out, size_t size);
