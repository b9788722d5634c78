// Entry point: options first (they print and exit), then configure, start, restore the
// window, loop, save, shut down.
#define SDL_MAIN_HANDLED
#include "app/app.h"
#include "app/command_line.h"
#include "platform/best_waves.h"
#include "platform/window_state.h"

int main(int argc, char** argv) {
    int status = command_line_handle(argc, argv);
    if (status != COMMAND_LINE_START_GAME) return status;
    SDL_SetMainReady();
    app_configure();
    startup();
    restore_window_state();
    best_waves_load();
    while (App.running) run_frame();
    save_window_state();
    shutdown();
    return 0;
}
