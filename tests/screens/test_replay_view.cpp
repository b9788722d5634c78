// The replay viewer, the game-over overlay's replay buttons and the run summary, on the real
// game (real start-up, window, assets and mixer): a run is recorded by the live game screen
// with the scripted player, then watched.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_loop.h"
#include "core/difficulty.h"
#include "core/hash.h"
#include "core/random.h"
#include "core/step.h"
#include "core/version.h"
#include "game/level.h"
#include "game/replay.h"
#include "game/run_state.h"
#include "game/waves.h"
#include "platform/input.h"
#include "screens/game_screen.h"
#include "screens/menu.h"
#include "screens/replay_view.h"
#include "screens/replays_page.h"
#include "screens/run_summary.h"
#include "soak/scripted_player.h"
#include "support/gl_window.h"
#include "support/test_support.h"

namespace {

const float DT = STEP_SECONDS;

void fixed_reseed() { rng::srand(20261216u); }

struct Recorded {
    ReplayRecord record;          // a copy: the viewer must not depend on replay_record
    std::vector<uint64_t> hashes; // the simulation hash after step i (every HASH_EVERY steps)
};
const uint64_t HASH_EVERY = 61;

// One step of the main loop's kind through the active screen, with this input.
void loop_step(const uint8_t* keys, float mx, float my, uint32_t buttons, float dx = 0, float dy = 0, float wheel = 0) {
    input_sample(keys, keys ? SDL_NUM_SCANCODES : 0, mx, my, dx, dy, buttons);
    if (wheel != 0) input_set_wheel(0, wheel);
    apply_requested_screen();
    if (active_screen == ScreenGame) game_update(DT);
    else if (active_screen == ScreenReplay) replay_view_update(DT);
    else if (active_screen == ScreenSummary) run_summary_update(DT);
    else if (active_screen == ScreenMenu) menu_update(DT);
    input_end_step();
    App.step_count++;
}

void click(float x, float y) {
    loop_step(nullptr, x, y, 0);
    loop_step(nullptr, x, y, SDL_BUTTON_LMASK);
    loop_step(nullptr, x, y, 0);
}
void click_rect(Rect r) { click(r.x + r.w / 2, r.y + r.h / 2); }
void press_key(SDL_Scancode key) {
    uint8_t keys[SDL_NUM_SCANCODES] = {};
    loop_step(nullptr, 5, 5, 0);
    keys[key] = 1;
    loop_step(keys, 5, 5, 0);
    loop_step(nullptr, 5, 5, 0);
}

ReplayRecord copy_of(const ReplayRecord& r) {
    ByteWriter w = {};
    replay_record_write(&w, r);
    ByteReader rd = ByteReader::over(w.bytes.items, w.bytes.count);
    ReplayRecord out = {};
    EXPECT_TRUE(replay_record_read(&rd, &out));
    w.bytes.free();
    return out;
}

class ReplayView : public ::testing::Test {
  protected:
    static Recorded* run;

    static void SetUpTestSuite() {
        install_test_fatal_box();
        ASSERT_EQ(test_init_video(), 0);
        app_configure();
        startup();
        // An Easy run recorded by the live screen until its third garden begins, with a pause
        // now and then (the count the coins blink by runs on through it).
        run = new Recorded{};
        difficulty = difficulty_easy;
        level_reseed_hook = fixed_reseed;
        rng::srand(1);
        memset(&Input, 0, sizeof Input);
        App.step_count = 0;
        game_screen.record_replays = true;
        game_start();
        active_screen = requested_screen = ScreenGame;
        ScriptedPlayer player;
        player.rng.state = 11;
        for (uint64_t s = 0; replay_record.lines.count < 3 && s < 60 * 60 * 8; s++) {
            if (s % 701 == 350) {
                game_screen.paused = true;
                for (int k = 0; k < 3; k++) loop_step(nullptr, player.mouse_x, player.mouse_y, 0);
                game_screen.paused = false;
            }
            player.script_step();
            loop_step(player.keys, player.mouse_x, player.mouse_y, player.buttons);
            if (replay_record.steps % HASH_EVERY == 0) run->hashes.push_back(run_state_simulation_hash());
        }
        ASSERT_GE(replay_record.lines.count, 3u) << "the scripted player wins the first waves on Easy";
        replay_record_end();
        run->record = copy_of(replay_record);
    }
    static void TearDownTestSuite() {
        if (replay_view.open) replay_view_leave();
        game_screen.record_replays = false;
        replay_record.free();
        if (run) run->record.free();
        delete run;
        run = nullptr;
        shutdown();
    }
    void SetUp() override {
        requested_screen = active_screen = ScreenGame;
        game_screen.game_over = true;  // where the viewer is opened from
        game_screen.watching = false;
    }
    void TearDown() override {
        if (replay_view.open) replay_view_leave();
        if (run_summary.open) run_summary_leave();
        apply_requested_screen();
    }

