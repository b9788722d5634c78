// Menu screens: title, picture book, credits and the difficulty choice.
#pragma once

void menu_load_assets();  // start-up; ends by loading the game's assets
void menu_update(float dt);
void menu_draw();
