// Cached layers: record, fill, lay over. See layer.h for the rule and why it keeps the bytes.
#include "render/layer.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>

#include "assets/assets.h"
#include "core/hash.h"
#include "render/draw.h"

// ---- state ----

// The recording in progress: one at a time, as there is one batch.
struct LayerRecording {
    bool on;
    uint64_t digest;
    Array<uint8_t> tiles;  // columns × rows of the viewport, 1 where a triangle reaches
    int32_t columns, rows;
    float width, height;   // the viewport, window pixels
};
static LayerRecording recording;
static FreeAtExit<Array<uint8_t>> recording_tiles_release{&recording.tiles};
static uint32_t texture_changes;
// Layers holding GL objects, released with the renderer's own before the context goes.
enum { MAX_LIVE_LAYERS = 8 };
static CachedLayer* live_layers[MAX_LIVE_LAYERS];

// ---- digest ----

// FNV-1a's step over whole words, each followed by a shift that carries the high bits down:
// a word-wise FNV alone mixes them poorly into the low bits.
static void fold_word(uint64_t* h, uint64_t word) {
    *h = fnv1a_word(*h, word);
    *h ^= *h >> 29;
}

// Whole eight-byte words, then the tail; vertices are 32 bytes so the tail is rare.
static void fold_bytes(uint64_t* h, const void* bytes, size_t n) {
    const uint8_t* p = (const uint8_t*)bytes;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        memcpy(&word, p + i, 8);
        fold_word(h, word);
    }
    uint64_t tail = 0;
    memcpy(&tail, p + i, n - i);
    fold_word(h, tail ^ ((uint64_t)n << 56));
}

// ---- tiles ----

// clip = projection · view · model · (x, y, 0, 1), then to window pixels with y down.
struct PixelTransform {
    float m[16];
    float width, height;
    void apply(float x, float y, float* px, float* py) const {
        float cx = m[0] * x + m[4] * y + m[12], cy = m[1] * x + m[5] * y + m[13], w = m[3] * x + m[7] * y + m[15];
        if (w != 0.0f && w != 1.0f) cx /= w, cy /= w;
        *px = (cx + 1.0f) * 0.5f * width;
        *py = (1.0f - cy) * 0.5f * height;
    }
};

// Marks every tile the box reaches, with a pixel to spare: a pixel is drawn when its centre
// lies inside a triangle, so it lies inside the triangle's box.
static void mark_box(float x0, float y0, float x1, float y1) {
    if (!(x1 >= 0.0f && y1 >= 0.0f && x0 < recording.width && y0 < recording.height)) return;  // NaN too
    const float tile = (float)LAYER_TILE;
    int32_t c0 = (int32_t)floorf((x0 - 1.0f) / tile), c1 = (int32_t)floorf((x1 + 1.0f) / tile);
    int32_t r0 = (int32_t)floorf((y0 - 1.0f) / tile), r1 = (int32_t)floorf((y1 + 1.0f) / tile);
    if (c0 < 0) c0 = 0;
    if (r0 < 0) r0 = 0;
    if (c1 >= recording.columns) c1 = recording.columns - 1;
    if (r1 >= recording.rows) r1 = recording.rows - 1;
    for (int32_t r = r0; r <= r1; r++) memset(recording.tiles.items + (size_t)r * recording.columns + c0, 1, (size_t)(c1 - c0 + 1));
}

static void mark_points(const PixelTransform& t, const Vertex* v, int n) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < n; i++) {
        float x, y;
        t.apply(v[i].x, v[i].y, &x, &y);
        x0 = fminf(x0, x), y0 = fminf(y0, y), x1 = fmaxf(x1, x), y1 = fmaxf(y1, y);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        mark_box(0, 0, recording.width, recording.height);  // a box nobody can bound: all of it
        return;
    }
    mark_box(x0, y0, x1, y1);
}

static void mark_batch(const PixelTransform& t) {
    const Vertex* v = renderer.vertices.items;
    u64 n = renderer.vertices.count;
    switch (renderer.primitive_kind) {
    case PrimTriangles:
        for (u64 i = 0; i + 3 <= n; i += 3) mark_points(t, v + i, 3);
        break;
    case PrimTriangleStrip:
        for (u64 i = 0; i + 3 <= n; i++) mark_points(t, v + i, 3);
        break;
    default:  // fans, lines and points: one box round them all
        if (n > 0) mark_points(t, v, (int)n);
        break;
    }
}

// ---- recording ----

bool layer_recording() { return recording.on; }

void renderer_textures_changed() { texture_changes++; }

