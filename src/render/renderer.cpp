// Renderer core. Shader files hold both stages; each compile puts a version line and a
// stage macro in front of the file text, so the file selects its half with #ifdef.
#include "render/renderer.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "core/process.h"
#include "assets/assets.h"
#include "render/layer.h"

// Gathers vertices into one global batch and turns each flush into one GL draw. A caller goes
// through begin_batch, push_vertex and flush_batch, and may change shader or primitive kind in
// between. A flush either hands the batch to a cached layer's recording or uploads matrices and
// vertices and draws them. It leaves the vertices in place, so a second flush repeats them until
// begin_batch empties the batch. Setup and both shutdown functions make GL calls and need a
// current context.
RendererState renderer;
static FreeAtExit<Array<Vertex>> vertices_release{&renderer.vertices};

static Shader__Type* texture_only_shader;  // see shader_for_batch
static const char* vertex_prefix = "#version 330\n#define VERT_SHADER 1\n";
static const char* fragment_prefix = "#version 330\n#define FRAG_SHADER 1\n";

// Indexed directly by primitive_kind, so the order must follow the Prim values. PrimTriangles is
// the highest kind flush_batch looks up here.
static const GLenum gl_modes[] = {GL_POINTS,         GL_LINE_STRIP,     GL_LINE_LOOP, GL_LINES,
                                  GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,   GL_TRIANGLES};

void mat4_identity(float m[16]) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Matrices are column-major: row r of column c sits at c * 4 + r. The result is a · b, so b acts
// on a point first. out must be a different array from a and b, which are still being read while
// it is written.
void mat4_multiply(const float a[16], const float b[16], float out[16]) {
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

// Maps left to -1, right to 1, top to 1 and bottom to -1. With top 0 and bottom 720, m[5] is
// -2/720 and m[13] is 1, so y = 0 gives 1, y = 360 gives 0 and y = 720 gives -1. Opposite edges
// must differ, as their distance is a divisor.
void mat4_ortho(float m[16], float left, float right, float top, float bottom) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f;
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -1.0f;
    m[15] = 1.0f;
}

void renderer_gl_setup() {
    if (SDL_GL_SetSwapInterval(1) == 0) printf("[OpenGL]: VSync Enabled!\n");
    printf("[OpenGL]: GPU Renderer   : %s\n", (const char*)glGetString(GL_RENDERER));
    printf("[OpenGL]: GPU Vendor     : %s\n", (const char*)glGetString(GL_VENDOR));
    printf("[OpenGL]: OpenGL Version : %s\n", (const char*)glGetString(GL_VERSION));
    printf("[OpenGL]: GLSL Version   : %s\n", (const char*)glGetString(GL_SHADING_LANGUAGE_VERSION));
    glGenVertexArrays(1, &renderer.vertex_array_object);
    // Stays bound from here on: flush_batch sets attribute pointers and draws without binding a
    // vertex array itself.
    glBindVertexArray(renderer.vertex_array_object);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_BLEND);
    glGenBuffers(1, &renderer.uniform_buffer);
    renderer.uploaded_valid = false;  // a new buffer holds nothing yet
}

void renderer_init() {
    renderer.basic_shader = load_shader("basic.shader", nullptr, nullptr);
    // Zeroed memory leaves slots 3 to 15 disabled, and flush_batch skips those.
    renderer.vertex_layout = (VertexLayout*)calloc(1, sizeof(VertexLayout));
    if (!renderer.vertex_layout) fatal_error("Failed to allocate vertex buffer!");
    VertexLayout* layout = renderer.vertex_layout;
    glGenBuffers(1, &layout->vertex_buffer);
    layout->stride = sizeof(Vertex);
    layout->attributes[0] = {1, 1, offsetof(Vertex, x)};  // position: 2 floats
    layout->attributes[1] = {1, 1, offsetof(Vertex, u)};  // texture coordinates: 2 floats
    layout->attributes[2] = {1, 3, offsetof(Vertex, r)};  // colour: 4 floats
    mat4_identity(renderer.projection);
    mat4_identity(renderer.view);
    mat4_identity(renderer.model);
    // Reserved once: with the growth rule this holds 32768 vertices and a battle never
    // reallocates the batch.
    renderer.vertices.reserve(16384);
}

void renderer_shutdown() {
    renderer.vertices.free();
    if (renderer.vertex_layout) {
        glDeleteBuffers(1, &renderer.vertex_layout->vertex_buffer);
        free(renderer.vertex_layout);
        renderer.vertex_layout = nullptr;
    }
}

void renderer_gl_shutdown() {
    // Cached layers own framebuffers and textures of their own, which have to go while the context
    // still lives.
    layers_gl_shutdown();
    if (texture_only_shader) {
        glDeleteProgram(texture_only_shader->program);
        free(texture_only_shader);
        // Cleared so that shader_for_batch links a fresh program if drawing starts again in a new
        // context.
        texture_only_shader = nullptr;
    }
    glDeleteBuffers(1, &renderer.uniform_buffer);
    glDeleteVertexArrays(1, &renderer.vertex_array_object);
    renderer.uniform_buffer = 0;
    renderer.vertex_array_object = 0;
    renderer.uploaded_valid = false;
}

