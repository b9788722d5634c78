// Main-loop pieces that tests drive on their own: the screen switch with its music, and the
// pacing without vertical sync (which passes draw a frame, how long a pass sleeps) as pure
// functions over small records, so a fake clock can drive them.
#pragma once

#include <cstdint>

#include "app/app.h"

// A step's screen switch: a request differing from the active screen makes it active and
// starts its music ("menu.ogg" or "garden.ogg") from the beginning, except that a game that had
// ended comes back silent; the replay viewer and the summary start (or keep) their own. The
// same screen changes nothing.
void apply_requested_screen();

// Runs `step` for every whole dt of real time in the accumulator (taking it out), as many
// times each as game_steps_per_tick() says: 1, or the fast-forward speed during a game.
// Returns how many steps ran.
uint32_t run_due_steps(float* accumulator, float dt, void (*step)(float));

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
