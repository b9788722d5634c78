// Drawing primitives and the renderer core, read back from the frame under Xvfb.
#include <GL/glew.h>

#include <cmath>
#include <cstring>

#include "assets/assets.h"
#include "render/draw.h"
#include "render/render_fixture.h"

using Draw = RenderTest;
using Renderer = RenderTest;

static const Color white = {1, 1, 1, 1};
static const Color red = {1, 0, 0, 1};

// Every texel names itself: red = 4x, green = 8y, so a pixel shows which texel it sampled.
static Pixel coordinate_texel(int x, int y) { return {(uint8_t)(4 * x), (uint8_t)(8 * y), 255, 255}; }

static int32_t uploaded_has_texture() {
    uint8_t bytes[UNIFORM_BLOCK_BYTES];
    renderer_build_uniforms(bytes);
    int32_t has_texture;
    memcpy(&has_texture, bytes + 192, 4);
    return has_texture;
}

TEST_F(Draw, RectFillsExactlyItsRectangleUntextured) {
    draw_rect(10, 20, 30, 15, &red);
    std::vector<Pixel> frame = read_frame();
    EXPECT_EQ(painted_box(frame), (Box{10, 20, 40, 35}));
    EXPECT_EQ(painted_count(frame), 30 * 15) << "the rectangle is filled solid";
    EXPECT_EQ(pixel(10, 20), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(renderer.current_texture, nullptr);
    EXPECT_EQ(uploaded_has_texture(), 0);
    EXPECT_EQ(renderer.primitive_kind, PrimTriangleStrip);
}

TEST_F(Draw, TextureCoversItsPixelSpanTexelForTexel) {
    Texture__Type* texture = make_texture(64, 32, coordinate_texel);
    draw_texture(texture, 100, 100, nullptr, &white);
    std::vector<Pixel> frame = read_frame();
    ASSERT_EQ(painted_box(frame), (Box{68, 84, 132, 116}));
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++)
            ASSERT_EQ(frame[(84 + y) * W + 68 + x], coordinate_texel(x, y)) << "at texel " << x << ", " << y;
    EXPECT_EQ(uploaded_has_texture(), 1);

    // The strip BL, TL, BR, TR with coordinates inset by half a texel.
    ASSERT_EQ(renderer.vertices.count, 4u);
    const Vertex* v = renderer.vertices.items;
    const float corners[4][4] = {{68, 116, 0.5f / 64, 31.5f / 32},
                                 {68, 84, 0.5f / 64, 0.5f / 32},
                                 {132, 116, 63.5f / 64, 31.5f / 32},
                                 {132, 84, 63.5f / 64, 0.5f / 32}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << "vertex " << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << "vertex " << i;
        EXPECT_FLOAT_EQ(v[i].u, corners[i][2]) << "vertex " << i;
        EXPECT_FLOAT_EQ(v[i].v, corners[i][3]) << "vertex " << i;
    }
}

TEST_F(Draw, SourceRectangleCutsACellAndZeroSizeDrawsNothing) {
    Texture__Type* texture = make_texture(64, 32, coordinate_texel);
    Rect cell = {16, 8, 8, 4};
    draw_texture(texture, 50, 50, &cell, &white);
    std::vector<Pixel> frame = read_frame();
    EXPECT_EQ(painted_box(frame), (Box{46, 48, 54, 52}));
    EXPECT_EQ(frame[48 * W + 46], coordinate_texel(16, 8));
    EXPECT_EQ(frame[51 * W + 53], coordinate_texel(23, 11));

    clear_frame();
    Rect empty = {16, 8, 0, 0};
    draw_texture(texture, 50, 50, &empty, &white);
    draw_texture_ex(texture, 50, 50, 3, 3, 0.5f, nullptr, &empty, &white);
    EXPECT_EQ(painted_count(read_frame()), 0);
}

TEST_F(Draw, TextureExAtUnitScaleMatchesDrawTexture) {
    Texture__Type* texture = make_texture(64, 32, coordinate_texel);
    draw_texture(texture, 100.5f, 100, nullptr, &white);
    std::vector<Pixel> plain = read_frame();
    clear_frame();
    draw_texture_ex(texture, 100.5f, 100, 1, 1, 0, nullptr, nullptr, &white);
    EXPECT_TRUE(read_frame() == plain);
}

