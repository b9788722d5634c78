// The Options page: music and effects volume sliders, fullscreen, fast-forward's top speed,
// the interface size, the key bindings (a second view) and "Reset to defaults". Reached from
// an "Options" entry on the title page's left edge (under "Replays") and from one at the pause
// overlay's bottom left, level with its toggles; neither moves anything the pages already place.
//
// Mouse: click, and drag a slider (the effects slider plays a sample when let go). Keyboard:
// Up and Down choose a row, Left and Right change it, Return acts; Escape goes back. Pad: the
// focus walks the controls (every one clicks through ui_mouse_clicked_in), A acts, B goes back.
// Every change is kept at once: volumes in state.dat's two, the rest in settings.dat.
#pragma once

#include <cstdint>

#include "render/renderer.h"
#include "screens/ui.h"

enum OptionsView : int32_t { OPTIONS_MAIN = 0, OPTIONS_KEYS = 1 };

// The main view's rows, top to bottom (the keyboard's order too).
enum OptionsRow : int32_t {
    OPTIONS_ROW_MUSIC, OPTIONS_ROW_SOUND, OPTIONS_ROW_FULLSCREEN, OPTIONS_ROW_SPEED, OPTIONS_ROW_SIZE,
    OPTIONS_ROW_KEYS, OPTIONS_ROW_RESET,
    OPTIONS_ROW_COUNT
};

enum { OPTIONS_MESSAGE_BYTES = 96 };

// Cleared by options_page_open.
struct OptionsPage {
    int32_t view;        // OptionsView
    int32_t selected;    // the keyboard's row (main) or action (keys); -1 until an arrow is pressed
    int32_t dragging;    // the slider the mouse holds (OPTIONS_ROW_MUSIC or _SOUND), or -1
    int32_t capturing;   // the action waiting for its new key, or -1
    char message[OPTIONS_MESSAGE_BYTES];  // the word at the bottom of the keys view ("" none)
};
extern OptionsPage options_page;

void options_page_open();
// One step of the page (either view); true when the player leaves it (back icon, Escape, B).
bool options_page_update();
void options_page_draw();

// ---- layout shared by update, draw and tests (window pixels, for the current menu_frame) ----

Rect options_slider_rect(int32_t row);            // the bar of OPTIONS_ROW_MUSIC or _SOUND
Rect options_step_rect(int32_t row, int32_t dir);  // its "-" (dir −1) or "+" (dir +1) button
Rect options_value_rect(int32_t row);             // fullscreen's, the speed's and the size's value, "Key bindings", "Reset to defaults"
Rect options_label_rect(int32_t row);             // the row's name in the label column
Rect options_key_rect(int32_t action);            // the keys view: the action's key box
Rect options_back_rect();                         // the back icon's square (top left of the frame)
// A slider's level for a pointer at x: 0..1 in steps of 0.05.
float options_slider_level(int32_t row, float x);

// ---- the entries that open the page ----

UiTextBox options_title_entry_box();   // "Options" under "Replays" on the title page's left edge
bool options_title_entry_clicked();
void options_title_entry_draw();
UiTextBox options_pause_entry_box();   // "Options" at the pause overlay's left, level with its toggles
bool options_pause_entry_clicked();
void options_pause_entry_draw();
