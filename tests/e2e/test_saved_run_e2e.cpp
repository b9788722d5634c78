// The saved run as a player meets it: the real game on the X display, killed outright or
// closed in the middle of a battle, started again and continued from the title page. What
// came back is read from the screen: the HUD's money and wave counters against a screenshot
// of the battle's start, and the paused field against the picture it was closed on.
// Screenshots are kept in artifacts/saved_run/ for inspection.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "app/app.h"
#include "assets/assets.h"
#include "game/tools.h"
#include "render/font.h"
#include "render/renderer.h"
#include "screens/ui.h"
#include "support/game_process.h"
#include "support/gl_window.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Where the game's own layout puts the buttons at 1280 x 720, measured with the real font.
struct Layout {
    Vec2 play, normal, continue_wave_1;
    Rect continue_box;  // the Continue line's measured box, baseline at its bottom
};

Vec2 centre_of(const UiTextBox& b) { return {b.x + b.w / 2, b.y - b.h / 2}; }

Layout measure_layout() {
    GlWindow gl;
    EXPECT_TRUE(gl.open(1280, 720));
    renderer_init();
    FT_Init_FreeType(&freetype_library);
    char* saved_base = App.base_path;
    App.base_path = SDL_GetBasePath();  // the loose tree beside the test binary
    ui.font = load_font("helsinki.ttf", nullptr, nullptr);
    SDL_free(App.base_path);
    App.base_path = saved_base;
    Layout l = {};
    if (!ui.font) {
        ADD_FAILURE() << "the interface font loads";
    } else {
        App.window = nullptr;  // lay out for the game's configured 1280 x 720
        App.window_width = WINDOW_WIDTH;
        App.window_height = WINDOW_HEIGHT;
        ui_update_menu_frame();
        float pos = 0;
        font_set_size(ui.font, 50);
        l.play = centre_of(ui_layout_text("Play", 0.75f, &pos));
        font_set_size(ui.font, 35);
        ui_layout_text("Easy", 0.75f, &pos);
        l.normal = centre_of(ui_layout_text("Normal", -1.0f, &pos));
        font_set_size(ui.font, 40);
        UiTextBox c = ui_layout_text("Continue: wave 1, Normal", 0.655f, &pos);
        l.continue_wave_1 = centre_of(c);
        l.continue_box = Rect{c.x, c.y - c.h, c.w, c.h};
    }
    release_assets();
    FT_Done_FreeType(freetype_library);
    freetype_library = nullptr;
    ui.font = nullptr;
    renderer_shutdown();
    gl.close();
    return l;
}

// Grass tiles near the home tree at the starting zoom (0.5, the field's centre in the
// window's centre), nearest rings first, clear of the HUD.
std::vector<Vec2> grass_spots() {
    int w = 0, h = 0, n = 0;
    uint8_t* level = stbi_load(VW_SOURCE_DIR "/assets/levels/level00.png", &w, &h, &n, 4);
    std::vector<Vec2> spots;
    if (!level) return spots;
    for (int radius = 2; radius <= 5; radius++)
        for (int row = h / 2 - radius; row <= h / 2 + radius; row++)
            for (int col = w / 2 - radius; col <= w / 2 + radius; col++) {
                if (row < 0 || col < 0 || row >= h || col >= w) continue;
                if (std::max(std::abs(row - h / 2), std::abs(col - w / 2)) != radius) continue;
                const uint8_t* p = level + (size_t)(row * w + col) * 4;
                if (!(p[0] == 0x31 && p[1] == 0xC4 && p[2] == 0x3A)) continue;
                Vec2 s = {((col + 0.5f) * 256 - w * 128.0f) * 0.5f + 640, ((row + 0.5f) * 256 - h * 128.0f) * 0.5f + 360};
                if (s.x < 40 || s.x > 1240 || s.y < 200 || s.y > 690) continue;
                spots.push_back(s);
            }
    stbi_image_free(level);
    return spots;
}

struct Region {
    int x0, y0, x1, y1;
};
// The HUD at 1280 x 720: the money counter's text (wide enough for five digits, clear of the
// prices above it) and the wave counter's badge.
const Region MONEY_TEXT = {10, 92, 240, 132};
const Region WAVE_COUNTER = {16, 205, 150, 255};
const Vec2 REST = {1180, 650};  // where the pointer waits for a screenshot: grass, no HUD

bool near_white(const uint8_t* c) { return c[0] > 225 && c[1] > 225 && c[2] > 225; }

int white_pixels(const Picture& p, Region r) {
    int n = 0;
    for (int y = r.y0; y < r.y1 && y < p.h; y++)
        for (int x = r.x0; x < r.x1 && x < p.w; x++) n += near_white(&p.rgba[((size_t)y * p.w + x) * 4]);
    return n;
}