TEST_F(Draw, TextureExPivotAndRotation) {
    Texture__Type* texture = make_texture(64, 32, coordinate_texel);
    const Vec2 top_left = {0, 0};
    draw_texture_ex(texture, 200, 100, 1, 1, 0, &top_left, nullptr, &white);
    EXPECT_EQ(painted_box(read_frame()), (Box{200, 100, 264, 132}));
    EXPECT_EQ(pixel(200, 100), coordinate_texel(0, 0));

    // A quarter turn clockwise about the top-left corner: the top edge now runs down from
    // (200, 100) and the quad lies to the left of it.
    clear_frame();
    draw_texture_ex(texture, 200, 100, 1, 1, (float)M_PI_2, &top_left, nullptr, &white);
    EXPECT_EQ(painted_box(read_frame()), (Box{168, 100, 200, 164}));
    EXPECT_EQ(pixel(199, 100), coordinate_texel(0, 0));
    EXPECT_EQ(pixel(168, 163), coordinate_texel(63, 31));

    // Twice the size about the centre.
    clear_frame();
    draw_texture_ex(texture, 200, 100, 2, 2, 0, nullptr, nullptr, &white);
    EXPECT_EQ(painted_box(read_frame()), (Box{136, 68, 264, 132}));
}

TEST_F(Draw, NegativeScaleMirrorsAboutThePivot) {
    Texture__Type* texture = make_texture(64, 32, coordinate_texel);
    draw_texture_ex(texture, 100, 100, -1, 1, 0, nullptr, nullptr, &white);
    std::vector<Pixel> frame = read_frame();
    ASSERT_EQ(painted_box(frame), (Box{68, 84, 132, 116}));
    for (int x = 0; x < 64; x++) ASSERT_EQ(frame[90 * W + 68 + x], coordinate_texel(63 - x, 6)) << "column " << x;
}

TEST_F(Draw, ModelMatrixIsRestored) {
    Texture__Type* texture = make_texture(64, 32, coordinate_texel);
    float before[16];
    mat4_identity(renderer.model);
    renderer.model[12] = 7;  // a caller's own placement survives, whatever the scale
    memcpy(before, renderer.model, sizeof before);
    const float scales[] = {1, 0, -2};
    for (float s : scales) {
        draw_texture_ex(texture, 50, 50, s, s, 0.3f, nullptr, nullptr, &white);
        EXPECT_EQ(memcmp(renderer.model, before, sizeof before), 0) << "scale " << s;
    }
}

TEST_F(Draw, BatchQuadsMatchImmediateOnesInOneDraw) {
    Texture__Type* texture = make_texture(64, 32, coordinate_texel);
    const Vec2 pivot = {0.25f, 0.75f};
    const Rect cell = {8, 4, 40, 20};
    draw_texture(texture, 100, 100, nullptr, &white);
    draw_texture_ex(texture, 300, 200, 1.5f, 0.75f, 0.6f, &pivot, &cell, &white);
    std::vector<Pixel> immediate = read_frame();

    clear_frame();
    begin_batch(texture);
    EXPECT_EQ(renderer.primitive_kind, PrimTriangles);
    EXPECT_EQ(renderer.current_shader, renderer.basic_shader);
    batch_texture(100, 100, nullptr, &white);
    batch_texture_ex(300, 200, 1.5f, 0.75f, 0.6f, &pivot, &cell, &white);
    ASSERT_EQ(renderer.vertices.count, 12u);
    flush_batch();
    std::vector<Pixel> batched = read_frame();

    // The rotated quad is placed on the processor here and by the matrix above: allow a few
    // edge pixels where the two roundings fall on either side of a pixel centre.
    int differing = 0;
    for (int i = 0; i < W * H; i++) differing += !(immediate[i] == batched[i]);
    EXPECT_LE(differing, 8);
    EXPECT_GT(painted_count(batched), 64 * 32 + 40 * 20);

    // Two triangles per quad: BL, TL, TR, TR, BR, BL.
    const Vertex* v = renderer.vertices.items;
    const float corners[6][2] = {{68, 116}, {68, 84}, {132, 84}, {132, 84}, {132, 116}, {68, 116}};
    for (int i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << "vertex " << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << "vertex " << i;
    }
}

