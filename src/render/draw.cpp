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

void batch_texture_cut(float x, float y, float scale_x, float scale_y, float angle, const Rect* source,
                       const Insets* cut, const Color* colour) {
    assert(colour && cut);
    if (!renderer.current_texture) return;
    QuadGeometry q = quad_geometry(renderer.current_texture, source);
    // A part with no size holds no texel that is not clear: nothing to draw.
    if (cut->left + cut->right >= q.w || cut->top + cut->bottom >= q.h) return;
    float c = cosf(angle), s = sinf(angle);
    float a00 = scale_x * c, a01 = -scale_x * s;
    float a10 = scale_y * s, a11 = scale_y * c;
    // The whole quad's corners as batch_texture_ex places them, then moved in by the cut; the
    // texture coordinates move along the whole quad's own mapping, so every remaining pixel
    // samples the texel it would have.
    // That mapping runs from the first texel's centre to the last one's, so a painted texel
    // reaches up to half a unit into the margin beside it: a unit of each margin stays.
    float cut_left = fmaxf(0.0f, cut->left - 1), cut_right = fmaxf(0.0f, cut->right - 1);
    float cut_top = fmaxf(0.0f, cut->top - 1), cut_bottom = fmaxf(0.0f, cut->bottom - 1);
    float l = -q.w * 0.5f, t = -q.h * 0.5f, r = l + q.w, b = t + q.h;
    float du = (q.u_right - q.u_left) / q.w, dv = (q.v_bottom - q.v_top) / q.h;
    float u_left = q.u_left + du * cut_left, u_right = q.u_right - du * cut_right;
    float v_top = q.v_top + dv * cut_top, v_bottom = q.v_bottom - dv * cut_bottom;
    l += cut_left, r -= cut_right, t += cut_top, b -= cut_bottom;
    auto place = [&](float lx, float ly, float u, float v) {
        return vertex(x + a00 * lx + a01 * ly, y + a10 * lx + a11 * ly, u, v, colour);
    };
    push_triangles(place(l, t, u_left, v_top), place(r, t, u_right, v_top), place(r, b, u_right, v_bottom),
                   place(l, b, u_left, v_bottom));
}
