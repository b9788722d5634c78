// The saved run, "run.sav" in the state folder: the game saves itself at the start of every
// garden phase and every battle, when the player leaves for the menu and when the window
// closes, so a quit, a crash or a power cut costs at most one phase of play. "Continue" on the
// title page brings it back exactly as it was, paused.
//
// File: magic "VWRUN\r\n\x1a", format version, the game's version, the difficulty, the garden's
// name, the payload's size, the payload (the game screen's part, the run's state with its size
// before it, then the run's record for its replay when one is being recorded), and an FNV-1a
// checksum over everything before it. Written through the kept-file writer's thread,
// so the fsync never lands in a frame; the bytes themselves are taken in the step.
#pragma once

#include <cstddef>
#include <cstdint>

enum { SAVED_RUN_FORMAT = 4, SAVED_RUN_WHY_BYTES = 200 };

// What the title page knows of the saved run; `valid` false when there is none or it cannot
// be continued (then `why` holds the reason, empty when there is simply no file).
struct SavedRunInfo {
    bool valid;
    int32_t difficulty;   // 0 Easy, 1 Normal, 2 Hard
    int32_t wave_number;  // battles begun
    int32_t phase;        // Phase
    char why[SAVED_RUN_WHY_BYTES];
};

// What the game knows of the file now: probed at start-up, then kept up to date by every save,
// delete and failed resume, so the title page never has to wait for the disk.
extern SavedRunInfo saved_run_known;

// The file's bytes for the running game (tests and the writer share this).
void saved_run_encode(struct ByteWriter* out);
// Checks the bytes whole (magic, format, version, checksum, sizes) and fills `info`.
bool saved_run_check_bytes(const uint8_t* data, size_t size, SavedRunInfo* info);
// Restores the game from the bytes, all or nothing; the game comes back paused.
bool saved_run_decode(const uint8_t* data, size_t size, char* why, size_t why_size);

// ---- the file in the state folder ----

void saved_run_save();    // the running game, handed to the writer thread
void saved_run_delete();  // after the writes already queued: the run has ended
// A new game over the saved run: the run ends, its replay is written (when replays are kept),
// and the file goes. The running game is left for the caller's game_start to replace.
void saved_run_abandon();
// Reads the file and checks it; prints one "[Save]:" line when a file exists but cannot be
// continued. Without a state folder or a file, `valid` is false and `why` empty.
SavedRunInfo saved_run_probe();
bool saved_run_resume();  // reads, checks and restores; false (one line printed) leaves the menu as it is
