/*
 * Owns the GL frame that the drawing tests share and turns what lands in it into values they can
 * compare. The suite opens the frame once and points App.window at it; before a test runs, SetUp
 * binds the frame again, clears it to opaque black and resets the three matrices. Whole frames
 * come back as W * H pixels in top-down rows, the layout that the box, count and difference
 * helpers index. Textures from make_texture stay registered until the suite ends, because their
 * names must be deleted while the context is still open.
 */
#include "render/render_fixture.h"

#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "app/app.h"
#include "assets/assets.h"
#include "render/font.h"
#include "support/gl_window.h"

SDL_Window* RenderTest::window;
static GlFrame frame;
static std::vector<Texture__Type*> fixture_textures;
static SDL_Window* saved_app_window;

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b.x0 << ", " << b.x1 << ") x [" << b.y0 << ", " << b.y1 << ")";
}
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << (int)p.r << ", " << (int)p.g << ", " << (int)p.b << ", " << (int)p.a << ")";
}

void RenderTest::SetUpTestSuite() {
    saved_app_window = App.window;
    bool opened = frame.open("render test", W, H, W, H);
    window = frame.window;
    App.window = window;
    // ASSERT_TRUE returns from the function on failure, so it comes last, once both window
    // pointers are set.
    ASSERT_TRUE(opened);
}

void RenderTest::TearDownTestSuite() {
    if (frame.context) {
        for (Texture__Type* t : fixture_textures) {
            glDeleteTextures(1, &t->texture_id);
            free(t);
        }
    }
    fixture_textures.clear();
    frame.close();
    window = nullptr;
    App.window = saved_app_window;
}

void RenderTest::SetUp() {
    frame.bind(W, H);
    clear_frame();
    mat4_ortho(renderer.projection, 0.0f, (float)W, 0.0f, (float)H);
    mat4_identity(renderer.view);
    mat4_identity(renderer.model);
}

void RenderTest::clear_frame() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::vector<Pixel> RenderTest::read_frame() {
    std::vector<Pixel> bottom_up(W * H), frame(W * H);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    // GL returns the bottom row first, so row 0 is copied from row 359. The local frame hides the
    // GlFrame of the same name.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) frame[y * W + x] = bottom_up[(H - 1 - y) * W + x];
    return frame;
}

Pixel RenderTest::pixel(int x, int y) {
    Pixel p = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The same flip for one pixel: y = 20 reads GL row 339.
    glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

// Alpha is left out because the cleared background already has alpha 255.
static bool is_painted(const Pixel& p) { return p.r || p.g || p.b; }

Box RenderTest::painted_box(const std::vector<Pixel>& frame) {
    // Starts inside out, so the first painted pixel sets all four sides: one at (5, 7) gives [5,
    // 6) x [7, 8). A match makes x1 at least 1, so x1 == 0 means there was none.
    Box b = {W, H, 0, 0};
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (is_painted(frame[y * W + x])) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b.x1 == 0 ? Box{0, 0, 0, 0} : b;
}

int RenderTest::painted_count(const std::vector<Pixel>& frame) {
    int n = 0;
    for (const Pixel& p : frame) n += is_painted(p);
    return n;
}

Texture__Type* RenderTest::make_texture(int w, int h, const std::function<Pixel(int, int)>& texel) {
    std::vector<Pixel> pixels(w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) pixels[y * w + x] = texel(x, y);
    auto* t = (Texture__Type*)calloc(1, sizeof(Texture__Type));
    upload_texture(t, w, h, pixels);
    fixture_textures.push_back(t);
    return t;
}

void RenderTest::upload_texture(Texture__Type* t, int w, int h, const std::vector<Pixel>& pixels) {
    glGenTextures(1, &t->texture_id);
    glBindTexture(GL_TEXTURE_2D, t->texture_id);
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so the texture
    // would be incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    t->width = (float)w;
    t->height = (float)h;
}

uint8_t* RenderTest::read_font_file(uint64_t* size) {
    FILE* f = fopen(VW_SOURCE_DIR "/assets/fonts_ttf/helsinki.ttf", "rb");
    if (!f) return nullptr;
    fseek(f, 0, SEEK_END);
    *size = (uint64_t)ftell(f);
    fseek(f, 0, SEEK_SET);
    auto* bytes = (uint8_t*)malloc(*size);
    // A short read gives null like a missing file, but *size has been written by then.
    if (fread(bytes, 1, *size, f) != *size) {
        free(bytes);
        bytes = nullptr;
    }
    fclose(f);
    return bytes;
}

int RenderTest::differing_pixels(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i++) n += !(a[i] == b[i]);
    return n;
}

int RenderTest::differing_neighbours(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
    // The bounds are tested before the indexing, so neighbours beyond the frame's edge count as
    // equal.
    auto differs = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && !(a[y * W + x] == b[y * W + x]); };
    int n = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            if (!differs(x, y)) continue;
            // Adds one for each differing neighbour, not one per pixel: a lone pixel adds 0, three
            // in a row add 1 + 2 + 1 = 4.
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) n += (dx || dy) && differs(x + dx, y + dy);
        }
    return n;
}