// Takes a snapshot of projection · view, so it has to be called again after either matrix changes.
// The model matrix plays no part in it.
void renderer_cull_to_window(bool on) {
    // Cleared first, so both early returns leave culling off.
    renderer.cull = false;
    if (!on) return;
    // clip = projection · view · (x, y, 0, 1); only an affine product (w stays 1) is culled.
    float pv[16];
    mat4_multiply(renderer.projection, renderer.view, pv);
    // These are the entries of the w row that x, y and the constant 1 reach.
    if (pv[3] != 0.0f || pv[7] != 0.0f || pv[15] != 1.0f) return;
    // Clip x is cull_x[0] * x + cull_x[1] * y + cull_x[2], and clip y likewise. For a 1280-wide
    // page and an identity view, cull_x is 2/1280, 0, -1, so x = 1280 lands on 1, the right edge.
    renderer.cull_x[0] = pv[0], renderer.cull_x[1] = pv[4], renderer.cull_x[2] = pv[12];
    renderer.cull_y[0] = pv[1], renderer.cull_y[1] = pv[5], renderer.cull_y[2] = pv[13];
    renderer.cull = true;
}

void push_vertex(const Vertex& v) { renderer.vertices.push(v); }

// Drops whatever was pushed before. Shader and primitive kind fall back to their defaults, so a
// caller wanting others sets them after this call. Only the texture's pointer is kept, so the
// texture must live until the flush.
void begin_batch(Texture__Type* texture) {
    renderer.current_texture = texture;
    renderer.current_shader = renderer.basic_shader;
    renderer.primitive_kind = PrimTriangles;
    renderer.vertices.count = 0;
}

void renderer_begin_counts() {
    renderer.last_frame = renderer.counts;
    renderer.counts = {};
}

// The offsets follow the std140 block: three 64-byte matrices, then the int at 3 × 64 = 192. Both
// the upload check in flush_batch and the layer digest compare these bytes, so a new uniform must
// be written here for a change in it to be noticed.
void renderer_build_uniforms(uint8_t out[UNIFORM_BLOCK_BYTES]) {
    memcpy(out, renderer.projection, 64);
    memcpy(out + 64, renderer.view, 64);
    memcpy(out + 128, renderer.model, 64);
    int32_t has_texture = renderer.current_texture ? 1 : 0;
    memcpy(out + 192, &has_texture, 4);
}

// What the basic shader draws when a texture is bound and every vertex is white: the texture
// alone, as the colour multiplies it by exactly one. Software GL then interpolates no colour and
// chooses nothing per fragment, which makes such a draw (the tiles, untinted sprites, a cached
// layer laid over) about a third cheaper per fragment for the same bytes. Made at its first use,
// released with the context's other objects.
static const char TEXTURE_ONLY_SOURCE[] =
    "layout(std140) uniform Uniforms { mat4 projection; mat4 view; mat4 model; int has_texture; };\n"
    "#ifdef VERT_SHADER\n"
    "layout(location = 0) in vec2 in_position;\n"
    "layout(location = 1) in vec2 in_texcoord;\n"
    "out vec2 texcoord;\n"
    "void main() {\n"
    "    texcoord = in_texcoord;\n"
    "    gl_Position = projection * view * model * vec4(in_position, 0.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAG_SHADER\n"
    "uniform sampler2D tex;\n"
    "in vec2 texcoord;\n"
    "out vec4 frag_color;\n"
    "void main() { frag_color = texture(tex, texcoord); }\n"
    "#endif\n";

// Compares exactly, as only a factor of exactly 1 leaves the texture's colour unchanged. The scan
// ends at the first tinted vertex.
static bool batch_untinted() {
    const Vertex* v = renderer.vertices.items;
    for (u64 i = 0; i < renderer.vertices.count; i++)
        if (v[i].r != 1.0f || v[i].g != 1.0f || v[i].b != 1.0f || v[i].a != 1.0f) return false;
    return true;
}

static Shader__Type* shader_for_batch() {
    Shader__Type* shader = renderer.current_shader;
    // A shader the caller chose is kept, and so is the basic one for untextured batches, whose
    // colour comes from the vertices.
    if (!shader || shader != renderer.basic_shader || !renderer.current_texture || !batch_untinted()) return shader;
    if (!texture_only_shader) texture_only_shader = link_shader_program(TEXTURE_ONLY_SOURCE, sizeof TEXTURE_ONLY_SOURCE - 1);
    return texture_only_shader;
}

