// Field drawing, in world units through the field camera. Layers that share a picture sheet
// go out in one batch each (a tile type, the shadows, the border, decals, particles); entity
// sprites go in runs, one batch for each stretch of the depth order that shares a sheet.
//
// On the software rasteriser a frame costs what its fragments cost, and the tile map is a
// whole window of them: tiles wholly outside the window are left out, and a tile sheet with
// no translucent pixel goes out without blending, which gives the same pixels without reading
// the window back. The background bands past the field edges go the same way.
//
// Sections: constants · state · helpers · camera · tiles · entities · border and lanes ·
// the whole field · placement marker.
#include "screens/field_draw.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "anim/anim.h"
#include "anim/effects.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "assets/assets.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/tools.h"
#include "render/draw.h"
#include "render/renderer.h"
#include "screens/field_camera.h"
#include "screens/field_marks.h"
#include "screens/game_screen.h"
#include "screens/ui.h"

// ---- constants ----

static const float PI = 3.14159265358979f;
static const Color WHITE = {1, 1, 1, 1};
static const Color HURT_TINT = {1, 0, 0, 1};
static const Color SHADOW_TINT = {1, 1, 1, 0.25f};
static const Color MARKER_OK = {1, 1, 0, 1};
static const Color MARKER_NO = {1, 0, 0, 1};

// Tile types in drawing order: grass last, so its frayed edges lie over the dirt.
static const int32_t TILE_DRAW_ORDER[] = {TILE_DIRT, TILE_DARK_DIRT, TILE_GRASS};

// "hud.png" cells drawn on the field.
static const Rect PLACEMENT_MARKER_CELL = {0, 0, 256, 256};
static const Rect LANE_MARKER_CELL = {768, 0, 256, 256};
static const float LANE_MARKER_SPREAD = 0.33f;  // the three signs stand a third of the lane apart

// The home tree's status plate: three 420 x 128 cells of its sheet, hung below the trunk.
static const Rect PLATE_HEALTHY = {1280, 0, 420, 128};    // health above 50
static const Rect PLATE_WILTING = {1280, 128, 420, 128};  // 50 or less
static const Rect PLATE_HURT = {1280, 256, 420, 128};     // while it flinches or dies
static const float PLATE_OFFSET_X = 12.0f, PLATE_OFFSET_Y = 366.0f;
static const float PLATE_HEALTHY_ABOVE = 50.0f;

static const float SHADOW_PROJECTILE_SHRINK = 0.65f;
static const float SHADOW_FLATTEN = 0.75f;         // vertical scale over horizontal
static const float SHADOW_BELOW_CENTRE = 0.4f;     // of the box height, from the sprite centre
static const float SHADOW_MIN_SCALE = 0.05f;
static const float BORDER_MARGIN = 4096.0f;        // background painted this far past each edge

// "border.png" is one edge piece drawn whole, or a sheet twice as high as wide: the edge piece in
// the top square and a corner piece in the bottom one. The edges centre a piece on each corner,
// so half of it sticks out past the field; the corner piece goes over that and closes the frame.
// The piece is drawn for the bottom-right corner; each corner further round turns it a quarter.
struct BorderCorner {
    float x, y;   // fractions of the field's width and height
    float angle;  // radians
};
//                                              x  y  angle
static const BorderCorner BORDER_CORNERS[] = {{1, 1, 0.0f},
                                              {0, 1, 0.5f * PI},
                                              {0, 0, PI},
                                              {1, 0, 1.5f * PI}};

// ---- state ----

// Whether a tile sheet's picture is opaque, read back from the GL texture once per game.
struct SheetOpacity {
    const Texture__Type* sheet;  // none: the slot is free
    uint32_t texture_id;
    bool opaque;
};

// The entities of this frame in drawing order. Rebuilt every frame; the storage is reused.
struct FieldDrawState {
    Array<Entity*> draw_list;
    SheetOpacity sheets[TILE_TYPE_COUNT];  // cleared by field_tiles_changed
};
static FieldDrawState field;
static FreeAtExit<Array<Entity*>> draw_list_at_exit{&field.draw_list};

// ---- helpers ----

Texture__Type* cached_texture(const char* name) {
    if (!name) return nullptr;
    auto* asset = dynamic_cast<Asset<Texture__Type*>*>(asset_lookup(name));
    return asset ? asset->value : nullptr;
}

static void window_size(float* w, float* h) { ui_window_size(w, h); }

