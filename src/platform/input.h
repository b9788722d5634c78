// Input snapshot: once per fixed step the keyboard, mouse and one game controller are
// sampled into the global Input record beside the previous step's values, so screens ask
// "held" or "pressed this step" instead of handling events.
#pragma once

#include <SDL.h>

#include <cstdint>

enum Key : int32_t {
    KEY_NONE = 0,
    KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
    KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
    KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O, KEY_P,
    KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L,
    KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M,
    KEY_ESCAPE, KEY_TAB, KEY_CAPSLOCK, KEY_BACKSPACE, KEY_DELETE, KEY_HOME, KEY_END,
    KEY_RETURN, KEY_SPACE, KEY_GRAVE,
    KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_LEFT,
    KEY_LSHIFT, KEY_RSHIFT, KEY_LCTRL, KEY_RCTRL, KEY_LALT, KEY_RALT,
    KEY_COUNT  // 69
};

enum MouseButton : int32_t { MOUSE_NONE = 0, MOUSE_LEFT = 1, MOUSE_MIDDLE = 2, MOUSE_RIGHT = 3, MOUSE_COUNT };

enum PadButton : int32_t {
    PAD_NONE = 0,
    PAD_DPAD_UP, PAD_DPAD_RIGHT, PAD_DPAD_DOWN, PAD_DPAD_LEFT,
    PAD_A, PAD_B, PAD_X, PAD_Y,
    PAD_LEFT_STICK, PAD_RIGHT_STICK, PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER,
    PAD_BACK, PAD_START,
    PAD_COUNT  // 15
};

enum PadAxis : int32_t {
    AXIS_NONE = 0,
    AXIS_LEFT_X, AXIS_RIGHT_X, AXIS_LEFT_Y, AXIS_RIGHT_Y, AXIS_TRIGGER_LEFT, AXIS_TRIGGER_RIGHT,
    AXIS_COUNT  // 7
};

// One press or release from the event queue, waiting for a snapshot to take it.
enum InputDevice : uint8_t { INPUT_KEY = 0, INPUT_MOUSE = 1, INPUT_PAD = 2 };
struct InputEdge {
    uint8_t device;  // InputDevice
    uint8_t code;    // Key or MouseButton
    bool down;
    float x, y;      // pointer at a mouse button's change, window pixels
};
enum { INPUT_PENDING_MAX = 64 };  // a burst beyond this is dropped: the live state takes over

struct InputState {
    SDL_GameController* controller;  // the one open controller (device events open/close it)
    bool keys_prev[KEY_COUNT];
    bool keys[KEY_COUNT];
    bool mouse_buttons_prev[MOUSE_COUNT];
    bool mouse_buttons[MOUSE_COUNT];
    bool pad_buttons_prev[PAD_COUNT];
    bool pad_buttons[PAD_COUNT];
    int16_t pad_axes_prev[AXIS_COUNT];
    int16_t pad_axes[AXIS_COUNT];  // raw, no dead zone
    float mouse_x, mouse_y;        // window pixels, origin top-left
    float mouse_dx, mouse_dy;      // motion since the previous snapshot
    float wheel_x, wheel_y;        // latest wheel event; cleared after every step
    char text[256];                // UTF-8 typed since the last step; cleared after every step
    // Presses and releases since the last snapshot, in the order they came. A tap shorter
    // than one step (a touchpad tap, a fast finger) is already over when the step samples the
    // state, and a player may let go and click again between two steps: each snapshot takes at
    // most one change per key or button from here, so every press reads as pressed in a step
    // of its own, in order. With nothing queued the snapshot reads the live state.
    InputEdge pending[INPUT_PENDING_MAX];
    int32_t pending_count;
};

extern InputState Input;

// ---- sampling ----

void input_snapshot();  // called by the main loop at the start of every step
// The device-independent half of the snapshot, so tests can drive it without hardware:
// scancode_state is indexed by SDL scancode, buttons is SDL's mouse button mask.
void input_sample(const uint8_t* scancode_state, int scancode_count, float mouse_x, float mouse_y,
                  float mouse_dx, float mouse_dy, uint32_t buttons);
SDL_Scancode key_scancode(Key k);

// ---- per-pass event input (written by the main loop's event handler) ----

void input_handle_event(const SDL_Event& e);  // key and button changes queue for the snapshots

void input_add_text(const char* text);  // appends whole or drops whole (256-byte buffer)
void input_set_wheel(float x, float y);  // a later event in one pass replaces the earlier
void input_end_step();                   // clears text and wheel after each step
void input_open_controller();            // closes any open one, opens the first usable pad
void input_close_controller();

// ---- queries ----

bool key_down(Key k);
bool key_pressed(Key k);
bool mouse_down(MouseButton b);
bool mouse_pressed(MouseButton b);
// A control took this step's press: no later check in the step sees it as pressed.
void mouse_consume_press(MouseButton b);
bool pad_down(PadButton b);
bool pad_pressed(PadButton b);
void pad_consume_press(PadButton b);  // as mouse_consume_press, for a pad button
