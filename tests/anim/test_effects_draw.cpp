// Particles and decals on screen: every live record of a system lands in one batch over its
// sheet (one flush), at its ground point raised by its height, with its colour and alpha.
// Needs the X display of the drawing tests.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/effects.h"
#include "render/draw.h"
#include "render/render_fixture.h"

namespace {

const char* particle_set =
    "BEGINANIM\nNAME red\nCLIP 0 0 16 16 1\nENDANIM\n"
    "BEGINANIM\nNAME green\nCLIP 16 0 16 16 1\nENDANIM\n";
const char* decal_set = "BEGINANIM\nNAME splat\nCLIP 0 0 16 16 0\nENDANIM\n";

class EffectsDraw : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Sheet: left cell red, right cell green; the decal sheet is one blue cell.
        particle_sheet = make_texture(32, 16, [](int x, int) { return x < 16 ? Pixel{255, 0, 0, 255} : Pixel{0, 255, 0, 255}; });
        decal_sheet = make_texture(16, 16, [](int, int) { return Pixel{0, 0, 255, 255}; });
        particle_group = parse_anim_group(particle_set, strlen(particle_set));
        decal_group = parse_anim_group(decal_set, strlen(decal_set));
        effects_clear();
    }
    void TearDown() override {
        effects_free();
        anim_group_destroy(particle_group);
        anim_group_destroy(decal_group);
        particle_group = decal_group = nullptr;
        particle_sheet = decal_sheet = nullptr;
    }
};

