// Input snapshot: scancode table, per-step sampling and the pressed-edge queries.
#include "platform/input.h"

#include <cstring>

// Turns SDL's events and live device state into one steady picture per step, with the previous
// step's picture beside it. Events arriving between steps are queued as up or down changes. Each
// snapshot moves the current state to the previous one, then takes at most one effective change
// per key or button from the queue, falling back to the live state. The pressed queries compare
// the two pictures, so their answers hold until the next snapshot or until a press is consumed.
// Text and wheel input bypass the queue and last until input_end_step clears them.
InputState Input;

// Physical key positions, so the letter keys follow the keyboard, not the layout.
static const SDL_Scancode key_scancodes[KEY_COUNT] = {
    SDL_SCANCODE_UNKNOWN,
    SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5, SDL_SCANCODE_F6,
    SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12,
    SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
    SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9,
    SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y,
    SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P,
    SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H,
    SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
    SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N,
    SDL_SCANCODE_M,
    SDL_SCANCODE_ESCAPE, SDL_SCANCODE_TAB, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_BACKSPACE,
    SDL_SCANCODE_DELETE, SDL_SCANCODE_HOME, SDL_SCANCODE_END, SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE,
    SDL_SCANCODE_GRAVE,
    SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,
    SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL,
    SDL_SCANCODE_LALT, SDL_SCANCODE_RALT,
};

// Indexed by PadButton, so the order here must follow that enum. Entry 0 stands for no button, and
// the loops over this table start at 1.
static const SDL_GameControllerButton pad_sdl_buttons[PAD_COUNT] = {
    SDL_CONTROLLER_BUTTON_INVALID,
    SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START,
};

