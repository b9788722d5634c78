// Texture loading against a real GL context (Mesa under Xvfb).
#include <gtest/gtest.h>
#include <GL/glew.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "assets/assets.h"
#include "render/renderer.h"
#include "support/gl_window.h"
#include "support/test_support.h"

namespace {
std::string png_of(int w, int h, int channels, uint8_t fill) {
    std::vector<uint8_t> pixels((size_t)(w * h * channels), fill);
    std::string png;
    stbi_write_png_to_func([](void* out, void* data, int n) { ((std::string*)out)->append((char*)data, n); }, &png,
                           w, h, channels, pixels.data(), w * channels);
    return png;
}
}  // namespace

TEST(TextureLoader, UploadsRgbaWithSizeAndCachesUndecodable) {
    GlWindow gl;
    ASSERT_TRUE(gl.open());
    std::string root = make_temp_dir(), base = root + "a/b/";
    std::filesystem::create_directories(base);
    char* saved_base = App.base_path;
    App.base_path = (char*)base.c_str();
    write_file(root + "assets/textures/rgb.png", png_of(100, 50, 3, 77));
    write_file(root + "assets/textures/broken.png", "garbage");

    Texture__Type* t = load_texture("rgb.png", nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 100.0f);
    EXPECT_EQ(t->height, 50.0f);
    std::vector<uint8_t> read(100 * 50 * 4);
    glBindTexture(GL_TEXTURE_2D, t->texture_id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(read[0], 77);
    EXPECT_EQ(read[3], 255) << "a three-channel picture becomes opaque RGBA";
    EXPECT_EQ(read[read.size() - 1], 255);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);

    EXPECT_EQ(load_texture("broken.png", nullptr, nullptr), nullptr);
    EXPECT_TRUE(asset_contains("broken.png")) << "a failed decode is cached, not retried";

    release_assets();
    App.base_path = saved_base;
    gl.close();
}