TEST_F(Renderer, FlushKeepsTheBatchAndAnEmptyFlushDrawsNothing) {
    const Color half = {1, 1, 1, 0.5f};
    draw_rect(0, 0, 10, 10, &half);
    EXPECT_NEAR(pixel(5, 5).r, 128, 1);
    flush_batch();  // the same quad again, blended over the first
    EXPECT_NEAR(pixel(5, 5).r, 191, 1);

    clear_frame();
    renderer.vertices.count = 0;
    flush_batch();
    EXPECT_EQ(painted_count(read_frame()), 0);
    GLint vertex_bytes = -1, uniform_bytes = -1;
    glBindBuffer(GL_ARRAY_BUFFER, renderer.vertex_layout->vertex_buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &vertex_bytes);
    glBindBuffer(GL_UNIFORM_BUFFER, renderer.uniform_buffer);
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &uniform_bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    EXPECT_EQ(vertex_bytes, 0) << "an empty vertex buffer is still uploaded";
    EXPECT_EQ(uniform_bytes, UNIFORM_BLOCK_BYTES);
}

TEST_F(Renderer, UnknownPrimitiveKindDrawsPoints) {
    renderer.current_texture = nullptr;
    renderer.current_shader = renderer.basic_shader;
    renderer.vertices.count = 0;
    for (int i = 0; i < 3; i++) push_vertex({10.5f + 10 * i, 20.5f, 0, 0, 1, 1, 1, 1});
    renderer.primitive_kind = (PrimitiveKind)9;
    flush_batch();
    std::vector<Pixel> frame = read_frame();
    EXPECT_EQ(painted_count(frame), 3);
    EXPECT_EQ(frame[20 * W + 30], (Pixel{255, 255, 255, 255}));
}

// The counts the frame overlay shows: draws that drew, and quads as triangle pairs for each
// primitive; a new frame keeps the finished one's counts.
TEST_F(Renderer, FlushesCountDrawsAndQuadsPerFrame) {
    const Color white = {1, 1, 1, 1};
    renderer_begin_counts();
    draw_rect(0, 0, 10, 10, &white);  // a four-vertex strip: one quad
    begin_batch(nullptr);
    for (int i = 0; i < 3; i++) batch_texture(20.0f + 10 * i, 20, nullptr, &white);  // no texture: nothing queued
    renderer.vertices.count = 0;
    for (int i = 0; i < 12; i++) push_vertex({(float)i, 0, 0, 0, 1, 1, 1, 1});  // two quads of triangles
    flush_batch();
    renderer.vertices.count = 0;
    flush_batch();  // empty: not a draw
    EXPECT_EQ(renderer.counts.draw_calls, 2u);
    EXPECT_EQ(renderer.counts.quads, 3u);
    renderer_begin_counts();
    EXPECT_EQ(renderer.last_frame.draw_calls, 2u);
    EXPECT_EQ(renderer.last_frame.quads, 3u);
    EXPECT_EQ(renderer.counts.draw_calls, 0u);
}

// Both shader files must lay the block out as the flush writes it, at binding 0.
TEST_F(Renderer, ShaderFilesShareTheUniformBlockLayout) {
    Shader__Type* shaders[] = {renderer.basic_shader, renderer.text_shader};
    for (Shader__Type* shader : shaders) {
        GLuint program = shader->program;
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ASSERT_TRUE(linked);
        EXPECT_EQ(glGetAttribLocation(program, "in_position"), 0);
        EXPECT_EQ(glGetAttribLocation(program, "in_texcoord"), 1);
        EXPECT_EQ(glGetAttribLocation(program, "in_color"), 2);
        ASSERT_NE(glGetUniformBlockIndex(program, "Uniforms"), GL_INVALID_INDEX);
        const char* names[] = {"projection", "view", "model", "has_texture"};
        GLuint indices[4];
        glGetUniformIndices(program, 4, names, indices);
        GLint offsets[4] = {-1, -1, -1, -1};
        glGetActiveUniformsiv(program, 4, indices, GL_UNIFORM_OFFSET, offsets);
        EXPECT_EQ(offsets[0], 0);
        EXPECT_EQ(offsets[1], 64);
        EXPECT_EQ(offsets[2], 128);
        EXPECT_EQ(offsets[3], 192);
    }
}

TEST_F(Renderer, BrokenShaderLogsAndStillGivesAHandle) {
    const char source[] = "this is not GLSL";
    testing::internal::CaptureStdout();
    Shader__Type* shader = link_shader_program(source, sizeof source - 1);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(out.find("[OpenGL]: Failed to compile shader:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[OpenGL]: Failed to link shader:\n"), std::string::npos) << out;
    glDeleteProgram(shader->program);
    free(shader);
}

