// The Replays page and its entry on the title page.
#include "screens/replays_page.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/difficulty.h"
#include "core/process.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/state_folder.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"
#include "screens/run_summary.h"

// Lists the replays in the replays folder and turns clicks on them into a replay being watched or
// its summary being opened. Opening the page fills the shared list and puts the view at its top;
// update moves the view and tests clicks, draw shows the rows in view, and closing frees the list.
// Update and draw take their rectangles from the same layout functions and map a row to an entry
// as first + row, so a click lands on what is drawn there. The title page's entry shares its box
// between hit test and drawing in the same way.
ReplaysPageState replays_page;
static FreeAtExit<Array<ReplayListEntry>> free_entries{&replays_page.entries};

static const char* const ENTRY_LABEL = "Replays";
static const char* const SUMMARY_LABEL = "Summary";
enum : uint32_t { ENTRY_FONT_SIZE = 30, TITLE_FONT_SIZE = 50, ROW_FONT_SIZE = 30 };
// The page's rows, in 1280 x 720 page units (scaled with the menu frame).
static const float LIST_TOP = 150.0f, LIST_BOTTOM_MARGIN = 40.0f, ROW_HEIGHT = 44.0f, LIST_LEFT = 110.0f,
                   LIST_RIGHT = 1170.0f;
static const Color GREY = {0.65f, 0.65f, 0.65f, 1.0f};
static const Color ROW_BAND = {0.0f, 0.0f, 0.0f, 0.35f};

// ---- text ----

// The page's texts drop their shadow 3 page pixels: it grows with the page.
static float text_shadow() { return 3.0f * menu_frame.scale; }

// ---- the title page's entry ----

// Below the corner where the other pages have their back icon: a second click on "back" lands
// on sky, never on this entry.
UiTextBox replays_entry_box() {
    // Without a font there is nothing to measure, so the box comes back empty.
    if (!ui.font) return UiTextBox{};
    ui_set_text_size(ENTRY_FONT_SIZE);
    SizeMetrics m = font_metrics(ui.font);
    float h = m.ascender - m.descender;
    float below_back_icon = menu_frame.y + 1.25f * ui_icon_size();
    // y is the bottom of the box and doubles as the text's baseline, which is why the hit test and
    // the hover run from y - h to y.
    return UiTextBox{menu_frame.x + 10.0f * ui_size, below_back_icon + h, ui_text_width(ENTRY_LABEL), h};
}

bool replays_entry_clicked() {
    UiTextBox b = replays_entry_box();
    if (!ui_mouse_clicked_in(b.x, b.y - b.h, b.x + b.w, b.y)) return false;
    ui_play_click();
    return true;
}

void replays_entry_draw() {
    if (!ui.font) return;
    UiTextBox b = replays_entry_box();
    bool hover = ui_mouse_in(b.x, b.y - b.h, b.x + b.w, b.y);
    ui_set_text_size(ENTRY_FONT_SIZE);
    ui_text_shadowed(ENTRY_LABEL, b.x, b.y, text_shadow(), hover ? ui_yellow : ui_white);
}

// ---- layout ----

static float page_x(float x) { return menu_frame.x + x * menu_frame.scale; }
static float page_y(float y) { return menu_frame.y + y * menu_frame.scale; }

// With a page 720 units high this is (720 - 40 - 150) / 44 = 12.05, cut to 12 whole rows; the
// floor of 1 keeps the list usable if the constants change.
int32_t replays_page_visible_rows() {
    int32_t n = (int32_t)((PAGE_HEIGHT - LIST_BOTTOM_MARGIN - LIST_TOP) / ROW_HEIGHT);
    return n > 1 ? n : 1;
}

// row counts from the top of the view, not of the list. The rectangle is 40 units high on a pitch
// of 44, so the 4 units between two rows belong to neither.
Rect replays_page_row_rect(int32_t row) {
    float s = menu_frame.scale;
    return Rect{page_x(LIST_LEFT), page_y(LIST_TOP + ROW_HEIGHT * (float)row), (LIST_RIGHT - LIST_LEFT) * s,
                (ROW_HEIGHT - 4.0f) * s};
}

