// "pad_buttons.png": the pictures of a game controller's buttons for on-screen prompts, one
// row per family, one 64 x 64 cell per button in the game's PadButton order (d-pad up, right,
// down, left; the face buttons by position, south A, east B, west X, north Y; the stick
// clicks; the shoulders; back; start). Drawn at 32 art pixels and enlarged by 2.
//
//   row 0: Xbox-style      (coloured discs lettered A B X Y, LB RB, view and menu marks)
//   row 1: PlayStation-style (dark discs with cross, circle, square, triangle; L1 R1)
//   row 2: Nintendo-style  (grey discs lettered by position: south B, east A, west Y, north X; L R, − +)
#include <string>

#include "artgen.h"
#include "text.h"

static const int ART = 32;   // art pixels per cell
static const int SCALE = 2;  // enlargement: 64 texture pixels per cell
static const int COLUMNS = 14;
static const int ROWS = 3;

enum Column { C_UP, C_RIGHT, C_DOWN, C_LEFT, C_SOUTH, C_EAST, C_WEST, C_NORTH, C_LS, C_RS, C_LB, C_RB, C_BACK, C_START };

static const Rgba DARK = rgb(0x1b1426);
static const Rgba WHITE = rgb(0xffffff);

static Image disc(Rgba fill, Rgba rim) {
    Image a = image_make(ART, ART);
    fill_ellipse(a, 15.5f, 15.5f, 14.5f, 14.5f, rim);
    fill_ellipse(a, 15.5f, 15.5f, 12.5f, 12.5f, fill);
    fill_ellipse(a, 12.0f, 11.0f, 4.0f, 2.5f, rgb(0xffffff, 70));  // a highlight, top left
    return a;
}

static Image pill(Rgba fill) {
    Image a = image_make(ART, ART);
    fill_rect(a, 1, 7, 30, 18, DARK);
    fill_rect(a, 2, 8, 28, 16, fill);
    fill_rect(a, 3, 9, 26, 3, rgb(0xffffff, 60));
    return a;
}

static void letter(Image& a, const char* text, Rgba colour, int size) {
    TextStyle style = {size, 1, colour, DARK, rgb(0, 0)};
    text_draw_centred(a, text, 16, 16 + size * 7 / 20, style);
}

static Image dpad(int arm) {  // arm lit: 0 up, 1 right, 2 down, 3 left
    Image a = image_make(ART, ART);
    fill_rect(a, 11, 2, 10, 28, DARK);
    fill_rect(a, 2, 11, 28, 10, DARK);
    fill_rect(a, 12, 3, 8, 26, rgb(0x5a5a6a));
    fill_rect(a, 3, 12, 26, 8, rgb(0x5a5a6a));
    const int lit[4][4] = {{12, 3, 8, 9}, {20, 12, 9, 8}, {12, 20, 8, 9}, {3, 12, 9, 8}};
    const int* r = lit[arm];
    fill_rect(a, r[0], r[1], r[2], r[3], rgb(0xffe070));
    return a;
}

static Image playstation_face(int column) {
    Image a = disc(rgb(0x2a2a36), DARK);
    switch (column) {
    case C_SOUTH:  // cross
        draw_line(a, 10, 10, 21, 21, 2.5f, rgb(0x7ab0ff));
        draw_line(a, 21, 10, 10, 21, 2.5f, rgb(0x7ab0ff));
        break;
    case C_EAST:  // circle
        fill_ellipse(a, 15.5f, 15.5f, 7.0f, 7.0f, rgb(0xff6a6a));
        fill_ellipse(a, 15.5f, 15.5f, 4.5f, 4.5f, rgb(0x2a2a36));
        break;
    case C_WEST:  // square
        fill_rect(a, 10, 10, 12, 12, rgb(0xff8ad8));
        fill_rect(a, 12, 12, 8, 8, rgb(0x2a2a36));
        break;
    default: {  // triangle
        const float outer[] = {16, 8, 24, 22, 8, 22};
        const float inner[] = {16, 12, 20.5f, 20, 11.5f, 20};
        fill_polygon(a, outer, 3, rgb(0x5ae0b0));
        fill_polygon(a, inner, 3, rgb(0x2a2a36));
        break;
    }
    }
    return a;
}

static Image back_mark(Rgba fill) {  // two overlapping windows
    Image a = pill(fill);
    fill_rect(a, 10, 11, 9, 7, WHITE);
    fill_rect(a, 13, 14, 9, 7, DARK);
    fill_rect(a, 14, 15, 7, 5, WHITE);
    return a;
}

static Image start_mark(Rgba fill) {  // three lines
    Image a = pill(fill);
    for (int i = 0; i < 3; i++) fill_rect(a, 10, 11 + 4 * i, 12, 2, WHITE);
    return a;
}

static Image cell(int family, int column) {
    if (column <= C_LEFT) return dpad(column);
    if (column == C_LS || column == C_RS) {
        Image a = disc(rgb(0x4a4a5a), DARK);
        letter(a, family == 1 ? (column == C_LS ? "L3" : "R3") : (column == C_LS ? "LS" : "RS"), WHITE, 11);
        return a;
    }
    if (column == C_LB || column == C_RB) {
        Image a = pill(rgb(0x4a4a5a));
        const char* names[3][2] = {{"LB", "RB"}, {"L1", "R1"}, {"L", "R"}};
        letter(a, names[family][column - C_LB], WHITE, 12);
        return a;
    }
    if (family == 2 && (column == C_BACK || column == C_START)) {
        Image a = disc(rgb(0x4a4a5a), DARK);
        fill_rect(a, 10, 15, 12, 3, WHITE);
        if (column == C_START) fill_rect(a, 14, 11, 3, 11, WHITE);
        return a;
    }
    if (column == C_BACK) return back_mark(rgb(0x4a4a5a));
    if (column == C_START) return start_mark(rgb(0x4a4a5a));
    if (family == 1) return playstation_face(column);
    if (family == 0) {
        const Rgba colours[4] = {rgb(0x3aa84a), rgb(0xe23c48), rgb(0x3a6ae0), rgb(0xf2b62a)};
        const char* letters[4] = {"A", "B", "X", "Y"};
        Image a = disc(colours[column - C_SOUTH], DARK);
        letter(a, letters[column - C_SOUTH], WHITE, 16);
        return a;
    }
    const char* letters[4] = {"B", "A", "Y", "X"};  // a Nintendo pad's letters by position
    Image a = disc(rgb(0xd8d8e0), DARK);
    letter(a, letters[column - C_SOUTH], DARK, 16);
    return a;
}

void gen_pad_buttons(const std::string& root, const std::string& font_path) {
    bool have_font = text_open(font_path);
    Image sheet = image_make(COLUMNS * ART * SCALE, ROWS * ART * SCALE);
    for (int family = 0; family < ROWS; family++)
        for (int column = 0; column < COLUMNS; column++) {
            Image c = cell(family, column);
            blit(sheet, c, column * ART * SCALE, family * ART * SCALE, SCALE);
        }
    texture_write_png(sheet, root + "/textures/pad_buttons.png");
    if (have_font) text_close();
}
