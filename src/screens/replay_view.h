// The replay viewer: a recorded run played again through the game's own step and drawing,
// with a bar along the bottom (play/pause, 1x 2x 4x 8x, a mark per wave to jump to, the wave
// and the time) and a free camera. Also the listing of the replays folder for the Replays page.
//
// Watching borrows the running game's state: it is put back as it was when the viewer is
// left. The replayed run's clock is the game's own (game.step_count), put back with the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers.h"
#include "core/process.h"
#include "game/replay.h"
#include "render/renderer.h"
#include "game/replay_file.h"

enum { REPLAY_VIEW_SPEEDS = 4 };  // 1x, 2x, 4x, 8x
extern const int32_t replay_view_speeds[REPLAY_VIEW_SPEEDS];

// ---- state (cleared when the viewer is left) ----

struct ReplayViewState {
    bool open;
    ReplayRecord owned;            // a record read from a file; freed on leaving
    const ReplayRecord* record;    // owned, or the run that just ended (replay_record)
    ReplayInfo info;               // what the file said (zero for the run that just ended)
    char name[512];                // the file watched, or "the run just played", for the "[Replay]:" lines
    ReplayPlayer player;
    ScreenId back;                 // where Escape leaves to
    bool playing;                  // false: paused by the bar's button or Space
    int32_t speed_index;           // into replay_view_speeds
    bool ended;                    // the record's last step has run: the game-over picture shows
    bool dragging;                 // the left button went down on the field, not on the bar
    // What watching borrowed from the game, given back by replay_view_leave.
    Array<uint8_t> saved_state;    // the run on the game screen (a game-over one), if any
    bool saved_watching, saved_paused, saved_game_over;
    uint32_t saved_best_before;
    int32_t saved_speed, saved_battle_track;
    String saved_banner;
    float saved_banner_hold, saved_banner_alpha, saved_banner_colour[3];
};
extern ReplayViewState replay_view;

// ---- opening and leaving ----

// Opens the viewer on `record` (kept alive by the caller until the viewer is left) at its first
// wave and asks for ScreenReplay; Escape goes back to `back`. False, with one "[Replay]:" line,
// when the first keyframe is refused (nothing is changed then).
bool replay_view_open(const ReplayRecord* record, ScreenId back);
// The same for a replay file, read and checked whole.
bool replay_view_open_file(const char* path, ScreenId back);
void replay_view_leave();  // the game put back as it was; asks for the screen it came from

// ---- each step and each frame (ScreenReplay) ----

void replay_view_update(float dt);
void replay_view_draw();
// Jumps to wave line k through its keyframe (the camera stays where the viewer put it).
bool replay_view_jump(uint32_t k);
int32_t replay_view_wave_line();  // the wave line the replay is in now
// run_state_simulation_hash of the replayed run.
uint64_t replay_view_simulation_hash();

// ---- the bar's layout (shared by update, draw and the tests) ----

Rect replay_view_bar_rect();
Rect replay_view_play_rect();
Rect replay_view_speed_rect(int32_t i);
Rect replay_view_summary_rect();
Rect replay_view_mark_rect(uint32_t k);  // the mark of wave line k on the timeline

// ---- the replays folder, for the Replays page ----

struct ReplayListEntry {
    char path[512];
    char name[128];       // the file's name
    ReplayInfo info;      // head and footer only
    int64_t sort_key;     // when it ended (damaged ones: the file's time)
};
// Every *.vwr in `folder`, newest first, from their heads and footers. A missing folder is an
// empty list.
void replay_list_read(const char* folder, Array<ReplayListEntry>* out);

// "m:ss" or "h:mm:ss" of a number of steps (60 a second).
void replay_length_text(uint64_t steps, char* out, size_t size);
