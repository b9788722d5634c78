// Pad shaping and the pointer the game acts on. Everything is computed from the raw snapshot
// once per step; the tuning table below is the only place a dead zone or a rate is written.
#include "platform/pad.h"

#include <cmath>
#include <cstring>

#include "core/step.h"

// ---- tuning ----

const PadTuning pad_tuning = {
    /* stick_dead_zone      */ 0.24f,   // worn sticks rest up to a fifth out
    /* trigger_dead_zone    */ 0.12f,
    /* response_exponent    */ 2.0f,
    /* cursor_speed         */ 520.0f,
    /* cursor_fast_speed    */ 1300.0f,
    /* cursor_ramp_seconds  */ 0.8f,
    /* snap_rate            */ 6.0f,
    /* repeat_delay         */ 0.35f,
    /* repeat_interval      */ 0.12f,
    /* menu_stick_threshold */ 0.5f,
    /* pan_speed            */ 900.0f,
    /* zoom_rate            */ 1.5f,
};

// ---- state ----

PadState Pad;

// ---- helpers ----

static float axis_unit(int16_t raw) { return raw < 0 ? (float)raw / 32768.0f : (float)raw / 32767.0f; }

// Starts at 1 because slot 0 is PAD_NONE, not a button.
static bool any_pad_press() {
    for (int b = 1; b < PAD_COUNT; b++)
        if (pad_pressed((PadButton)b)) return true;
    return false;
}

static bool any_key_or_click() {
    for (int k = 1; k < KEY_COUNT; k++)
        if (key_pressed((Key)k)) return true;
    for (int b = 1; b < MOUSE_COUNT; b++)
        if (mouse_pressed((MouseButton)b)) return true;
    return false;
}

static float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// ---- shaping ----

PadVec pad_shape_stick(int16_t raw_x, int16_t raw_y) {
    // axis_unit divides negatives by 32768 and positives by 32767, so both ends of the axis reach
    // exactly 1 in size.
    float x = axis_unit(raw_x), y = axis_unit(raw_y);
    float length = sqrtf(x * x + y * y);
    // Returns exact zeros, which callers compare against with == and !=. It also keeps a centred
    // stick from dividing by a zero length below.
    if (length <= pad_tuning.stick_dead_zone) return PadVec{0, 0};
    // A corner push can measure up to about 1.41, hence the cap at 1. A length of 0.62 rescales to
    // 0.38 / 0.76 = 0.5, and the exponent of 2 then makes it 0.25.
    float rescaled = (fminf(length, 1.0f) - pad_tuning.stick_dead_zone) / (1.0f - pad_tuning.stick_dead_zone);
    float shaped = powf(rescaled, pad_tuning.response_exponent);
    return PadVec{x / length * shaped, y / length * shaped};
}

// Linear past the dead zone, with no response curve: a pull of 0.56 gives 0.44 / 0.88 = 0.5.
float pad_shape_trigger(int16_t raw) {
    float v = axis_unit(raw);
    if (v <= pad_tuning.trigger_dead_zone) return 0.0f;
    return (fminf(v, 1.0f) - pad_tuning.trigger_dead_zone) / (1.0f - pad_tuning.trigger_dead_zone);
}

int32_t pad_family_of(SDL_GameControllerType type) {
    switch (type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5: return PAD_FAMILY_PLAYSTATION;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return PAD_FAMILY_NINTENDO;
    default: return PAD_FAMILY_XBOX;
    }
}

// ---- each step ----

void pad_reset() {
    // The family and the cursor position outlive the wipe; ownership, timers and the last-used
    // device do not.
    int32_t family = Pad.family;
    float x = Pad.cursor_x, y = Pad.cursor_y;
    Pad = PadState{};
    Pad.family = family;
    Pad.cursor_x = x;
    Pad.cursor_y = y;
}

void pad_note_connected() {
    Pad.family = Input.controller ? pad_family_of(SDL_GameControllerGetType(Input.controller)) : PAD_FAMILY_XBOX;
}