    // Steps the viewer at 1x until the replay has played `step` steps.
    static void play_to(uint64_t step) {
        while (replay_view.open && replay_view.player.step < step && !replay_view.ended) loop_step(nullptr, 5, 5, 0);
    }
};
Recorded* ReplayView::run = nullptr;

TEST_F(ReplayView, PlaysTheStatesTheLiveRunWentThrough) {
    ASSERT_TRUE(replay_view_open(&run->record, ScreenGame));
    apply_requested_screen();
    ASSERT_EQ(active_screen, ScreenReplay);
    EXPECT_TRUE(game_screen.watching);
    for (size_t i = 0; i < run->hashes.size(); i++) {
        play_to((i + 1) * HASH_EVERY);
        ASSERT_EQ(replay_view.player.step, (i + 1) * HASH_EVERY);
        ASSERT_EQ(replay_view_simulation_hash(), run->hashes[i]) << "step " << replay_view.player.step;
    }
    // On to the end: the last line's state, the game-over picture, and the bar still jumps.
    replay_view.speed_index = 3;
    while (!replay_view.ended) loop_step(nullptr, 5, 5, 0);
    EXPECT_EQ(replay_view_simulation_hash(), run->record.lines.items[run->record.lines.count - 1].hash);
    EXPECT_FALSE(replay_view.playing);
    click_rect(replay_view_mark_rect(1));
    EXPECT_FALSE(replay_view.ended);
    EXPECT_EQ(replay_view.player.step, run->record.lines.items[1].step);
}

TEST_F(ReplayView, AWaveMarkLandsOnItsKeyframe) {
    ASSERT_TRUE(replay_view_open(&run->record, ScreenGame));
    apply_requested_screen();
    for (uint32_t k : {2u, 0u, 1u}) {
        click_rect(replay_view_mark_rect(k));  // how fast: bench/bench_replay
        // The click's own steps may have played on: compare at the keyframe.
        ASSERT_TRUE(replay_view_jump(k));
        EXPECT_EQ(replay_view.player.step, run->record.lines.items[k].step);
        EXPECT_EQ(replay_view_simulation_hash(), run->record.lines.items[k].hash) << "line " << k;
    }
}

// The camera is the viewer's: panned, dragged and zoomed, the run plays the same.
TEST_F(ReplayView, CameraMovesChangeNothingThatHappens) {
    auto play = [](bool move_camera) {
        EXPECT_TRUE(replay_view_open(&run->record, ScreenGame));
        apply_requested_screen();
        Camera start = game.camera;
        uint8_t keys[SDL_NUM_SCANCODES] = {};
        for (int s = 0; s < 900; s++) {
            memset(keys, 0, sizeof keys);
            if (move_camera) {
                keys[s % 200 < 100 ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_S] = 1;
                if (s % 300 > 250) keys[SDL_SCANCODE_Q] = 1;
            }
            loop_step(keys, 400, 300, move_camera && s % 50 < 10 ? SDL_BUTTON_LMASK : 0, move_camera ? 7 : 0, 3,
                      move_camera && s % 97 == 0 ? 1.0f : 0.0f);
        }
        if (move_camera) {
            EXPECT_NE(memcmp(&start, &game.camera, sizeof start), 0) << "the camera moved";
        }
        uint64_t hash = replay_view_simulation_hash();
        uint64_t step = replay_view.player.step;
        replay_view_leave();
        return std::make_pair(step, hash);
    };
    auto still = play(false);
    auto moved = play(true);
    EXPECT_EQ(moved.first, still.first);
    EXPECT_EQ(moved.second, still.second);
}

TEST_F(ReplayView, EscapeGivesTheGameBackAsItWas) {
    uint64_t before = run_state_simulation_hash();
    Camera camera = game.camera;
    game_screen.banner.text.free();
    game_screen.banner.text.append("kept");
    ASSERT_TRUE(replay_view_open(&run->record, ScreenGame));
    apply_requested_screen();
    play_to(200);
    EXPECT_NE(run_state_simulation_hash(), before);
    uint8_t escape[SDL_NUM_SCANCODES] = {};
    escape[SDL_SCANCODE_ESCAPE] = 1;
    loop_step(nullptr, 5, 5, 0);
    loop_step(escape, 5, 5, 0);
    EXPECT_FALSE(replay_view.open);
    EXPECT_EQ(requested_screen, ScreenGame);
    EXPECT_FALSE(game_screen.watching);
    EXPECT_TRUE(game_screen.game_over);
    EXPECT_STREQ(game_screen.banner.text.c_str(), "kept");
    EXPECT_EQ(run_state_simulation_hash(), before);
    EXPECT_EQ(memcmp(&camera, &game.camera, sizeof camera), 0);
}

// A record whose actions are garbage past its first keyframe: one line and back, no crash.
TEST_F(ReplayView, ADamagedRecordLeavesWithOneLine) {
    ReplayRecord damaged = copy_of(run->record);
    for (u64 i = damaged.keyframes.items[0].actions_at; i < damaged.actions.count; i++) damaged.actions.items[i] = 0xFF;
    ASSERT_TRUE(replay_view_open(&damaged, ScreenGame));
    apply_requested_screen();
    testing::internal::CaptureStdout();
    for (int s = 0; s < 600 && replay_view.open; s++) loop_step(nullptr, 5, 5, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(replay_view.open);
    EXPECT_EQ(requested_screen, ScreenGame);
    EXPECT_NE(out.find("[Replay]: the run just played: damaged"), std::string::npos) << out;

    // A keyframe the game refuses: nothing opens, the caller's screen stays.
    damaged.keyframes.items[0].state.count = 8;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(replay_view_open(&damaged, ScreenGame));
    out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(replay_view.open);
    EXPECT_EQ(requested_screen, ScreenGame);
    EXPECT_FALSE(game_screen.watching);
    EXPECT_NE(out.find("[Replay]:"), std::string::npos) << out;
    damaged.free();
}

// "Watch replay" and "Summary" show only with a record of the run that ended, and do what
// they say; "Retry" and "Menu" keep their places either way.
TEST_F(ReplayView, GameOverButtonsNeedARecordAndOpenTheViewerAndTheSummary) {
    replay_record.free();
    replay_record = copy_of(run->record);
    game_screen.record_replays = false;
    EXPECT_FALSE(game_over_replay_offered());
    click(game_over_replay_box(0).x + 2, game_over_replay_box(0).y - 2);
    EXPECT_EQ(requested_screen, ScreenGame) << "no buttons without recording";

    game_screen.record_replays = true;
    ASSERT_TRUE(game_over_replay_offered());
    UiTextBox watch = game_over_replay_box(0);
    click(watch.x + 2, watch.y - 2);
    EXPECT_EQ(requested_screen, ScreenReplay);
    EXPECT_EQ(replay_view.record, &replay_record);
    replay_view_leave();
    apply_requested_screen();

    UiTextBox summary = game_over_replay_box(1);
    EXPECT_GT(summary.x, watch.x + watch.w);
    click(summary.x + 2, summary.y - 2);
    EXPECT_EQ(requested_screen, ScreenSummary);
    apply_requested_screen();
    press_key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(requested_screen, ScreenGame);
}

TEST(RunSummary, KillsPerWaveAreTheDifferencesOfTheLines) {
    ReplayRecord r = {};
    for (int32_t kills : {0, 4, 4, 11}) {
        WaveLine l = {};
        l.kills = kills;
        r.lines.push(l);
    }
    int32_t out[8];
    ASSERT_EQ(run_summary_kills_per_wave(r, out, 8), 3);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 7);
    r.free();
}

TEST(ReplayLength, MinutesAndHours) {
    struct { uint64_t steps; const char* text; } cases[] = {
        {0, "0:00"}, {59, "0:00"}, {60 * 61, "1:01"}, {60 * 3599, "59:59"}, {60 * 3600, "1:00:00"}, {60 * 3725, "1:02:05"},
    };
    for (auto& c : cases) {
        char out[32];
        replay_length_text(c.steps, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.steps;
    }
}

}  // namespace

// The Replays page lists the folder newest first from heads and footers: a damaged file and a
// folder in a file's name are listed with their reasons, another version's file with its line,
// and neither opens; a sound one opens the viewer, which goes back to the page. Forty files
// scroll.
TEST_F(ReplayView, TheReplaysPageListsNewestFirstAndOpensOnlyWhatPlays) {
    std::string folder = make_temp_dir();
    char* saved_base = App.base_path;
    App.base_path = &folder[0];
    auto file_of = [&](int64_t finished) {
        ByteWriter w = {};
        replay_file_encode(&w, run->record, DIFFICULTY_EASY, finished);
        std::vector<uint8_t> bytes(w.bytes.items, w.bytes.items + w.bytes.count);
        w.bytes.free();
        return bytes;
    };
    auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        write_file(folder + "replays/" + name, bytes.data(), bytes.size());
    };
    put("b.vwr", file_of(300));
    put("a.vwr", file_of(100));
    put("c.vwr", file_of(200));
    std::vector<uint8_t> cut = file_of(400);
    cut.resize(cut.size() / 2);
    put("cut.vwr", cut);
    // Another version: the head's version text changed and both checksums made good again.
    std::vector<uint8_t> other = file_of(500);
    size_t at = 8 + 4 + 4;
    ASSERT_EQ(memcmp(other.data() + at, VW_VERSION_TEXT, strlen(VW_VERSION_TEXT)), 0);
    other[at + strlen(VW_VERSION_TEXT) - 1] = '9';
    const size_t footer = 44, head = at + strlen(VW_VERSION_TEXT) + 4 + 4 + strlen(LEVEL_NAME);
    uint8_t* foot = other.data() + other.size() - 12 - footer;
    uint64_t summary = fnv1a_bytes(fnv1a_bytes(FNV1A_SHORT_BASIS, other.data(), head), foot, footer - 8);
    memcpy(foot + footer - 8, &summary, 8);
    uint64_t sum = fnv1a_bytes(FNV1A_SHORT_BASIS, other.data(), other.size() - 8);
    memcpy(other.data() + other.size() - 8, &sum, 8);
    put("other.vwr", other);
    std::filesystem::create_directories(folder + "replays/folder.vwr");
    put("notes.txt", {'h', 'i'});

