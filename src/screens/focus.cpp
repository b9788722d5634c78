// Pad focus over the page's controls, gathered from the click tests of one step and walked
// in screen order in the next. See focus.h for why nothing is registered by hand.
#include "screens/focus.h"

#include <cmath>
#include <initializer_list>

#include "core/hash.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "render/draw.h"
#include "render/frame.h"
#include "screens/ui.h"

// ---- constants ----

static constexpr float FRAME_MARGIN = 6.0f;  // pixels between a control and its focus frame
static constexpr float FRAME_LINE = 3.0f;
static const Color FRAME_COLOUR = {1.0f, 0.85f, 0.2f, 0.9f};

// ---- state ----

FocusState focus;

// ---- helpers ----

static bool same_rect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// One row: centres closer than half the lower control's height. Centres, not spans: a tall
// hot area (the title page's store corner) would otherwise share a row with everything beside it.
static bool same_row(const Rect& a, const Rect& b) {
    float ca = a.y + a.h / 2.0f, cb = b.y + b.h / 2.0f, lower = a.h < b.h ? a.h : b.h;
    return fabsf(ca - cb) < lower / 2.0f;
}

static bool before(const Rect& a, const Rect& b) {
    if (same_row(a, b)) return a.x < b.x;
    return a.y + a.h / 2.0f < b.y + b.h / 2.0f;
}

static int32_t index_of(const Rect* list, int32_t count, const Rect& r) {
    for (int32_t i = 0; i < count; i++)
        if (same_rect(list[i], r)) return i;
    return -1;
}

static Rect rect_of(float left, float top, float right, float bottom) { return Rect{left, top, right - left, bottom - top}; }

// The click test of every control: learn it, and answer for it while the focus leads.
static int32_t focus_click(float left, float top, float right, float bottom) {
    Rect r = rect_of(left, top, right, bottom);
    if (focus.count < FOCUS_MAX_CONTROLS && index_of(focus.controls, focus.count, r) < 0) focus.controls[focus.count++] = r;
    if (!focus.leads) return -1;
    return focus.activate && focus.has_focus && same_rect(r, focus.focused) ? 1 : 0;
}

static int32_t focus_hover(float left, float top, float right, float bottom) {
    if (!focus.leads) return -1;
    return focus.has_focus && same_rect(rect_of(left, top, right, bottom), focus.focused) ? 1 : 0;
}

// ---- public calls ----

void focus_sort_screen_order(Rect* rects, int32_t count) {
    // Insertion sort: stable, and a handful of controls per page.
    for (int32_t i = 1; i < count; i++) {
        Rect r = rects[i];
        int32_t j = i;
        while (j > 0 && before(r, rects[j - 1])) {
            rects[j] = rects[j - 1];
            j--;
        }
        rects[j] = r;
    }
}

void focus_install() {
    ui_focus_hover_hook = focus_hover;
    ui_focus_click_hook = focus_click;
}

void focus_begin_step(bool page, float dt) {
    focus.count = 0;
    focus.activate = false;
    focus.leads = page && Pad.owns_pointer;
    if (!focus.leads) return;
    // The press that hands the pointer to the pad only shows the focus where it is.
    bool shown_now = !Pad.owned_last_step;
    int32_t dir = pad_menu_direction(dt);
    if (shown_now || !focus.has_focus) return;
    if (dir != 0 && focus.previous_count > 0) {
        int32_t i = index_of(focus.previous, focus.previous_count, focus.focused);
        i = i < 0 ? 0 : (i + dir + focus.previous_count) % focus.previous_count;
        focus.focused = focus.previous[i];
    }
    focus.activate = pad_pressed(PAD_A);
}

void focus_end_step() {
    // Outside a page of controls the list is empty: a page entered later starts at its first.
    for (int32_t i = 0; i < focus.count; i++) focus.previous[i] = focus.controls[i];
    focus.previous_count = focus.count;
    bool kept = focus.has_focus && index_of(focus.controls, focus.count, focus.focused) >= 0;
    if (!kept) {
        focus.has_focus = focus.count > 0;
        if (focus.has_focus) focus.focused = focus.controls[0];  // the page's first control in call order
    }
    focus_sort_screen_order(focus.previous, focus.previous_count);
    if (focus.leads) cursor.kind = -1;  // the focus frame stands in for the pointer
}

void focus_draw() {
    if (!focus.leads || !focus.has_focus) return;
    const Rect& r = focus.focused;
    float x = r.x - FRAME_MARGIN, y = r.y - FRAME_MARGIN, w = r.w + 2 * FRAME_MARGIN, h = r.h + 2 * FRAME_MARGIN;
    draw_rect(x, y, w, FRAME_LINE, &FRAME_COLOUR);
    draw_rect(x, y + h - FRAME_LINE, w, FRAME_LINE, &FRAME_COLOUR);
    draw_rect(x, y + FRAME_LINE, FRAME_LINE, h - 2 * FRAME_LINE, &FRAME_COLOUR);
    draw_rect(x + w - FRAME_LINE, y + FRAME_LINE, FRAME_LINE, h - 2 * FRAME_LINE, &FRAME_COLOUR);
}

uint64_t focus_digest() {
    if (!focus.leads || !focus.has_focus) return 0;
    const Rect& r = focus.focused;
    uint64_t h = FNV1A_SHORT_BASIS;
    for (float v : {r.x, r.y, r.w, r.h}) h = fnv1a_word(h, (uint64_t)(int64_t)lrintf(v * 16.0f));
    return h | 1;
}
