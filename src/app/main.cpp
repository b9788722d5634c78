// Entry point: configure, start, restore the window, loop, save, shut down.
#define SDL_MAIN_HANDLED
#include "app/app.h"
#include "app/window_state.h"

int main(int, char**) {
    SDL_SetMainReady();
    app_configure();
    startup();
    restore_window_state();
    while (App.running) run_frame();
    save_window_state();
    shutdown();
    return 0;
}
