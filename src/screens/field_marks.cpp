// Reach circles and health bars: untextured triangles through the renderer's batch, so each
// kind of mark costs one draw call however many there are.
#include "screens/field_marks.h"

#include <GL/glew.h>

#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/tools.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "render/draw.h"
#include "screens/field_camera.h"
#include "screens/field_draw.h"

static const int REACH_SEGMENTS = 96;
static const float REACH_FILL_ALPHA = 0.14f, REACH_RIM_ALPHA = 0.75f;
static const float REACH_RIM_PIXELS = 3.0f;  // the rim keeps its width on screen at every zoom
static const Color REACH_OK = {1, 1, 0, 1}, REACH_NO = {1, 0, 0, 1};  // the placement marker's colours
static const int REACH_DASH_SEGMENTS = 4;  // a "no" rim: 12 dashes and 12 gaps

static const float BAR_WIDTH = 0.55f;    // of the box's width
static const float BAR_HEIGHT = 12.0f;   // world units: six pixels at the starting zoom
static const float BAR_GAP = 14.0f;      // world units between the bar and the top of the body
static const float BAR_BORDER = 3.0f;    // world units of dark frame round the bar
static const Color BAR_FRAME = {0.08f, 0.05f, 0.1f, 0.85f};
static const Color BAR_EMPTY = {0.55f, 0.08f, 0.08f, 1};
static const Color BAR_FULL = {0.35f, 0.9f, 0.25f, 1};

// ---- helpers ----

// Found once per sheet and frame: a read-back of the whole texture is slow, but a run meets
// only a handful of frames here.
struct PaintedPart {
    uint32_t texture_id;
    Rect frame, body;
};
static Array<PaintedPart> painted_parts;
static FreeAtExit<Array<PaintedPart>> painted_parts_at_exit{&painted_parts};

Rect painted_part(Texture__Type* sheet, Rect frame) {
    for (u64 i = 0; i < painted_parts.count; i++) {
        const PaintedPart& b = painted_parts[i];
        if (b.texture_id == sheet->texture_id && memcmp(&b.frame, &frame, sizeof frame) == 0) return b.body;
    }
    Rect body = frame;
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, sheet->texture_id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    if (w > 0 && h > 0 && sheet->width > 0 && sheet->height > 0) {
        uint8_t* pixels = (uint8_t*)malloc((size_t)w * (size_t)h * 4);
        if (!pixels) return body;
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // The sheet may be stored smaller than it reports (pixel art kept at its own size).
        float kx = (float)w / sheet->width, ky = (float)h / sheet->height;
        int32_t x0 = (int32_t)(frame.x * kx), y0 = (int32_t)(frame.y * ky);
        int32_t x1 = (int32_t)((frame.x + frame.w) * kx), y1 = (int32_t)((frame.y + frame.h) * ky);
        if (x0 < 0) x0 = 0;
        if (y0 < 0) y0 = 0;
        if (x1 > w) x1 = w;
        if (y1 > h) y1 = h;
        int32_t left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
        for (int32_t y = y0; y < y1; y++)
            for (int32_t x = x0; x < x1; x++)
                if (pixels[((u64)y * (u64)w + (u64)x) * 4 + 3] > 0) {
                    if (x < left) left = x;
                    if (x > right) right = x;
                    if (y < top) top = y;
                    if (y > bottom) bottom = y;
                }
        if (right >= left) body = Rect{left / kx, top / ky, (right + 1 - left) / kx, (bottom + 1 - top) / ky};
        free(pixels);
    }
    painted_parts.push(PaintedPart{sheet->texture_id, frame, body});
    return body;
}


static void push_point(float x, float y, const Color& c) { push_vertex({x, y, 0, 0, c.r, c.g, c.b, c.a}); }

static void push_rect(float x, float y, float w, float h, const Color& c) {
    push_point(x, y, c), push_point(x + w, y, c), push_point(x + w, y + h, c);
    push_point(x, y, c), push_point(x + w, y + h, c), push_point(x, y + h, c);
}

// ---- the "no" cross ----

// Two bars crossing at (cx, cy), a dark one under a coloured one so the shape reads on any
// ground; the colour alone must never be what says "no".
void draw_cross(float cx, float cy, float half, float thickness, const Color& colour) {
    const Color dark = {0.05f, 0.02f, 0.02f, 0.9f * colour.a};
    begin_batch(nullptr);
    for (int layer = 0; layer < 2; layer++) {
        const Color& c = layer == 0 ? dark : colour;
        float h = layer == 0 ? half + thickness * 0.35f : half, t = layer == 0 ? thickness * 1.7f : thickness;
        for (float sign : {1.0f, -1.0f}) {  // the two diagonals
            float dx = 0.70710678f * h, dy = sign * 0.70710678f * h;       // along the bar
            float nx = -sign * 0.70710678f * t / 2, ny = 0.70710678f * t / 2;  // across it
            float ax = cx - dx, ay = cy - dy, bx = cx + dx, by = cy + dy;
            push_point(ax + nx, ay + ny, c), push_point(bx + nx, by + ny, c), push_point(bx - nx, by - ny, c);
            push_point(ax + nx, ay + ny, c), push_point(bx - nx, by - ny, c), push_point(ax - nx, ay - ny, c);
        }
    }
    flush_batch();
}

