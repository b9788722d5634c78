// 2-D drawing primitives. Immediate quads go out as a four-vertex strip (BL, TL, BR, TR);
// batched quads as two triangles (BL-TL-TR, TR-BR-BL) so any number share one draw call.
// draw_texture_ex sends its placement as the model matrix with untransformed corners, while
// batch_texture_ex transforms on the processor: quads in one batch cannot have matrices.
#include "render/draw.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "assets/assets.h"

// A quad's size and inset texture coordinates, from the texture and an optional source.
struct QuadGeometry {
    float w, h;                  // units, one per texture pixel
    float u_left, v_top, u_right, v_bottom;
};

static QuadGeometry quad_geometry(const Texture__Type* texture, const Rect* source) {
    float W = (float)(int32_t)texture->width;
    float H = (float)(int32_t)texture->height;
    float left = 0, top = 0, right = W, bottom = H;
    if (source) {
        left = source->x;
        top = source->y;
        right = source->x + source->w;
        bottom = source->y + source->h;
    }
    // Half a texel in from every edge: linear filtering of a sheet cell never reaches into
    // the neighbouring cell.
    return {right - left, bottom - top, (left + 0.5f) / W, (top + 0.5f) / H, (right - 0.5f) / W, (bottom - 0.5f) / H};
}

static Vertex vertex(float x, float y, float u, float v, const Color* c) {
    return {x, y, u, v, c->r, c->g, c->b, c->a};
}

// Every immediate call sets all four pieces of batch state before it appends.
static void begin_immediate(Texture__Type* texture) {
    renderer.current_texture = texture;
    renderer.current_shader = renderer.basic_shader;
    renderer.primitive_kind = PrimTriangleStrip;
    renderer.vertices.count = 0;
}

// Appends the strip BL, TL, BR, TR of a quad whose top-left is (x0, y0).
static void push_strip(float x0, float y0, const QuadGeometry& q, const Color* colour) {
    push_vertex(vertex(x0, y0 + q.h, q.u_left, q.v_bottom, colour));
    push_vertex(vertex(x0, y0, q.u_left, q.v_top, colour));
    push_vertex(vertex(x0 + q.w, y0 + q.h, q.u_right, q.v_bottom, colour));
    push_vertex(vertex(x0 + q.w, y0, q.u_right, q.v_top, colour));
}

// True when the window culling is on and all four corners lie beyond one edge of the clip
// square: no pixel centre can fall inside the quad, so leaving it out changes no pixel.
static bool outside_window(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    if (!renderer.cull) return false;
    const float *mx = renderer.cull_x, *my = renderer.cull_y;
    float x[4], y[4];
    const Vertex* corners[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; i++) {
        x[i] = mx[0] * corners[i]->x + mx[1] * corners[i]->y + mx[2];
        y[i] = my[0] * corners[i]->x + my[1] * corners[i]->y + my[2];
    }
    auto all = [](const float* v, auto beyond) { return beyond(v[0]) && beyond(v[1]) && beyond(v[2]) && beyond(v[3]); };
    return all(x, [](float v) { return v < -1.0f; }) || all(x, [](float v) { return v > 1.0f; }) ||
           all(y, [](float v) { return v < -1.0f; }) || all(y, [](float v) { return v > 1.0f; });
}

// Appends two triangles from the four placed corners.
static void push_triangles(const Vertex& tl, const Vertex& tr, const Vertex& br, const Vertex& bl) {
    if (outside_window(tl, tr, br, bl)) return;
    const Vertex six[6] = {bl, tl, tr, tr, br, bl};
    renderer.vertices.append_many(six, 6);
}

void draw_rect(float x, float y, float w, float h, const Color* colour) {
    assert(colour);
    begin_immediate(nullptr);
    QuadGeometry q = {w, h, 0.0f, 0.0f, 1.0f, 1.0f};
    push_strip(x, y, q, colour);
    flush_batch();
}

void draw_texture(Texture__Type* texture, float x, float y, const Rect* source, const Color* colour) {
    assert(colour);
    if (!texture) return;
    QuadGeometry q = quad_geometry(texture, source);
    begin_immediate(texture);
    push_strip(x - q.w / 2, y - q.h / 2, q, colour);
    flush_batch();
}

