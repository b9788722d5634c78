// Page layout check for the full-page pictures (tutorial, credits, title). Each page lists the
// blocks it drew: text with the box of the ink it actually painted, pictures with the box of
// their opaque pixels, and the places the game itself draws over the page (the back button, the
// page number, the menu buttons). Text that touches another text block or a picture is a
// layout fault and fails the build, as a misfitting level does.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

struct Box {
    int x0, y0, x1, y1;  // picture pixels, half-open; empty when x0 >= x1 or y0 >= y1
};
constexpr Box NO_BOX = {0, 0, 0, 0};
bool box_empty(Box b);
Box box_union(Box a, Box b);
// The box of the pixels of src that are not fully clear, once blitted at (dx, dy) by scale.
Box opaque_box(const Image& src, int dx, int dy, int scale = 1);

enum BlockKind { BLOCK_TEXT, BLOCK_PICTURE };

struct Block {
    std::string what;
    BlockKind kind;
    Box box;
};

struct PageLayout {
    std::string page;           // for the messages
    Box sheet = NO_BOX;         // text must stay this far inside it (empty: anywhere)
    std::vector<Block> blocks;
};

// The least clear space, in pixels, between text and anything else: more than the space
// between the lines of one block, so that two blocks never read as one.
constexpr int LAYOUT_GAP = 12;

void layout_add(PageLayout& layout, const std::string& what, BlockKind kind, Box box);
// Prints one line per fault and returns how many: text closer than LAYOUT_GAP to other text or
// to a picture, or closer than LAYOUT_GAP to the edge of its sheet. Pictures may overlap each other.
int layout_check(const PageLayout& layout);
