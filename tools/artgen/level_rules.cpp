// Auto-tile rules: tried in order, the first whose mask is wholly set in the neighbour bits
// picks the cell. The first rule (all eight neighbours) has five interior variants.
#include "level_rules.h"

struct AutoRule {
    int mask;      // bits that must all be set (0 = the catch-all)
    int col, row;  // sheet cell
};

//                                  mask   col row
static const AutoRule rules[] = {{0xFF, 10, 2}, {0xF7, 7, 0},  {0xDF, 8, 0},  {0xFD, 7, 1},  {0x7F, 8, 1},
                                 {0x77, 9, 0},  {0xDD, 10, 0}, {0xD7, 11, 0}, {0x5F, 12, 0}, {0xF5, 11, 1},
                                 {0x7D, 12, 1}, {0xD5, 13, 0}, {0x57, 14, 0}, {0x5D, 13, 1}, {0x75, 14, 1},
                                 {0x7C, 4, 0},  {0x1F, 3, 1},  {0xF1, 5, 1},  {0xC7, 4, 2},  {0x55, 1, 1},
                                 {0x1C, 3, 0},  {0x70, 5, 0},  {0x07, 3, 2},  {0xC1, 5, 2},  {0x54, 1, 0},
                                 {0x15, 0, 1},  {0x51, 2, 1},  {0x45, 1, 2},  {0x14, 0, 0},  {0x50, 2, 0},
                                 {0x05, 0, 2},  {0x41, 2, 2},  {0x11, 6, 1},  {0x44, 8, 2},  {0x10, 6, 0},
                                 {0x01, 6, 2},  {0x04, 7, 2},  {0x40, 9, 2},  {0x00, 4, 1}};
static const int RULE_COUNT = sizeof(rules) / sizeof(rules[0]);
static_assert(sizeof(rules) / sizeof(rules[0]) == 39);

int autotile_rule(int neighbours, int* col, int* row) {
    for (int i = 0; i < RULE_COUNT; i++)
        if ((neighbours & rules[i].mask) == rules[i].mask) {
            *col = rules[i].col, *row = rules[i].row;
            return i;
        }
    return RULE_COUNT - 1;
}

int grass_cell_mask(int col, int row) {
    if (row == 2 && col >= 10) return 0xFF;  // the plain interior variants
    for (const AutoRule& r : rules)
        if (r.col == col && r.row == row) return r.mask;
    return 0xFF;  // cells no rule selects: drawn as plain grass
}

// What a cell promises about one neighbour given the cell's mask: a straight side is grass
// exactly when its bit is in the mask; a diagonal matters only when both sides beside it are grass.
static bool fits(int mask, int actual) {
    static const int straight[] = {NB_N, NB_E, NB_S, NB_W};
    for (int s : straight)
        if ((mask & s) != (actual & s)) return false;
    static const int diag[][3] = {{NB_NE, NB_N, NB_E}, {NB_SE, NB_S, NB_E}, {NB_SW, NB_S, NB_W}, {NB_NW, NB_N, NB_W}};
    for (const auto& d : diag)
        if ((actual & d[1]) && (actual & d[2]) && (mask & d[0]) != (actual & d[0])) return false;
    return true;
}

static bool grass_misfits(const int* tiles, int w, int h, int x, int y) {
    static const int dx[] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[] = {-1, -1, 0, 1, 1, 1, 0, -1};
    if (tiles[y * w + x] != TILE_GRASS_ID) return false;
    int nb = 0;
    for (int k = 0; k < 8; k++) {
        int nx = x + dx[k], ny = y + dy[k];
        bool same = nx < 0 || ny < 0 || nx >= w || ny >= h || tiles[ny * w + nx] == TILE_GRASS_ID;
        if (same) nb |= 1 << k;
    }
    int col = 4, row = 1;
    autotile_rule(nb, &col, &row);
    return !fits(grass_cell_mask(col, row), nb);
}

int level_check_autotile(const int* tiles, int w, int h) {
    int bad = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) bad += grass_misfits(tiles, w, h, x, y);
    return bad;
}

int level_wear_misfits(int* tiles, int w, int h, int worn) {
    int total = 0;
    for (bool again = true; again;) {
        again = false;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (grass_misfits(tiles, w, h, x, y)) tiles[y * w + x] = worn, total++, again = true;
    }
    return total;
}