Rect replays_page_summary_rect(int32_t row) {
    Rect r = replays_page_row_rect(row);
    // Measuring uses the text size in force, so it is set first, and it stays set after the call.
    float w = ui.font ? (ui_set_text_size(ROW_FONT_SIZE), ui_text_width(SUMMARY_LABEL)) : 100.0f;
    // The link ends flush with the row's right edge: its text starts at the left of this rectangle
    // and leaves 12 units free after it.
    return Rect{r.x + r.w - w - 12.0f * menu_frame.scale, r.y, w + 12.0f * menu_frame.scale, r.h};
}

static bool in_rect(const Rect& r) { return ui_mouse_in(r.x, r.y, r.x + r.w, r.y + r.h); }
static bool clicked_in(const Rect& r) { return ui_mouse_clicked_in(r.x, r.y, r.x + r.w, r.y + r.h); }

// A row can be watched when its file is sound and of this very version.
static bool playable(const ReplayListEntry& e) { return e.info.valid && e.info.this_version; }

// ---- the page ----

void replays_page_open() {
    char folder[STATE_PATH_BYTES];
    // Emptied before the folder is looked up, so when there is no folder the page shows no replays
    // rather than those of an earlier visit.
    replays_page.entries.count = 0;
    replays_page.first = 0;
    if (replay_folder(folder, sizeof folder)) replay_list_read(folder, &replays_page.entries);
}

void replays_page_close() {
    replays_page.entries.free();
    replays_page.first = 0;
}

static void scroll_by(int32_t rows) {
    // The count is made signed before subtracting: 5 entries with 12 rows in view give -7, not a
    // huge unsigned number.
    int32_t last = (int32_t)replays_page.entries.count - replays_page_visible_rows();
    int32_t first = replays_page.first + rows;
    replays_page.first = first > last ? last : first;
    // Must come after the clamp to last, which is negative for a list shorter than the view; this
    // brings it back to 0.
    if (replays_page.first < 0) replays_page.first = 0;
}

bool replays_page_update() {
    int32_t visible = replays_page_visible_rows();
    // Only the wheel's direction counts, not how far it turned: up goes three rows towards the
    // newest.
    if (Input.wheel_y != 0.0f) scroll_by(Input.wheel_y > 0 ? -3 : 3);
    if (key_pressed(KEY_UP)) scroll_by(-1);
    if (key_pressed(KEY_DOWN)) scroll_by(1);
    // Moving by the whole count overshoots either end from any position, and scroll_by clamps it:
    // with 140 entries and 12 rows, End stops at 128.
    if (key_pressed(KEY_HOME)) scroll_by(-(int32_t)replays_page.entries.count);
    if (key_pressed(KEY_END)) scroll_by((int32_t)replays_page.entries.count);
    for (int32_t row = 0; row < visible; row++) {
        int32_t i = replays_page.first + row;
        if (i >= (int32_t)replays_page.entries.count) break;
        const ReplayListEntry& e = replays_page.entries[(u64)i];
        if (!playable(e)) continue;
        // The link lies inside the row's own rectangle, so it has to be tested first; otherwise a
        // click on it would start the viewer.
        if (clicked_in(replays_page_summary_rect(row))) {
            ui_play_click();
            run_summary_open_file(e.path, ScreenMenu);
            // False even though another screen was asked for: true would make the caller go to the
            // title page.
            return false;
        }
        if (clicked_in(replays_page_row_rect(row))) {
            ui_play_click();
            replay_view_open_file(e.path, ScreenMenu);
            return false;
        }
    }
    return ui_back_pressed();
}

