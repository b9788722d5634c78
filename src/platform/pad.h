// Pad play above the raw snapshot: the one table of dead zones and rates, stick shaping
// (radial dead zone, response curve), the pad's cursor, held-button repeats, and which device
// the player used last. The snapshot in input.h stays raw; everything here reads it.
//
// Who owns the pointer: the mouse, until a pad button or a stick past its dead zone is used;
// then the pad, until the mouse moves or clicks. Every place that acts where "the pointer"
// is reads pointer_x/pointer_y and pointer_pressed, so mouse play and pad play meet in the
// same world point and the same recorded actions. With no pad this is the mouse, unchanged.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/input.h"

// ---- tuning (the one table of dead zones and rates) ----

struct PadTuning {
    float stick_dead_zone;     // radial, fraction of full deflection; below it a stick reads 0
    float trigger_dead_zone;   // fraction of full pull
    float response_exponent;   // shaped = rescaled ^ exponent: fine control near the centre
    float cursor_speed;        // window pixels per second at full deflection, when first pushed
    float cursor_fast_speed;   // the same after the stick has been held out for cursor_ramp_seconds
    float cursor_ramp_seconds;
    float snap_rate;           // stick at rest: fraction of the way to the tile's centre per second
    float repeat_delay;        // seconds a held d-pad waits before it repeats
    float repeat_interval;     // seconds between repeats
    float menu_stick_threshold;// shaped deflection that counts as a menu move
    float pan_speed;           // right stick: window pixels per second at full deflection
    float zoom_rate;           // triggers: zoom fraction per second at full pull
};
extern const PadTuning pad_tuning;

// The picture family for prompts, from SDL_GameControllerGetType; unknown pads read as Xbox.
enum PadFamily : int32_t { PAD_FAMILY_XBOX = 0, PAD_FAMILY_PLAYSTATION, PAD_FAMILY_NINTENDO, PAD_FAMILY_COUNT };

struct PadVec {
    float x, y;
};

// ---- state (cleared by pad_reset; lives until shut-down) ----

struct PadState {
    bool last_input_pad;         // prompts: the last press (button, key or click) came from the pad
    bool owns_pointer;           // the pad's cursor or focus stands in for the mouse
    bool owned_last_step;        // owns_pointer one step ago: the first pad press only shows the focus
    float cursor_x, cursor_y;    // the pad's cursor, window pixels
    float stick_held;            // seconds the left stick has been out of its dead zone
    float repeat_timers[PAD_COUNT];  // seconds until a held button repeats
    float menu_stick_timer;      // the left stick as a menu direction: seconds to its next repeat
    int32_t family;              // PadFamily of the open pad
};
extern PadState Pad;

// ---- shaping (pure) ----

// The stick's direction and strength 0..1: radial dead zone (so diagonals are not cut to the
// axes), the rest rescaled to 0..1 and raised to the response exponent.
PadVec pad_shape_stick(int16_t raw_x, int16_t raw_y);
float pad_shape_trigger(int16_t raw);
int32_t pad_family_of(SDL_GameControllerType type);

// ---- each step ----

// After the snapshot: which device was used last, and who owns the pointer (the mouse's
// motion or any click hands it back to the mouse).
void pad_step(float dt);
void pad_reset();               // a pad was connected or removed: nothing held, the mouse leads
void pad_note_connected();      // the open pad's family
bool pad_repeat(PadButton b);   // pressed this step, or held past the delay, once per interval
// The left stick or the d-pad as one menu direction with repeats: −1 up/left, +1 down/right.
int32_t pad_menu_direction(float dt);

// The pad's cursor: the shaped left stick moves it (faster the longer it is held), the d-pad
// moves it one tile through `tile_step`, and with the stick at rest it drifts towards `snap`'s
// point (only at rest: a slow push towards a tile's edge must not be pulled back).
// Either hook may be null. Clamped to the window.
struct PadCursorHooks {
    PadVec (*snap)(PadVec window_point);                   // the tile centre to drift to
    PadVec (*tile_step)(PadVec window_point, int32_t dx, int32_t dy);  // one tile over
};
void pad_cursor_step(float dt, float window_w, float window_h, const PadCursorHooks& hooks);
PadVec pad_right_stick();       // shaped; zero unless the pad owns the pointer
float pad_zoom_input();         // right trigger minus left trigger, shaped

// ---- the pointer the game acts on ----

float pointer_x();
float pointer_y();
bool pointer_pressed();          // a left press, or A while the pad owns the pointer
bool pointer_down();             // the left button held, or A
void pointer_consume_press();    // a control took this step's press (mouse and pad)
bool ui_back_pressed();          // Escape or B: a page's way back
