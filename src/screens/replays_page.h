// The Replays page of the menu: every replay in the replays folder, newest first, one row
// each (when the run ended, the difficulty, the wave reached, how long it ran), read from the
// files' heads and footers only, so a folder of thousands lists at once. A row opens the
// viewer; its "Summary" opens the run's charts. A damaged file is listed as damaged with its
// reason, another version's with its line; neither opens. The list scrolls (wheel, arrows,
// Home/End). Reached from a "Replays" entry on the title page's left edge, below the corner
// where the other pages put their back icon, where nothing else stands.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "render/renderer.h"
#include "screens/replay_view.h"
#include "screens/ui.h"

// ---- state (the list is read again each time the page opens) ----

struct ReplaysPageState {
    Array<ReplayListEntry> entries;
    int32_t first;  // the row at the top of the view
};
extern ReplaysPageState replays_page;

// ---- the title page's entry ----

UiTextBox replays_entry_box();  // "Replays", left-aligned under the version
bool replays_entry_clicked();   // hit test and click sound (the title page's update)
void replays_entry_draw();

// ---- the page ----

void replays_page_open();   // reads the folder; the menu shows the page next
void replays_page_close();  // frees the list
// The update: true when the page is left (back icon or Escape: the caller goes to the title).
bool replays_page_update();
void replays_page_draw();

// ---- layout (shared by update, draw and the tests) ----

int32_t replays_page_visible_rows();
Rect replays_page_row_rect(int32_t row);      // the row'th visible row
Rect replays_page_summary_rect(int32_t row);  // its "Summary" link