void layer_record_flush() {
    uint64_t* h = &recording.digest;
    fold_word(h, renderer.current_texture ? renderer.current_texture->texture_id : 0);
    fold_word(h, (uint64_t)(uintptr_t)renderer.current_shader);
    fold_word(h, (uint64_t)renderer.primitive_kind);
    uint8_t uniforms[UNIFORM_BLOCK_BYTES];
    renderer_build_uniforms(uniforms);
    fold_bytes(h, uniforms, sizeof uniforms);
    fold_bytes(h, renderer.vertices.items, renderer.vertices.count * sizeof(Vertex));
    PixelTransform t;
    float pv[16];
    mat4_multiply(renderer.projection, renderer.view, pv);
    mat4_multiply(pv, renderer.model, t.m);
    t.width = recording.width, t.height = recording.height;
    mark_batch(t);
}

static void record_begin() {
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    recording.width = (float)viewport[2];
    recording.height = (float)viewport[3];
    recording.columns = (viewport[2] + LAYER_TILE - 1) / LAYER_TILE;
    recording.rows = (viewport[3] + LAYER_TILE - 1) / LAYER_TILE;
    if (recording.columns < 1) recording.columns = 1;
    if (recording.rows < 1) recording.rows = 1;
    u64 cells = (u64)recording.columns * (u64)recording.rows;
    recording.tiles.reserve(cells);
    recording.tiles.count = cells;
    memset(recording.tiles.items, 0, cells);
    recording.digest = FNV1A_BASIS;
    fold_word(&recording.digest, texture_changes);
    fold_word(&recording.digest, (uint64_t)viewport[2] << 32 | (uint32_t)viewport[3]);
    recording.on = true;
}

static uint64_t record_end() {
    recording.on = false;
    return recording.digest;
}

// ---- fill and lay over ----

static bool make_target(CachedLayer* layer, int32_t w, int32_t h) {
    if (layer->framebuffer && layer->width == w && layer->height == h) return true;
    if (!layer->framebuffer) {
        int32_t slot = 0;
        while (slot < MAX_LIVE_LAYERS && live_layers[slot] && live_layers[slot] != layer) slot++;
        if (slot == MAX_LIVE_LAYERS) return false;
        live_layers[slot] = layer;
        glGenFramebuffers(1, &layer->framebuffer);
        glGenTextures(1, &layer->texture_id);
    }
    glBindTexture(GL_TEXTURE_2D, layer->texture_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Stored as the window stores its pixels (blue first): software GL lays it over faster so.
    // The garden's HUD, laid over by the texture-only shader white quads get: 0.13 of a window
    // fill in three runs, against 0.13-0.17 stored red first.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, layer->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer->texture_id, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    layer->width = w, layer->height = h;
    if (!complete) cached_layer_release(layer);
    return complete;
}

// Marked tiles whose drawing left every pixel clear (the corners of a turned box, the gaps
// between letters) would be laid over for nothing: the layer's alpha under the marked tiles'
// bounding box is read back once a fill, and those tiles unmarked.
static void drop_clear_tiles(CachedLayer* layer) {
    static Array<uint8_t> alpha;
    static FreeAtExit<Array<uint8_t>> alpha_release{&alpha};
    const int32_t w = layer->width, h = layer->height, columns = layer->columns;
    int32_t c0 = columns, c1 = -1, r0 = layer->rows, r1 = -1;
    for (int32_t r = 0; r < layer->rows; r++)
        for (int32_t c = 0; c < columns; c++)
            if (layer->tiles.items[(size_t)r * columns + c]) {
                if (c < c0) c0 = c;
                if (c > c1) c1 = c;
                if (r < r0) r0 = r;
                r1 = r;
            }
    if (c1 < 0) return;
    // The box in pixels, y down, and as GL reads it, from the bottom row up.
    int32_t x0 = c0 * LAYER_TILE, x1 = (c1 + 1) * LAYER_TILE < w ? (c1 + 1) * LAYER_TILE : w;
    int32_t y0 = r0 * LAYER_TILE, y1 = (r1 + 1) * LAYER_TILE < h ? (r1 + 1) * LAYER_TILE : h;
    int32_t bw = x1 - x0, bh = y1 - y0;
    alpha.reserve((u64)bw * (u64)bh);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, h - y1, bw, bh, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.items);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int32_t r = r0; r <= r1; r++)
        for (int32_t c = c0; c <= c1; c++) {
            uint8_t* tile = &layer->tiles.items[(size_t)r * columns + c];
            if (!*tile) continue;
            bool clear = true;
            int32_t tx1 = (c + 1) * LAYER_TILE < x1 ? (c + 1) * LAYER_TILE : x1;
            int32_t ty1 = (r + 1) * LAYER_TILE < y1 ? (r + 1) * LAYER_TILE : y1;
            for (int32_t y = r * LAYER_TILE; y < ty1 && clear; y++) {
                const uint8_t* row = alpha.items + (size_t)(y1 - 1 - y) * bw;  // read bottom row first
                for (int32_t x = c * LAYER_TILE; x < tx1; x++)
                    if (row[x - x0]) {
                        clear = false;
                        break;
                    }
            }
            if (clear) *tile = 0;
        }
}

