// The game's auto-tile rules for grass, as the level loader applies them, so the generator can
// draw each cell from the rule that selects it and check that the level only makes neighbour
// patterns whose cells fit.
#pragma once

enum { TILE_DIRT_ID = 1, TILE_DARK_ID = 2, TILE_GRASS_ID = 3 };
enum { NB_N = 0x01, NB_NE = 0x02, NB_E = 0x04, NB_SE = 0x08, NB_S = 0x10, NB_SW = 0x20, NB_W = 0x40, NB_NW = 0x80 };

int grass_cell_mask(int col, int row);  // the neighbour mask a sheet cell is drawn for
int autotile_rule(int neighbours, int* col, int* row);  // index of the first rule that holds
// Counts grass tiles whose selected cell shows an edge or notch where there is grass, or
// grass where there is none. tiles: row-major tile types.
int level_check_autotile(const int* tiles, int w, int h);
// Turns every misfit grass tile into `worn` until none is left (wearing one may make another);
// the number worn. Scanned in row order, so the same layout always wears the same way.
int level_wear_misfits(int* tiles, int w, int h, int worn);
