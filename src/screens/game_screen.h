// Game screen: orders each simulation step and draws the field, HUD and overlays.
#pragma once

void game_load_assets();
void game_unload();  // frees the pools, effect tables and the level's tiles
void game_update(float dt);
void game_draw();
