// Frame statistics: the F3 overlay for players who report slowness, and for us. The main loop
// reports every pass; once a second the figures of that second are published, and the
// overlay shows the last published second beside live counts of the last frame.
// Off, the overlay draws nothing and the bookkeeping is a few additions per pass.
#pragma once

#include <cstdint>

#include "core/containers.h"

// One second's figures, as the overlay shows them.
struct FrameSecond {
    float frames_per_second;  // frames presented
    float frame_ms_mean;      // time between presented frames
    float frame_ms_worst;
    float busy_ms_mean;       // a pass's work before its pacing sleep: the headroom left
    float busy_ms_worst;
    float steps_per_second;   // fixed simulation steps
};

struct FrameStatsState {
    bool shown;                   // toggled by F3
    uint64_t second_start;        // counter value where the current second began; 0 before the first pass
    uint64_t last_frame;          // counter value of the last presented frame; 0 for none yet
    uint32_t frames, steps;       // this second so far
    uint32_t intervals;           // frame-to-frame intervals this second (none before the first frame)
    uint64_t interval_sum, interval_worst, busy_sum, busy_worst;  // counter ticks
    FrameSecond published;        // the last complete second
    uint64_t last_busy;           // ticks the latest pass worked, drawn or not (the frame benchmark reads it)
};

extern FrameStatsState frame_stats;

// One main-loop pass: `now` when its frame was presented (or when it ended, if it drew none),
// `busy` the ticks it worked before that, `frequency` ticks per second.
void frame_stats_pass(FrameStatsState* stats, uint64_t now, uint64_t frequency, uint32_t steps, bool drew,
                      uint64_t busy);
void frame_stats_toggle();
// What the overlay shows of the published second: 0 while hidden. An idle menu is drawn again
// when it changes, so F3 shows at once and the figures refresh each second.
uint64_t frame_stats_digest(const FrameStatsState* stats);

// The overlay's lines: the published second, then the live counts (entities, particles,
// decals alive now; draw calls and quads of the last complete frame).
void frame_stats_text(const FrameStatsState* stats, String* out);
// Drawn last in the frame, over the cursor, in the bottom-left corner; nothing when hidden.
void frame_stats_draw();
