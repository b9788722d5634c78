// A play-through of the real game binary as a player does it: a real X pointer and keyboard
// (xdotool) on the real window under Xvfb, OpenGL through Mesa, and SDL's disk audio driver
// writing the mixed sound to a file. Everything is checked from outside the process:
// screenshots of each stage, the captured audio, the output lines, the exit code and the
// state file. Screenshots are kept in artifacts/play_through/ for inspection.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "app/app.h"
#include "assets/assets.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "game/tools.h"
#include "render/font.h"
#include "render/renderer.h"
#include "platform/settings.h"
#include "screens/hud.h"
#include "screens/options_page.h"
#include "screens/ui.h"
#include "support/game_process.h"
#include "support/gl_window.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Where the game's own layout puts its text buttons at 1280 x 720, measured with the real font.
struct Layout {
    Vec2 play, normal, resume, pause_menu, abandon_yes;
    Vec2 pause_options, music_plus, key_bindings, fast_forward_key, speed_button;  // the Options page from the pause overlay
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
    if (!ui.font) {
        ADD_FAILURE() << "the interface font loads";
        gl.close();
        return Layout{};
    }
    App.window = nullptr;  // lay out for the game's configured 1280 x 720
    App.window_width = WINDOW_WIDTH;
    App.window_height = WINDOW_HEIGHT;
    ui_update_menu_frame();
    Layout l;
    float pos = 0;
    font_set_size(ui.font, 50);
    l.play = centre_of(ui_layout_text("Play", 0.75f, &pos));
    font_set_size(ui.font, 35);
    ui_layout_text("Easy", 0.75f, &pos);
    l.normal = centre_of(ui_layout_text("Normal", -1.0f, &pos));
    font_set_size(ui.font, 40);
    l.resume = centre_of(ui_layout_text_window("Resume", 0.65f, &pos));
    font_set_size(ui.font, 35);
    l.pause_menu = centre_of(ui_layout_text_window("Menu", -1.0f, &pos));
    font_set_size(ui.font, 40);
    l.abandon_yes = centre_of(ui_layout_text("Yes, start anew", 0.7f, &pos));
    ui_scale = 2.0f;
    l.pause_options = centre_of(options_pause_entry_box());
    auto middle = [](Rect r) { return Vec2{r.x + r.w / 2, r.y + r.h / 2}; };
    l.music_plus = middle(options_step_rect(OPTIONS_ROW_MUSIC, 1));
    l.key_bindings = middle(options_value_rect(OPTIONS_ROW_KEYS));
    l.fast_forward_key = middle(options_key_rect(ACTION_FAST_FORWARD));
    l.speed_button = hud_speed_button_centre();
    release_assets();
    FT_Done_FreeType(freetype_library);
    freetype_library = nullptr;
    ui.font = nullptr;
    renderer_shutdown();
    gl.close();
    return l;
}

// The 16-bit samples in a byte range of the captured audio (stereo frames kept whole).
std::vector<int16_t> captured_samples(const std::string& path, uint64_t from, uint64_t to) {
    std::vector<int16_t> samples;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return samples;
    fseek(f, (long)(from & ~3ull), SEEK_SET);
    samples.resize((to - from) / 2);
    samples.resize(fread(samples.data(), 2, samples.size(), f));
    fclose(f);
    return samples;
}

// RMS of 16-bit samples in a byte range of the captured audio.
double audio_rms(const std::string& path, uint64_t from, uint64_t to) {
    std::vector<int16_t> samples = captured_samples(path, from, to);
    size_t n = samples.size();
    double sum = 0;
    for (size_t i = 0; i < n; i++) sum += (double)samples[i] * samples[i];
    return n ? std::sqrt(sum / (double)n) : 0;
}

// The camera stays on the field's centre throughout; only its zoom changes (0.5 at the start).
// A tile's centre in window pixels at a zoom.
struct GrassTile {
    int col, row, level_w, level_h;
    Vec2 at(float zoom) const {
        return {((col + 0.5f) * 256 - level_w * 128.0f) * zoom + 640, ((row + 0.5f) * 256 - level_h * 128.0f) * zoom + 360};
    }
};

