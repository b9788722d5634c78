// The get-or-load protocol over a private loose tree and an in-memory pack. Sounds and level
// bitmaps need no GL context, so these run headless (dummy audio driver).
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "app/app.h"
#include "assets/assets.h"
#include "assets/pack.h"
#include "game/level.h"
#include "platform/audio.h"
#include "support/test_support.h"

namespace {
// Gives each test its own folder tree, audio device and base path. SetUp points App.base_path at
// root + "a/b/", so a lookup under base + "../../assets/" ends in root + "assets/", where the
// tests write their files. The cache, the pack and App are shared by the whole process, so
// TearDown must clear or restore them before the next test.
struct Registry : ::testing::Test {
    std::string root;  // <root>/a/b/ plays the executable's folder; <root>/assets the loose tree
    std::string base;
    char* saved_base = nullptr;
    void SetUp() override {
        install_test_fatal_box();
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
        root = make_temp_dir();
        base = root + "a/b/";
        std::filesystem::create_directories(base);  // ".." needs the folders to exist
        saved_base = App.base_path;
        // App only borrows the buffer of base here, so base must not be changed or destroyed until
        // TearDown has put the old pointer back.
        App.base_path = (char*)base.c_str();
        auto wav = make_wav(0.1f, 440);
        write_file(root + "assets/sounds/click.wav", wav.data(), wav.size());
        // This one lies outside sounds/, so a load finds it only when the folder is named.
        write_file(root + "assets/ui/click2.wav", wav.data(), wav.size());
    }
    void TearDown() override {
        // The cached sounds go while the mixer is still open; closing the audio first would leave
        // them to be freed after their device.
        release_assets();
        free_pack();
        App.base_path = saved_base;
        Mix_CloseAudio();
        SDL_Quit();
    }
    // Returns what f printed to stdout, which is how the tests tell a real load (one log line)
    // from a cache hit (nothing).
    static std::string capture(std::function<void()> f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};
}  // namespace

TEST_F(Registry, LoadsOnceFromLooseTree) {
    Sound__Type* first = nullptr;
    std::string out = capture([&] { first = load_sound("click.wav", nullptr, nullptr); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(out, "[Assets]: Loaded asset: click.wav\n");
    AssetBase* entry = asset_lookup("click.wav");
    EXPECT_FALSE(entry->from_pack);
    // The path is kept as it was joined, with its ".." parts unresolved.
    EXPECT_EQ(std::string(entry->path.c_str()), base + "../../assets/sounds/click.wav");

    Sound__Type* again = nullptr;
    out = capture([&] { again = load_sound("click.wav", nullptr, nullptr); });
    EXPECT_EQ(again, first);
    EXPECT_EQ(out, "");
    // A cached name answers whatever folder is asked for, without reading a file.
    EXPECT_EQ(load_sound("click.wav", nullptr, "elsewhere"), first);
    EXPECT_EQ(asset_get<Sound__Type*>("click.wav"), first);
}

TEST_F(Registry, ExplicitFolderWithoutSlashAndMissingAssetRetries) {
    EXPECT_NE(load_sound("click2.wav", nullptr, "ui"), nullptr);
    // The second round must print the same line again: a missing file is not cached, so each
    // request looks for it anew.
    for (int i = 0; i < 2; i++) {
        std::string out = capture([&] { EXPECT_EQ(load_sound("nope.wav", nullptr, nullptr), nullptr); });
        EXPECT_EQ(out, "[Assets]: Could not find asset: " + base + "../../assets/sounds/nope.wav\n");
    }
    EXPECT_FALSE(asset_contains("nope.wav"));
    std::string out = capture([&] { EXPECT_EQ(asset_get<Sound__Type*>("nope.wav"), nullptr); });
    EXPECT_EQ(out, "[Assets]: Attempting to find data for unknown asset: nope.wav\n");
    // Level bitmaps are returned by value, so an unknown name gives a zeroed struct where the
    // sound getter gives a null pointer.
    LevelBMP zero = {};
    out = capture([&] { zero = asset_get_value("nope.png"); });
    EXPECT_EQ(zero.pixels, nullptr);
    EXPECT_EQ(out, "[Assets]: Attempting to find data for unknown asset: nope.png\n");
}

TEST_F(Registry, PackEntriesWinAndLooseTreeFillsTheGaps) {
    // A pack holding sounds/packed.wav; click.wav exists only in the loose tree.
    auto wav = make_wav(0.05f, 880);
    // Room for the 24-byte header, filled in last because it holds the directory's offset. The
    // sound's data follows at offset 24, then the directory.
    std::string pack(24, '\0');
    pack.append((const char*)wav.data(), wav.size());
    uint64_t dir = pack.size();
    const char* name = "sounds/packed.wav";
    // A directory entry is the name with its NUL, then the data's offset and size as two 64-bit
    // values.
    pack.append(name, strlen(name) + 1);
    uint64_t fields[2] = {24, wav.size()};
    pack.append((const char*)fields, 16);
    uint32_t version = 1;
    uint64_t count = 1;
    // Header layout: version at 0, magic at 4, entry count at 8, directory offset at 16.
    memcpy(&pack[0], &version, 4);
    memcpy(&pack[4], "NPAK", 4);
    memcpy(&pack[8], &count, 8);
    memcpy(&pack[16], &dir, 8);
    uint8_t* image = (uint8_t*)malloc(pack.size());
    memcpy(image, pack.data(), pack.size());
    ASSERT_TRUE(pack_open_image(image, pack.size()));

    // No loose file has this name, so a successful load must come from the pack.
    ASSERT_NE(load_sound("packed.wav", nullptr, nullptr), nullptr);
    AssetBase* packed = asset_lookup("packed.wav");
    EXPECT_TRUE(packed->from_pack);
    EXPECT_STREQ(packed->path.c_str(), "sounds/packed.wav");
    EXPECT_EQ(packed->size, wav.size());

    ASSERT_NE(load_sound("click.wav", nullptr, nullptr), nullptr);
    EXPECT_FALSE(asset_lookup("click.wav")->from_pack);
}

TEST_F(Registry, LevelBitmapsDecodeOrCacheEmpty) {
    uint8_t rgb[2 * 3 * 3];
    // The bytes run 0, 10, 20 and so on, so the second pixel's red is 30. After decoding to four
    // channels it sits at index 4, behind the first pixel's alpha.
    for (int i = 0; i < 18; i++) rgb[i] = (uint8_t)(i * 10);
    std::string png;
    stbi_write_png_to_func([](void* out, void* data, int n) { ((std::string*)out)->append((char*)data, n); },
                           &png, 2, 3, 3, rgb, 2 * 3);
    write_file(root + "assets/levels/small.png", png);
    write_file(root + "assets/levels/broken.png", "not a picture");

    LevelBMP level = load_level_bitmap("small.png", nullptr, nullptr);
    ASSERT_EQ(level.width, 2);
    ASSERT_EQ(level.height, 3);
    EXPECT_EQ(level.pixels[3], 255) << "three channels decode with opaque alpha";
    EXPECT_EQ(level.pixels[4], 30);

    // Unlike a missing file, one that is found but won't decode is cached, as an empty bitmap, and
    // the second round gets the same answer.
    for (int i = 0; i < 2; i++) {
        LevelBMP broken = load_level_bitmap("broken.png", nullptr, nullptr);
        EXPECT_EQ(broken.width, 0);
        EXPECT_EQ(broken.height, 0);
        EXPECT_EQ(broken.pixels, nullptr);
        EXPECT_TRUE(asset_contains("broken.png"));
    }
}

TEST_F(Registry, ReleaseEmptiesTheCache) {
    load_sound("click.wav", nullptr, nullptr);
    load_sound("click2.wav", nullptr, "ui/");
    EXPECT_EQ(asset_cache.count, 2u);
    // TearDown calls this again, so releasing an already empty cache has to work.
    release_assets();
    EXPECT_EQ(asset_cache.count, 0u);
    EXPECT_EQ(asset_cache.slots, nullptr);
    EXPECT_FALSE(asset_contains("click.wav"));
}
