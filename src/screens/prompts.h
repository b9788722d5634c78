// Button prompts: after a press on the pad, rows of the pad's own button pictures beside short
// labels say what each button does on the screen in front of the player (the field, the pause
// and game-over overlays, the menu pages). After a key or a click they are gone and every
// screen is drawn as it was; moving the mouse alone never switches them.
//
// The pictures are one sheet, "pad_buttons.png": a row per family (Xbox-style, PlayStation-
// style, Nintendo-style, as PadFamily), a 64 x 64 cell per PadButton from PAD_DPAD_UP on.
#pragma once

#include <cstdint>

#include "platform/input.h"
#include "render/renderer.h"

struct PromptItem {
    PadButton button;
    PadButton second;   // a pair shown together ("LB RB"), PAD_NONE for one
    const char* label;  // what it does here
};

// Filled lazily from the first draw; lives until shut-down.
struct PromptState {
    bool sheet_missing;  // "pad_buttons.png" failed to load (reported once); labels name the buttons instead
};
extern PromptState prompts;

enum { PROMPT_FONT_SIZE = 20 };   // about 15 pixels tall: legible on a handheld's 1280 x 800
static constexpr float PROMPT_ICON = 32.0f;  // window pixels per button picture

bool prompts_shown();  // the last press came from a pad that is still there
Rect prompt_cell(int32_t family, PadButton b);  // the button's cell in "pad_buttons.png"
// A row of prompts centred on centre_x with its pictures centred on y; nothing unless shown.
void prompts_row_draw(const PromptItem* items, int32_t count, float centre_x, float y);
float prompts_row_width(const PromptItem* items, int32_t count);  // selects the prompts' font size
// The rows of the game's screens, so update-free screens share one wording.
void prompts_field_draw();    // bottom centre of the field while a game runs
void prompts_overlay_draw();  // pause and game over: the bottom band
// The menu pages: bottom centre of the letterboxed page; the book, whose arrows stand there,
// gets its row in the bottom-right corner with the shoulders for its pages.
void prompts_menu_draw(bool can_go_back, bool book);
