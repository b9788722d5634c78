// Frame composition: clears the window, sets window-pixel coordinates, lets the active
// screen draw and draws the game's own cursor on top.
#pragma once

#include <cstdint>

#include "render/renderer.h"

struct CursorState {
    int32_t kind;             // 0 default pointer; other kinds are set by screens each step
    Texture__Type* texture;   // sheet for a custom cursor, or none
    Rect source;              // cell inside the sheet
    float offset_x, offset_y; // hot spot
};

extern CursorState cursor;

void cursor_reset();  // back to the default pointer (start of every step)
void draw_frame();
