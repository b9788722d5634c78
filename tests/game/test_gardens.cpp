// Gardens: the checker's verdict on every kind of bad picture (in words, never decoding one
// whose header claims too much), the list of built-in and custom gardens with one line per bad
// file, and game_start building the chosen garden with lanes and camera from its size.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/random.h"
#include "game/entity.h"
#include "game/gardens.h"
#include "game/level.h"
#include "support/test_support.h"

namespace {

// Feeds small pictures, mostly drawn in memory, to the garden checker, the garden list and
// game_start. Checker tests pass the PNG bytes straight in, while list tests write them to a
// temporary folder first, because the list works from files. The garden list, the level, the game
// state and the loader hook are shared by the whole process, so tests that change them run on the
// GardenList fixture, which puts the list and hook back. The colours are RGBA bytes packed for a
// little-endian machine: G lies in memory as 31 C4 3A FF, red first.
enum : uint32_t { G = 0xFF3AC431u, D = 0xFF347571u, K = 0xFF38605Eu, W = 0xFFFFFFFFu, RED = 0xFF0000FFu };

// A w x h picture of `fill`, with `centre` at every tile under the home tree's plate and
// `spot` at (sx, sy) when sx >= 0; encoded as a PNG.
std::string picture_png(int w, int h, uint32_t fill, uint32_t centre = 0, int sx = -1, int sy = -1,
                        uint32_t spot = 0) {
    std::vector<uint32_t> px((size_t)w * h, fill);
    // Zero means no centre. The bounds give a plate of 4 tiles along an even side and 3 along an
    // odd one: a side of 10 covers 3..6, a side of 9 covers 3..5.
    if (centre)
        for (int y = (h - 3) / 2; y <= (h + 2) / 2; y++)
            for (int x = (w - 3) / 2; x <= (w + 2) / 2; x++) px[(size_t)y * w + x] = centre;
    // Written after the centre, so a spot inside the plate replaces the plate's colour there.
    if (sx >= 0) px[(size_t)sy * w + sx] = spot;
    std::string png;
    // The encoder may deliver its output in several pieces, so each call appends. The lambda
    // captures nothing, as a C callback requires, and reaches the string through the context
    // pointer.
    stbi_write_png_to_func([](void* out, void* data, int n) { ((std::string*)out)->append((char*)data, n); }, &png,
                           w, h, 4, px.data(), w * 4);
    return png;
}

// A PNG signature and header claiming w x h, and nothing after it.
std::string header_only(uint32_t w, uint32_t h) {
    std::string png = picture_png(8, 8, G);
    // Width sits at bytes 16..19 of a PNG and height at 20..23, both with the high byte first: 300
    // becomes 00 00 01 2C. The header's checksum is left as it was for 8 x 8.
    for (int i = 0; i < 4; i++) {
        png[16 + i] = (char)(w >> (24 - 8 * i));
        png[20 + i] = (char)(h >> (24 - 8 * i));
    }
    // 33 bytes is the 8-byte signature plus the whole header chunk: 4 length, 4 type, 13 data and
    // 4 checksum.
    return png.substr(0, 33);
}

GardenCheck check_of(const std::string& bytes) {
    return garden_check((const uint8_t*)bytes.data(), bytes.size(), nullptr);
}

TEST(GardenCheck, EveryProblemIsNamedInWords) {
    // Source of the truncated case. The closing chunk takes 12 bytes, so cutting 20 also removes
    // the end of the pixel data while the header still claims a valid 10 x 10.
    std::string good = picture_png(10, 10, G);
    struct Case {
        const char* what;
        std::string bytes;
        int32_t problem;
        const char* message;
    } cases[] = {
        {"text", "just some words, not a picture at all", GARDEN_NOT_PNG, "not a PNG picture"},
        {"empty", "", GARDEN_NOT_PNG, "not a PNG picture"},
        {"too narrow", picture_png(7, 12, G), GARDEN_TOO_SMALL, "too small: 7\u00d712 tiles, at least 8\u00d78"},
        {"too tall", picture_png(8, 65, G), GARDEN_TOO_LARGE, "too large: 8\u00d765 tiles, at most 64\u00d764"},
        // Only a header: decoding it would fail as damaged, so these show the header is read first.
        {"claims 300x200", header_only(300, 200), GARDEN_TOO_LARGE, "too large: 300\u00d7200 tiles, at most 64\u00d764"},
        {"claims 4e9", header_only(0xFFFFFFFFu, 0xFFFFFFFFu), GARDEN_TOO_LARGE,
         "too large: 4294967295\u00d74294967295 tiles, at most 64\u00d764"},
        {"truncated", good.substr(0, good.size() - 20), GARDEN_UNREADABLE, "unreadable: damaged picture data"},
        {"all dirt", picture_png(10, 10, D), GARDEN_NO_GRASS, "no grass tile: nothing can be planted"},
        {"off-colour centre", picture_png(10, 10, G, RED), GARDEN_TREE_OFF_GROUND,
         "the home tree's plate at the centre is not on ground"},
        {"one white tile at the plate's corner, odd size", picture_png(9, 9, G, 0, 5, 5, W), GARDEN_TREE_OFF_GROUND,
         "the home tree's plate at the centre is not on ground"},
        {"one white tile at the plate's corner, even size", picture_png(10, 10, G, 0, 3, 3, W),
         GARDEN_TREE_OFF_GROUND, "the home tree's plate at the centre is not on ground"},
        {"white just outside the plate", picture_png(10, 10, G, 0, 7, 3, W), GARDEN_OK, ""},
        {"dirt plate, grass elsewhere", picture_png(10, 10, G, D), GARDEN_OK, ""},
        {"smallest", picture_png(8, 8, K, 0, 0, 0, G), GARDEN_OK, ""},
        {"largest", picture_png(64, 64, G), GARDEN_OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GardenCheck check = check_of(c.bytes);
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_STREQ(check.message, c.message);
        // A zero hash stands for "no good picture", so it must be non-zero exactly when the check
        // passes.
        EXPECT_EQ(check.hash != 0, c.problem == GARDEN_OK);
    }
}

TEST(GardenCheck, AGoodPictureIsHandedOverWithAHashOfItsTilesNotItsBytes) {
    std::string png = picture_png(12, 9, G, D);
    LevelBMP picture = {};
    GardenCheck check = garden_check((const uint8_t*)png.data(), png.size(), &picture);
    ASSERT_EQ(check.problem, GARDEN_OK);
    ASSERT_NE(picture.pixels, nullptr);
    EXPECT_EQ(picture.width, 12);
    EXPECT_EQ(picture.height, 9);
    EXPECT_EQ(check.hash, garden_picture_hash(picture));
    // The pixels handed over belong to the caller, who releases them with free.
    free(picture.pixels);

    // The same tiles stored another way (three channels) hash the same; one tile changed does not.
    std::vector<uint8_t> rgb(12 * 9 * 3);
    for (int i = 0; i < 12 * 9; i++) rgb[i * 3] = 0x31, rgb[i * 3 + 1] = 0xC4, rgb[i * 3 + 2] = 0x3A;
    // The same dirt plate that picture_png draws for 12 x 9: columns 4..7, rows 3..5.
    for (int y = 3; y <= 5; y++)
        for (int x = 4; x <= 7; x++) rgb[(y * 12 + x) * 3] = 0x71, rgb[(y * 12 + x) * 3 + 1] = 0x75, rgb[(y * 12 + x) * 3 + 2] = 0x34;
    std::string png3;
    stbi_write_png_to_func([](void* out, void* data, int n) { ((std::string*)out)->append((char*)data, n); }, &png3,
                           12, 9, 3, rgb.data(), 12 * 3);
    EXPECT_EQ(check_of(png3).hash, check.hash);
    EXPECT_NE(check_of(picture_png(12, 9, G, D, 0, 0, D)).hash, check.hash);
}

// The built-in pictures pass the same checks as a player's, each with its own size and a
// different picture (the generator draws them; a missing one fails here, not in play).
TEST(GardenCheck, EveryBuiltInPictureIsAGoodGarden) {
    std::vector<uint64_t> hashes;
    for (const GardenDef& def : garden_builtins) {
        SCOPED_TRACE(def.name);
        GardenCheck check = garden_check_file((std::string(VW_SOURCE_DIR "/assets/levels/") + def.picture).c_str(), nullptr);
        EXPECT_EQ(check.problem, GARDEN_OK) << check.message;
        EXPECT_GT(strlen(def.description), 0u);
        // Comparing with all earlier hashes before adding this one covers each pair once.
        for (uint64_t seen : hashes) EXPECT_NE(check.hash, seen);
        hashes.push_back(check.hash);
    }
}

// File names are appended directly to dir, so it has to end with a slash.
struct GardenList : ::testing::Test {
    std::string dir;
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override {
        // A null folder leaves just the built-in gardens, so no entry from the temporary folder
        // reaches a later test.
        gardens_list(nullptr);
        level_load_hook = level_load;
    }
};

TEST_F(GardenList, BuiltInFirstThenCustomByNameWithOneLinePerBadFile) {
    write_file(dir + "zigzag.png", picture_png(16, 12, G));
    write_file(dir + "Alpha.PNG", picture_png(9, 9, G, D));
    write_file(dir + "notes.png", "I meant to draw this later");
    write_file(dir + "huge.png", header_only(300, 200));
    write_file(dir + "readme.txt", "not listed: not a .png");
    mkdir((dir + "folder.png").c_str(), 0755);  // not a plain file: unreadable, not a crash

    testing::internal::CaptureStdout();
    gardens_list(dir.c_str());
    std::string out = testing::internal::GetCapturedStdout();

    // Names drop the extension, in either case, and bad files keep their place in the list. Four
    // built-ins take 0..3, so Alpha is 4, notes 7 and zigzag 8.
    std::vector<std::string> names;
    for (const Garden& g : gardens.list) names.push_back(g.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Meadow", "Crossroads", "Moat", "Islands", "Alpha", "folder", "huge",
                                               "notes", "zigzag"}));
    EXPECT_STREQ(gardens.list[0].picture, LEVEL_NAME);
    EXPECT_EQ(gardens.list[0].seed, LEVEL_SEED);
    EXPECT_EQ(out,
              "[Garden]: folder.png: unreadable: the file cannot be opened\n"
              "[Garden]: huge.png: too large: 300\u00d7200 tiles, at most 64\u00d764\n"
              "[Garden]: notes.png: not a PNG picture\n");
    EXPECT_EQ(gardens.current, 0);
    EXPECT_FALSE(gardens_choose(7)) << "a bad garden cannot be played";
    // Nine entries end at index 8, so 9 is just past the end; a refused choice leaves the current
    // garden alone.
    EXPECT_FALSE(gardens_choose(9));
    EXPECT_EQ(gardens.current, 0);
    EXPECT_TRUE(gardens_choose(8));
    EXPECT_EQ(std::string(garden_picture()), dir + "zigzag.png");
    // A custom garden has no seed of its own: the low 32 bits of its tile hash serve, so the same
    // tiles give the same seed.
    EXPECT_EQ(garden_seed(), (uint32_t)gardens.list[8].check.hash);

