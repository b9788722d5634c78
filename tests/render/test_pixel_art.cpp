// The game's sheets are stored at their pixel-art size and report their enlarged size (see
// assets/png_scale.h). Drawn through the real loader, each must give exactly the frame that
// the enlarged picture gives: the stored pixels are enlarged on the processor, uploaded as a
// texture of the enlarged size, and the same draws compared pixel for pixel. Real sheets from
// the generated asset tree, at the scales and angles entities are drawn with.
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim/anim.h"
#include "assets/assets.h"
#include "game/entity.h"
#include "game/level.h"
#include "render/draw.h"
#include "render/render_fixture.h"

namespace {

const Color WHITE = {1, 1, 1, 1};

struct Stored {
    int w, h;
    std::vector<Pixel> pixels;
};

Stored stored_pixels(Texture__Type* t) {
    Stored s = {};
    glBindTexture(GL_TEXTURE_2D, t->texture_id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &s.w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &s.h);
    s.pixels.resize((size_t)s.w * s.h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, s.pixels.data());
    return s;
}

// What the sheet would be without its Scale chunk: every stored pixel a k × k block.
struct Enlarged {
    Texture__Type texture = {};
    ~Enlarged() { glDeleteTextures(1, &texture.texture_id); }
};

void enlarge(const Stored& s, int k, Enlarged* out) {
    int w = s.w * k, h = s.h * k;
    std::vector<Pixel> big((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) big[(size_t)y * w + x] = s.pixels[(size_t)(y / k) * s.w + x / k];
    RenderTest::upload_texture(&out->texture, w, h, big);
}

struct Placement {
    float scale;  // of the size that fits the frame
    float angle;
    bool flip;
};
// Unscaled-to-fit, shrunk, mirrored and turned, enlarged and turned the other way.
const Placement PLACEMENTS[] = {{0.9f, 0.0f, false}, {0.45f, 0.0f, false}, {0.8f, 0.6f, true}, {1.6f, -0.35f, false}};

class PixelArt : public RenderTest {
  protected:
    // Draws `source` of both textures at every placement and reports each frame that differs.
    void expect_same_frames(const char* what, Texture__Type* small, Texture__Type* big, const Rect& source) {
        float fit = std::min(W / source.w, H / source.h);
        for (const Placement& p : PLACEMENTS) {
            float sx = fit * p.scale * (p.flip ? -1.0f : 1.0f), sy = fit * p.scale;
            std::vector<Pixel> frames[2];
            Texture__Type* textures[2] = {small, big};
            for (int i = 0; i < 2; i++) {
                clear_frame();
                draw_texture_ex(textures[i], W / 2.0f, H / 2.0f, sx, sy, p.angle, nullptr, &source, &WHITE);
                frames[i] = read_frame();
            }
            int differing = 0, first = -1;
            for (int i = 0; i < W * H; i++)
                if (!(frames[0][i] == frames[1][i])) differing++, first = first < 0 ? i : first;
            EXPECT_GT(painted_count(frames[1]), 0) << what << ": nothing drawn";
            EXPECT_EQ(differing, 0) << what << " at scale " << sx << ", angle " << p.angle << ": first at ("
                                    << first % W << ", " << first / W << ") " << frames[0][std::max(first, 0)]
                                    << " against " << frames[1][std::max(first, 0)];
        }
    }
};

// Loads through the real loader and checks the sheet really is stored small.
Texture__Type* load_small(const char* name, int* factor) {
    Texture__Type* t = load_texture(name, nullptr, nullptr);
    if (!t) return nullptr;
    Stored s = stored_pixels(t);
    *factor = s.w > 0 ? (int)t->width / s.w : 0;
    EXPECT_EQ((int)t->width, s.w * *factor) << name;
    EXPECT_EQ((int)t->height, s.h * *factor) << name;
    return t;
}

}  // namespace

TEST_F(PixelArt, EveryEntityKindsFirstFrameDrawsAsTheEnlargedSheet) {
    int kinds = 0;
    for (const EntityType& row : entity_type_table) {
        if (!row.texture_path || !row.anim_path) continue;
        SCOPED_TRACE(row.texture_path);
        int factor = 0;
        Texture__Type* small = load_small(row.texture_path, &factor);
        AnimGroup* group = load_anim_group(row.anim_path, nullptr, nullptr);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(group, nullptr);
        EXPECT_GE(factor, 4) << "entity sheets are drawn at a quarter of their size or less";
        ASSERT_NE(group->first(), nullptr);
        const AnimClip* clip = &group->first()->value;
        ASSERT_GT(clip->frames.count, 0u);
        const AnimFrame& f = clip->frames[0];
        Enlarged big;
        enlarge(stored_pixels(small), factor, &big);
        expect_same_frames(row.texture_path, small, &big.texture, Rect{f.x, f.y, f.w, f.h});
        kinds++;
    }
    EXPECT_GE(kinds, 15);
}

TEST_F(PixelArt, HomeTreeStatusPlateDrawsAsTheEnlargedSheet) {
    int factor = 0;
    Texture__Type* small = load_small("entity/home_tree.png", &factor);
    ASSERT_NE(small, nullptr);
    EXPECT_GT(factor, 1);
    Enlarged big;
    enlarge(stored_pixels(small), factor, &big);
    for (float y : {0.0f, 128.0f, 256.0f}) expect_same_frames("home tree plate", small, &big.texture, Rect{1280, y, 420, 128});
}

TEST_F(PixelArt, TileRowsDrawAsTheEnlargedTilesetsThroughTheFieldCamera) {
    for (const char* name : {"tileset/grass.png", "tileset/dirt.png"}) {
        SCOPED_TRACE(name);
        int factor = 0;
        Texture__Type* small = load_small(name, &factor);
        ASSERT_NE(small, nullptr);
        EXPECT_GT(factor, 1);
        Enlarged big;
        enlarge(stored_pixels(small), factor, &big);
        // A row of cells in world units, seen through a camera zoom as the field draws them,
        // once at a whole zoom and once at an uneven one.
        for (float zoom : {0.5f, 0.3137f}) {
            std::vector<Pixel> frames[2];
            Texture__Type* textures[2] = {small, &big.texture};
            for (int i = 0; i < 2; i++) {
                clear_frame();
                mat4_identity(renderer.view);
                renderer.view[0] = renderer.view[5] = zoom;
                renderer.view[12] = 3.0f;
                renderer.view[13] = 7.0f;
                begin_batch(textures[i]);
                for (int col = 0; col < 5; col++) {
                    Rect cell = {(float)(TILE_UNITS * col), 0, (float)TILE_UNITS, (float)TILE_UNITS};
                    batch_texture((float)(TILE_UNITS * col + TILE_UNITS / 2), TILE_UNITS / 2.0f, &cell, &WHITE);
                }
                flush_batch();
                frames[i] = read_frame();
            }
            mat4_identity(renderer.view);
            EXPECT_GT(painted_count(frames[1]), 0);
            EXPECT_TRUE(frames[0] == frames[1]) << "zoom " << zoom;
        }
    }
}