// The frame's framebuffer is whatever was bound (the window's, or a test's own).
static bool fill(CachedLayer* layer, void (*draw)()) {
    GLint frame_buffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame_buffer);
    if (!make_target(layer, (int32_t)recording.width, (int32_t)recording.height)) return false;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, layer->framebuffer);
    glViewport(0, 0, layer->width, layer->height);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    draw();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    layer->tiles.reserve(recording.tiles.count);
    layer->tiles.count = recording.tiles.count;
    memcpy(layer->tiles.items, recording.tiles.items, recording.tiles.count);
    layer->columns = recording.columns, layer->rows = recording.rows;
    drop_clear_tiles(layer);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)frame_buffer);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    layer->fills++;
    return true;
}

// Marked tiles go out as few, large rectangles: a run along a row, grown down while the rows
// below hold the same run. Software GL fills a large quad far faster than the same pixels as
// thin strips. Each pixel samples the texel under its centre (the texture's row 0 is the
// window's bottom row).
static void composite(CachedLayer* layer) {
    float saved_projection[16], saved_view[16], saved_model[16];
    memcpy(saved_projection, renderer.projection, sizeof saved_projection);
    memcpy(saved_view, renderer.view, sizeof saved_view);
    memcpy(saved_model, renderer.model, sizeof saved_model);
    float w = (float)layer->width, h = (float)layer->height;
    mat4_ortho(renderer.projection, 0.0f, w, 0.0f, h);
    mat4_identity(renderer.view);
    mat4_identity(renderer.model);

    recording.tiles.reserve(layer->tiles.count);  // the recording's storage, free between recordings
    uint8_t* left = recording.tiles.items;
    memcpy(left, layer->tiles.items, layer->tiles.count);
    const int32_t columns = layer->columns, rows = layer->rows;
    Texture__Type texture = {layer->texture_id, w, h};
    begin_batch(&texture);
    const Color white = {1, 1, 1, 1};
    for (int32_t r = 0; r < rows; r++) {
        for (int32_t c = 0; c < columns;) {
            uint8_t* row = left + (size_t)r * columns;
            if (!row[c]) {
                c++;
                continue;
            }
            int32_t end = c;
            while (end < columns && row[end]) end++;
            int32_t bottom = r + 1;
            while (bottom < rows && memchr(left + (size_t)bottom * columns + c, 0, (size_t)(end - c)) == nullptr) bottom++;
            for (int32_t k = r; k < bottom; k++) memset(left + (size_t)k * columns + c, 0, (size_t)(end - c));
            float x0 = (float)(c * LAYER_TILE), x1 = fminf((float)(end * LAYER_TILE), w);
            float y0 = (float)(r * LAYER_TILE), y1 = fminf((float)(bottom * LAYER_TILE), h);
            float u0 = x0 / w, u1 = x1 / w, v0 = (h - y0) / h, v1 = (h - y1) / h;
            Vertex bl = {x0, y1, u0, v1, white.r, white.g, white.b, white.a};
            Vertex tl = {x0, y0, u0, v0, white.r, white.g, white.b, white.a};
            Vertex tr = {x1, y0, u1, v0, white.r, white.g, white.b, white.a};
            Vertex br = {x1, y1, u1, v1, white.r, white.g, white.b, white.a};
            push_vertex(bl), push_vertex(tl), push_vertex(tr);
            push_vertex(tr), push_vertex(br), push_vertex(bl);
            c = end;
        }
    }
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    flush_batch();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderer.vertices.count = 0;
    renderer.current_texture = nullptr;  // the stack copy goes with this call

    memcpy(renderer.projection, saved_projection, sizeof saved_projection);
    memcpy(renderer.view, saved_view, sizeof saved_view);
    memcpy(renderer.model, saved_model, sizeof saved_model);
    layer->composites++;
}

// ---- public ----

void cached_layer_draw(CachedLayer* layer, void (*draw)()) {
    // The batch in hand belongs to the caller's last flush; recording reuses it.
    record_begin();
    draw();
    uint64_t digest = record_end();
    if (!layer->digest_valid || digest != layer->digest) {
        layer->digest = digest;
        layer->digest_valid = true;
        layer->filled = false;
        draw();
        return;
    }
    if (!layer->filled) {
        if (!fill(layer, draw)) {  // no framebuffer to be had: straight, as before
            draw();
            return;
        }
        layer->filled = true;
    }
    composite(layer);
}

void cached_layer_forget(CachedLayer* layer) {
    layer->digest_valid = false;
    layer->filled = false;
}

void cached_layer_release(CachedLayer* layer) {
    for (CachedLayer*& slot : live_layers)
        if (slot == layer) slot = nullptr;
    if (layer->framebuffer) glDeleteFramebuffers(1, &layer->framebuffer);
    if (layer->texture_id) glDeleteTextures(1, &layer->texture_id);
    layer->framebuffer = layer->texture_id = 0;
    layer->width = layer->height = 0;
    layer->tiles.free();
    cached_layer_forget(layer);
}

void layers_gl_shutdown() {
    for (CachedLayer* layer : live_layers)
        if (layer) cached_layer_release(layer);
}