// Pixels of a region that are white text in one picture and not in the other: the money
// counter's glyphs, whatever the field between them does.
int white_changes(const Picture& a, const Picture& b, Region r) {
    if (a.w != b.w || a.h != b.h || a.rgba.empty() || b.rgba.empty()) {
        ADD_FAILURE() << "comparing a " << a.w << "x" << a.h << " picture with a " << b.w << "x" << b.h << " one";
        return -1;
    }
    int n = 0;
    for (int y = r.y0; y < r.y1 && y < a.h; y++)
        for (int x = r.x0; x < r.x1 && x < a.w; x++) {
            size_t i = ((size_t)y * a.w + x) * 4;
            n += near_white(&a.rgba[i]) != near_white(&b.rgba[i]);
        }
    return n;
}

// Pixels that differ clearly between two pictures outside one box (the pointer).
int changed_pixels(const Picture& a, const Picture& b, Region except) {
    if (a.w != b.w || a.h != b.h || a.rgba.empty() || b.rgba.empty()) {
        ADD_FAILURE() << "comparing a " << a.w << "x" << a.h << " picture with a " << b.w << "x" << b.h << " one";
        return -1;
    }
    int n = 0;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            if (x >= except.x0 && x < except.x1 && y >= except.y0 && y < except.y1) continue;
            size_t i = ((size_t)y * a.w + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; c++) d = std::max(d, std::abs((int)a.rgba[i + c] - (int)b.rgba[i + c]));
            n += d > 8;
        }
    return n;
}

class SavedRunE2E : public ::testing::Test {
  protected:
    Layout layout;
    std::vector<Vec2> spots;
    GameProcess game;

    void SetUp() override {
        install_test_fatal_box();
        layout = measure_layout();
        ASSERT_FALSE(HasFailure());
        spots = grass_spots();
        ASSERT_GE(spots.size(), 8u) << "grass near the home tree";
        game.prepare();
        game.shots = VW_SOURCE_DIR "/artifacts/saved_run/";
        fs::create_directories(game.shots);
    }
    void TearDown() override { game.kill_now(); }

    // A fresh process on the same folders (the saved run lies beside the executable), through
    // the intro to the title page.
    void start_to_title() {
        ASSERT_TRUE(game.start("dummy")) << "the game window appeared";
        game.key("space");  // skips the slide
        pause_for(0.5);
        game.key("space");  // opens the title page
        pause_for(1.5);
    }
    void new_normal_game() {
        game.tap(layout.play.x, layout.play.y);
        pause_for(1.0);
        game.key("Return");  // the first garden
        pause_for(1.0);
        game.tap(layout.normal.x, layout.normal.y);
        pause_for(2.0);
        game.move(REST.x, REST.y);
    }
    // The first shop slot (or key 1) and clicks on grass; a right click drops the tool.
    void plant_daisies(size_t from, size_t to) {
        game.tap_key("1");
        for (size_t i = from; i < to; i++) game.click(spots[i].x, spots[i].y);
        game.click(spots[from].x, spots[from].y, 3);
        game.move(REST.x, REST.y);
    }
    void ring_bell() {
        game.tap_key("9");
        game.click(spots[7].x, spots[7].y);
        game.click(spots[7].x, spots[7].y, 3);
        game.move(REST.x, REST.y);
    }
    // "Continue: wave 1, Normal" on the title page: shown, then chosen.
    void continue_wave_1(const char* shot_name) {
        Rect c = layout.continue_box;
        Picture title = game.shot(shot_name);
        EXPECT_GT(white_pixels(title, Region{(int)c.x, (int)c.y, (int)(c.x + c.w), (int)(c.y + c.h)}), 300)
            << "the Continue line on the title page";
        game.tap(layout.continue_wave_1.x, layout.continue_wave_1.y);
        pause_for(2.0);
        game.move(REST.x, REST.y);
        pause_for(0.5);
    }
    bool save_on_file() const { return fs::is_regular_file(game.exe_dir + "run.sav"); }
};