// Grass tiles near the home tree, nearest rings first, on screen and clear of the HUD at the
// starting zoom.
std::vector<GrassTile> grass_tiles_near_tree() {
    int w = 0, h = 0, n = 0;
    uint8_t* level = stbi_load(VW_SOURCE_DIR "/assets/levels/level00.png", &w, &h, &n, 4);
    std::vector<GrassTile> tiles;
    if (!level) return tiles;
    for (int radius = 2; radius <= 5 && tiles.size() < 10; radius++)
        for (int row = h / 2 - radius; row <= h / 2 + radius; row++)
            for (int col = w / 2 - radius; col <= w / 2 + radius; col++) {
                if (row < 0 || col < 0 || row >= h || col >= w) continue;
                if (std::max(std::abs(row - h / 2), std::abs(col - w / 2)) != radius) continue;
                const uint8_t* p = level + (size_t)(row * w + col) * 4;
                if (!(p[0] == 0x31 && p[1] == 0xC4 && p[2] == 0x3A)) continue;
                GrassTile t = {col, row, w, h};
                Vec2 s = t.at(0.5f);
                if (s.x < 40 || s.x > 1240 || s.y < 200 || s.y > 690) continue;
                if (tiles.size() < 10) tiles.push_back(t);
            }
    stbi_image_free(level);
    return tiles;
}

// Regions of the HUD at 1280 x 720: the money counter, and the wave counter's badge.
struct Region {
    int x0, y0, x1, y1;
};
const Region MONEY = {14, 94, 100, 127};
const Region WAVE_COUNTER = {16, 205, 150, 255};
// The garden's countdown and next-wave row right of the shop bar, and the speed button.
const Region COUNTDOWN = {776, 28, 980, 72};
// Where the coming wave's icons may lie: under the countdown, clear of its shadow, up to the
// speed button, deep enough for a second row.
const Region PREVIEW_AREA = {770, 80, 1105, 200};
// The money counter's text, wide enough for a five-digit sum, clear of the prices above it.
const Region MONEY_TEXT = {10, 92, 240, 132};
const Region SPEED_BUTTON = {1115, 8, 1165, 66};

// Pixels of a region (the whole picture by default) that pass a colour test.
template <typename Test> int count_pixels(const Picture& p, Test test, Region r = {0, 0, 1280, 720}) {
    int n = 0;
    for (int y = r.y0; y < r.y1 && y < p.h; y++)
        for (int x = r.x0; x < r.x1 && x < p.w; x++) {
            const uint8_t* c = &p.rgba[((size_t)y * p.w + x) * 4];
            n += test(c[0], c[1], c[2]);
        }
    return n;
}
bool near_white(int r, int g, int b) { return r > 225 && g > 225 && b > 225; }
bool dark(int r, int g, int b) { return r + g + b < 150; }
bool arrow_red(int r, int g, int b) { return r > 220 && g > 30 && g < 75 && b > 10 && b < 50; }
// A health bar: its green part beside its red part on one row.
int health_bar_rows(const Picture& p) {
    int rows = 0;
    for (int y = 0; y < p.h; y++) {
        int green = 0, red = 0;
        for (int x = 0; x < p.w; x++) {
            const uint8_t* c = &p.rgba[((size_t)y * p.w + x) * 4];
            green += c[1] > 200 && c[0] > 60 && c[0] < 120 && c[2] < 100;
            red += c[0] > 120 && c[0] < 160 && c[1] < 40 && c[2] < 40;
        }
        rows += green >= 3 && red >= 3;
    }
    return rows;
}

double differs(const Picture& a, const Picture& b, Region r) { return a.difference_in(b, r.x0, r.y0, r.x1, r.y1); }

const uint8_t* pixel(const Picture& p, int x, int y) { return &p.rgba[((size_t)y * p.w + x) * 4]; }

// Pixels of a region where one test holds in `a` but not in `b`, or (both_ways) where the
// two disagree.
template <typename Test> int gained(const Picture& a, const Picture& b, Test test, Region r, bool both_ways = false) {
    if (a.w != b.w || a.h != b.h) {
        ADD_FAILURE() << "comparing a " << a.w << "x" << a.h << " picture with a " << b.w << "x" << b.h << " one";
        return -1;
    }
    int n = 0;
    for (int y = std::max(r.y0, 0); y < r.y1 && y < a.h; y++)
        for (int x = std::max(r.x0, 0); x < r.x1 && x < a.w; x++) {
            const uint8_t *p = pixel(a, x, y), *q = pixel(b, x, y);
            bool in_a = test(p[0], p[1], p[2]), in_b = test(q[0], q[1], q[2]);
            n += (in_a && !in_b) || (both_ways && in_b && !in_a);
        }
    return n;
}

