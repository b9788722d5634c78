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
// ---- interface size ----

// The player's interface size (automatic, or 100, 125, 150 or 200 % of it) grows the HUD, the
// shop, the menus and the overlays together. The pages are laid out on the 1280 × 720 page,
// so a size fits a window when the page fitted into it is at least that many times larger:
// at 1280 × 720 only the game's own size fits, 125 % needs 1600 × 900, 150 % 1920 × 1080,
// 200 % 2560 × 1440. A size that does not fit gives way to the largest chosen size that does.
// The page the menus and overlays are laid out on, in page units: the screens fit it into the
// window (letterboxed), and its pictures (the title page's backdrop) are drawn at its size.
constexpr float PAGE_WIDTH = 1280.0f, PAGE_HEIGHT = 720.0f;
enum { UI_SIZE_STEPS = 4 };
extern const float ui_size_steps[UI_SIZE_STEPS];  // 1, 1.25, 1.5, 2: the sizes a player may ask for
extern float ui_size;   // the factor in use: 1 (automatic, today's look) up to 2; set by ui_size_update
extern float ui_scale;  // interface scale of the HUD and icons: 2 × ui_size

// The factor a player asking for `percent` (0 automatic, else 100..200) gets in a window of
// w × h pixels: the largest of ui_size_steps not above the one asked for that fits.
float ui_size_for(int32_t percent, float window_w, float window_h);
// ui_size and ui_scale from the settings and the window (the configured size headless).
// Run at the start of every step and every frame, so update and draw agree.
void ui_size_update();
// A page text's pixel size at the interface size (the same size at 1: today's pictures).
uint32_t ui_text_size(uint32_t size);


void cursor_reset();  // default pointer (start of every step)
// The screens sit above the renderer: the program's start-up hands the frame the call that
// draws whichever screen is active (null: only the clear and the cursor).
using FrameScreenDrawFn = void (*)();
extern FrameScreenDrawFn frame_draw_screen;
extern FrameScreenDrawFn frame_draw_overlay;  // after the cursor, over everything; null: none
void draw_frame();    // the one drawing entry; the main loop swaps right after it

// ---- hit rules (the one helper every control and the HUD's squares use) ----

// Half-open: left and top edges inside, right and bottom edges outside, so neighbouring
// controls never both claim a pixel row.
bool ui_point_in(float px, float py, float left, float top, float right, float bottom);
bool ui_mouse_in(float left, float top, float right, float bottom);  // the snapshot's mouse point
float ui_icon_size();                     // 128 × ui_scale × 0.25: 64 pixels at the game's own size
bool ui_mouse_in_icon(float cx, float cy);                           // icon square centred on (cx, cy)
// A click is the left button going down this step (down now, up in the previous snapshot)
// with the mouse inside; holding the button while moving onto a control never clicks.
bool ui_mouse_clicked_in(float left, float top, float right, float bottom);
bool ui_icon_hit(float x, float y);  // a click inside the icon square centred on (x, y), silently

// The pad's focus over a page's controls lives with the screens; they hand the hit rules its
// answer here. Each returns −1 when the focus does not lead (the pointer's rules stand), else
// whether the rectangle is the focused control (hover) or was activated this step (click).
// The click hook also learns every clickable rectangle of the step, in call order.
using UiFocusHitFn = int32_t (*)(float left, float top, float right, float bottom);
extern UiFocusHitFn ui_focus_hover_hook;
extern UiFocusHitFn ui_focus_click_hook;
