// The screen table: one row per ScreenId, in ScreenId order (checked at compile time).
#include "app/screen_table.h"

#include <cassert>
#include <iterator>

#include "app/main_loop.h"
#include "assets/assets.h"
#include "platform/audio.h"
#include "screens/game_screen.h"
#include "screens/menu.h"
#include "screens/replay_view.h"
#include "screens/run_summary.h"

// ---- the rows' routines ----

// Back on the title page the game's speed is forgotten and the menu's music starts over.
static void menu_enter(ScreenId) {
    game_speed_reset();
    play_music_looping(load_music("menu.ogg", nullptr, nullptr));
}

static void game_enter(ScreenId from) {
    // Back from a replay or a summary to a game that had ended: its silence, not a new piece.
    if (game_screen.game_over && from != ScreenMenu) stop_music();
    else play_music_looping(load_music("garden.ogg", nullptr, nullptr));
}

static bool menu_is_page() { return menu.page != MENU_GARDENS; }  // the chooser walks its grid itself
static bool game_is_page() { return game_screen.paused || game_screen.game_over; }  // its overlays
static bool always_page() { return true; }

// ---- the table ----

// The viewer starts the replay's own music when it opens; the summary keeps whatever plays.
static constexpr ScreenRow screen_table[] = {
    // id          name       update              draw              enter       is_page       idle_digest
    {ScreenMenu,    "menu",    menu_update,        menu_draw,        menu_enter, menu_is_page, loop_menu_digest},
    {ScreenGame,    "game",    game_update,        game_draw,        game_enter, game_is_page, nullptr},
    {ScreenReplay,  "replay",  replay_view_update, replay_view_draw, nullptr,    always_page,  nullptr},
    {ScreenSummary, "summary", run_summary_update, run_summary_draw, nullptr,    always_page,  nullptr},
};
static_assert(std::size(screen_table) == ScreenCount, "one row per ScreenId");

static constexpr bool rows_in_id_order() {
    for (int32_t i = 0; i < ScreenCount; i++)
        if (screen_table[i].id != i) return false;
    return true;
}
static_assert(rows_in_id_order(), "row i is ScreenId i");

const ScreenRow& screen_row(ScreenId id) {
    assert(id >= 0 && id < ScreenCount);
    return screen_table[id];
}
