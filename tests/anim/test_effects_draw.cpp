// Particles and decals on screen: every live record of a system lands in one batch over its
// sheet (one flush), at its ground point raised by its height, with its colour and alpha.
// Needs the X display of the drawing tests.
#include <gtest/gtest.h>

#include "anim/effects.h"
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

TEST_F(EffectsDraw, EmptySystemsDrawNothing) {
    particles_draw();
    decals_draw();
    EXPECT_EQ(renderer.vertices.count, 0u);
    EXPECT_EQ(painted_count(read_frame()), 0);
}

}  // namespace
