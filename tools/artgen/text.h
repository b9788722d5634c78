// Text for the title, credits and tutorial pictures, rendered from the game's own interface font
// with FreeType in monochrome, so letters have the same hard pixel edges as the art. A pixel
// scale above 1 renders small and enlarges by whole pixels, for chunky headings.
#pragma once

#include <string>

#include "canvas.h"
#include "layout.h"

struct TextStyle {
    int size;        // pixel size of the letters on the final picture
    int pixel;       // whole-pixel enlargement (1 = native)
    Rgba colour;
    Rgba outline;    // drawn one enlarged pixel around the letters; alpha 0 for none
    Rgba shadow;     // drawn below right; alpha 0 for none
};

bool text_open(const std::string& font_path);  // false (and a message) when the font cannot be read
void text_close();
int text_width(const std::string& utf8, const TextStyle& style);
// Draws one line with its baseline at y; returns the box of the ink it painted (outline and
// shadow included), for the page layout check.
Box text_draw(Image& img, const std::string& utf8, int x, int y, const TextStyle& style);
Box text_draw_centred(Image& img, const std::string& utf8, int cx, int y, const TextStyle& style);
// Wraps words into lines no wider than max_w ("\n" forces a break), draws them from the
// baseline y down, and returns the y after the last line; *ink, when given, gets the box of
// every line's ink.
int text_draw_wrapped(Image& img, const std::string& utf8, int x, int y, int max_w, int line_h, const TextStyle& style,
                      Box* ink = nullptr);
