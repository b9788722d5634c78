// HUD and shop panel, in window pixels over the field: the pause button, the nine-slot shop
// bar (icons, frames, prices), the money, the three counters (home tree health, wave,
// enemies defeated) and the tooltip of the hovered slot. It only draws: the clicks on the
// same squares are handled by player_input_step (game/tools.h), which shares the geometry.
#pragma once

#include <cstdint>

#include "render/renderer.h"

// ---- drawing ----

void hud_draw();           // placement marker (world space), then everything in window pixels
void draw_shop_bar();      // nine slots: backing, icon (normal, greyed or locked), turned frame, price
void draw_shop_tooltip();  // the hovered slot's name, cost and description in a nine-piece frame

// ---- layout (shared with the tests) ----

float hud_money_baseline();
Vec2 hud_speed_button_centre();  // one icon and a tenth left of the pause button's centre  // baseline of the money line; the counters hang below it
// The tooltip's text box for a slot, margins included: locked slots show "??????" and the
// wave that unlocks them; the frame drawn around it is at least two corners wide and high.
Vec2 shop_tooltip_size(int32_t slot);