void draw_texture_ex(Texture__Type* texture, float x, float y, float scale_x, float scale_y, float angle,
                     const Vec2* pivot, const Rect* source, const Color* colour) {
    assert(colour);
    if (!texture) return;
    QuadGeometry q = quad_geometry(texture, source);
    Vec2 p = pivot ? *pivot : Vec2{0.5f, 0.5f};
    float saved_model[16];
    memcpy(saved_model, renderer.model, sizeof saved_model);

    // model = T(x, y) · S(sx, sy) · R(angle) · T(−pivot point): the pivot point of the local
    // quad lands on (x, y). Rotation comes first, then the scale along the screen's axes, so
    // unequal scales with an angle shear rather than stretch along the quad's own axes.
    float c = cosf(angle), s = sinf(angle);
    float a00 = scale_x * c, a01 = -scale_x * s;
    float a10 = scale_y * s, a11 = scale_y * c;
    float px = q.w * p.x, py = q.h * p.y;
    float* m = renderer.model;
    mat4_identity(m);
    m[0] = a00;  // column-major: m[column * 4 + row]
    m[1] = a10;
    m[4] = a01;
    m[5] = a11;
    m[12] = x - (a00 * px + a01 * py);
    m[13] = y - (a10 * px + a11 * py);

    begin_immediate(texture);
    push_strip(0.0f, 0.0f, q, colour);
    flush_batch();
    memcpy(renderer.model, saved_model, sizeof saved_model);
}

void batch_texture(float x, float y, const Rect* source, const Color* colour) {
    assert(colour);
    if (!renderer.current_texture) return;
    QuadGeometry q = quad_geometry(renderer.current_texture, source);
    float x0 = x - q.w / 2, y0 = y - q.h / 2;
    push_triangles(vertex(x0, y0, q.u_left, q.v_top, colour), vertex(x0 + q.w, y0, q.u_right, q.v_top, colour),
                   vertex(x0 + q.w, y0 + q.h, q.u_right, q.v_bottom, colour),
                   vertex(x0, y0 + q.h, q.u_left, q.v_bottom, colour));
}

void batch_texture_ex(float x, float y, float scale_x, float scale_y, float angle, const Vec2* pivot,
                      const Rect* source, const Color* colour) {
    assert(colour);
    if (!renderer.current_texture) return;
    QuadGeometry q = quad_geometry(renderer.current_texture, source);
    Vec2 p = pivot ? *pivot : Vec2{0.5f, 0.5f};
    float c = cosf(angle), s = sinf(angle);
    float a00 = scale_x * c, a01 = -scale_x * s;
    float a10 = scale_y * s, a11 = scale_y * c;
    // Corners relative to the pivot point, then through A and onto (x, y).
    float l = -q.w * p.x, t = -q.h * p.y, r = l + q.w, b = t + q.h;
    auto place = [&](float lx, float ly, float u, float v) {
        return vertex(x + a00 * lx + a01 * ly, y + a10 * lx + a11 * ly, u, v, colour);
    };
    push_triangles(place(l, t, q.u_left, q.v_top), place(r, t, q.u_right, q.v_top),
                   place(r, b, q.u_right, q.v_bottom), place(l, b, q.u_left, q.v_bottom));
}

// The quad of batch_texture_ex about the source's centre, placed by (x, y) and the matrix A,
// with its texture mapping. Parts of it are cut along local lines measured in units from its
// left and top edges; a line goes through the same expressions wherever it is used, so parts
// sharing an edge share its corners to the bit and tile the quad without gap or overlap.
struct PlacedQuad {
    QuadGeometry q;
    float x, y, a00, a01, a10, a11;
    float du, dv;  // texture coordinates per unit
};

static PlacedQuad placed_quad(const Rect* source, float x, float y, float scale_x, float scale_y, float angle) {
    PlacedQuad p;
    p.q = quad_geometry(renderer.current_texture, source);
    float c = cosf(angle), s = sinf(angle);
    p.x = x, p.y = y;
    p.a00 = scale_x * c, p.a01 = -scale_x * s;
    p.a10 = scale_y * s, p.a11 = scale_y * c;
    p.du = (p.q.u_right - p.q.u_left) / p.q.w, p.dv = (p.q.v_bottom - p.q.v_top) / p.q.h;
    return p;
}

