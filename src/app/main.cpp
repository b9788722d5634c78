// Entry point: options first (they print and exit), then configure, start, restore the
// window, loop, save, shut down.
#define SDL_MAIN_HANDLED
#include "app/app.h"
#include "app/command_line.h"
#include "app/replay_verify.h"
#include "game/gardens.h"
#include "platform/best_waves.h"
#include "platform/settings.h"
#include "platform/window_state.h"
#include "screens/game_screen.h"
#include "screens/menu.h"
#include "screens/replay_view.h"
#include "screens/saved_run.h"

int main(int argc, char** argv) {
    fatal_error_box = app_fatal_box;
    command_line_verify = replay_verify;
    int status = command_line_handle(argc, argv);
    if (status != COMMAND_LINE_START_GAME) return status;
    SDL_SetMainReady();
    app_configure();
    startup();
    restore_window_state();
    best_waves_load();
    settings_load();             // the Options page's choices; the defaults without a settings.dat
    saved_run_probe();           // what "Continue" offers
    game_screen.autosave = true;  // the real game keeps its run; tests and tools ask for it
    game_screen.record_replays = true;  // and every run's replay
    if (command_line_garden) {  // a bad picture says why in its [Garden]: line; the title page then
        menu_skip_intro();
        if (gardens_add_file(command_line_garden) >= 0) menu.page = MENU_DIFFICULTY;
    }
    if (command_line_replay) {  // watched at once; the title page (without its intro) when left
        menu_skip_intro();
        replay_view_open_file(command_line_replay, ScreenMenu);
    }
    while (App.running) run_frame();
    game_save_on_exit();         // closing the window (or SIGTERM/SIGINT, which SDL turns into a quit)
    save_window_state();
    shutdown();
    return 0;
}