    menu.intro_stage = 2;
    menu.page = MENU_REPLAYS;
    requested_screen = active_screen = ScreenMenu;
    replays_page_open();
    std::vector<std::string> names;
    for (const ReplayListEntry& e : replays_page.entries) names.push_back(e.name);
    ASSERT_EQ(names.size(), 6u) << "every .vwr, the folder included; not the notes";
    EXPECT_EQ(names[3], "b.vwr");
    EXPECT_EQ(names[4], "c.vwr");
    EXPECT_EQ(names[5], "a.vwr");
    int damaged = 0, other_version = 0;
    for (const ReplayListEntry& e : replays_page.entries) {
        damaged += !e.info.valid && e.info.why[0] != 0;
        if (e.info.valid && !e.info.this_version) {
            other_version++;
            EXPECT_NE(std::string(e.info.why).find("recorded with version"), std::string::npos) << e.info.why;
        }
    }
    EXPECT_EQ(damaged, 2) << "the cut file and the folder";
    EXPECT_EQ(other_version, 1);

    for (int row = 0; row < 3; row++) {  // the folder, the cut file and the other version: nothing opens
        click_rect(replays_page_row_rect(row));
        EXPECT_EQ(requested_screen, ScreenMenu) << "row " << row << ": " << replays_page.entries[(u64)row].name;
    }
    click_rect(replays_page_row_rect(3));
    apply_requested_screen();
    ASSERT_EQ(active_screen, ScreenReplay);
    EXPECT_STREQ(replay_view.name, (folder + "replays/b.vwr").c_str());
    press_key(SDL_SCANCODE_ESCAPE);
    apply_requested_screen();
    EXPECT_EQ(active_screen, ScreenMenu);
    EXPECT_EQ(menu.page, MENU_REPLAYS) << "back on the page it was opened from";

    for (int i = 0; i < 40; i++) put("many_" + std::to_string(i) + ".vwr", file_of(1000 + i));
    replays_page_open();
    int32_t visible = replays_page_visible_rows();
    ASSERT_GT(46, visible);
    press_key(SDL_SCANCODE_END);
    EXPECT_EQ(replays_page.first, 46 - visible);
    loop_step(nullptr, 640, 300, 0, 0, 0, 1.0f);  // the wheel up: three rows back
    EXPECT_EQ(replays_page.first, 46 - visible - 3);
    press_key(SDL_SCANCODE_HOME);
    EXPECT_EQ(replays_page.first, 0);

    press_key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu.page, MENU_TITLE);
    EXPECT_EQ(replays_page.entries.count, 0u);
    App.base_path = saved_base;
}