// A line at `from_left` units from the left edge, as a local x and a texture u; a line given
// from the right edge (from_right) is measured from there, so a zero cut is the edge itself.
static void line_x(const PlacedQuad& p, float from_left, float from_right, bool right, float* lx, float* u) {
    float l = -p.q.w * 0.5f;
    if (!right) *lx = l + from_left, *u = p.q.u_left + p.du * from_left;
    else *lx = (l + p.q.w) - from_right, *u = p.q.u_right - p.du * from_right;
}
static void line_y(const PlacedQuad& p, float from_top, float from_bottom, bool bottom, float* ly, float* v) {
    float t = -p.q.h * 0.5f;
    if (!bottom) *ly = t + from_top, *v = p.q.v_top + p.dv * from_top;
    else *ly = (t + p.q.h) - from_bottom, *v = p.q.v_bottom - p.dv * from_bottom;
}

// Appends the part between two vertical and two horizontal lines (local x, u; local y, v).
static void push_part(const PlacedQuad& p, float lx0, float u0, float lx1, float u1, float ly0, float v0, float ly1, float v1,
                      const Color* colour) {
    auto place = [&](float lx, float ly, float u, float v) {
        return vertex(p.x + p.a00 * lx + p.a01 * ly, p.y + p.a10 * lx + p.a11 * ly, u, v, colour);
    };
    push_triangles(place(lx0, ly0, u0, v0), place(lx1, ly0, u1, v0), place(lx1, ly1, u1, v1), place(lx0, ly1, u0, v1));
}

// The mapping runs from the first texel's centre to the last one's, so a painted texel reaches
// up to half a unit into the clear texels beside it: a clear stretch is cut a unit short.
static float clear_cut(float clear) { return fmaxf(0.0f, clear - 1); }

void batch_texture_cut(float x, float y, float scale_x, float scale_y, float angle, const Rect* source,
                       const Insets* cut, const Color* colour) {
    assert(colour && cut);
    if (!renderer.current_texture) return;
    PlacedQuad p = placed_quad(source, x, y, scale_x, scale_y, angle);
    // A part with no size holds no texel that is not clear: nothing to draw.
    if (cut->left + cut->right >= p.q.w || cut->top + cut->bottom >= p.q.h) return;
    float l, r, t, b, u_l, u_r, v_t, v_b;
    line_x(p, clear_cut(cut->left), 0, false, &l, &u_l);
    line_x(p, 0, clear_cut(cut->right), true, &r, &u_r);
    line_y(p, clear_cut(cut->top), 0, false, &t, &v_t);
    line_y(p, 0, clear_cut(cut->bottom), true, &b, &v_b);
    push_part(p, l, u_l, r, u_r, t, v_t, b, v_b, colour);
}

void batch_texture_ring(float x, float y, float scale_x, float scale_y, float angle, const Rect* source,
                        const Insets* cut, const Rect* hole, const Color* colour) {
    assert(colour && cut && hole);
    if (!renderer.current_texture) return;
    PlacedQuad p = placed_quad(source, x, y, scale_x, scale_y, angle);
    if (cut->left + cut->right >= p.q.w || cut->top + cut->bottom >= p.q.h) return;
    // Four lines each way: the outer cut and the hole's edges, the hole a unit smaller on every
    // side. The eight cells round the hole tile the ring, every shared edge on the same lines.
    float xs[4], us[4], ys[4], vs[4];
    line_x(p, clear_cut(cut->left), 0, false, &xs[0], &us[0]);
    line_x(p, hole->x + 1, 0, false, &xs[1], &us[1]);
    line_x(p, 0, p.q.w - (hole->x + hole->w) + 1, true, &xs[2], &us[2]);
    line_x(p, 0, clear_cut(cut->right), true, &xs[3], &us[3]);
    line_y(p, clear_cut(cut->top), 0, false, &ys[0], &vs[0]);
    line_y(p, hole->y + 1, 0, false, &ys[1], &vs[1]);
    line_y(p, 0, p.q.h - (hole->y + hole->h) + 1, true, &ys[2], &vs[2]);
    line_y(p, 0, clear_cut(cut->bottom), true, &ys[3], &vs[3]);
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            if (row != 1 || col != 1)
                push_part(p, xs[col], us[col], xs[col + 1], us[col + 1], ys[row], vs[row], ys[row + 1], vs[row + 1], colour);
}