// Killed without a chance to save: the run comes back at the start of the battle it was in,
// with the money it had then, not the money spent since.
TEST_F(SavedRunE2E, KilledInBattleComesBackAtTheBattlesStart) {
    start_to_title();
    Picture bare_title = game.shot("01_title_without_save");
    Rect c = layout.continue_box;
    Region continue_region = {(int)c.x, (int)c.y, (int)(c.x + c.w), (int)(c.y + c.h)};
    EXPECT_LT(white_pixels(bare_title, continue_region), 50) << "no Continue without a saved run";

    new_normal_game();
    Picture garden = game.shot("02_garden");
    plant_daisies(0, 2);  // $750 to $550
    pause_for(2.5);       // the counter counts down to its new sum and turns white again
    ring_bell();
    pause_for(2.5);
    Picture battle_start = game.shot("03_battle_start");
    EXPECT_GT(white_changes(battle_start, garden, MONEY_TEXT), 40) << "two daisies paid for";
    EXPECT_GT(battle_start.difference_in(garden, WAVE_COUNTER.x0, WAVE_COUNTER.y0, WAVE_COUNTER.x1, WAVE_COUNTER.y1), 3.0)
        << "the wave counter went to 1";

    plant_daisies(2, 3);  // in the battle: $550 to $450, after the battle's save
    pause_for(2.5);
    Picture later = game.shot("04_battle_later");
    ASSERT_GT(white_changes(later, battle_start, MONEY_TEXT), 40) << "the third daisy paid for";

    game.kill_now();  // SIGKILL: nothing runs on the way out
    ASSERT_TRUE(save_on_file()) << "the battle's start was saved";

    start_to_title();
    continue_wave_1("05_title_with_save");
    Picture restored_paused = game.shot("06_continued_paused");
    EXPECT_LT(restored_paused.luminance(), battle_start.luminance() - 10) << "it comes back paused";
    game.key("Escape");  // resume
    pause_for(1.0);
    Picture resumed = game.shot("07_resumed");

    EXPECT_LT(white_changes(resumed, battle_start, MONEY_TEXT), 15) << "the money at the battle's start";
    EXPECT_GT(white_changes(resumed, later, MONEY_TEXT), 40) << "not the money spent after it";
    EXPECT_LT(resumed.difference_in(battle_start, WAVE_COUNTER.x0, WAVE_COUNTER.y0, WAVE_COUNTER.x1, WAVE_COUNTER.y1), 2.0)
        << "the wave counter at 1";
}

// Closed while paused in a battle, as a player closes the window or the system ends the
// program: continued, the paused field is the very same picture.
struct Closing {
    const char* name;
    bool window;  // the window manager's close; otherwise SIGTERM
};

void PrintTo(const Closing& c, std::ostream* os) { *os << c.name; }

class SavedRunClosed : public SavedRunE2E, public ::testing::WithParamInterface<Closing> {};

// Pixels a continued paused field may differ by and still be the same picture (lone pixels of
// small splat edges at the least zoom).
const int SAME_PICTURE_TOLERANCE = 50;

TEST_P(SavedRunClosed, MidBattleComesBackAtTheSameStep) {
    const Closing& closing = GetParam();
    std::string prefix = std::string(closing.name) + "_";
    start_to_title();
    new_normal_game();
    ring_bell();
    // The whole field in view (Q held: the least zoom) and three times as fast (F twice), so
    // the grunts are on the picture, walking in from the lanes.
    run_capture("xdotool keydown q sleep 1 keyup q");
    game.tap_key("f");
    game.tap_key("f");
    game.move(REST.x, REST.y);
    // Not so long that the grunts reach the undefended tree: a lane near it brings them there
    // in about half a minute of battle, and a lost game has no save to close on.
    pause_for(5.0);
    // Paused twice, a second and a half of battle apart: the picture moves between steps, so
    // the same picture is the same step.
    game.key("Escape");
    pause_for(1.0);
    Picture earlier = game.shot(prefix + "01_paused_earlier");
    game.key("Escape");
    pause_for(1.5);
    game.key("Escape");
    pause_for(1.0);
    Picture closed_on = game.shot(prefix + "02_paused_before_closing");
    // The pointer rests at the same place on all of them; its box is left out all the same.
    Region pointer = {(int)REST.x - 8, (int)REST.y - 8, (int)REST.x + 48, (int)REST.y + 48};
    // How much moves depends on the lanes and the spawns the game drew (seeded from the clock):
    // a few small grunts at the least zoom can move as little as 300 pixels in that time. Twice
    // what the last check forgives is enough to tell one step from another.
    ASSERT_GT(changed_pixels(closed_on, earlier, pointer), 2 * SAME_PICTURE_TOLERANCE) << "the battle went on between the two";

    if (closing.window) ASSERT_TRUE(game.close_window());
    else game.send_signal(SIGTERM);
    EXPECT_EQ(game.wait_exit(20), 0) << "a clean exit";
    ASSERT_TRUE(save_on_file());

    start_to_title();
    continue_wave_1((prefix + "03_title_with_save").c_str());
    Picture continued = game.shot(prefix + "04_continued");
    EXPECT_LT(changed_pixels(continued, closed_on, pointer), SAME_PICTURE_TOLERANCE) << "the same paused picture";
}

INSTANTIATE_TEST_SUITE_P(Closing, SavedRunClosed,
                         ::testing::Values(Closing{"window_close", true}, Closing{"sigterm", false}),
                         [](const ::testing::TestParamInfo<Closing>& info) { return std::string(info.param.name); });

}  // namespace
