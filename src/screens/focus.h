// Pad focus over a page's controls: without a pointer, the d-pad or the left stick moves a
// visible focus through the page's clickable controls in screen order, A activates the
// focused one as a click would, and the focused control looks hovered.
//
// Nothing is registered by hand: every control's click test (ui_mouse_clicked_in, which
// text buttons, icons, toggles, links, list rows and cards all go through) offers its
// rectangle, so a page joins by drawing and clicking its controls as it already does. The
// list is gathered during one step and used in the next; the focus is kept as a rectangle
// and found again by it, so a page whose layout changes (a new page, a resize) starts over
// at its first control in call order.
#pragma once

#include <cstdint>

#include "render/renderer.h"

enum { FOCUS_MAX_CONTROLS = 64 };  // more on one page: the rest are reachable by pointer only

struct FocusState {
    Rect controls[FOCUS_MAX_CONTROLS];  // this step's, in call order; cleared by focus_begin_step
    int32_t count;
    Rect previous[FOCUS_MAX_CONTROLS];  // the last step's, in screen order
    int32_t previous_count;
    Rect focused;                       // the focused control's rectangle
    bool has_focus;                     // a control is focused (the page had one)
    bool leads;                         // this step: a focus page and the pad owns the pointer
    bool activate;                      // this step: A activates the focused control
};
extern FocusState focus;

// Around every step's screen update. `page` says whether the active screen is a page of
// controls (menus, overlays, replay pages) rather than the field in play.
void focus_begin_step(bool page, float dt);
void focus_end_step();
void focus_draw();       // the frame around the focused control, while the focus leads
void focus_install();    // hands the hit rules the focus's answers (start-up; tests)
uint64_t focus_digest(); // what the focus adds to an idle menu's picture
// Screen order: rows from the top (controls whose centres lie within half the lower one's
// height share a row), then left to right. Exposed for tests.
void focus_sort_screen_order(Rect* rects, int32_t count);
