// Bad input around start-up: every case must reach the title page (Escape quits only from
// there, so a clean exit proves it) with the expected line and no crash.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/window_state.h"
#include "support/game_process.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

WindowStateRecord state_with(float volume, int32_t x, int32_t y) {
    return WindowStateRecord{volume, volume, x, y, 1280, 720, 0, false, false};
}

void write_state(const GameProcess& g, const WindowStateRecord& r) {
    window_state_write((g.exe_dir + "state.dat").c_str(), r);
}

// A private copy of the loose tree with one file removed, and no pack, so the game must
// look for that file on disk.
void remove_from_tree(GameProcess& g, const char* relative) {
    fs::remove(g.root + "assets");
    fs::remove(g.root + "assets.npak");
    fs::copy(VW_SOURCE_DIR "/assets", g.root + "assets", fs::copy_options::recursive);
    fs::remove(g.root + "assets/" + relative);
}

struct Case {
    const char* name;
    void (*arrange)(GameProcess& g);
    const char* expected_line;  // must appear in the output (null: none required)
    const char* audio_driver = "dummy";
};

const Case cases[] = {
    {"NoPack", [](GameProcess& g) { fs::remove(g.root + "assets.npak"); },
     "[Assets]: Failed to load assets NPAK file!\n"},
    {"CorruptedPack",
     [](GameProcess& g) {
         fs::remove(g.root + "assets.npak");
         std::string pack = read_file(VW_SOURCE_DIR "/assets.npak");
         write_file(g.root + "assets.npak", pack.substr(0, pack.size() / 2));  // directory cut off
     },
     "[Assets]: Failed to load assets NPAK file!\n"},
    {"NoStateFile", [](GameProcess&) {}, nullptr},
    {"StateFile29Bytes", [](GameProcess& g) { write_file(g.exe_dir + "state.dat", std::string(29, '\x11')); },
     "Failed to read program state file: "},
    {"StateFileRandomBytes",
     [](GameProcess& g) {
         std::string bytes;
         uint32_t x = 12345;
         for (int i = 0; i < 30; i++) bytes.push_back((char)((x = x * 1103515245u + 12345u) >> 24));
         write_file(g.exe_dir + "state.dat", bytes);
     },
     nullptr},
    {"StateFileOffScreen", [](GameProcess& g) { write_state(g, state_with(0.5f, 100000, -50000)); }, nullptr},
    {"StateFileVolumesOutOfRange", [](GameProcess& g) { write_state(g, state_with(7.5f, 100, 100)); }, nullptr},
    {"MissingSound", [](GameProcess& g) { remove_from_tree(g, "sounds/click.wav"); },
     "[Assets]: Could not find asset: "},
    {"MissingTexture", [](GameProcess& g) { remove_from_tree(g, "textures/title.png"); },
     "[Assets]: Could not find asset: "},
    {"MissingMusic", [](GameProcess& g) { remove_from_tree(g, "music/menu.ogg"); },
     "[Assets]: Could not find asset: "},
    // No sound device at all: an audio driver that cannot open. The game plays silent.
    {"NoAudioDevice", [](GameProcess&) {}, "[Audio]: Failed to open SDL2 Mixer audio device: ", "no-such-driver"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct BadStartup : ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(BadStartup, ReachesTheTitlePageAndQuitsCleanly) {
    const Case& c = GetParam();
    GameProcess game;
    game.prepare();
    c.arrange(game);
    ASSERT_TRUE(game.start(c.audio_driver)) << "no window:\n" << read_file(game.log);
    // Intro: skip the slide, open the title page, then Escape quits from it.
    game.key("space");
    pause_for(0.4);
    game.key("space");
    pause_for(1.0);
    game.key("Escape");
    int rc = game.wait_exit(30);
    std::string out = read_file(game.log);
    EXPECT_EQ(rc, 0) << out;
    if (c.expected_line) {
        EXPECT_NE(out.find(c.expected_line), std::string::npos) << out;
    }
    std::error_code ec;
    EXPECT_EQ(fs::file_size(game.exe_dir + "state.dat", ec), 30u) << "a clean exit saves the window state";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadStartup, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// `velderwick --garden FILE`: a good picture opens the difficulty page with it chosen (no
// intro); a bad one says why in one [Garden]: line and leaves the player on the title page,
// from which one Escape quits.
TEST(GardenOption, AGoodPictureOpensTheDifficultyPageABadOneTheTitlePage) {
    GameProcess bad;
    bad.prepare();
    write_file(bad.root + "notes.png", "not a picture at all");
    bad.args = {"--garden", bad.root + "notes.png"};
    ASSERT_TRUE(bad.start("dummy")) << "no window:\n" << read_file(bad.log);
    pause_for(1.5);
    Picture title = bad.shot("garden_option_bad_title");
    bad.key("Escape");
    EXPECT_EQ(bad.wait_exit(30), 0) << "one Escape quits: the title page was open";
    std::string out = read_file(bad.log);
    EXPECT_NE(out.find("[Garden]: notes.png: not a PNG picture"), std::string::npos) << out;

    GameProcess good;
    good.prepare();
    // Dark soil with a grass cross through the tree's plate: 16 x 16 tiles.
    std::vector<uint8_t> px(16 * 16 * 4);
    const uint8_t soil[4] = {0x5E, 0x60, 0x38, 0xFF}, grass[4] = {0x31, 0xC4, 0x3A, 0xFF};
    for (int i = 0; i < 16 * 16; i++) memcpy(&px[i * 4], i % 16 == 8 || i / 16 == 8 ? grass : soil, 4);
    std::string png;
    stbi_write_png_to_func([](void* o, void* d, int n) { ((std::string*)o)->append((char*)d, n); }, &png, 16, 16, 4,
                           px.data(), 16 * 4);
    write_file(good.root + "cross.png", png);
    good.args = {"--garden", good.root + "cross.png"};
    ASSERT_TRUE(good.start("dummy")) << "no window:\n" << read_file(good.log);
    pause_for(1.5);
    Picture difficulty = good.shot("garden_option_difficulty");
    EXPECT_GT(difficulty.difference(title), 2.0) << "not the title page";
    good.key("Escape");  // back to the title page
    pause_for(1.0);
    Picture back = good.shot("garden_option_back_to_title");
    EXPECT_LT(back.difference(title), difficulty.difference(title) / 2) << "Escape led to the title page";
    good.key("Escape");
    EXPECT_EQ(good.wait_exit(30), 0);
    out = read_file(good.log);
    EXPECT_EQ(out.find("[Garden]:"), std::string::npos) << out;
}