// The world rectangle the window shows through the field camera.
struct WorldView {
    float left, top, right, bottom;
};
static WorldView world_view() {
    float w, h;
    window_size(&w, &h);
    Vec2 top_left = camera_window_to_world(game.camera, Vec2{0, 0}, w, h);
    Vec2 bottom_right = camera_window_to_world(game.camera, Vec2{w, h}, w, h);
    return {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

// True when every pixel of the texture has full alpha. Read from the GL texture itself, at
// the size it was stored at, which need not be the size the texture reports.
static bool texture_is_opaque(const Texture__Type* texture) {
    GLint w = 0, h = 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->texture_id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    if (w <= 0 || h <= 0) return false;
    size_t count = (size_t)w * (size_t)h;
    uint8_t* pixels = (uint8_t*)malloc(count * 4);
    if (!pixels) return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    bool opaque = true;
    for (size_t i = 0; i < count && opaque; i++) opaque = pixels[i * 4 + 3] == 255;
    free(pixels);
    return opaque;
}

// The sheet's opacity, looked at the first time it is drawn in a game.
static bool sheet_is_opaque(const Texture__Type* sheet) {
    for (SheetOpacity& slot : field.sheets) {
        if (slot.sheet == sheet && slot.texture_id == sheet->texture_id) return slot.opaque;
        if (!slot.sheet) {
            slot = {sheet, sheet->texture_id, texture_is_opaque(sheet)};
            return slot.opaque;
        }
    }
    return false;  // more sheets than tile types: blend, as always
}
// Orthographic projection, near 0 and far 1, column-major.
// ---- camera ----

void field_set_camera() {
    float w, h;
    window_size(&w, &h);
    camera_matrices(game.camera, w, h, renderer.projection, renderer.view);
    memcpy(field_view.projection, renderer.projection, sizeof field_view.projection);
    memcpy(field_view.view, renderer.view, sizeof field_view.view);
    field_view.kept = true;
}

void use_screen_space() {
    float w, h;
    window_size(&w, &h);
    mat4_ortho(renderer.projection, 0, w, 0, h);
    mat4_identity(renderer.view);
}

// ---- tiles ----

void field_tiles_changed() {
    for (SheetOpacity& slot : field.sheets) slot = {};
}

void draw_field_tiles() {
    WorldView view = world_view();
    for (int32_t type : TILE_DRAW_ORDER) {
        Texture__Type* sheet = cached_texture(tile_colours[type].tileset);
        if (!sheet) continue;
        bool opaque = sheet_is_opaque(sheet);
        begin_batch(sheet);
        for (int32_t row = 0; row < level.height; row++)
            for (int32_t col = 0; col < level.width; col++) {
                const Tile* tile = level_tile(col, row);
                if (tile->type != type) continue;
                float x = (float)(TILE_UNITS * col + TILE_UNITS / 2), y = (float)(TILE_UNITS * row + TILE_UNITS / 2);
                // The picture is centred on the tile and may be larger than it. A unit of slack
                // keeps a tile whose edge touches the window's.
                float half_w = tile->source.w / 2 + 1, half_h = tile->source.h / 2 + 1;
                if (x + half_w < view.left || x - half_w > view.right || y + half_h < view.top || y - half_h > view.bottom)
                    continue;
                batch_texture(x, y, &tile->source, &WHITE);
            }
        if (opaque) glDisable(GL_BLEND);
        flush_batch();
        if (opaque) glEnable(GL_BLEND);
    }
}

// ---- entities ----

float pop_in_factor(float t) {
    if (t >= 1.0f) return 1.0f;
    float b = 0.0f;
    if (t > 0.0f) b = sinf((10.0f * t - 0.75f) * 2.0943952f) * exp2f(-10.0f * t) + 1.0f;
    return b > 0.75f ? b : 0.75f;
}

float shadow_scale(const Entity* e, float shadow_width) {
    if (!(e->category & (CAT_ENEMY | CAT_PROJECTILE | CAT_COIN)) || e->state == STATE_DEAD) return 0.0f;
    if (shadow_width <= 0.0f) return 0.0f;
    float sx = e->size.x / shadow_width;
    if (e->category == CAT_PROJECTILE) sx *= SHADOW_PROJECTILE_SHRINK;
    if (e->altitude > 0.0f) {
        // Shrinks once the entity is more than about 341 units up (k reaches 1 there).
        float k = e->altitude / 256.0f * 0.75f;
        if (k >= 1.0f) sx = fmaxf(SHADOW_MIN_SCALE, sx / k);
    }
    return sx;
}

int entity_draw_order(const Entity* a, const Entity* b) {
    bool ground_a = (a->flags & FLAG_GROUND_LAYER) != 0, ground_b = (b->flags & FLAG_GROUND_LAYER) != 0;
    if (ground_a != ground_b) return ground_a ? -1 : 1;
    float bottom_a = a->position.y + a->sprite_offset.y + a->size.y / 2;
    float bottom_b = b->position.y + b->sprite_offset.y + b->size.y / 2;
    if (bottom_a != bottom_b) return bottom_a < bottom_b ? -1 : 1;
    float right_a = a->position.x + a->sprite_offset.x + a->size.x / 2;
    float right_b = b->position.x + b->sprite_offset.x + b->size.x / 2;
    if (right_a != right_b) return right_a < right_b ? -1 : 1;
    return 0;
}

static int compare_draw_order(const void* a, const void* b) {
    return entity_draw_order(*(Entity* const*)a, *(Entity* const*)b);
}

static void draw_shadows() {
    Texture__Type* shadow = game_assets.shadow_texture;
    if (!shadow) return;
    begin_batch(shadow);
    for (Entity* e : field.draw_list) {
        float sx = shadow_scale(e, shadow->width);
        if (sx <= 0.0f) continue;
        float x = e->position.x + e->sprite_offset.x;
        float y = e->position.y + e->sprite_offset.y + SHADOW_BELOW_CENTRE * e->size.y;
        batch_texture_ex(x, y, sx, SHADOW_FLATTEN * sx, 0.0f, nullptr, nullptr, &SHADOW_TINT);
    }
    flush_batch();
}

static void draw_status_plate(const Entity* tree, const Color* tint) {
    const Rect* plate = &PLATE_WILTING;
    if (tree->state == STATE_HURT || tree->state == STATE_DEAD) plate = &PLATE_HURT;
    else if (tree->health > PLATE_HEALTHY_ABOVE) plate = &PLATE_HEALTHY;
    float x = tree->position.x + tree->sprite_offset.x + PLATE_OFFSET_X;
    float y = tree->position.y + tree->sprite_offset.y + PLATE_OFFSET_Y - tree->altitude;
    batch_texture_ex(x, y, tree->scale_x, tree->scale_y, 0.0f, nullptr, plate, tint);
}

// Appends the sprite to the open batch, first closing it and opening one on the sprite's
// sheet when that differs: a run of sprites on one sheet is one draw, in depth order.
static void draw_sprite(const Entity* e) {
    Texture__Type* sheet = cached_texture(entity_type_table[e->kind].texture_path);
    const AnimFrame* frame = anim_current_frame(&e->anim);
    if (!sheet || !frame) return;
    if (sheet != renderer.current_texture) {
        if (renderer.vertices.count) flush_batch();
        begin_batch(sheet);
    }
    Rect source = {frame->x, frame->y, frame->w, frame->h};
    const Color* tint = e->hurt_timer > 0.0f ? &HURT_TINT : &e->tint;
    float pop = pop_in_factor(e->pop);
    float x = e->position.x + e->sprite_offset.x;
    float y = e->position.y + e->sprite_offset.y - e->altitude;
    batch_texture_cut(x, y, e->scale_x * pop, e->scale_y * pop, e->angle, &source, &frame->cut, tint);
    if (e->kind == ENTITY_HOME_TREE) draw_status_plate(e, tint);
}

void draw_entities() {
    field.draw_list.count = 0;
    for (Entity& e : entity_pool.items)
        if (e.alive && e.kind != ENTITY_NONE && !(e.flags & FLAG_HIDDEN)) field.draw_list.push(&e);
    if (field.draw_list.count > 1)
        qsort(field.draw_list.items, field.draw_list.count, sizeof(Entity*), compare_draw_order);

    draw_shadows();
    begin_batch(nullptr);  // an empty batch: the first sprite opens its own
    for (Entity* e : field.draw_list) draw_sprite(e);
    if (renderer.vertices.count) flush_batch();
}

// ---- border and lanes ----

void draw_field_border() {
    float fw = (float)(level.width * TILE_UNITS), fh = (float)(level.height * TILE_UNITS);
    const float m = BORDER_MARGIN;
    const Color* bg = &level.background_colour;
    bool opaque = bg->a >= 1.0f;  // then blending would give the same pixels
    if (opaque) glDisable(GL_BLEND);
    draw_rect(-m, -m, fw + 2 * m, m, bg);   // above
    draw_rect(-m, fh, fw + 2 * m, m, bg);   // below
    draw_rect(fw, -m, m, fh + 2 * m, bg);   // right
    draw_rect(-m, -m, m, fh + 2 * m, bg);   // left
    if (opaque) glEnable(GL_BLEND);

    Texture__Type* border = level.border_texture;
    if (!border) return;
    int32_t bw = (int32_t)border->width, bh = (int32_t)border->height;
    // A picture narrower than a pixel would never step along the edge.
    if (bw < 1 || bh < 1) return;
    bool has_corner = bh == 2 * bw;
    if (has_corner) bh = bw;
    Rect edge = {0, 0, (float)bw, (float)bh}, corner = {0, (float)bw, (float)bw, (float)bw};
    int32_t field_w = level.width * TILE_UNITS, field_h = level.height * TILE_UNITS;
    begin_batch(border);
    // The bounds are inclusive: a piece sits exactly on each far corner.
    for (int32_t x = 0; x <= field_w; x += bw) batch_texture_ex((float)x, 0, 1, 1, PI, nullptr, &edge, &WHITE);
    for (int32_t y = 0; y <= field_h; y += bh) batch_texture_ex(fw, (float)y, 1, 1, 1.5f * PI, nullptr, &edge, &WHITE);
    for (int32_t x = 0; x <= field_w; x += bw) batch_texture_ex((float)x, fh, 1, 1, 0, nullptr, &edge, &WHITE);
    for (int32_t y = 0; y <= field_h; y += bh) batch_texture_ex(0, (float)y, 1, 1, 0.5f * PI, nullptr, &edge, &WHITE);
    if (has_corner)
        for (const BorderCorner& c : BORDER_CORNERS)
            batch_texture_ex(c.x * fw, c.y * fh, 1, 1, c.angle, nullptr, &corner, &WHITE);
    flush_batch();
}

static void draw_lane_markers() {
    Texture__Type* hud = cached_texture("hud.png");
    if (!hud) return;
    for (const SpawnLane& lane : game.lanes) {
        if (!lane.active) continue;
        Vec2 step = lane.area.w > lane.area.h ? Vec2{LANE_MARKER_SPREAD * lane.area.w, 0}
                                              : Vec2{0, LANE_MARKER_SPREAD * lane.area.h};
        draw_texture(hud, lane.marker.x - step.x, lane.marker.y - step.y, &LANE_MARKER_CELL, &WHITE);
        draw_texture(hud, lane.marker.x, lane.marker.y, &LANE_MARKER_CELL, &WHITE);
        draw_texture(hud, lane.marker.x + step.x, lane.marker.y + step.y, &LANE_MARKER_CELL, &WHITE);
    }
}

// ---- the whole field ----

void field_draw() {
    field_set_camera();
    const Color& bg = level.background_colour;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClear(GL_COLOR_BUFFER_BIT);

    // Splats, sprites and particles spread over the whole field; the window shows a part.
    renderer_cull_to_window(true);
    draw_field_tiles();
    decals_draw();
    draw_entities();
    draw_health_bars();
    particles_draw();
    draw_field_border();
    renderer_cull_to_window(false);
    draw_lane_markers();
}

// ---- placement marker ----

void draw_placement_preview() {
    int32_t tool = game.selected_tool;
    if (game.hovered_tool != -1 || tool == -1 || tool == TOOL_SUMMONING_BELL) return;
    Texture__Type* hud = cached_texture("hud.png");
    if (!hud) return;
    Vec2 p = pointer_to_world(pointer_x(), pointer_y());
    int32_t col = (int32_t)floorf(p.x / TILE_UNITS), row = (int32_t)floorf(p.y / TILE_UNITS);
    // The same tests a click would make, in the same order.
    bool ok = can_place(col, row);
    if (!ok && tool == TOOL_SHOVEL) ok = entity_query_box(p.x, p.y, 1.0f, 1.0f, CAT_PLANT) != -1;
    if (!ok) ok = can_fertilize(p.x, p.y);
    if (!ok) ok = can_insta_grow(p.x, p.y);
    float cx = (float)(TILE_UNITS * col + TILE_UNITS / 2), cy = (float)(TILE_UNITS * row + TILE_UNITS / 2);
    draw_texture(hud, cx, cy, &PLACEMENT_MARKER_CELL, ok ? &MARKER_OK : &MARKER_NO);
    if (!ok) draw_cross(cx, cy, TILE_UNITS * 0.3f, TILE_UNITS * 0.07f, MARKER_NO);  // "no" by shape too
}