// The money counter's white text: its glyphs and nothing between them. A sum counting up or
// down is green or red for about two seconds, so the white pixels say both "changed" and
// "settled".
int money_white(const Picture& p) { return count_pixels(p, near_white, MONEY_TEXT); }
int money_text_changes(const Picture& a, const Picture& b) { return gained(a, b, near_white, MONEY_TEXT, true); }

// How much yellower a window pixel is in `with` than in `without`, the most of its 3 x 3
// neighbourhood (the rim is three pixels wide on screen).
int yellowing(const Picture& with, const Picture& without, int x, int y) {
    auto yellowness = [](const uint8_t* c) { return std::min(c[0], c[1]) - c[2]; };
    int most = -255;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            most = std::max(most, yellowness(pixel(with, x + dx, y + dy)) - yellowness(pixel(without, x + dx, y + dy)));
    return most;
}

// Points of a circle of `radius` window pixels around `centre`, one a degree, on the field
// where no HUD covers it: how many there are and how many turned clearly yellow. The rim,
// three-quarters yellow, adds far more than 80 over grass or dirt; the fill inside it, a
// seventh, adds under 40.
struct CircleLook {
    int points = 0, yellowed = 0;
};
CircleLook look_on_circle(const Picture& with, const Picture& without, Vec2 centre, float radius) {
    CircleLook look;
    for (int i = 0; i < 360; i++) {
        float a = (float)i * 0.0174533f;
        int x = (int)std::lround(centre.x + radius * std::cos(a)), y = (int)std::lround(centre.y + radius * std::sin(a));
        if (x < 60 || x >= 1220 || y < 210 || y >= 660) continue;  // lane arrows, shop bar, preview, buttons
        if (x < 170 && y < 340) continue;                          // money and counters
        look.points++;
        look.yellowed += yellowing(with, without, x, y) > 80;
    }
    return look;
}

// How far a region's colours are from grey: the greyed shop slot loses it.
double colourfulness(const Picture& p, Region r) {
    double sum = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1 && y < p.h; y++)
        for (int x = r.x0; x < r.x1 && x < p.w; x++, n++) {
            const uint8_t* px = &p.rgba[(size_t)(y * p.w + x) * 4];
            sum += std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
        }
    return n ? sum / (double)n : 0;
}

// Energy above a few kHz (first differences), per sample: the bell and the other effects are
// bright, the music below them mostly is not.
double bright_energy(const std::string& path, uint64_t from, uint64_t to) {
    std::vector<int16_t> samples = captured_samples(path, from, to);
    size_t n = samples.size();
    double sum = 0;
    for (size_t i = 2; i < n; i++) {
        double d = (double)samples[i] - samples[i - 2];  // same channel, one frame apart
        sum += d * d;
    }
    return n > 2 ? sum / (double)(n - 2) : 0;
}

}  // namespace