void flush_batch() {
    // Comes before all GL work, so a recording pass changes no GL state and adds nothing to the
    // draw counts.
    if (layer_recording()) {  // a cached layer's recording: nothing is drawn
        layer_record_flush();
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, renderer.current_texture ? renderer.current_texture->texture_id : 0);

    // The program's block was tied to binding 0 when it was linked.
    Shader__Type* shader = shader_for_batch();
    glUseProgram(shader ? shader->program : 0);

    // Most flushes of a frame share their matrices: the bytes go up only when they change.
    uint8_t uniforms[UNIFORM_BLOCK_BYTES];
    renderer_build_uniforms(uniforms);
    if (!renderer.uploaded_valid || memcmp(uniforms, renderer.uploaded, UNIFORM_BLOCK_BYTES) != 0) {
        glBindBuffer(GL_UNIFORM_BUFFER, renderer.uniform_buffer);
        glBufferData(GL_UNIFORM_BUFFER, UNIFORM_BLOCK_BYTES, uniforms, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        memcpy(renderer.uploaded, uniforms, UNIFORM_BLOCK_BYTES);
        renderer.uploaded_valid = true;
    }

    VertexLayout* layout = renderer.vertex_layout;
    u64 count = renderer.vertices.count;
    glBindBuffer(GL_ARRAY_BUFFER, layout->vertex_buffer);
    // Respecifying the whole store lets the driver hand out new memory instead of waiting for
    // draws still reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(count * sizeof(Vertex)), renderer.vertices.items, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (count == 0) return;

    // glVertexAttribPointer takes its buffer from the one bound to GL_ARRAY_BUFFER at the time of
    // the call, so it must be bound again here.
    glBindBuffer(GL_ARRAY_BUFFER, layout->vertex_buffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, renderer.uniform_buffer);
    for (GLuint slot = 0; slot < 16; slot++) {
        const VertexAttribute& a = layout->attributes[slot];
        if (!a.enabled) continue;
        // The code is the component count less one: 1 gives two floats for a position, 3 gives
        // four for a colour.
        GLint components = a.component_code <= 3 ? (GLint)a.component_code + 1 : 0;
        glVertexAttribPointer(slot, components, GL_FLOAT, GL_FALSE, (GLsizei)layout->stride, (const void*)(uintptr_t)a.offset);
        glEnableVertexAttribArray(slot);
    }
    // The unsigned cast turns a negative kind into a huge one, so it falls back to points instead
    // of indexing before the table.
    GLenum mode = (uint32_t)renderer.primitive_kind <= PrimTriangles ? gl_modes[renderer.primitive_kind] : GL_POINTS;
    glDrawArrays(mode, 0, (GLsizei)count);
    renderer.counts.draw_calls++;
    // Two triangles count as one quad: six list vertices or a four-vertex strip give 1. A lone
    // triangle rounds down to 0, and lines and points add nothing.
    u64 triangles = mode == GL_TRIANGLES ? count / 3 : (mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN) && count > 2 ? count - 2 : 0;
    renderer.counts.quads += (uint32_t)(triangles / 2);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

static void print_log(const char* what, GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // Zeroed, so an object without a log prints as an empty string.
    char* log = (char*)calloc(1, length > 0 ? (size_t)length + 1 : 1);
    if (!log) return;
    if (program) glGetProgramInfoLog(object, length, nullptr, log);
    else glGetShaderInfoLog(object, length, nullptr, log);
    printf("[OpenGL]: Failed to %s shader:\n%s\n", what, log);
    free(log);
}

// Returns 0 after printing the log when the stage does not compile; link_shader_program then
// leaves that stage out.
uint32_t compile_shader_stage(const char* source, size_t length, uint32_t stage) {
    const char* prefix = stage == GL_VERTEX_SHADER ? vertex_prefix : stage == GL_FRAGMENT_SHADER ? fragment_prefix : "";
    GLuint shader = glCreateShader(stage);
    const char* strings[2] = {prefix, source};
    // -1 marks the prefix as null-terminated. The source goes by its length and needs no
    // terminator.
    GLint lengths[2] = {-1, (GLint)length};
    glShaderSource(shader, 2, strings, lengths);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    print_log("compile", shader, false);
    return 0;
}

// Returns an allocated shader even when compiling or linking fails, with the failure printed. Its
// owner deletes the program and frees the struct, as renderer_gl_shutdown does.
Shader__Type* link_shader_program(const char* source, size_t length) {
    Shader__Type* shader = (Shader__Type*)calloc(1, sizeof(Shader__Type));
    if (!shader) fatal_error("Failed to allocate shader!");
    GLuint vs = compile_shader_stage(source, length, GL_VERTEX_SHADER);
    GLuint fs = compile_shader_stage(source, length, GL_FRAGMENT_SHADER);
    shader->program = glCreateProgram();
    if (vs) glAttachShader(shader->program, vs);
    if (fs) glAttachShader(shader->program, fs);
    glLinkProgram(shader->program);
    // An attached stage is only flagged for deletion here and goes when its program does.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(shader->program, GL_LINK_STATUS, &ok);
    if (!ok) print_log("link", shader->program, true);
    GLuint block = ok ? glGetUniformBlockIndex(shader->program, "Uniforms") : GL_INVALID_INDEX;
    // Binding 0 is where flush_batch attaches the uniform buffer. A program without a Uniforms
    // block skips this.
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(shader->program, block, 0);
    return shader;
}