TEST_F(EffectsDraw, ParticlesDrawInOneBatchRaisedByTheirHeight) {
    particle_spawn("red", 100, 100, 20);
    particle_spawn("green", 300, 200, 0);
    particle_spawn("green", 500, 300, 0);
    particle_pool.items[2].alive = 0;  // dead records are skipped
    particles_draw();

    // The flush keeps the pending vertices: both quads went out together.
    EXPECT_EQ(renderer.vertices.count, 12u);
    EXPECT_EQ(renderer.current_texture, particle_sheet);
    std::vector<Pixel> frame = read_frame();
    EXPECT_EQ(frame[80 * W + 100], (Pixel{255, 0, 0, 255}));   // drawn at y - z
    EXPECT_EQ(frame[100 * W + 100], (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(frame[200 * W + 300], (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(frame[300 * W + 500], (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(painted_count(frame), 2 * 16 * 16);
}

TEST_F(EffectsDraw, DecalsDrawInOneBatchWithTheirAlpha) {
    decal_spawn("splat", 100, 100, 8, 8);
    decal_spawn("splat", 300, 100, 8, 8);
    decal_spawn("splat", 500, 100, 8, 8);
    for (Decal& d : decal_pool.items) d.scale = 1.0f;
    decal_pool.items[1].alpha = 0.5f;
    decal_pool.items[2].alpha = 0.0f;  // faded out: not drawn
    decals_draw();

    EXPECT_EQ(renderer.vertices.count, 12u);
    EXPECT_EQ(renderer.current_texture, decal_sheet);
    EXPECT_EQ(pixel(100, 100), (Pixel{0, 0, 255, 255}));
    EXPECT_NEAR(pixel(300, 100).b, 128, 2);
    EXPECT_EQ(pixel(500, 100), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(painted_box(read_frame()), (Box{92, 92, 308, 108}));
}

// A frame's painted part leaves its clear margin undrawn: the same pixels as the whole frame,
// but for a lone pixel where the two quads' roundings put a texel boundary on either side of
// a pixel centre. Particles and splats turned, scaled, tinted and see-through. (A splat is never
// turned: were a texel boundary to lie that close to a whole row of its pixel centres, the row
// would take the texel beside it. These places show lone pixels only; other seeds showed one
// such row in about one picture in ten.)
TEST_F(EffectsDraw, FramesCutToTheirPaintedPartDrawTheSamePixelsAsWholeFrames) {
    // One 40 x 36 cell whose texels outside (9, 5)..(31, 29) are clear; inside busy and partly
    // see-through.
    auto texel = [](int x, int y) {
        uint32_t h = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u;
        h *= 0x5bd1e995u;
        Pixel p = {(uint8_t)h, (uint8_t)(h >> 8), (uint8_t)(h >> 16), (uint8_t)((h >> 24) % 2 ? 255 : 140)};
        if (x < 9 || x >= 31 || y < 5 || y >= 29) p.a = 0;
        return p;
    };
    const char* cut_set = "BEGINANIM\nNAME blob\nCLIP 0 0 40 36 10 9 5 22 24\nENDANIM\n";
    const char* whole_set = "BEGINANIM\nNAME blob\nCLIP 0 0 40 36 10\nENDANIM\n";
    particle_sheet = decal_sheet = make_texture(40, 36, texel);
    anim_group_destroy(particle_group);
    anim_group_destroy(decal_group);
    particle_group = parse_anim_group(cut_set, strlen(cut_set));
    decal_group = parse_anim_group(cut_set, strlen(cut_set));
    AnimGroup* whole = parse_anim_group(whole_set, strlen(whole_set));
    const AnimFrame* cut_frame = &particle_group->find("blob")->frames[0];
    const AnimFrame* whole_frame = &whole->find("blob")->frames[0];
    ASSERT_EQ(cut_frame->cut.left, 9.0f);

    uint32_t seed = 1;
    auto next = [&](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * (float)((seed >> 8) % 10000) / 10000.0f;
    };
    for (int i = 0; i < 60; i++) {
        particle_spawn("blob", next(0, (float)W), next(0, (float)H), next(0, 30));
        Particle& p = particle_pool.items[particle_pool.items.count - 1];
        p.scale = next(0.3f, 3.1f);
        p.angle = next(-3.2f, 3.2f);
        p.color = Color{1, next(0.5f, 1.5f), 1, next(0.4f, 1)};
        decal_spawn("blob", next(0, (float)W), next(0, (float)H), 5, 5);
        decal_pool.items[decal_pool.items.count - 1].alpha = next(0.2f, 1);
        decal_pool.items[decal_pool.items.count - 1].scale = next(0.5f, 2.3f);
    }
    ASSERT_EQ(decal_pool.items[0].cut.top, 5.0f) << "a splat keeps its frame's cut";
    decals_draw();
    // The quad covers the painted 22 x 24 texels and a unit of margin round them, not 40 x 36.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int v = 0; v < 6; v++) {
        x0 = fminf(x0, renderer.vertices[v].x), x1 = fmaxf(x1, renderer.vertices[v].x);
        y0 = fminf(y0, renderer.vertices[v].y), y1 = fmaxf(y1, renderer.vertices[v].y);
    }
    float scale = decal_pool.items[0].scale;
    EXPECT_NEAR(x1 - x0, 24 * scale, 1e-3f);
    EXPECT_NEAR(y1 - y0, 26 * scale, 1e-3f);
    particles_draw();
    std::vector<Pixel> cut = read_frame();

    clear_frame();
    const Color white = {1, 1, 1, 1};
    Rect whole_source = {whole_frame->x, whole_frame->y, whole_frame->w, whole_frame->h};
    begin_batch(decal_sheet);
    for (const Decal& d : decal_pool.items) {
        Color c = {white.r, white.g, white.b, d.alpha};
        batch_texture_ex(d.x, d.y, d.scale, d.scale, d.angle, nullptr, &whole_source, &c);
    }
    for (const Particle& p : particle_pool.items)
        batch_texture_ex(p.x, p.y - p.z, p.scale, p.scale, p.angle, nullptr, &whole_source, &p.color);
    flush_batch();
    std::vector<Pixel> plain = read_frame();

    EXPECT_GT(painted_count(plain), W * H / 5);
    EXPECT_LE(differing_pixels(plain, cut), 4);
    EXPECT_EQ(differing_neighbours(plain, cut), 0);
    anim_group_destroy(whole);
}

TEST_F(EffectsDraw, EmptySystemsDrawNothing) {
    particles_draw();
    decals_draw();
    EXPECT_EQ(renderer.vertices.count, 0u);
    EXPECT_EQ(painted_count(read_frame()), 0);
}

}  // namespace
