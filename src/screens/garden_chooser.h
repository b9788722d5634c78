// The garden chooser: the page after "Play", one card per garden (its name, a thumbnail drawn
// from its picture with the field's own tilesets, its line or its problem, and the best wave
// on each difficulty), then the difficulty page. The first garden comes first and is focused.
// Arrow keys move the focus, Return or Space chooses, Escape goes back; the mouse hovers and
// clicks; the wheel scrolls. Cards come in rows of three; rows that do not fit scroll.
#pragma once

#include <cstdint>

#include "render/renderer.h"

enum { CHOOSER_COLUMNS = 3, CHOOSER_ROWS_SHOWN = 2 };

struct GardenChooser {
    int32_t focused;     // gardens.list index with the keyboard's focus
    int32_t first_row;   // the top row shown
};
extern GardenChooser garden_chooser;
// The folder of custom gardens when set (ending in a separator); else `<state folder>/gardens/`.
// A seam for tests, which run side by side.
extern const char* garden_chooser_folder;

// One card's place on the window (whether shown or not), and whether it is shown.
struct ChooserCard {
    Rect box;       // the whole card, window pixels
    Rect thumbnail; // the picture's area inside it, keeping the garden's shape
    bool shown;
};

// Lists the gardens afresh (built-in, then `<state folder>/gardens/`), focus on the first.
void garden_chooser_open();
// The card's place for the current menu_frame and scroll.
ChooserCard garden_chooser_card(int32_t index);
// True when the player chose a garden this step (it is then current: gardens_choose).
// Sets *back when the player asked to go back.
bool garden_chooser_update(float dt, bool* back);  // keys, mouse and pad
void garden_chooser_draw();
