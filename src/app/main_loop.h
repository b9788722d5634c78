// Main-loop pieces that tests drive on their own: the screen switch with its music, the loop's
// clock and its bound after a stall, and the pacing without vertical sync (which passes draw a
// frame, how long a pass sleeps) as pure functions over small records, so a fake clock can
// drive them.
#pragma once

#include <cstdint>

#include "app/app.h"
#include "core/step.h"

// A step's screen switch: a request differing from the active screen makes it active and
// starts its music ("menu.ogg" or "garden.ogg") from the beginning, except that a game that had
// ended comes back silent; the replay viewer and the summary start (or keep) their own. The
// same screen changes nothing.
void apply_requested_screen();

// Runs `step` for every whole dt of real time in the accumulator (taking it out), as many
// times each as game_steps_per_tick() says: 1, or the fast-forward speed during a game.
// Returns how many steps ran. The bound after a stall (below) is run_frame's, not this one's.
uint32_t run_due_steps(float* accumulator, float dt, void (*step)(float));

// ---- the clock and the bound on catching up ----

// The counter the loop measures real time with. SDL's performance counter unless a test sets
// another: a made-up clock can stall for ten minutes without the test sleeping.
using LoopClockFn = uint64_t (*)();
// Makes `now` (a counter that advances `frequency` a second) the loop's clock, null making it
// SDL's performance counter again, and starts the loop's timing afresh: no time due, no
// pacing deadline.
void loop_set_clock(LoopClockFn now, uint64_t frequency);

// After a stall (a laptop waking from suspend, a debugger's stop, a process swapped out, a slow
// frame) a pass runs at most this many ticks of real time (a tick: STEP_SECONDS) and drops the
// rest, rather than every overdue step before the next frame. Ten, a sixth of a second: every
// pass the loop makes on purpose fits within it (an idle menu's wait of IDLE_WAIT_REFRESHES
// refreshes, 3 ticks at 60 Hz and 6 on a 30 Hz display; an ordinary frame of software GL, 1 or
// 2), so a pass a frame or two late runs all its steps as before; and the 50 steps it allows at
// the top speed (5x) take less than a heavy battle's frame takes to draw, so catching up does
// not make the next pass later still.
enum { MAX_CATCH_UP_TICKS = 10 };
// A stall of a second or more was no frame the player watched: a running game pauses, as when
// the player switches away (a paused or ended game and the other screens carry on as they
// were). A second rather than the bound above: a late battle drawn by software GL has passes of
// a quarter of a second, which lose their extra ticks but must not stop the game.
enum { PAUSING_STALL_TICKS = STEPS_PER_SECOND };

// What an idle menu's picture depends on: the menu's own state and the F3 overlay over it.
uint64_t loop_menu_digest();

struct FrameGate {
    uint64_t drawn_digest;  // menu_frame_digest of the last menu pass
    int32_t passes_undrawn; // passes since a frame was last drawn
    int32_t passes_since_input;  // passes since one last drained a window event (input, focus, ...)
    bool drawn_settled;     // the last frame drawn came 30 passes or more after the last event
    bool redraw;            // the window was exposed or resized: draw whatever the digest says
    ScreenId drawn_screen;  // screen of the last frame drawn
};

struct Pacer {
    uint64_t deadline;  // counter value before which the next pass must not start; 0 at first
};

// Once a pass, after the events are drained: whether any came.
void frame_gate_input(FrameGate* gate, bool events);
// True when this pass must draw: always with vsync or on a screen without an idle digest (all
// but the menu: see app/screen_table.h); on the menu when its digest changed, the window was
// exposed, the last frame was another screen's, the window is still hidden, or 30 passes went
// undrawn while the last frame drawn was not yet settled (it came within 30 passes of an event).
bool frame_gate_needed(FrameGate* gate, ScreenId screen, bool vsync, uint64_t digest, bool hidden);
void frame_gate_drawn(FrameGate* gate, ScreenId screen);
// True when the pass that just ran left a settled menu undrawn: nothing will change on screen
// until an event comes or the menu's digest moves, so the loop may wait for an event.
bool frame_gate_idle(const FrameGate* gate, ScreenId screen, bool drew);
// Refreshes an idle menu waits for an event at most: its steps still run, three at a time.
enum { IDLE_WAIT_REFRESHES = 3 };
// Counter ticks to sleep before the next pass, `period` ticks per display refresh.
uint64_t pacer_wait(Pacer* pacer, uint64_t now, uint64_t period);