TEST(PlayThrough, MenuGardenBattlePauseAndBack) {
    install_test_fatal_box();
    Layout layout = measure_layout();
    ASSERT_FALSE(HasFailure());
    std::vector<GrassTile> tiles = grass_tiles_near_tree();
    ASSERT_GE(tiles.size(), 10u) << "grass near the home tree";
    std::vector<Vec2> spots;  // at the starting zoom
    for (const GrassTile& t : tiles) spots.push_back(t.at(0.5f));
    const Vec2 rest = {1180, 650};  // where the pointer waits for a screenshot: grass, no HUD

    GameProcess game;
    game.prepare();
    ASSERT_TRUE(game.start("disk")) << "the game window appeared";

    // Intro: the first key skips the slide, the second opens the title page.
    game.key("space");
    pause_for(0.5);
    game.key("space");
    pause_for(1.5);
    Picture title = game.shot("01_title");
    ASSERT_EQ(title.w, 1280);
    double sky[3];
    title.mean(0, 0, 1280, 150, sky);
    EXPECT_GT(sky[2], sky[0] + 20) << "the title page's sky is blue";

    game.tap(layout.play.x, layout.play.y);  // instant clicks on the title buttons
    pause_for(1.0);
    Picture chooser = game.shot("02_gardens");
    EXPECT_GT(chooser.difference(title), 2.0) << "the garden chooser replaced the title page";
    game.key("Return");  // the first garden has the focus
    pause_for(1.0);
    Picture difficulty = game.shot("02_difficulty");
    EXPECT_GT(difficulty.difference(title), 2.0) << "the difficulty page replaced the title page";

    game.tap(layout.normal.x, layout.normal.y);
    pause_for(2.0);
    game.move(rest.x, rest.y);
    pause_for(0.5);
    Picture garden = game.shot("03_garden");
    double field[3];
    garden.mean(200, 250, 1080, 700, field);
    EXPECT_GT(field[1], field[0]) << "the field is green";
    EXPECT_GT(field[1], field[2]) << "the field is green";
    EXPECT_GT(count_pixels(garden, near_white, COUNTDOWN), 60) << "the countdown beside the shop bar";
    // At the starting camera every lane lies beyond the view: an arrow at the edge for each.
    EXPECT_GT(count_pixels(garden, arrow_red), 60) << "an arrow towards the lanes";

    // Plants with the mouse: the first shop slot, then grass tiles (the tool stays in hand).
    Rect slot = shop_slot_rect(0);
    game.tap(slot.x + slot.w / 2, slot.y + slot.h / 2);  // an instant click buys
    for (int i = 0; i < 3; i++) game.click(spots[(size_t)i].x, spots[(size_t)i].y);
    game.click(spots[0].x, spots[0].y, 3);  // right click drops the tool
    // And with the keys: 1 picks the daisy.
    game.tap_key("1");
    for (int i = 3; i < 5; i++) game.click(spots[(size_t)i].x, spots[(size_t)i].y);
    game.click(spots[0].x, spots[0].y, 3);
    game.move(rest.x, rest.y);
    pause_for(2.0);  // the money counter counts down to the new sum
    Picture planted = game.shot("04_planted");
    // Same camera: the five squares planted changed from grass to seedlings, the sixth did not.
    for (int i = 0; i < 6; i++) {
        Region square = {(int)spots[(size_t)i].x - 14, (int)spots[(size_t)i].y - 14, (int)spots[(size_t)i].x + 14,
                         (int)spots[(size_t)i].y + 14};
        double grass[3];
        garden.mean(square.x0, square.y0, square.x1, square.y1, grass);
        EXPECT_GT(grass[1], grass[0]) << "spot " << i << " was grass";
        if (i < 5) EXPECT_GT(differs(planted, garden, square), 12.0) << "a seedling on spot " << i;
        else EXPECT_LT(differs(planted, garden, square), 4.0) << "nothing planted on spot " << i;
    }
    EXPECT_GT(differs(planted, garden, MONEY), 5.0) << "the money counter dropped ($750 to $250)";
    EXPECT_LT(differs(planted, garden, WAVE_COUNTER), 2.0) << "still wave 0";

    // A daisy clicked with nothing in hand opens its panel beside it; Tab moves its target
    // priority on from "Nearest" to "First" (the replay, checked at the end, carries the choice);
    // a right click closes the panel and drops nothing.
    game.click(spots[1].x, spots[1].y);
    game.move(rest.x, rest.y);
    pause_for(0.5);
    Picture panel = game.shot("04_panel");
    Region beside = {(int)spots[1].x - 290, (int)spots[1].y - 100, (int)spots[1].x + 290, (int)spots[1].y + 100};
    EXPECT_GT(differs(panel, planted, beside), 3.0) << "the daisy's panel beside it";
    game.tap_key("Tab");
    pause_for(0.5);
    game.shot("04_panel_first");  // "> First" marked and an F on the daisy; the replay is the check
    game.click(rest.x, rest.y, 3);
    pause_for(0.5);
    EXPECT_LT(differs(game.shot("04_panel_closed"), planted, beside), 3.0) << "the right click closed the panel";

    // A daisy in hand over free grass shows its reach: a yellow rim five tiles round the
    // hovered tile, at the starting zoom 640 pixels, and nothing just beyond it. The same
    // places without a tool in hand are the reference: the tile's own yellow marker lies far
    // inside the circle.
    game.tap_key("1");
    game.move(spots[5].x, spots[5].y);
    pause_for(0.5);
    Picture reach = game.shot("04_reach");
    const float REACH = 5 * 256 * 0.5f;  // window pixels; the rim is its outer three
    CircleLook rim = look_on_circle(reach, planted, spots[5], REACH - 1.5f);
    CircleLook beyond = look_on_circle(reach, planted, spots[5], REACH + 8);
    EXPECT_GE(rim.points, 20) << "the reach circle crosses the open field";
    EXPECT_GE(rim.yellowed, rim.points * 8 / 10) << "the reach circle's rim, " << rim.yellowed << " of " << rim.points;
    EXPECT_LE(beyond.yellowed, beyond.points / 10) << "nothing beyond the reach, " << beyond.yellowed << " of "
                                                   << beyond.points;
    game.click(spots[5].x, spots[5].y, 3);  // dropped again, nothing planted
    game.move(rest.x, rest.y);

    // The daisies grow while the first grunts walk in from the edge: the bell (key 9 and a
    // click on the field) rings after a quarter of a minute.
    pause_for(15.0);
    Rect bell = shop_slot_rect(TOOL_SUMMONING_BELL);
    Region bell_slot = {(int)bell.x + 4, (int)bell.y + 4, (int)(bell.x + bell.w) - 4, (int)(bell.y + bell.h) - 4};
    uint64_t quiet = game.audio_bytes();  // the music alone, before the key's click
    auto ring_bell = [&] {
        game.tap_key("9");
        game.click(spots[6].x, spots[6].y);
        game.click(spots[6].x, spots[6].y, 3);
        game.move(rest.x, rest.y);
    };
    game.tap_key("9");
    uint64_t before_bell = game.audio_bytes();
    game.click(spots[6].x, spots[6].y);
    game.click(spots[6].x, spots[6].y, 3);
    game.move(rest.x, rest.y);
    pause_for(1.5);
    uint64_t after_bell = game.audio_bytes();
    Picture battle = game.shot("05_battle");
    EXPECT_LT(colourfulness(battle, bell_slot), 0.6 * colourfulness(planted, bell_slot)) << "the bell's slot is greyed in battle";
    EXPECT_GT(differs(battle, planted, WAVE_COUNTER), 3.0) << "the wave counter shows wave 1";
    EXPECT_LT(count_pixels(battle, near_white, COUNTDOWN), 10) << "no countdown in battle";
    // The coming wave's enemies under the countdown: dark pixels there that the same camera
    // in battle, without the row, does not have. The daisies planted since are left out.
    Picture garden_masked = garden;
    for (int i = 0; i < 5; i++) {
        Region daisy = {(int)spots[(size_t)i].x - 70, (int)spots[(size_t)i].y - 130, (int)spots[(size_t)i].x + 70,
                        (int)spots[(size_t)i].y + 70};
        for (int y = std::max(daisy.y0, 0); y < daisy.y1 && y < garden_masked.h; y++)
            for (int x = std::max(daisy.x0, 0); x < daisy.x1 && x < garden_masked.w; x++)
                memcpy(&garden_masked.rgba[((size_t)y * garden_masked.w + x) * 4], pixel(battle, x, y), 4);
    }
    int preview_dark = gained(garden_masked, battle, dark, PREVIEW_AREA);
    EXPECT_GT(preview_dark, 150) << "the coming wave's enemies under the countdown";

    // Three times as fast: F twice. The daisies wear the grunts down; a hurt one shows its bar.
    // Zoomed out all the way (Q held: a tenth of a second reaches the least zoom, 0.25, at any
    // speed), as the daisies reach beyond the starting view and a grunt may be hurt and killed
    // before it walks into it.
    run_capture("xdotool keydown q sleep 1 keyup q");
    game.tap_key("f");
    game.tap_key("f");
    Picture fast;
    int bar_rows = 0;
    for (int i = 0; i < 40 && bar_rows == 0; i++) {
        pause_for(0.3);
        fast = game.shot("05_battle_3x");
        bar_rows = health_bar_rows(fast);
    }
    EXPECT_GT(bar_rows, 0) << "health bars over hurt enemies";
    EXPECT_GT(differs(fast, battle, SPEED_BUTTON), 8.0) << "the speed button shows three arrowheads";
    game.tap_key("f");  // back to 1x for the rest
    // Five notches of the wheel back in, a quarter of a second apart so that each frame sees
    // one: 0.25 x 1.15^5 = 0.503, the starting view within a pixel or two (0.493 if two did
    // come in one frame). The zoom keeps the field's centre in the window's centre.
    run_capture("xdotool mousemove --window " + game.wid + " 640 400 click --repeat 5 --delay 250 4");
    const float ZOOM_BACK = 0.25f * std::pow(1.15f, 5.0f);
    game.move(rest.x, rest.y);
    pause_for(1.0);

    // Sweep the window with the button held, as a player collects coins, until the money rises
    // with nothing else to raise it: in battle, or in the garden once a wave's bonus has been
    // counted in (coins stay half a minute, so those of a wave's last kills are still there).
    // Whether a killed grunt drops coins is chance, one in five, and many fall beyond the view;
    // a wave without a coin on screen rings the next one. The second wave is the last: three
    // more daisies planted as the first one ends have grown by the bell and hold it with the
    // five (five alone do not, reliably).
    //
    // The game sees the pointer once a frame, so each stop is held for a few frames and the
    // stops lie closer than a coin's reach (about 50 pixels at the starting zoom, over 42 at
    // any zoom from 0.42 up): no coin slips between them, wherever it landed on screen. The
    // rows run up under the shop bar too (a held button over a slot buys nothing); the speed
    // and pause buttons in the top-right corner are left alone. Every other pass is offset by
    // half a stop in case a slow frame missed one. A row is one xdotool run, with a look at the
    // money and the bell's slot after it, so a coin is seen before a wave's end can blur it
    // with the bonus.
    //
    // Only the counter's white text is compared, with a baseline taken at this camera once the
    // text is white and still: a coin turns it green for two seconds and then shows another
    // sum, while the field between its glyphs may change as it likes.
    const int STOP = 60, ROWS = 12;
    const int MONEY_TEXT_CHANGED = 12;  // pixels: none change at rest, hundreds when a coin turns it green
    auto in_battle = [&](const Picture& p) { return colourfulness(p, bell_slot) < 0.6 * colourfulness(planted, bell_slot); };
    auto settled_shot = [&](const char* name) {
        Picture before = game.shot(name);
        for (int i = 0; i < 40; i++) {
            pause_for(0.3);
            Picture now = game.shot(name);
            if (money_white(now) >= 100 && money_text_changes(now, before) <= 2) return now;
            before = now;
        }
        ADD_FAILURE() << "the money counter never settled in white";
        return before;
    };
    auto plant_three_more = [&] {
        game.tap_key("1");
        for (size_t i = 7; i < 10; i++) game.click(tiles[i].at(ZOOM_BACK).x, tiles[i].at(ZOOM_BACK).y);
        game.click(tiles[7].at(ZOOM_BACK).x, tiles[7].at(ZOOM_BACK).y, 3);
        game.move(rest.x, rest.y);
    };
    bool swept = false, more_planted = false;
    int waves = 1, garden_rows = 0;
    // The sum to compare with, once settled; the first time in the garden after the first
    // wave, the three daisies go in first.
    auto new_baseline = [&](const char* name) {
        if (waves == 1 && !more_planted && !in_battle(game.shot(name))) {
            plant_three_more();
            more_planted = true;
        }
        return settled_shot(name);
    };
    Picture baseline = new_baseline("06_baseline"), last = baseline;
    bool baseline_battle = in_battle(baseline);
    auto sweep_start = std::chrono::steady_clock::now();
    for (int n = 0; !swept && std::chrono::steady_clock::now() - sweep_start < std::chrono::seconds(200); n++) {
        int offset = (n / ROWS % 2) * (STOP / 2), row = n % ROWS;
        int y = 20 + offset + STOP * row;
        int x_end = y < 90 ? 1090 : 1260;
        std::vector<int> xs;
        for (int x = 20 + offset; x <= x_end; x += STOP) xs.push_back(x);
        if (row % 2 == 1) std::reverse(xs.begin(), xs.end());
        // The press is held a moment where it starts, on the field: a frame that saw it only
        // at the first stop, on a shop slot, would take the slot's tool in hand instead.
        std::string sweep = "xdotool mousemove --window " + game.wid + " 190 115 mousedown 1 sleep 0.2";
        for (int x : xs)
            sweep += " mousemove --window " + game.wid + " " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.04";
        run_capture(sweep + " mouseup 1");
        game.move(rest.x, rest.y);
        pause_for(0.3);
        last = game.shot("06_swept");
        bool battle_now = in_battle(last);
        // The phase changed during the row: count from the new sum, once the bonus (and the
        // new daisies' price) has been counted in.
        if (battle_now != baseline_battle) {
            if (battle_now) waves++;  // the garden's countdown ran out
            baseline = new_baseline("06_wave_over");
            baseline_battle = in_battle(baseline);
            garden_rows = 0;
            continue;
        }
        if (money_text_changes(last, baseline) > MONEY_TEXT_CHANGED) {
            swept = true;
            break;
        }
        if (!battle_now && ++garden_rows >= ROWS) {  // a whole pass over the garden found nothing
            if (waves == 2) break;
            ring_bell();
            waves++;
            pause_for(1.5);
            baseline = settled_shot("06_next_wave");
            baseline_battle = in_battle(baseline);
            garden_rows = 0;
        }
    }
    EXPECT_TRUE(swept) << "sweeping collected a coin: the money changed with nothing else to change it";

    game.key("Escape");
    pause_for(0.5);
    Picture paused = game.shot("07_paused");
    EXPECT_LT(paused.luminance(), last.luminance() - 10) << "the pause overlay dims the field";
    game.key("Escape");
    pause_for(0.5);
    Picture resumed = game.shot("08_resumed");
    EXPECT_GT(resumed.luminance(), paused.luminance() + 10) << "resumed";

    // Options from the pause overlay: the music a step up, fast-forward moved to G (W refused:
    // "Pan up" has it), back to the game with Escape, and G fast-forwards while F no longer does.
    game.key("p");
    pause_for(0.5);
    game.click(layout.pause_options.x, layout.pause_options.y);
    pause_for(0.5);
    Picture options = game.shot("10_options");
    EXPECT_GT(options.difference(paused), 2.0) << "the Options page in place of the overlay's buttons";
    game.click(layout.music_plus.x, layout.music_plus.y);  // 70 % to 75 %
    pause_for(0.3);
    game.click(layout.key_bindings.x, layout.key_bindings.y);
    pause_for(0.5);
    game.click(layout.fast_forward_key.x, layout.fast_forward_key.y);
    pause_for(0.3);
    game.tap_key("w");
    pause_for(0.3);
    Picture refused = game.shot("11_key_refused");
    game.tap_key("g");
    pause_for(0.3);
    Picture bound = game.shot("11_key_bound");
    EXPECT_GT(refused.difference(options), 2.0) << "the key bindings view";
    for (int i = 0; i < 3; i++) {  // the keys view, the Options page, the overlay
        game.key("Escape");
        pause_for(0.3);
    }
    pause_for(0.5);
    int sx = (int)layout.speed_button.x, sy = (int)layout.speed_button.y;
    Picture at_1x = game.shot("12_speed_1x");
    game.tap_key("f");
    pause_for(0.5);
    Picture after_f = game.shot("12_speed_after_f");
    EXPECT_LT(after_f.difference_in(at_1x, sx - 24, sy - 24, sx + 24, sy + 24), 4.0) << "F is no longer fast-forward";
    game.tap_key("g");
    pause_for(0.5);
    Picture at_2x = game.shot("12_speed_2x");
    EXPECT_GT(at_2x.difference_in(after_f, sx - 24, sy - 24, sx + 24, sy + 24), 4.0) << "G is";
    game.tap_key("g");
    game.tap_key("g");  // 3x, then 1x again
    pause_for(0.5);
    (void)bound;

    game.key("p");
    pause_for(0.5);
    game.click(layout.pause_menu.x, layout.pause_menu.y);
    pause_for(1.5);
    Picture back = game.shot("09_menu_again");
    back.mean(0, 0, 1280, 150, sky);
    EXPECT_GT(sky[2], sky[0] + 20) << "back on the title page";

    // A new game over the saved run ends that run: its replay is written as the new one begins.
    game.tap(layout.play.x, layout.play.y);
    pause_for(1.0);
    game.key("Return");  // the first garden
    pause_for(1.0);
    game.tap(layout.normal.x, layout.normal.y);
    pause_for(1.0);
    game.tap(layout.abandon_yes.x, layout.abandon_yes.y);  // "Abandon the saved run?"
    pause_for(2.0);
    game.key("p");
    pause_for(0.5);
    game.click(layout.pause_menu.x, layout.pause_menu.y);
    pause_for(1.5);

    game.key("Escape");  // quits from the title page
    int rc = game.wait_exit(20);
    EXPECT_EQ(rc, 0);

    std::string out = read_file(game.log);
    for (const char* bad : {"Failed", "Could not find", "Unknown identifier", "unknown asset"})
        EXPECT_EQ(out.find(bad), std::string::npos) << "unexpected line with \"" << bad << "\":\n" << out;
    EXPECT_NE(out.find("[OpenGL]: GPU Renderer"), std::string::npos);
    std::error_code ec;
    EXPECT_EQ(fs::file_size(game.exe_dir + "state.dat", ec), 30u);
    // The Options page kept its choices: the music level in state.dat, the key in settings.dat.
    std::string state = read_file(game.exe_dir + "state.dat");
    float music = 0;
    if (state.size() >= 8) memcpy(&music, state.data() + 4, 4);
    EXPECT_FLOAT_EQ(music, 0.75f);
    Settings kept = {};
    ASSERT_TRUE(settings_read((game.exe_dir + "settings.dat").c_str(), &kept));
    EXPECT_EQ(kept.keys[ACTION_FAST_FORWARD], KEY_G);

    // The run played through this window, its clicks, keys, sweeps, pauses and 3x included,
    // plays again exactly in the game's own checker: every wave's state as it was.
    std::vector<std::string> replays;
    for (const auto& entry : fs::directory_iterator(game.exe_dir + "replays", ec))
        if (entry.path().extension() == ".vwr") replays.push_back(entry.path().string());
    ASSERT_EQ(replays.size(), 1u) << "the abandoned run's replay";
    EXPECT_NE(replays[0].find("_Normal_wave"), std::string::npos) << replays[0];
    std::string verified;
    FILE* p = popen((game.exe_dir + "velderwick --verify '" + replays[0] + "' 2>&1").c_str(), "r");
    char line[512];
    while (p && fgets(line, sizeof line, p)) verified += line;
    int status = p ? pclose(p) : -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << verified;
    EXPECT_NE(verified.find("steps: ok"), std::string::npos) << verified;
    ReplayRecord record = {};
    ReplayInfo info = {};
    ASSERT_TRUE(replay_file_load(replays[0].c_str(), &record, &info)) << info.why;
    ReplayPlayer player = {};
    player.record = &record;
    StepActions actions;
    StepMarks marks;
    int chosen_first = 0;
    while (replay_next(&player, &actions, &marks))
        if (actions.set_priority && actions.priority == TARGET_FIRST) chosen_first++;
    EXPECT_EQ(chosen_first, 1) << "the panel's Tab is in the replay";
    record.free();

    // The garden music plays throughout; the bell's ring is an effect on top of it, bright
    // where the music is not.
    ASSERT_GT(after_bell, before_bell + 44100 * 4) << "the disk audio driver kept writing";
    uint64_t half_second = 44100 * 4 / 2;
    // The music's own brightness: the median of the eight half-seconds before the bell's key.
    // One of them can hold an effect of the garden: on a slower machine the last one came out
    // 1.6 to 1.9 times the others, and alone it made the bell look quiet.
    ASSERT_GT(quiet, 8 * half_second);
    std::vector<double> music_windows;
    for (uint64_t k = 0; k < 8; k++)
        music_windows.push_back(bright_energy(game.audio, quiet - (k + 1) * half_second, quiet - k * half_second));
    std::sort(music_windows.begin(), music_windows.end());
    double music_only = (music_windows[3] + music_windows[4]) / 2;
    double with_bell = bright_energy(game.audio, before_bell, std::min(after_bell, before_bell + 2 * half_second));
    EXPECT_GT(audio_rms(game.audio, quiet - half_second, quiet), 100.0) << "music before the bell";
    EXPECT_GT(with_bell, 2.0 * music_only) << "the bell rings above the music";
}
