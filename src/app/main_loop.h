// Main-loop pacing without vertical sync: which passes draw a frame, and how long a pass
// sleeps. Pure pieces over their own small records, so tests drive them with a fake clock.
#pragma once

#include <cstdint>

#include "app/app.h"

struct FrameGate {
    uint64_t drawn_digest;  // menu_frame_digest of the last menu pass
    int32_t passes_undrawn; // passes since a frame was last drawn
    bool redraw;            // the window was exposed or resized: draw whatever the digest says
    ScreenId drawn_screen;  // screen of the last frame drawn
};

struct Pacer {
    uint64_t deadline;  // counter value before which the next pass must not start; 0 at first
};

// True when this pass must draw: always with vsync or off the menu; on the menu when its
// digest changed, the window was exposed, the last frame was another screen's, the window is
// still hidden, or 30 passes went undrawn.
bool frame_gate_needed(FrameGate* gate, ScreenId screen, bool vsync, uint64_t menu_digest, bool hidden);
void frame_gate_drawn(FrameGate* gate, ScreenId screen);
// Counter ticks to sleep before the next pass, `period` ticks per display refresh.
uint64_t pacer_wait(Pacer* pacer, uint64_t now, uint64_t period);
