// Menu screens.
#include "screens/menu.h"

#include <SDL.h>

#include "app/app.h"
#include "screens/game_screen.h"

void menu_load_assets() {
    SDL_ShowCursor(SDL_DISABLE);  // the game draws its own cursor
    active_screen = ScreenMenu;
    requested_screen = ScreenMenu;
    game_load_assets();
}

void menu_update(float) {}
void menu_draw() {}
