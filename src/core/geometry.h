// The plain shapes every layer speaks in: a point, a rectangle, the widths cut from its edges,
// a colour. They sit at the bottom so that the simulation (positions, areas, a banner's colour)
// needs nothing of the renderer to name them.
#pragma once

struct Color {
    float r, g, b, a;
};
struct Rect {
    float x, y, w, h;
};
// Widths cut from each edge of a rectangle.
struct Insets {
    float left, top, right, bottom;
};
struct Vec2 {
    float x, y;  // a point or offset; as a pivot, fractions of the quad's width and height
};