// Both horizontal stick axes come before both vertical ones.
static const SDL_GameControllerAxis pad_sdl_axes[AXIS_COUNT] = {
    SDL_CONTROLLER_AXIS_INVALID,
    SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_LEFTY,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

// KEY_NONE gives SDL_SCANCODE_UNKNOWN. The index is not checked, so k must be below KEY_COUNT.
SDL_Scancode key_scancode(Key k) { return key_scancodes[k]; }

// Takes the oldest queued change of one key or button that differs from its state in the
// previous snapshot; changes that repeat that state (key repeats, a release never seen
// pressed) are dropped on the way. With none queued, the live state stands.
static void drop_edges(InputDevice device) {
    // Compacts the queue in place, and the changes of other devices keep their order.
    int32_t kept = 0;
    for (int32_t i = 0; i < Input.pending_count; i++)
        if (Input.pending[i].device != device) Input.pending[kept++] = Input.pending[i];
    Input.pending_count = kept;
}

// Example: a key that was up has down and up queued. The first snapshot takes the down and returns
// true. The second, with prev now true, takes the up and returns false. The tap is thus seen for
// exactly one step even though the live state was up all along.
static bool take_edge(InputDevice device, int code, bool prev, bool live, InputEdge* taken) {
    // Cleared on every call, so a caller reusing one InputEdge for several buttons does not
    // mistake an earlier button's press for this one's.
    taken->down = false;
    for (int32_t i = 0; i < Input.pending_count;) {
        InputEdge e = Input.pending[i];
        if (e.device != device || e.code != code) {
            i++;
            continue;
        }
        // Closes the gap while keeping the oldest change first. The index stays put, because the
        // next entry has just moved into this slot.
        memmove(&Input.pending[i], &Input.pending[i + 1], (size_t)(Input.pending_count - i - 1) * sizeof(InputEdge));
        Input.pending_count--;
        if (e.down == prev) continue;
        *taken = e;
        return e.down;
    }
    return live;
}

void input_sample(const uint8_t* scancode_state, int scancode_count, float mouse_x, float mouse_y,
                  float mouse_dx, float mouse_dy, uint32_t buttons) {
    InputEdge taken = {};
    // The old state must be saved before the loop, since take_edge compares queued changes against
    // it.
    memcpy(Input.keys_prev, Input.keys, sizeof Input.keys);
    Input.keys[KEY_NONE] = false;
    for (int k = 1; k < KEY_COUNT; k++) {
        int sc = key_scancodes[k];
        // A scancode past the end of the given array counts as up instead of being read.
        bool live = sc < scancode_count && scancode_state[sc] != 0;
        Input.keys[k] = Input.pending_count > 0 ? take_edge(INPUT_KEY, k, Input.keys_prev[k], live, &taken) : live;
    }
    Input.mouse_x = mouse_x;
    Input.mouse_y = mouse_y;
    Input.mouse_dx = mouse_dx;
    Input.mouse_dy = mouse_dy;
    memcpy(Input.mouse_buttons_prev, Input.mouse_buttons, sizeof Input.mouse_buttons);
    Input.mouse_buttons[MOUSE_NONE] = false;
    // Laid out in MouseButton order: none, left, middle, right.
    bool live[MOUSE_COUNT] = {false, (buttons & SDL_BUTTON_LMASK) != 0, (buttons & SDL_BUTTON_MMASK) != 0,
                              (buttons & SDL_BUTTON_RMASK) != 0};
    for (int b = 1; b < MOUSE_COUNT; b++) {
        Input.mouse_buttons[b] = live[b];
        if (Input.pending_count == 0) continue;
        Input.mouse_buttons[b] = take_edge(INPUT_MOUSE, b, Input.mouse_buttons_prev[b], live[b], &taken);
        // A queued press is acted on where it happened, not where the pointer has gone since.
        if (taken.down) {
            // If several buttons have a press taken in the same snapshot, the highest-numbered one
            // sets the position. A release leaves the pointer where it is now.
            Input.mouse_x = taken.x;
            Input.mouse_y = taken.y;
        }
    }
}

void input_snapshot() {
    int scancode_count = 0;
    const uint8_t* state = SDL_GetKeyboardState(&scancode_count);
    int mx = 0, my = 0, dx = 0, dy = 0;
    SDL_GetMouseState(&mx, &my);
    // SDL reports the motion since the previous call, so a second call elsewhere would take
    // movement away from this snapshot.
    SDL_GetRelativeMouseState(&dx, &dy);
    uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    input_sample(state, scancode_count, (float)mx, (float)my, (float)dx, (float)dy, buttons);

    if (!Input.controller) {
        drop_edges(INPUT_PAD);  // a removed pad's last presses go with it
        // Both pictures are zeroed, so nothing stays held without a pad. A button already down
        // when a pad is next sampled then counts as a fresh press.
        memset(Input.pad_buttons_prev, 0, sizeof Input.pad_buttons_prev);
        memset(Input.pad_buttons, 0, sizeof Input.pad_buttons);
        memset(Input.pad_axes_prev, 0, sizeof Input.pad_axes_prev);
        memset(Input.pad_axes, 0, sizeof Input.pad_axes);
        return;
    }
    memcpy(Input.pad_buttons_prev, Input.pad_buttons, sizeof Input.pad_buttons);
    Input.pad_buttons[PAD_NONE] = false;
    InputEdge taken = {};
    for (int b = 1; b < PAD_COUNT; b++) {
        bool live = SDL_GameControllerGetButton(Input.controller, pad_sdl_buttons[b]) != 0;
        // As with keys and clicks: a button pressed and let go between two steps (a quick tap
        // while a slow frame ran) is still seen down for one step.
        Input.pad_buttons[b] = Input.pending_count > 0 ? take_edge(INPUT_PAD, b, Input.pad_buttons_prev[b], live, &taken) : live;
    }
    // Axes have no queue: each snapshot holds SDL's raw value at that moment, -32768 to 32767 for
    // sticks and 0 to 32767 for triggers, with no dead zone applied.
    memcpy(Input.pad_axes_prev, Input.pad_axes, sizeof Input.pad_axes);
    Input.pad_axes[AXIS_NONE] = 0;
    for (int a = 1; a < AXIS_COUNT; a++)
        Input.pad_axes[a] = SDL_GameControllerGetAxis(Input.controller, pad_sdl_axes[a]);
}

static void queue_edge(InputDevice device, int code, bool down, float x, float y) {
    // A full queue drops the newest change. Once the queued ones are used up, the live state
    // decides again.
    if (Input.pending_count >= INPUT_PENDING_MAX) return;
    // The code is stored in one byte, so key, mouse and pad codes must stay below 256.
    Input.pending[Input.pending_count++] = InputEdge{(uint8_t)device, (uint8_t)code, down, x, y};
}

void input_handle_event(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        // Held keys repeat as further SDL_KEYDOWN events. They are queued too and take up room
        // until take_edge discards them.
        for (int k = 1; k < KEY_COUNT; k++)
            if (key_scancodes[k] == e.key.keysym.scancode) queue_edge(INPUT_KEY, k, e.type == SDL_KEYDOWN, 0, 0);
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        // SDL's button numbers are the MouseButton values (1 left, 2 middle, 3 right).
        if (e.button.button >= MOUSE_LEFT && e.button.button < MOUSE_COUNT)
            queue_edge(INPUT_MOUSE, e.button.button, e.type == SDL_MOUSEBUTTONDOWN, (float)e.button.x, (float)e.button.y);
    } else if ((e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP) && Input.controller &&
               e.cbutton.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Input.controller))) {
        // Only the open controller's events get here. SDL names the sender by joystick instance
        // id, which differs from the device index used to open it.
        for (int b = 1; b < PAD_COUNT; b++)
            if (pad_sdl_buttons[b] == e.cbutton.button) queue_edge(INPUT_PAD, b, e.type == SDL_CONTROLLERBUTTONDOWN, 0, 0);
    }
}

