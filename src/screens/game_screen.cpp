// Game screen.
#include "screens/game_screen.h"

void game_load_assets() {}
void game_unload() {}
void game_update(float) {}
void game_draw() {}
