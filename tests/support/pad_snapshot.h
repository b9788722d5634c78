// The pad's part of one step's snapshot, as the input layer leaves it, then that step's pad
// shaping: the buttons held now (the last step's kept as the previous ones) and the left stick.
#pragma once

#include <cstring>
#include <initializer_list>

#include "platform/input.h"
#include "platform/pad.h"

inline void pad_snapshot_step(std::initializer_list<PadButton> held, int16_t left_x, int16_t left_y, float dt) {
    memcpy(Input.pad_buttons_prev, Input.pad_buttons, sizeof Input.pad_buttons);
    memset(Input.pad_buttons, 0, sizeof Input.pad_buttons);
    for (PadButton b : held) Input.pad_buttons[b] = true;
    Input.pad_axes[AXIS_LEFT_X] = left_x;
    Input.pad_axes[AXIS_LEFT_Y] = left_y;
    pad_step(dt);
}