void input_add_text(const char* text) {
    size_t have = strlen(Input.text), add = strlen(text);
    // Text that does not fit together with its terminator is left out whole, so a multi-byte UTF-8
    // character is never cut in half.
    if (have + add < sizeof Input.text) memcpy(Input.text + have, text, add + 1);
}

void input_set_wheel(float x, float y) {
    // Replaces the stored amount; callers that receive several wheel events in a step must add
    // them up themselves.
    Input.wheel_x = x;
    Input.wheel_y = y;
}

void input_end_step() {
    // To be called after the step has read its input, or typed text and wheel movement would be
    // lost, and skipped clearing would deliver them again.
    memset(Input.text, 0, sizeof Input.text);
    Input.wheel_x = 0;
    Input.wheel_y = 0;
}

void input_close_controller() {
    if (Input.controller) SDL_GameControllerClose(Input.controller);
    // Null tells input_snapshot there is no pad, and makes closing twice harmless.
    Input.controller = nullptr;
}

void input_open_controller() {
    input_close_controller();
    // Opens the first device that SDL recognises as a game controller and that opens successfully.
    // If there is none, the controller stays null.
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (!SDL_IsGameController(i)) continue;
        Input.controller = SDL_GameControllerOpen(i);
        if (Input.controller) return;
    }
}

bool key_down(Key k) { return Input.keys[k]; }
bool key_pressed(Key k) { return Input.keys[k] && !Input.keys_prev[k]; }
bool mouse_down(MouseButton b) { return Input.mouse_buttons[b]; }
bool mouse_pressed(MouseButton b) { return Input.mouse_buttons[b] && !Input.mouse_buttons_prev[b]; }
// Making the previous state equal the current one ends the press for later queries in this step,
// while mouse_down still reports the button as held. The next snapshot copies the held state over,
// so the same press does not come back.
void mouse_consume_press(MouseButton b) { Input.mouse_buttons_prev[b] = Input.mouse_buttons[b]; }
bool pad_down(PadButton b) { return Input.pad_buttons[b]; }
bool pad_pressed(PadButton b) { return Input.pad_buttons[b] && !Input.pad_buttons_prev[b]; }
// Works as mouse_consume_press does: pad_pressed turns false while pad_down is unchanged.
void pad_consume_press(PadButton b) { Input.pad_buttons_prev[b] = Input.pad_buttons[b]; }