// Must run before pad_cursor_step in the same step, which relies on the ownership and stick_held
// settled here.
void pad_step(float dt) {
    // Copied before ownership can change below, so on the step the pad takes over this is still
    // false while owns_pointer is true.
    Pad.owned_last_step = Pad.owns_pointer;
    PadVec left = pad_shape_stick(Input.pad_axes[AXIS_LEFT_X], Input.pad_axes[AXIS_LEFT_Y]);
    PadVec right = pad_shape_stick(Input.pad_axes[AXIS_RIGHT_X], Input.pad_axes[AXIS_RIGHT_Y]);
    bool sticks = left.x != 0 || left.y != 0 || right.x != 0 || right.y != 0;
    bool pressed = any_pad_press();
    // Prompts switch on presses only: a resting hand on the mouse never flips them back.
    if (pressed) Pad.last_input_pad = true;
    else if (any_key_or_click()) Pad.last_input_pad = false;

    // Tested first, so the mouse wins a step in which both devices are used.
    bool mouse_used = Input.mouse_dx != 0 || Input.mouse_dy != 0 || mouse_pressed(MOUSE_LEFT) ||
                      mouse_pressed(MOUSE_RIGHT) || mouse_pressed(MOUSE_MIDDLE);
    if (mouse_used) {
        Pad.owns_pointer = false;
    } else if ((pressed || sticks) && !Pad.owns_pointer) {
        // Done only on the change of owner; copying the mouse position every step would pin the
        // cursor there. Triggers are not part of the test, so pulling one alone never takes the
        // pointer.
        Pad.owns_pointer = true;
        Pad.cursor_x = Input.mouse_x;  // the pad's cursor starts where the mouse left the pointer
        Pad.cursor_y = Input.mouse_y;
    }
    Pad.stick_held = left.x != 0 || left.y != 0 ? Pad.stick_held + dt : 0.0f;
    for (int b = 1; b < PAD_COUNT; b++)
        if (!pad_down((PadButton)b)) Pad.repeat_timers[b] = 0.0f;
}

// Fires on the press, then after about 0.35 s, then about every 0.12 s. Each call on a held button
// uses up one step of its timer, so asking twice in a step makes it repeat faster;
// pad_menu_direction and pad_cursor_step both ask for the d-pad.
bool pad_repeat(PadButton b) {
    if (pad_pressed(b)) {
        Pad.repeat_timers[b] = pad_tuning.repeat_delay;
        return true;
    }
    if (!pad_down(b)) return false;
    // One step per call: the timers run on the fixed step, as the game does.
    Pad.repeat_timers[b] -= STEP_SECONDS;
    if (Pad.repeat_timers[b] > 0.0f) return false;
    // Added rather than assigned, so the overshoot carries over and the average rate holds when
    // steps do not divide the interval evenly.
    Pad.repeat_timers[b] += pad_tuning.repeat_interval;
    return true;
}

int32_t pad_menu_direction(float dt) {
    int32_t dir = 0;
    if (pad_repeat(PAD_DPAD_UP) || pad_repeat(PAD_DPAD_LEFT)) dir = -1;
    // Down or right wins if both directions fire in the same step.
    if (pad_repeat(PAD_DPAD_DOWN) || pad_repeat(PAD_DPAD_RIGHT)) dir = 1;
    if (dir != 0) return dir;
    PadVec s = pad_shape_stick(Input.pad_axes[AXIS_LEFT_X], Input.pad_axes[AXIS_LEFT_Y]);
    // The larger axis decides, and an exact diagonal counts as vertical.
    float major = fabsf(s.y) >= fabsf(s.x) ? s.y : s.x;
    // The threshold applies after shaping: 0.5 here needs a straight push of about 0.78 of full
    // travel. Zeroing the timer marks the stick as released, so the next push moves at once.
    if (fabsf(major) < pad_tuning.menu_stick_threshold) {
        Pad.menu_stick_timer = 0.0f;
        return 0;
    }
    int32_t stick_dir = major < 0 ? -1 : 1;
    if (Pad.menu_stick_timer == 0.0f) {  // just pushed out: one move now, repeats after the delay
        Pad.menu_stick_timer = pad_tuning.repeat_delay;
        return stick_dir;
    }
    Pad.menu_stick_timer -= dt;
    if (Pad.menu_stick_timer > 0.0f) return 0;
    Pad.menu_stick_timer += pad_tuning.repeat_interval;
    return stick_dir;
}

