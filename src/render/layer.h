// Cached layers: a part of the frame that seldom changes (the HUD over the field) drawn once
// into a texture of the window's size and laid over the frames after it, until what it would
// draw changes. Laying it over costs one fetch per pixel of the window tiles it touches,
// where drawing it costs every quad stacked on those pixels.
//
// Every frame the layer's drawing runs once in recording mode: its flushes draw nothing, but
// fold all a draw depends on (texture and the generation of texture contents, shader, matrices,
// primitive, vertices) into a digest and mark the window tiles their triangles reach. A digest
// that differs from the last frame's means the layer is changing: it is drawn straight into the
// frame as before. Once it holds still for a frame it is drawn into its texture (and the marked
// tiles it left clear are unmarked, from its alpha read back) and laid over the marked tiles.
//
// The texture keeps its colours multiplied by their alpha (alpha blends with GL_ONE for the
// texture's alpha), and is laid over with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA). Where one
// translucent quad, or any number under an opaque one, covers a pixel, that gives the very
// bytes of drawing straight into the frame: the products rounded are the same ones. Where two
// translucent quads stack over the frame the roundings fall in another order, two steps apart
// at most. The frame's alpha channel, which the window never shows, takes the layer's coverage.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "render/renderer.h"

struct Texture__Type;

// Window pixels a side. The marked tiles are merged into large rectangles, so a closer fit
// costs few more quads: at 8 the garden HUD lays over 0.10 of the window in 72 quads, where
// 16 laid over 0.12 in 26 (a sixth fewer fragments for a few dozen vertices).
enum { LAYER_TILE = 8 };

struct CachedLayer {
    uint32_t framebuffer;       // GL names, 0 until first filled
    uint32_t texture_id;
    int32_t width, height;      // of the texture, the window's drawable size when filled
    uint64_t digest;            // what the last frame's drawing recorded
    bool digest_valid;
    bool filled;                // the texture holds what `digest` draws
    Array<uint8_t> tiles;       // columns × rows, 1 where the filled drawing reaches
    int32_t columns, rows;
    uint32_t fills;             // times the texture was drawn into
    uint32_t composites;        // times it was laid over a frame
};

// Draws `draw` (screen-space drawing with no effect but its pixels) into the frame, straight or
// through the layer as above. The blend state is GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
// before and after, and the matrices are left as `draw` leaves them.
void cached_layer_draw(CachedLayer* layer, void (*draw)());
void cached_layer_forget(CachedLayer* layer);   // draws straight next frame, refills after
void cached_layer_release(CachedLayer* layer);  // GL objects and tiles; while the context lives
void layers_gl_shutdown();                      // every layer's, with the renderer's GL objects

// ---- recording (used by the renderer's flush) ----

bool layer_recording();
void layer_record_flush();  // folds the pending batch into the digest and marks its tiles
