// The desktop icon: the game's grown daisy standing on a round garden badge. It is drawn once at
// 64 x 64 art pixels and scaled by whole factors (halved for 32 px), so its edges stay hard at
// every size the desktop asks for. The icons go to their own folder, never into the pack.
#include <algorithm>

#include "artgen.h"

static const int ICON_ART = 64;

static Image icon_art() {
    Image img = image_make(ICON_ART, ICON_ART);
    shade_ellipse(img, 32.f, 32.f, 29.f, 29.f, 0.f, pal::leaf_dark, SHADE_RIM | SHADE_GLOSS);
    shade_ellipse(img, 32.f, 35.f, 24.f, 22.f, 0.f, pal::leaf, 0);
    draw_mound(img, 32.f, 51.f, 15.f, 5.f);

    Image daisy = crop_opaque(art_plant(ART_DAISY, plant_stage_count(ART_DAISY)));
    // Stand the flower on the mound, centred; a taller drawing is shifted up rather than cut.
    int x = (ICON_ART - daisy.w) / 2;
    int y = std::max(3, 52 - daisy.h);
    blit(img, daisy, x, y);
    outline(img);
    return img;
}

void gen_icons(const std::string& folder) {
    Image art = icon_art();
    for (int size : {32, 64, 128, 256}) {
        Image icon = size < ICON_ART ? downscale(art, ICON_ART / size) : image_make(size, size);
        if (size >= ICON_ART) blit(icon, art, 0, 0, size / ICON_ART);
        std::string dir = std::to_string(size) + "x" + std::to_string(size);
        image_write_png(icon, folder + "/" + dir + "/apps/velderwick.png");
    }
}
