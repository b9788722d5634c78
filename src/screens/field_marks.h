// Marks the field shows about the things on it, in world units over the picture: a plant's
// reach while it is being placed or hovered, and the health left to hurt enemies. Both are
// drawn from the state of the moment; nothing is kept between frames.
#pragma once

#include <cstdint>

#include "render/renderer.h"

struct Entity;
struct Texture__Type;

// The painted part of a sheet's frame (source rectangle in texture pixels): frames keep a wide
// clear margin for the creature to move in. Read back from the texture once per sheet and
// frame and kept for the run; the whole frame when nothing in it is painted.
Rect painted_part(Texture__Type* sheet, Rect frame);

// The reach shown this frame: the held plant's at the hovered tile (coloured like the
// placement marker), or with nothing held the hovered plant's. Plants without a reaching
// attack (the table's range 0: hedge wall, bramble) show none.
struct ReachCircle {
    bool shown;
    Vec2 centre;     // world units
    float radius;    // world units: the table's range in tiles
    bool placeable;  // yellow where the held plant could go, red where not; yellow for a placed plant
};
ReachCircle reach_circle();
void draw_reach_circle();  // a translucent disc with a firmer rim, in one batch; a broken rim where it cannot go

// The shape that says "no" beside the red: an X of two bars of `thickness` reaching `half` from
// (cx, cy), in whatever space is current (world or window), outlined in near-black.
void draw_cross(float cx, float cy, float half, float thickness, const Color& colour);

// An enemy below full health and not dead: where its bar goes (world units, the full width)
// and how much of it is filled. False for anything else.
bool health_bar(const Entity* e, Rect* bar, float* filled);
void draw_health_bars();  // every bar in one batch, after the sprites
