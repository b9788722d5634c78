// Frame composition: once per main-loop pass, clears the window, sets window-pixel
// coordinates, lets the active screen draw and draws the game's own cursor on top.
#pragma once

#include <cstdint>

#include "render/draw.h"
#include "render/renderer.h"

// The cursor a screen asks for. Reset to the default pointer at the start of every fixed
// step; a screen that wants another one sets it again in each of its updates.
struct CursorState {
    int32_t kind;            // CURSOR_POINTER, CURSOR_POINTER_ALT, CURSOR_CUSTOM; any other value hides it
    Texture__Type* texture;  // sheet of the picture, or none for "hud.png"
    Rect source;             // CURSOR_CUSTOM: cell in the sheet; w or h of 0 takes the sheet's
    Vec2 offset;             // CURSOR_CUSTOM: picture centre from the mouse, in fractions of the cell
};

enum : int32_t {
    CURSOR_POINTER = 0,      // "hud.png" (384, 256, 128, 128)
    CURSOR_POINTER_ALT = 1,  // "hud.png" (512, 256, 128, 128), shown while a plant is held
    CURSOR_CUSTOM = 2,       // source and offset from the state
};

extern CursorState cursor;
extern float ui_scale;  // interface scale: 2.0 for the whole run

void cursor_reset();  // default pointer (start of every step)
void draw_frame();    // the one drawing entry; the main loop swaps right after it
