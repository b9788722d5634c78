// Texture loading against a real GL context (Mesa under Xvfb).
#include <gtest/gtest.h>
#include <GL/glew.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "assets/assets.h"
#include "assets/pack.h"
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

// A GL context and a loose asset tree two levels above a fake executable folder, where the
// loaders look when there is no pack.
struct LooseTreeFixture : testing::Test {
    GlWindow gl;
    std::string root = make_temp_dir(), base = root + "a/b/";
    char* saved_base = App.base_path;
    void SetUp() override {
        ASSERT_TRUE(gl.open());
        std::filesystem::create_directories(base);
        App.base_path = (char*)base.c_str();
    }
    void TearDown() override {
        release_assets();
        App.base_path = saved_base;
        gl.close();
    }
};
using TextureLoader = LooseTreeFixture;
}  // namespace

TEST_F(TextureLoader, UploadsRgbaWithSizeAndCachesUndecodable) {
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

}

// Pictures decoded ahead on the second thread load exactly as pictures decoded on the spot:
// same sizes, pixels, cache entries and lines, whatever order they are asked for in. A name
// listed twice, a name never asked for, a missing file and undecodable bytes included; the
// stop frees what was not taken (LeakSanitizer watches).
TEST_F(TextureLoader, DecodedAheadLoadsTheSameAsDecodedOnTheSpot) {
    write_file(root + "assets/textures/rgb.png", png_of(100, 50, 3, 77));
    write_file(root + "assets/textures/grey.png", png_of(30, 20, 4, 140));
    write_file(root + "assets/textures/unasked.png", png_of(64, 64, 4, 9));
    write_file(root + "assets/textures/broken.png", "garbage");
    write_file(root + "assets/textures/odd.png", png_of(16, 16, 4, 50));
    write_file(root + "assets/other/odd.png", png_of(8, 4, 4, 200));

    const char* listed[] = {"rgb.png", "missing.png", "odd.png", "broken.png", "grey.png", "rgb.png", "unasked.png"};
    struct Ask { const char* name; const char* folder; };
    const Ask asked[] = {{"grey.png", nullptr}, {"missing.png", nullptr}, {"odd.png", "other/"},
                         {"broken.png", nullptr}, {"rgb.png", nullptr}};
    int handed_over = -1;
    auto load_all = [&](bool ahead) {
        std::string lines;
        if (ahead) texture_prefetch_start(listed, (int)std::size(listed));
        testing::internal::CaptureStdout();
        for (const Ask& a : asked) {
            Texture__Type* t = load_texture(a.name, nullptr, a.folder);
            lines += a.name;
            if (!t) {
                lines += " null\n";
                continue;
            }
            uint8_t px[4] = {};
            glBindTexture(GL_TEXTURE_2D, t->texture_id);
            std::vector<uint8_t> read((size_t)(t->width * t->height * 4));
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
            memcpy(px, read.data(), 4);
            char line[64];
            snprintf(line, sizeof line, " %dx%d %d,%d\n", (int)t->width, (int)t->height, px[0], px[3]);
            lines += line;
        }
        lines += testing::internal::GetCapturedStdout();
        EXPECT_TRUE(asset_contains("broken.png"));
        EXPECT_FALSE(asset_contains("unasked.png")) << "decoded ahead is not loaded until asked for";
        texture_prefetch_stop();
        if (ahead) handed_over = texture_prefetch_handed_over();
        release_assets();
        return lines;
    };
    std::string on_the_spot = load_all(false);
    std::string ahead = load_all(true);
    EXPECT_EQ(ahead, on_the_spot);
    // Listed, asked for from the default folder and found: grey, broken and rgb (undecodable
    // bytes are handed over as such). The same result from pictures decoded on the spot would
    // pass every comparison above, so this says they really came from the second thread.
    EXPECT_EQ(handed_over, 3);
    EXPECT_NE(on_the_spot.find("grey.png 30x20 140,140"), std::string::npos) << on_the_spot;
    EXPECT_NE(on_the_spot.find("odd.png 8x4 200,200"), std::string::npos) << "a folder is searched, not taken ahead";
    EXPECT_NE(on_the_spot.find("rgb.png 100x50 77,255"), std::string::npos) << on_the_spot;
    EXPECT_NE(on_the_spot.find("Could not find asset: " + base + "../../assets/textures/missing.png"), std::string::npos)
        << on_the_spot;

    // Stopped with nothing taken, or twice, or never started: nothing to free twice.
    texture_prefetch_start(listed, (int)std::size(listed));
    texture_prefetch_stop();
    texture_prefetch_stop();
}

// Begun before load_pack, the decoder takes its pictures from the pack being read ahead (the
// only place it can search then), and they load as they would from the pack afterwards. A
// picture the pack lacks is loaded by load_texture itself, from the loose tree.
TEST_F(TextureLoader, DecodedAheadFromThePackBeingReadAhead) {
    auto put = [](std::string& s, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; i++) s.push_back((char)(v >> (8 * i)));
    };
    std::string picture = png_of(12, 6, 4, 99);
    std::string pack(24, '\0');
    pack += picture;
    std::string header;
    put(header, 1, 4);
    header += "NPAK";
    put(header, 1, 8);
    put(header, pack.size(), 8);
    pack += "textures/packed.png";
    pack.push_back('\0');
    put(pack, 24, 8);
    put(pack, picture.size(), 8);
    pack.replace(0, 24, header);
    write_file(root + "assets.npak", pack);
    write_file(root + "assets/textures/loose.png", png_of(4, 2, 4, 33));
    write_file(root + "assets/textures/packed.png", png_of(12, 6, 4, 11));  // the pack wins once loaded

    free_pack();
    pack_read_ahead_start((root + "assets.npak").c_str());
    const char* listed[] = {"packed.png", "loose.png"};
    texture_prefetch_start(listed, 2);
    // The decoder has all the time it needs before load_pack: whatever it hands over it found in
    // the image read ahead (the result does not depend on the wait; only a fault would).
    SDL_Delay(200);
    testing::internal::CaptureStdout();
    load_pack_ex((root + "assets.npak").c_str(), base.c_str());
    Texture__Type* packed = load_texture("packed.png", nullptr, nullptr);
    Texture__Type* loose = load_texture("loose.png", nullptr, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    texture_prefetch_stop();
    pack_read_ahead_end();
    EXPECT_EQ(texture_prefetch_handed_over(), 1) << "only the packed picture came decoded from the second thread";
    ASSERT_NE(packed, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(packed->width, 12.0f);
    EXPECT_EQ(loose->width, 4.0f);
    uint8_t px[12 * 6 * 4] = {};
    glBindTexture(GL_TEXTURE_2D, packed->texture_id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 99);
    EXPECT_EQ(out, "[Assets]: Using assets NPAK file: " + root + "assets.npak\n[Assets]: Loaded asset: packed.png\n"
                   "[Assets]: Loaded asset: loose.png\n");
    release_assets();
    free_pack();
}