// The field's culling: under a camera that shows a part of a wide scene, quads wholly outside
// the window are left out of the batch and every pixel stays as drawn without it, quads across
// an edge or a corner included. Switched off, nothing is left out.
TEST_F(Renderer, WindowCullingLeavesOutOnlyQuadsThatDrawNothing) {
    Texture__Type* texture = make_texture(16, 16, coordinate_texel);
    // A camera at half size looking at (800, 400): the window shows 1280 x 720 units of a
    // scene three times as wide and tall.
    float view[16];
    mat4_identity(view);
    view[0] = view[5] = 0.5f;
    view[12] = W / 2 - 0.5f * 800;
    view[13] = H / 2 - 0.5f * 400;
    memcpy(renderer.view, view, sizeof view);
    auto draw_scene = [&](bool cull) {
        clear_frame();
        renderer_cull_to_window(cull);
        begin_batch(texture);
        for (int y = -700; y < 1500; y += 37)
            for (int x = -1200; x < 2800; x += 41)
                batch_texture_ex((float)x, (float)y, 1.0f + (float)(x & 3), 1.5f, 0.001f * (float)(x + y), nullptr, nullptr, &white);
        batch_texture(160 - 2, 400, nullptr, &white);  // across the left edge by a few units
        uint64_t vertices = renderer.vertices.count;
        flush_batch();
        renderer_cull_to_window(false);
        return std::make_pair(read_frame(), vertices);
    };
    auto [whole, all_vertices] = draw_scene(false);
    auto [culled, kept_vertices] = draw_scene(true);
    EXPECT_TRUE(whole == culled) << "the same pixels";
    EXPECT_LT(kept_vertices * 4, all_vertices) << "most of the scene lies outside the window";
    EXPECT_GT(kept_vertices, 0u);
    EXPECT_GT(painted_count(culled), W * H / 4);
    EXPECT_NE(culled[(size_t)(H / 2) * W + 0], (Pixel{0, 0, 0, 255})) << "the quad across the left edge";

    renderer_cull_to_window(false);
    begin_batch(texture);
    batch_texture(-5000, -5000, nullptr, &white);
    EXPECT_EQ(renderer.vertices.count, 6u) << "off, nothing is left out";
    mat4_identity(renderer.view);
}

// A textured batch whose every vertex is white is drawn by the texture-only form of the basic
// shader, which must give the basic shader's very bytes: the same turned, scaled sprite with
// clear, translucent and opaque texels over a coloured ground, drawn both ways (the basic way
// by a tinted quad in the same batch, off to the side).
TEST_F(Renderer, UntintedBatchesTakeTheTextureOnlyShaderForTheSameBytes) {
    Texture__Type* sprite = make_texture(16, 16, [](int x, int y) {
        uint8_t a = (x + y) % 3 == 0 ? 0 : (x * y) % 5 == 0 ? 96 : 255;
        return Pixel{(uint8_t)(16 * x), (uint8_t)(16 * y), 200, a};
    });
    const Color ground = {0.3f, 0.6f, 0.2f, 1.0f};
    auto draw = [&](bool tinted_beside) {
        clear_frame();
        draw_rect(0, 0, W, H, &ground);
        begin_batch(sprite);
        batch_texture_ex(200, 150, 5.5f, 3.25f, 0.6f, nullptr, nullptr, &white);
        if (tinted_beside) batch_texture_ex(590, 320, 2.0f, 2.0f, 0.0f, nullptr, nullptr, &red);
        flush_batch();
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    };
    GLint texture_only = draw(false);
    std::vector<Pixel> plain = read_frame();
    GLint basic = draw(true);
    std::vector<Pixel> tinted = read_frame();
    EXPECT_EQ((GLuint)basic, renderer.basic_shader->program);
    EXPECT_NE(texture_only, basic) << "the untinted batch takes the texture-only shader";
    int differing = 0, sprite_pixels = 0;
    const Pixel bare = plain[(H - 1) * W];  // the ground in a corner the sprite does not reach
    for (int y = 0; y < H; y++)
        for (int x = 0; x < 500; x++) {
            const Pixel &a = plain[y * W + x], &b = tinted[y * W + x];
            differing += !(a == b);
            sprite_pixels += !(a == bare);
        }
    EXPECT_GT(sprite_pixels, 1000);
    EXPECT_LT(sprite_pixels, 20000) << "the ground elsewhere";
    EXPECT_EQ(differing, 0);
}
