// Page layout check: pairwise, because a page holds a few dozen blocks at most.
#include "layout.h"

#include <algorithm>
#include <cstdio>

// Collects the boxes of what a page drew and counts the blocks that crowd each other. opaque_box
// measures a picture by growing a union over its visible pixels, layout_add files the boxes, and
// layout_check compares them, so it judges only blocks added before it runs.
bool box_empty(Box b) { return b.x0 >= b.x1 || b.y0 >= b.y1; }

// An empty box must not stretch the result: NO_BOX joined with (5,5)-(6,6) stays (5,5)-(6,6), not
// (0,0)-(6,6).
Box box_union(Box a, Box b) {
    if (box_empty(a)) return b;
    if (box_empty(b)) return a;
    return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Whether a and b come closer than gap pixels on both axes (touching counts at gap 1).
static bool too_close(Box a, Box b, int gap) {
    // With gap 12, a box ending at x1 = 100 clashes with one starting at 111 but not at 112.
    return a.x0 < b.x1 + gap && b.x0 < a.x1 + gap && a.y0 < b.y1 + gap && b.y0 < a.y1 + gap;
}

static bool inside(Box outer, Box b, int gap) {
    return b.x0 >= outer.x0 + gap && b.y0 >= outer.y0 + gap && b.x1 <= outer.x1 - gap && b.y1 <= outer.y1 - gap;
}

Box opaque_box(const Image& src, int dx, int dy, int scale) {
    Box b = NO_BOX;
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++)
            if (image_get(src, x, y).a) b = box_union(b, Box{x, y, x + 1, y + 1});
    if (box_empty(b)) return NO_BOX;
    // At scale 4 and dx 100, source column 3 covers 112 to 116.
    return Box{dx + b.x0 * scale, dy + b.y0 * scale, dx + b.x1 * scale, dy + b.y1 * scale};
}

void layout_add(PageLayout& layout, const std::string& what, BlockKind kind, Box box) {
    // An empty box kept here could still pass too_close near its corner and raise a false fault.
    if (!box_empty(box)) layout.blocks.push_back(Block{what, kind, box});
}

int layout_check(const PageLayout& layout) {
    int faults = 0;
    const std::vector<Block>& b = layout.blocks;
    for (size_t i = 0; i < b.size(); i++) {
        if (b[i].kind == BLOCK_TEXT && !box_empty(layout.sheet) && !inside(layout.sheet, b[i].box, LAYOUT_GAP)) {
            std::fprintf(stderr, "artgen: %s: \"%s\" runs off its sheet\n", layout.page.c_str(), b[i].what.c_str());
            faults++;
        }
        // Starting at i + 1 reports each clashing pair once.
        for (size_t j = i + 1; j < b.size(); j++) {
            if (b[i].kind == BLOCK_PICTURE && b[j].kind == BLOCK_PICTURE) continue;
            if (!too_close(b[i].box, b[j].box, LAYOUT_GAP)) continue;
            std::fprintf(stderr, "artgen: %s: \"%s\" (%d,%d)-(%d,%d) touches \"%s\" (%d,%d)-(%d,%d)\n", layout.page.c_str(),
                         b[i].what.c_str(), b[i].box.x0, b[i].box.y0, b[i].box.x1, b[i].box.y1, b[j].what.c_str(),
                         b[j].box.x0, b[j].box.y0, b[j].box.x1, b[j].box.y1);
            faults++;
        }
    }
    return faults;
}
