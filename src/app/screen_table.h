// The top-level screens as one table: for each ScreenId, what the main loop calls while it is
// active (its step, its frame), what it does on becoming active, and how the loop treats it
// (whether the pad's focus walks its controls, whether an unchanged frame may go undrawn).
// A new screen is a new row here and a new ScreenId in core/process.h.
#pragma once

#include <cstdint>

#include "core/process.h"

struct ScreenRow {
    ScreenId id;                   // the row's place in the table
    const char* name;              // for messages
    void (*update)(float dt);      // one fixed step while active
    void (*draw)();                // one frame while active (the focus frame and the cursor go over it)
    void (*enter)(ScreenId from);  // on becoming active, from `from`; null: nothing (music, speed)
    // True while the screen is a page of controls the pad's focus walks; false while the field
    // in play (or the garden chooser's own grid) has the pointer.
    bool (*is_page)();
    // What the screen's picture depends on while nothing moves: a screen with one is drawn only
    // when it changes (without vertical sync); null: it animates and is drawn every pass.
    uint64_t (*idle_digest)();
};

const ScreenRow& screen_row(ScreenId id);  // asserts a valid id