// ---- reach ----

ReachCircle reach_circle() {
    ReachCircle r = {};
    if (game.hovered_tool != -1) return r;  // over the shop bar
    Vec2 p = pointer_to_world(pointer_x(), pointer_y());
    int32_t tool = game.selected_tool;
    if (tool >= 0 && tool < TOOL_COUNT && tool_table[tool].kind > 0) {
        float range = entity_type_table[tool_table[tool].kind].range;
        if (range <= 0.0f) return r;
        int32_t col = (int32_t)floorf(p.x / TILE_UNITS), row = (int32_t)floorf(p.y / TILE_UNITS);
        r.shown = true;
        r.centre = Vec2{(float)(TILE_UNITS * col + TILE_UNITS / 2), (float)(TILE_UNITS * row + TILE_UNITS / 2)};
        r.radius = range * ENTITY_TILE;
        r.placeable = can_place(col, row);
        return r;
    }
    if (tool != -1) return r;  // an item in hand: the marker says enough
    Entity* plant = entity_get(entity_query_box(p.x, p.y, 1.0f, 1.0f, CAT_PLANT));
    if (!plant || plant->state == STATE_DEAD) return r;
    float range = entity_type_table[plant->kind].range;
    if (range <= 0.0f) return r;
    r.shown = true;
    r.centre = plant->position;
    r.radius = range * ENTITY_TILE;
    r.placeable = true;
    return r;
}

void draw_reach_circle() {
    ReachCircle r = reach_circle();
    if (!r.shown) return;
    const Color& tint = r.placeable ? REACH_OK : REACH_NO;
    Color fill = {tint.r, tint.g, tint.b, REACH_FILL_ALPHA}, rim = {tint.r, tint.g, tint.b, REACH_RIM_ALPHA};
    float zoom = game.camera.zoom > 0.0f ? game.camera.zoom : 1.0f;
    float inner = r.radius - REACH_RIM_PIXELS / zoom;
    begin_batch(nullptr);
    for (int i = 0; i < REACH_SEGMENTS; i++) {
        float a0 = 6.2831853f * (float)i / REACH_SEGMENTS, a1 = 6.2831853f * (float)(i + 1) / REACH_SEGMENTS;
        float c0 = cosf(a0), s0 = sinf(a0), c1 = cosf(a1), s1 = sinf(a1);
        float cx = r.centre.x, cy = r.centre.y;
        push_point(cx, cy, fill), push_point(cx + inner * c0, cy + inner * s0, fill), push_point(cx + inner * c1, cy + inner * s1, fill);
        // Where the plant cannot go the rim is broken into dashes: the shape says "no" as the red does.
        if (!r.placeable && (i / REACH_DASH_SEGMENTS) % 2 == 1) continue;
        push_point(cx + inner * c0, cy + inner * s0, rim), push_point(cx + r.radius * c0, cy + r.radius * s0, rim);
        push_point(cx + r.radius * c1, cy + r.radius * s1, rim);
        push_point(cx + inner * c0, cy + inner * s0, rim), push_point(cx + r.radius * c1, cy + r.radius * s1, rim);
        push_point(cx + inner * c1, cy + inner * s1, rim);
    }
    flush_batch();
}

// ---- health bars ----

bool health_bar(const Entity* e, Rect* bar, float* filled) {
    if (!e || !e->alive || e->category != CAT_ENEMY || e->state == STATE_DEAD) return false;
    float full = entity_type_table[e->kind].health;
    if (full <= 0.0f || e->health >= full || e->health <= 0.0f) return false;
    float w = BAR_WIDTH * e->size.x;
    float cx = e->position.x + e->sprite_offset.x, cy = e->position.y + e->sprite_offset.y - e->altitude;
    // Above the painted top of the clip's first frame (a frame keeps a clear margin round the
    // body), so the bar keeps still while the creature bobs; half the box when unknown.
    float top = cy - e->size.y / 2;
    Texture__Type* sheet = cached_texture(entity_type_table[e->kind].texture_path);
    if (sheet && e->anim.clip && e->anim.clip->frames.count > 0) {
        const AnimFrame& f = e->anim.clip->frames[0];
        Rect body = painted_part(sheet, Rect{f.x, f.y, f.w, f.h});
        top = cy - f.h / 2 + (body.y - f.y);
    }
    *bar = Rect{cx - w / 2, top - BAR_GAP - BAR_HEIGHT, w, BAR_HEIGHT};
    *filled = e->health / full;
    return true;
}

void draw_health_bars() {
    bool begun = false;
    for (u64 i = 0; i < entity_pool.items.count; i++) {
        Rect bar;
        float filled;
        if (!health_bar(&entity_pool.items[i], &bar, &filled)) continue;
        if (!begun) begin_batch(nullptr);
        begun = true;
        push_rect(bar.x - BAR_BORDER, bar.y - BAR_BORDER, bar.w + 2 * BAR_BORDER, bar.h + 2 * BAR_BORDER, BAR_FRAME);
        push_rect(bar.x, bar.y, bar.w, bar.h, BAR_EMPTY);
        push_rect(bar.x, bar.y, bar.w * filled, bar.h, BAR_FULL);
    }
    if (begun) flush_batch();
}
