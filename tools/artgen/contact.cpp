// A contact sheet of every sprite at game scale on a grass-coloured ground, for judging
// readability as a player sees it: `artgen --contact out.png`. Not part of the asset tree.
#include <algorithm>

#include "artgen.h"

void write_contact_sheet(const std::string& path) {
    Image sheet = image_make(1400, 900, rgb(0x3aa84a));
    int x = 10, y = 10, row_h = 0;
    auto place = [&](const Image& art, int scale) {
        if (x + art.w * scale > sheet.w) x = 10, y += row_h + 10, row_h = 0;
        blit(sheet, art, x, y, scale);
        x += art.w * scale + 10;
        row_h = std::max(row_h, art.h * scale);
    };
    // zoom 0.5: a tile (64 art pixels of a plant) is 128 screen pixels -> 2 screen pixels per art pixel
    for (int p = 0; p < ART_PLANT_COUNT; p++)
        for (int s = 0; s <= plant_stage_count(p); s++) place(art_plant(p, s), 2);
    for (int e = 0; e < ART_GOLIATH; e++) place(art_enemy(e, 0), 2);
    place(art_home_tree(0), 1);
    place(art_enemy(ART_GOLIATH, 0), 1);
    for (int c = 0; c < 3; c++) place(art_coin(c, 0), 2);
    place(art_rocket(0), 2);
    for (int i = 0; i < 4; i++) place(art_item_icon(i), 2);
    // zoom 0.25: one art pixel per screen pixel
    x = 10, y += row_h + 20, row_h = 0;
    for (int p = 0; p < ART_PLANT_COUNT; p++) place(art_plant(p, plant_stage_count(p)), 1);
    for (int e = 0; e < ART_GOLIATH; e++) place(art_enemy(e, 0), 1);
    place(downscale(art_home_tree(0), 2), 1);
    place(downscale(art_enemy(ART_GOLIATH, 0), 2), 1);
    image_write_png(sheet, path);
}