void pad_cursor_step(float dt, float window_w, float window_h, const PadCursorHooks& hooks) {
    if (!Pad.owns_pointer) return;
    PadVec s = pad_shape_stick(Input.pad_axes[AXIS_LEFT_X], Input.pad_axes[AXIS_LEFT_Y]);
    // Held for 0.4 s, the ramp is 0.5 and the full-deflection speed 520 + 780 * 0.5 = 910 pixels
    // per second.
    float ramp = clampf(Pad.stick_held / pad_tuning.cursor_ramp_seconds, 0.0f, 1.0f);
    float speed = pad_tuning.cursor_speed + (pad_tuning.cursor_fast_speed - pad_tuning.cursor_speed) * ramp;
    Pad.cursor_x += s.x * speed * dt;
    Pad.cursor_y += s.y * speed * dt;

    int32_t dx = 0, dy = 0;
    if (pad_repeat(PAD_DPAD_LEFT)) dx--;
    if (pad_repeat(PAD_DPAD_RIGHT)) dx++;
    if (pad_repeat(PAD_DPAD_UP)) dy--;
    if (pad_repeat(PAD_DPAD_DOWN)) dy++;
    PadVec p = {Pad.cursor_x, Pad.cursor_y};
    // A tile step replaces the drift for this step, so the snap cannot pull against it.
    if ((dx != 0 || dy != 0) && hooks.tile_step) {
        p = hooks.tile_step(p, dx, dy);
    } else if (hooks.snap && s.x == 0.0f && s.y == 0.0f) {
        PadVec centre = hooks.snap(p);
        // With a dt of 1/60 s this is 0.1, so a cursor 40 pixels off moves 4, then 3.6. The cap at
        // 1 stops a long dt from overshooting the centre.
        float k = clampf(pad_tuning.snap_rate * dt, 0.0f, 1.0f);
        p.x += (centre.x - p.x) * k;
        p.y += (centre.y - p.y) * k;
    }
    // Clamping the stored position means pushing against an edge builds up no hidden distance to
    // undo.
    Pad.cursor_x = clampf(p.x, 0.0f, window_w - 1.0f);
    Pad.cursor_y = clampf(p.y, 0.0f, window_h - 1.0f);
}

PadVec pad_right_stick() {
    if (!Pad.owns_pointer) return PadVec{0, 0};
    return pad_shape_stick(Input.pad_axes[AXIS_RIGHT_X], Input.pad_axes[AXIS_RIGHT_Y]);
}

// Ranges from -1 to 1; equal pulls cancel out.
float pad_zoom_input() {
    if (!Pad.owns_pointer) return 0.0f;
    return pad_shape_trigger(Input.pad_axes[AXIS_TRIGGER_RIGHT]) - pad_shape_trigger(Input.pad_axes[AXIS_TRIGGER_LEFT]);
}

// ---- the pointer ----

float pointer_x() { return Pad.owns_pointer ? Pad.cursor_x : Input.mouse_x; }
float pointer_y() { return Pad.owns_pointer ? Pad.cursor_y : Input.mouse_y; }
// An A press that takes the pointer over in pad_step already counts here in that same step;
// owned_last_step tells it apart.
bool pointer_pressed() { return mouse_pressed(MOUSE_LEFT) || (Pad.owns_pointer && pad_pressed(PAD_A)); }
bool pointer_down() { return mouse_down(MOUSE_LEFT) || (Pad.owns_pointer && pad_down(PAD_A)); }

// Takes both presses whoever owns the pointer, since pointer_pressed accepts either.
void pointer_consume_press() {
    mouse_consume_press(MOUSE_LEFT);
    pad_consume_press(PAD_A);
}

// Unlike A in pointer_pressed, B counts even while the mouse owns the pointer.
bool ui_back_pressed() { return key_pressed(KEY_ESCAPE) || pad_pressed(PAD_B); }
