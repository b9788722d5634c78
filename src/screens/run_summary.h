// The run summary: a recorded run's story in four charts drawn with the game's renderer,
// font and colours: money and the home tree's health over the run (from the record's samples,
// the waves' starts marked), kills per wave (from the wave lines) and which plants did the
// killing (from the last line). Its own screen (ScreenSummary); Escape or the back icon
// returns to where it was opened from.
#pragma once

#include <cstdint>

#include "core/process.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "render/renderer.h"

// ---- state (cleared when the summary is left) ----

struct RunSummaryState {
    bool open;
    ReplayRecord owned;           // a record read from a file; freed on leaving
    const ReplayRecord* record;   // owned, or one the opener keeps alive
    char heading[160];            // "Normal, wave 7, 12:31" and the date when it came from a file
    ScreenId back;
};
extern RunSummaryState run_summary;

// Opens the summary of `record` (kept alive by the caller); `info` (may be null) names the
// difficulty and the date in the heading. False for a record with no lines.
bool run_summary_open(const ReplayRecord* record, const ReplayInfo* info, ScreenId back);
bool run_summary_open_file(const char* path, ScreenId back);  // one "[Replay]:" line on failure
void run_summary_leave();

void run_summary_update(float dt);
void run_summary_draw();

// ---- what the charts show (shared with the tests) ----

// Kills in each wave: the difference of the kill counts of consecutive lines (count − 1 bars).
int32_t run_summary_kills_per_wave(const ReplayRecord& record, int32_t* out, int32_t max);
// The four chart panels at the current window size: 0 money, 1 tree health, 2 kills per
// wave, 3 kills by plant.
enum { RUN_SUMMARY_CHARTS = 4 };
Rect run_summary_chart_rect(int32_t i);
