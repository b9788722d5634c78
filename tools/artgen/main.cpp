// artgen: draws every picture, tileset, level and animation set of the game into the loose
// asset tree. Usage: artgen <asset root> [font.ttf]. Same inputs, byte-identical files.
// artgen --icons <folder> draws the desktop icon instead, as <folder>/<size>x<size>/apps/velderwick.png.
#include <cstdio>
#include <string>

#include "artgen.h"

void write_contact_sheet(const std::string& path);  // contact.cpp
void write_field_preview(const std::string& path);  // tiles.cpp

#ifndef ARTGEN_FONT
#define ARTGEN_FONT "data/fonts/helsinki.ttf"
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: artgen <asset root> [font.ttf]\n");
        return 1;
    }
    if (std::string(argv[1]) == "--contact" && argc > 2) {
        write_contact_sheet(argv[2]);
        return 0;
    }
    if (std::string(argv[1]) == "--icons" && argc > 2) {
        gen_icons(argv[2]);
        return 0;
    }
    if (std::string(argv[1]) == "--field" && argc > 2) {
        write_field_preview(argv[2]);
        return 0;
    }
    std::string root = argv[1];
    std::string font = argc > 2 ? argv[2] : ARTGEN_FONT;
    gen_plants(root);
    gen_enemies(root);
    gen_props(root);
    // a level whose grass makes a pattern the auto-tiler draws wrongly fails the build
    bool level_ok = gen_tiles(root);
    gen_effects(root);
    gen_hud(root);
    gen_pad_buttons(root, font);
    // so does a page whose text touches another block or a picture
    bool pages_ok = gen_pages(root, font);
    pages_ok = gen_tutorial(root, font) && pages_ok;
    return level_ok && pages_ok ? 0 : 1;
}
