// 2-D drawing primitives: flat rectangles and texture quads through the renderer core.
// The immediate calls (draw_*) reset the batch, append one quad as a triangle strip and
// flush at once. The batch calls (batch_*) append two triangles to a batch the caller opened
// with begin_batch and closes with flush_batch, so many quads of one texture cost one draw.
// Nothing clips: a screen that needs clipping sets GL's scissor test around its calls.
#pragma once

#include "render/renderer.h"

struct Texture__Type;  // Vec2, Color and Rect come with the renderer core

// Texture geometry shared by every textured call: W and H are the texture's size truncated
// to whole pixels. A source rectangle is in texture pixels from the image's top-left; none
// means the whole texture. One texture pixel is one unit before scaling, and texture
// coordinates are inset by half a texel on every side so neighbouring cells never bleed.
//
// Colours are required and passed by address. A missing texture (a failed load) draws
// nothing. Angles are radians; with y pointing down a positive angle turns clockwise as
// seen. A pivot holds fractions of the quad's width and height; none means (0.5, 0.5).

// ---- immediate: one draw call each ----

void draw_rect(float x, float y, float w, float h, const Color* colour);  // (x, y) is the top-left corner
void draw_texture(Texture__Type* texture, float x, float y, const Rect* source, const Color* colour);  // centred on (x, y), unscaled
// The pivot point of the quad lands on (x, y); rotation, then scale along the screen axes,
// happen about it. Sent as the model matrix, which is restored before returning.
void draw_texture_ex(Texture__Type* texture, float x, float y, float scale_x, float scale_y, float angle,
                     const Vec2* pivot, const Rect* source, const Color* colour);

// ---- batched: six vertices each, texture = renderer.current_texture, no flush ----

void batch_texture(float x, float y, const Rect* source, const Color* colour);  // as draw_texture
// As draw_texture_ex, transformed on the processor so quads of any scale and angle share a draw.
void batch_texture_ex(float x, float y, float scale_x, float scale_y, float angle, const Vec2* pivot,
                      const Rect* source, const Color* colour);
// As batch_texture_ex about the source's centre, with the cut widths left off the quad's edges:
// what remains lands exactly where it would in the whole quad, with the same texture mapping.
// For clear margins, which then cost no fragments. A zero cut is batch_texture_ex's quad.
void batch_texture_cut(float x, float y, float scale_x, float scale_y, float angle, const Rect* source,
                       const Insets* cut, const Color* colour);
// The same with a clear hole as well (a rectangle of the source, in its pixels from its
// top-left corner): the ring round the hole goes out as eight quads that tile it.
void batch_texture_ring(float x, float y, float scale_x, float scale_y, float angle, const Rect* source,
                        const Insets* cut, const Rect* hole, const Color* colour);