// "2026-12-17 07:23  Normal  wave 12  41:23" in columns, or the file's name and its trouble.
static void draw_row(const ReplayListEntry& e, const Rect& r, bool hover) {
    float s = menu_frame.scale;
    float baseline = r.y + r.h - 10.0f * s;
    draw_rect(r.x, r.y, r.w, r.h, &ROW_BAND);
    if (!e.info.valid) {
        char text[400];
        // A long reason is cut to fit the buffer.
        snprintf(text, sizeof text, "%s: %s", e.name, e.info.why);
        ui_text_shadowed(text, r.x + 12.0f * s, baseline, text_shadow(), GREY);
        return;
    }
    // Another version's row stays grey under the mouse, since a click on it does nothing.
    const Color& colour = !e.info.this_version ? GREY : hover ? ui_yellow : ui_white;
    // Starts empty so that a time that can't be converted leaves the column blank.
    char date[32] = "";
    time_t when = (time_t)e.info.finished;
    struct tm local;
    if (localtime_r(&when, &local)) strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    char wave[24], length[24];
    snprintf(wave, sizeof wave, "wave %d", e.info.wave);
    replay_length_text(e.info.steps, length, sizeof length);
    const char* difficulty = difficulty_name(e.info.difficulty);
    struct Column {
        const char* text;
        float x;  // page units from the row's left
    } columns[] = {{date, 12.0f}, {difficulty, 300.0f}, {wave, 450.0f}, {length, 600.0f}};
    for (const Column& c : columns) ui_text_shadowed(c.text, r.x + c.x * s, baseline, text_shadow(), colour);
    if (!e.info.this_version) {
        // The reason takes the space right of the length, free here because such a row gets no
        // "Summary" link.
        ui_text_shadowed(e.info.why, r.x + 720.0f * s, baseline, text_shadow(), GREY);
        return;
    }
}

void replays_page_draw() {
    if (!ui.font) return;
    float s = menu_frame.scale;
    ui_set_text_size(TITLE_FONT_SIZE);
    // The width depends on the size set just above, so centring works only in this order.
    float title_w = ui_text_width("Replays");
    ui_text_shadowed("Replays", page_x(640.0f) - title_w / 2, page_y(110.0f), text_shadow(), ui_white);

    ui_set_text_size(ROW_FONT_SIZE);
    int32_t visible = replays_page_visible_rows();
    if (replays_page.entries.count == 0) {
        const char* none = "No replays yet: every run is kept here when it ends.";
        ui_text_shadowed(none, page_x(640.0f) - ui_text_width(none) / 2, page_y(LIST_TOP + 60.0f), text_shadow(), ui_white);
        return;
    }
    for (int32_t row = 0; row < visible; row++) {
        int32_t i = replays_page.first + row;
        if (i >= (int32_t)replays_page.entries.count) break;
        const ReplayListEntry& e = replays_page.entries[(u64)i];
        Rect r = replays_page_row_rect(row);
        Rect summary = replays_page_summary_rect(row);
        // Row and link never light up together: over the link only the link turns yellow, matching
        // what a click would open.
        bool on_summary = in_rect(summary);
        draw_row(e, r, !on_summary && in_rect(r) && playable(e));
        if (playable(e))
            ui_text_shadowed(SUMMARY_LABEL, summary.x, r.y + r.h - 10.0f * s, text_shadow(), on_summary ? ui_yellow : ui_white);
    }
    // Where the view is in a longer list: "11-22 of 140".
    if ((int32_t)replays_page.entries.count > visible) {
        char where[64];
        int32_t last = replays_page.first + visible;
        if (last > (int32_t)replays_page.entries.count) last = (int32_t)replays_page.entries.count;
        // first counts from 0 and last is one past the final row in view, so first + 1 and last
        // read as positions from 1: first 10 with 12 rows gives 11-22.
        snprintf(where, sizeof where, "%d-%d of %llu", replays_page.first + 1, last,
                 (unsigned long long)replays_page.entries.count);
        ui_text_shadowed(where, page_x(LIST_RIGHT) - ui_text_width(where), page_y(110.0f), text_shadow(), GREY);
    }
}