    gardens_list(dir.c_str());
    EXPECT_EQ(gardens.current, 0) << "a fresh list starts on the default";
    gardens_list((dir + "missing/").c_str());
    EXPECT_EQ(gardens.list.count, (u64)GARDEN_BUILTIN_COUNT);
}

TEST_F(GardenList, AddingAFileMakesItCurrentOnlyWhenGood) {
    write_file(dir + "mine.png", picture_png(8, 8, G));
    write_file(dir + "bare.png", picture_png(8, 8, D));
    // Starts from the built-ins alone: the two files already in dir are not picked up until they
    // are added by path.
    gardens_list(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gardens_add_file((dir + "bare.png").c_str()), -1);
    EXPECT_EQ(gardens_add_file((dir + "nowhere.png").c_str()), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "[Garden]: bare.png: no grass tile: nothing can be planted\n"
              "[Garden]: nowhere.png: unreadable: the file cannot be opened\n");
    EXPECT_EQ(gardens.current, 0);
    // Getting the first index after the built-ins also shows that the two failed adds left no
    // entry behind.
    EXPECT_EQ(gardens_add_file((dir + "mine.png").c_str()), GARDEN_BUILTIN_COUNT);
    EXPECT_STREQ(garden_name(), "mine");
}

// The smallest and largest gardens: the field, the eight lanes around it, the camera and the
// tree all follow the picture's size.
TEST_F(GardenList, GameStartBuildsTheChosenGardenWithLanesAndCameraFromItsSize) {
    // Static, so the captureless lambda below can use it. Sizes go by tile type: 1280 x 256 is
    // five plain variants, 3840 x 768 a 15 x 3 auto-tile sheet.
    static const TilesetSize SHEETS[TILE_TYPE_COUNT] = {{0, 0}, {1280, 256}, {1280, 256}, {3840, 768}};
    level_load_hook = [](const char* name, uint32_t seed) {
        LevelBMP picture = {};
        if (garden_check_file(name, &picture).problem == GARDEN_OK) level_build(picture, seed, SHEETS);
        // The hook owns the checked pixels and frees them once the level is built. The zeroed
        // picture keeps this harmless if no pixels were handed over.
        free(picture.pixels);
    };
    for (int side : {GARDEN_MIN_TILES, GARDEN_MAX_TILES}) {
        SCOPED_TRACE(side);
        std::string path = dir + "side" + std::to_string(side) + ".png";
        // Height is half the side but at least 8, giving 8 x 8 and 64 x 32; the second is not
        // square, so swapped width and height would show.
        write_file(path, picture_png(side, side / 2 < 8 ? 8 : side / 2, G));
        gardens_list(nullptr);
        // Adding a good file also makes it current, which is how game_start comes to build it.
        ASSERT_GE(gardens_add_file(path.c_str()), 0);
        int64_t tree = game_start();
        int32_t h = side / 2 < 8 ? 8 : side / 2;
        ASSERT_EQ(level.width, side);
        ASSERT_EQ(level.height, h);
        float w_units = side * 256.0f, h_units = h * 256.0f;
        EXPECT_EQ(game.camera.centre.x, w_units / 2);
        EXPECT_EQ(game.camera.centre.y, h_units / 2);
        EXPECT_EQ(entity_get(tree)->position.x, w_units / 2);
        // Lanes go in pairs: 0 and 1 above the field, 2 and 3 left, 4 and 5 right, 6 and 7 below,
        // each covering half an edge with its marker 320 units outside. For 64 x 32 tiles the
        // field is 16384 x 8192 units, so lane 1 is marked at x 12288, lane 5 at x 16704 and lane
        // 7 at y 8512.
        EXPECT_EQ(game.lanes[1].marker.x, 3 * w_units / 4);
        EXPECT_EQ(game.lanes[5].marker.x, w_units + 320);
        EXPECT_EQ(game.lanes[7].marker.y, h_units + 320);
        EXPECT_EQ(game.lanes[7].area.w, w_units / 2);
        EXPECT_EQ(game.lanes[3].area.h, h_units / 2);
    }
}

TEST_F(GardenList, TheDefaultGardenIsTheFirstPictureAndSeed) {
    static std::string loaded;
    static uint32_t seed;
    // Only records what game_start asks for and builds no level. The variables are static because
    // the hook cannot capture.
    level_load_hook = [](const char* name, uint32_t s) { loaded = name, seed = s; };
    gardens_list(nullptr);
    game_start();
    EXPECT_EQ(loaded, LEVEL_NAME);
    EXPECT_EQ(seed, LEVEL_SEED);
    ASSERT_TRUE(gardens_choose(2));
    game_start();
    // A built-in garden is requested by its bare file name, unlike a custom one, whose picture is
    // a full path.
    EXPECT_EQ(loaded, "level02.png");
    EXPECT_EQ(seed, garden_builtins[2].seed);
}

}  // namespace
