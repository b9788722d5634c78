// Cached layers over a busy background, read back under Xvfb: laid over, a layer is the bytes
// of its drawing done straight, and any change to what it draws is drawn straight at once.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "render/draw.h"
#include "render/layer.h"
#include "render/render_fixture.h"

namespace {

// Colour only: the window's alpha channel is never shown, and laying a layer over writes the
// layer's coverage there, not the product of the alphas drawing straight leaves.
struct Apart {
    int differing, worst;
};
Apart steps_apart(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
    Apart out = {0, 0};
    for (size_t i = 0; i < a.size(); i++) {
        int d = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
        out.differing += d > 0;
        out.worst = std::max(out.worst, d);
    }
    return out;
}

class Layer : public RenderTest {
  protected:
    static Texture__Type* background;
    static Texture__Type* sprite;
    static CachedLayer layer;

    static void SetUpTestSuite() {
        RenderTest::SetUpTestSuite();
        // Every pixel of the background differs from its neighbours, so a missed or shifted
        // pixel of the layer shows.
        background = make_texture(W, H, [](int x, int y) {
            return Pixel{(uint8_t)(x * 7 + y * 3), (uint8_t)(x * 5 ^ y * 11), (uint8_t)(y * 13 + x), 255};
        });
        // Opaque texels, clear ones and translucent ones in one picture.
        sprite = make_texture(16, 16, [](int x, int y) {
            uint8_t a = (x + y) % 3 == 0 ? 0 : (x * y) % 5 == 0 ? 96 : 255;
            return Pixel{(uint8_t)(16 * x), (uint8_t)(16 * y), 200, a};
        });
    }
    static void TearDownTestSuite() {
        cached_layer_release(&layer);
        RenderTest::TearDownTestSuite();
    }

    // What the layer draws: a translucent rectangle, turned and scaled sprites (one reaching
    // out of the window), a strip, a tinted sprite; none translucent over another.
    struct Scene {
        float turn = 0.6f;
        Color tint = {1, 0.5f, 0.25f, 1};
        float shift = 0;
    };
    static Scene scene;
    static void draw_scene() {
        mat4_ortho(renderer.projection, 0.0f, (float)W, 0.0f, (float)H);
        const Color shade = {0.1f, 0.2f, 0.9f, 0.45f}, white = {1, 1, 1, 1};
        draw_rect(20 + scene.shift, 30, 101, 57, &shade);
        begin_batch(sprite);
        batch_texture_ex(300, 200, 5.5f, 3.25f, scene.turn, nullptr, nullptr, &white);
        batch_texture_ex(W - 10, 40, 4.0f, 4.0f, 0.0f, nullptr, nullptr, &white);  // half outside
        batch_texture_ex(500, 300, 3.0f, 3.0f, 0.0f, nullptr, nullptr, &scene.tint);
        flush_batch();
        draw_texture_ex(sprite, 200, 80, 2.5f, 2.5f, -0.3f, nullptr, nullptr, &white);
    }

    static void draw_background() {
        const Color white = {1, 1, 1, 1};
        draw_texture(background, W / 2.0f, H / 2.0f, nullptr, &white);
    }

    // One frame: the background, then the scene through the layer.
    static std::vector<Pixel> frame_with_layer() {
        clear_frame();
        draw_background();
        cached_layer_draw(&layer, draw_scene);
        return read_frame();
    }
    static std::vector<Pixel> frame_straight() {
        clear_frame();
        draw_background();
        draw_scene();
        return read_frame();
    }
};
Texture__Type* Layer::background;
Texture__Type* Layer::sprite;
CachedLayer Layer::layer;
Layer::Scene Layer::scene;

TEST_F(Layer, LaidOverItIsTheSameBytesAsDrawnStraight) {
    scene = Scene{};
    cached_layer_forget(&layer);
    std::vector<Pixel> straight = frame_straight();
    const uint32_t fills = layer.fills, composites = layer.composites;
    EXPECT_EQ(steps_apart(frame_with_layer(), straight).differing, 0) << "the first frame: drawn straight";
    EXPECT_EQ(layer.fills, fills);
    EXPECT_EQ(layer.composites, composites);
    EXPECT_EQ(steps_apart(frame_with_layer(), straight).differing, 0) << "drawn into the layer and laid over";
    EXPECT_EQ(layer.fills, fills + 1);
    std::vector<Pixel> laid = frame_with_layer();
    EXPECT_EQ(layer.fills, fills + 1) << "only laid over";
    EXPECT_EQ(layer.composites, composites + 2);
    EXPECT_EQ(steps_apart(straight, laid).differing, 0);
}

// Any input of a draw, changed, is drawn straight in that frame, and laid over again once it
// holds still.
TEST_F(Layer, AChangeToWhatItDrawsIsDrawnStraightThatFrame) {
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a turn", [] { scene.turn += 0.01f; }},
        {"a tint", [] { scene.tint.g = 0.75f; }},
        {"a quarter pixel", [] { scene.shift += 0.25f; }},
        {"a texture's contents", [] { renderer_textures_changed(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        scene = Scene{};
        cached_layer_forget(&layer);
        frame_with_layer();
        frame_with_layer();
        frame_with_layer();
        const uint32_t fills = layer.fills, composites = layer.composites;
        c.change();
        std::vector<Pixel> changed = frame_with_layer();
        EXPECT_EQ(layer.composites, composites) << "drawn straight";
        EXPECT_TRUE(changed == frame_straight()) << "straight, alpha too";
        frame_with_layer();
        EXPECT_EQ(layer.fills, fills + 1) << "filled again once still";
        EXPECT_EQ(layer.composites, composites + 1);
    }
}

// Two translucent quads stacked over the background round in another order: two steps apart
// at most, and only where they overlap.
TEST_F(Layer, TwoTranslucentQuadsStackedAreTwoStepsApartAtMost) {
    static const auto stacked = [] {
        mat4_ortho(renderer.projection, 0.0f, (float)W, 0.0f, (float)H);
        const Color a = {0.9f, 0.3f, 0.1f, 0.6f}, b = {0.2f, 0.8f, 0.5f, 0.35f};
        draw_rect(100, 100, 200, 120, &a);
        draw_rect(180, 150, 200, 120, &b);
    };
    cached_layer_forget(&layer);
    clear_frame();
    draw_background();
    stacked();
    std::vector<Pixel> straight = read_frame();
    std::vector<Pixel> laid;
    for (int i = 0; i < 3; i++) {
        clear_frame();
        draw_background();
        cached_layer_draw(&layer, stacked);
        laid = read_frame();
    }
    int worst = 0, outside = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const Pixel &p = straight[y * W + x], &q = laid[y * W + x];
            int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            worst = std::max(worst, d);
            bool both = x >= 180 && x < 300 && y >= 150 && y < 220;
            outside += d > 0 && !both;
        }
    EXPECT_LE(worst, 2);
    EXPECT_GT(worst, 0) << "the case this test is for";
    EXPECT_EQ(outside, 0);
}

}  // namespace
