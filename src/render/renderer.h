// Renderer core: owns every GL object the game draws with. Callers fill one pending vertex
// batch and flush it; a flush uploads the uniform block and the vertices and issues one
// glDrawArrays with whatever texture, shader, matrices and primitive are current.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers.h"
#include "core/geometry.h"

struct Texture__Type;
struct Shader__Type;

struct Vertex {
    float x, y;        // window pixels, field units, or local units under the model matrix
    float u, v;        // 0..1, v = 0 is the image's top row
    float r, g, b, a;  // colour multiplier (above 1 brightens a texture)
};
static_assert(sizeof(Vertex) == 32, "one vertex is eight floats");

enum PrimitiveKind : int32_t {
    PrimPoints = 0,
    PrimLineStrip = 1,
    PrimLineLoop = 2,
    PrimLines = 3,
    PrimTriangleStrip = 4,
    PrimTriangleFan = 5,
    PrimTriangles = 6,  // any larger value draws points
};

struct VertexAttribute {
    uint8_t enabled;
    uint32_t component_code;  // 0..3 = 1..4 floats; other codes pass 0 components
    uint64_t offset;          // bytes into the vertex
};

struct VertexLayout {
    uint64_t stride;                  // 32
    uint32_t vertex_buffer;           // GL buffer name
    VertexAttribute attributes[16];   // the slot number is the attribute location
};

// What the flushes of one frame drew. Plain adds on every flush, so counting costs nothing
// worth switching off; the frame overlay and the frame benchmark read them.
struct DrawCounts {
    uint32_t draw_calls;  // flushes that drew something
    uint32_t quads;       // two triangles each (a strip or fan of n vertices is n - 2 triangles)
};

enum { UNIFORM_BLOCK_BYTES = 196 };  // std140: three mat4 then one int

struct RendererState {
    PrimitiveKind primitive_kind;    // of the pending batch
    VertexLayout* vertex_layout;     // owned
    Shader__Type* basic_shader;      // "basic.shader"
    Shader__Type* current_shader;    // used by the next flush, or none
    Texture__Type* current_texture;  // bound by the next flush, or none
    float projection[16], view[16], model[16];  // column-major
    Array<Vertex> vertices;          // the pending batch
    uint32_t vertex_array_object;    // bound for the whole run
    uint32_t uniform_buffer;
    Shader__Type* text_shader;       // "text.shader", or none
    DrawCounts counts;               // since the current frame began
    DrawCounts last_frame;           // of the frame before, complete
    // Uniform bytes the buffer holds now; a flush with the same bytes uploads nothing.
    uint8_t uploaded[UNIFORM_BLOCK_BYTES];
    bool uploaded_valid;
    // Window culling of batched quads (renderer_cull_to_window): clip = cull · (x, y, 1).
    bool cull;
    float cull_x[3], cull_y[3];
};

extern RendererState renderer;

void renderer_gl_setup();     // vsync, info lines, VAO, blending, uniform buffer
void renderer_init();         // basic shader, vertex layout, identity matrices, batch storage
void renderer_shutdown();     // batch, vertex buffer and layout (before the asset cache goes)
void renderer_gl_shutdown();  // uniform buffer and VAO (just before the context goes)
void push_vertex(const Vertex& v);  // appends; never flushes
void begin_batch(Texture__Type* texture);  // basic shader, triangles, empty batch
void flush_batch();                        // draws the pending vertices; keeps them
// While on, batch_texture and batch_texture_ex leave out quads that lie wholly outside the
// window under the projection and view in force when it was switched on (they would draw no
// pixel); those matrices must stay until it is switched off. Off for screen-space drawing.
void renderer_cull_to_window(bool on);
// Texture contents changed (a picture loaded, an atlas baked again): a texture name may now
// stand for other pixels, so what a cached layer recorded (render/layer.h) counts changes too.
void renderer_textures_changed();
void renderer_begin_counts();              // a frame begins: its counts start at zero, the last are kept
uint32_t compile_shader_stage(const char* source, size_t length, uint32_t stage);  // 0 on failure
Shader__Type* link_shader_program(const char* source, size_t length);  // a handle even on failure
void renderer_build_uniforms(uint8_t out[UNIFORM_BLOCK_BYTES]);        // the bytes flush uploads
void mat4_identity(float m[16]);
void mat4_multiply(const float a[16], const float b[16], float out[16]);  // column-major: out = a · b
// Orthographic projection mapping left..right and top..bottom onto the clip square, z 0..1;
// (0, w, 0, h) gives window pixels with y downwards.
void mat4_ortho(float m[16], float left, float right, float top, float bottom);

// ---- loaders (cached by name; a null folder picks the default) ----

struct Texture__Type;
struct Shader__Type;
Texture__Type* load_texture(const char* name, const void* options, const char* folder);  // textures/
Shader__Type* load_shader(const char* name, const void* options, const char* folder);    // shaders/glsl/
// Pictures about to be loaded from the default folder, decoded ahead on a second thread in
// this order; load_texture takes each from there (waiting if need be) with the same result
// and lines as decoding it itself. Stop waits for the thread and frees what was not taken.
void texture_prefetch_start(const char* const* names, int count);
void texture_prefetch_stop();
int texture_prefetch_handed_over();  // pictures taken decoded from the second thread since the last start
