// Menu drawing under Xvfb: the real font and artwork drawn into an offscreen 1600 × 1000
// buffer and read back. Hover colours (a caption never turns yellow), the book's hidden
// arrows, and the scissor that keeps sliding art inside the frame. Screenshots of the title
// page and the book are left in /tmp for a person to look at.
#include <GL/glew.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "core/step.h"
#include "platform/input.h"
#include "assets/assets.h"
#include "platform/best_waves.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "screens/menu.h"
#include "screens/options_page.h"
#include "platform/audio.h"
#include "platform/settings.h"
#include "screens/saved_run.h"
#include "screens/ui.h"
#include "support/gl_window.h"
#include "support/test_support.h"

namespace {

constexpr int BUFFER_W = 1600, BUFFER_H = 1000;

struct Rgba {
    uint8_t r, g, b, a;
};

class MenuDrawTest : public ::testing::Test {
public:
    static GlFrame frame;
    static UiState saved_ui;

    static void SetUpTestSuite() {
        ASSERT_TRUE(frame.open("menu draw test", 320, 200, BUFFER_W, BUFFER_H));

        // The intro plays its sounds while it slides.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);

        // The menu's font, as start-up makes it.
        FontConfig config = {};
        for (uint32_t size : {20u, 30u, 35u, 40u, 50u, 100u}) config.sizes.push(size);
        config.ranges.push(GlyphRange{32, 126});
        saved_ui = ui;
        ui = UiState{};
        ui.font = load_font("helsinki.ttf", &config, nullptr);
        config.sizes.free();
        config.ranges.free();
        ASSERT_NE(ui.font, nullptr);
        frame.bind(BUFFER_W, BUFFER_H);
    }

    static void TearDownTestSuite() {
        ui = saved_ui;
        frame.close();
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void SetUp() override {
        App.window = nullptr;  // the headless size stands in for the window's
        memset(&Input, 0, sizeof Input);
        ui_scale = 2.0f;
        menu = MenuState{};
        menu_start_intro();
        size(1280, 720);
    }
    void TearDown() override { menu = MenuState{}; }

    int w = 0, h = 0;

    void size(int width, int height) {
        w = width;
        h = height;
        App.window_width = width;
        App.window_height = height;
        ui_update_menu_frame();
    }

    // The mouse where the next draw looks for hover; no buttons.
    static void mouse(float x, float y) {
        uint8_t scancodes[SDL_NUM_SCANCODES] = {};
        input_end_step();
        input_sample(scancodes, SDL_NUM_SCANCODES, x, y, 0, 0, 0);
    }

    // One frame as draw_frame composes it (without the cursor), read back top row first.
    std::vector<Rgba> draw(void (*screen)() = menu_draw, float clear = 0.0f) {
        glBindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
        glViewport(0, 0, BUFFER_W, BUFFER_H);
        glClearColor(clear, clear, clear, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, w, h);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        mat4_ortho(renderer.projection, 0.0f, (float)w, 0.0f, (float)h);
        mat4_identity(renderer.view);
        mat4_identity(renderer.model);
        screen();

        std::vector<Rgba> bottom_up((size_t)w * h), frame((size_t)w * h);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        for (int y = 0; y < h; y++) memcpy(&frame[(size_t)y * w], &bottom_up[(size_t)(h - 1 - y) * w], (size_t)w * sizeof(Rgba));
        return frame;
    }

    void save(const std::vector<Rgba>& frame, const char* path) {
        stbi_write_png(path, w, h, 4, frame.data(), w * 4);
    }

    // Pixels of the label colour inside a box (x0..x1, y0..y1 half-open).
    int count(const std::vector<Rgba>& frame, int x0, int y0, int x1, int y1, bool (*match)(const Rgba&)) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += match(frame[(size_t)y * w + x]);
        return n;
    }
    int differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += memcmp(&a[(size_t)y * w + x], &b[(size_t)y * w + x], 3) != 0;
        return n;
    }
};

GlFrame MenuDrawTest::frame;
UiState MenuDrawTest::saved_ui;

bool yellow(const Rgba& p) { return p.r > 200 && p.g > 200 && p.b < 60; }
bool white(const Rgba& p) { return p.r > 230 && p.g > 230 && p.b > 230; }

void open_menu() {
    menu.intro_stage = 2;
    menu.intro_progress = 1.0f;
    menu.layer_offsets[1] = menu.layer_offsets[2] = 0.0f;
}

TEST_F(MenuDrawTest, TitlePageLabelsTurnYellowUnderTheMouse) {
    open_menu();
    // "Play" (size 50) stands on the baseline at 540, centred.
    mouse(20, 300);
    std::vector<Rgba> idle = draw();
    save(idle, VW_BINARY_DIR "/velderwick_menu_title.png");
    EXPECT_GT(count(idle, 560, 490, 720, 545, white), 200);
    EXPECT_EQ(count(idle, 560, 490, 720, 545, yellow), 0);

    mouse(640, 525);
    std::vector<Rgba> hovered = draw();
    save(hovered, VW_BINARY_DIR "/velderwick_menu_title_hover.png");
    EXPECT_GT(count(hovered, 560, 490, 720, 545, yellow), 200);
    EXPECT_EQ(count(hovered, 560, 560, 720, 720, yellow), 0);  // the lines below stay white
}

TEST_F(MenuDrawTest, DifficultyCaptionNeverTurnsYellow) {
    open_menu();
    menu.page = MENU_DIFFICULTY;
    mouse(640, 270);  // on "Select Your Difficulty" (size 100, baseline 288)
    std::vector<Rgba> frame = draw();
    EXPECT_GT(count(frame, 100, 190, 1180, 300, white), 1000);
    EXPECT_EQ(count(frame, 0, 0, 1280, 720, yellow), 0);

    mouse(640, 530);  // on "Easy"
    frame = draw();
    EXPECT_GT(count(frame, 560, 500, 720, 545, yellow), 100);
}

// Records change nothing on the difficulty page but the pixels of their own captions, which
// stay inside the window. The pages with and without records are saved in the build folder.
TEST_F(MenuDrawTest, BestWavesChangeOnlyTheirOwnCaptions) {
    const BestWaves saved = best_waves;
    open_menu();
    menu.page = MENU_DIFFICULTY;
    mouse(20, 300);
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{BUFFER_W, BUFFER_H}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        size(width, height);
        best_waves = BestWaves{};
        std::vector<Rgba> bare = draw();
        best_waves.wave[0] = 7;
        best_waves.wave[1] = 23;
        best_waves.wave[2] = 140;
        std::vector<Rgba> with = draw();
        std::string name = VW_BINARY_DIR "/difficulty_records_" + std::to_string(w) + "x" + std::to_string(h);
        save(bare, (name + "_none.png").c_str());
        save(with, (name + ".png").c_str());

        DifficultyLayout layout;
        menu_difficulty_layout(&layout);
        auto in_caption = [&](int x, int y) {
            for (const Rect& c : layout.captions)
                if (x >= c.x - 1 && x < c.x + c.w + 1 && y >= c.y - 1 && y < c.y + c.h + 1) return true;
            return false;
        };
        int outside = 0, inside = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                bool differs = memcmp(&bare[(size_t)y * w + x], &with[(size_t)y * w + x], 3) != 0;
                (in_caption(x, y) ? inside : outside) += differs;
            }
        EXPECT_EQ(outside, 0) << "the records moved or covered something";
        EXPECT_GT(inside, 3 * 200);
        for (const Rect& c : layout.captions) {
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.x + c.w, w);
            EXPECT_LE(c.y + c.h, h);
        }
    }
    best_waves = saved;
}

TEST_F(MenuDrawTest, BookHidesThePreviousArrowOnItsFirstPageAndTheNextOnItsLast) {
    open_menu();
    menu.page = MENU_TUTORIAL;
    menu.tutorial_missing = ~0u;  // no pictures: the arrows over the dimmed backdrop
    mouse(20, 300);
    auto frame_of = [&](int page) {
        menu.tutorial_page = page;
        return draw();
    };
    std::vector<Rgba> first = frame_of(0), second = frame_of(1), eighth = frame_of(7), last = frame_of(8);
    const int ay0 = 720 - 38 - 32, ay1 = 720 - 38 + 32;
    const int prev_x0 = 576 - 32, next_x0 = 704 - 32;
    EXPECT_GT(differing(first, second, prev_x0, ay0, prev_x0 + 64, ay1), 500);   // previous: only from page 1
    EXPECT_EQ(differing(first, second, next_x0, ay0, next_x0 + 64, ay1), 0);     // next: on both
    EXPECT_GT(differing(last, eighth, next_x0, ay0, next_x0 + 64, ay1), 500);    // next: not on page 8
    EXPECT_EQ(differing(last, eighth, prev_x0, ay0, prev_x0 + 64, ay1), 0);

    // With its picture, for a person to look at.
    menu.tutorial_missing = 0;
    menu.tutorial_page = 2;
    save(draw(), VW_BINARY_DIR "/velderwick_menu_book.png");
}

TEST_F(MenuDrawTest, SlidingArtIsCutAtTheFrameInAWideWindow) {
    size(1600, 720);  // frame: x 160 .. 1440
    for (int i = 0; i < 45; i++) {  // stop mid-slide, layers half outside the page
        ui_update_menu_frame();
        menu_update(STEP_SECONDS);
    }
    ASSERT_LT(menu.layer_offsets[1], -100.0f);
    mouse(800, 300);
    std::vector<Rgba> frame = draw();
    save(frame, VW_BINARY_DIR "/velderwick_menu_slide_wide.png");
    auto painted = [](const Rgba& p) { return p.r > 0 || p.g > 0 || p.b > 0; };
    EXPECT_EQ(count(frame, 0, 0, 160, 720, painted), 0);
    EXPECT_EQ(count(frame, 1440, 0, 1600, 720, painted), 0);
    EXPECT_GT(count(frame, 160, 0, 1440, 720, painted), 1280 * 720 / 2);
}

TEST_F(MenuDrawTest, DimOverlayDarkensTheMiddleAndBlacksOutTheBands) {
    size(1280, 1000);  // bands 150 pixels high
    std::vector<Rgba> frame = draw(ui_dim_overlay_draw, 1.0f);
    auto at = [&](int x, int y) { return frame[(size_t)y * w + x]; };
    for (int y : {0, 149, 850, 999}) EXPECT_EQ(at(640, y).r, 0) << y;
    for (int y : {150, 500, 849}) EXPECT_NEAR(at(640, y).r, 77, 2) << y;  // white under black at 0.7
    EXPECT_NEAR(at(0, 500).r, 77, 2);
    EXPECT_NEAR(at(1279, 500).r, 77, 2);
}

// A saved run adds the Continue line and nothing else to the title page: no pixel of Play,
// How to Play, Credits or Exit changes, and the line's pixels lie inside the window, clear of
// the buttons, the settings toggles, the social links, the store badge and the version text.
// The longest label of a run near the start is drawn; the pages are saved in the build folder.
TEST_F(MenuDrawTest, SavedRunAddsTheContinueLineApartFromEveryControl) {
    const SavedRunInfo saved = saved_run_known;
    open_menu();
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{BUFFER_W, BUFFER_H}, std::pair{BUFFER_W, 720}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        size(width, height);
        auto title_page = [&](bool with_run) {
            saved_run_known = with_run ? SavedRunInfo{true, 1, 100, 1, ""} : SavedRunInfo{};
            mouse(1, 1);  // over nothing
            menu_update(STEP_SECONDS);  // the title page reads what the saved run's module knows
            return draw();
        };
        std::vector<Rgba> bare = title_page(false), with = title_page(true);
        // The store badge: what brightens while its link is hovered. Its hot area, the frame's
        // bottom-right corner, is larger and reaches under the line's right end at 1280 x 720;
        // the menu tests show the line keeps that part to itself.
        menu.store_link_hovered = true;
        std::vector<Rgba> lit = draw();
        menu.store_link_hovered = false;
        std::string name = VW_BINARY_DIR "/title_continue_" + std::to_string(w) + "x" + std::to_string(h);
        save(bare, (name + "_none.png").c_str());
        save(with, (name + ".png").c_str());

        // The controls' places, as the page lays them out.
        const MenuFrame& f = menu_frame;
        const float l = ui_icon_size();
        std::vector<std::pair<const char*, Rect>> controls;
        float pos = 0.0f;
        struct Line {
            const char* label;
            float y;
            uint32_t size;
        };
        for (const Line& b : {Line{"Play", 0.75f, 50}, Line{"How to Play", -1, 35}, Line{"Credits", -1, 35}, Line{"Exit", -1, 35}}) {
            font_set_size(ui.font, b.size);
            SizeMetrics m = font_metrics(ui.font);
            UiTextBox box = ui_layout_text(b.label, b.y, &pos);
            controls.push_back({b.label, Rect{box.x, box.y - m.ascender, box.w + 5, m.ascender - m.descender + 5}});
        }
        for (int k = 0; k < 3; k++)
            controls.push_back({"a toggle", Rect{f.x + f.w - 0.6f * l - 1.1f * k * l - l / 2, f.y + 0.6f * l - l / 2, l, l}});
        float k = 0.06f * f.w, o = 0.1f * f.h, p = 1.3f * o;
        for (int i = 0; i < 2; i++)
            controls.push_back({"a social link", Rect{f.x + 0.15f * k, f.y + f.h - p - i * p, k, o}});
        controls.push_back({"the version", Rect{f.x, f.y, 200, 40}});

        int changed = 0, on_badge = 0, badge = 0, x0 = w, y0 = h, x1 = -1, y1 = -1;
        std::vector<int> in_control(controls.size(), 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                bool badge_here = memcmp(&lit[(size_t)y * w + x], &with[(size_t)y * w + x], 3) != 0;
                badge += badge_here;
                if (memcmp(&bare[(size_t)y * w + x], &with[(size_t)y * w + x], 3) == 0) continue;
                changed++;
                on_badge += badge_here;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                for (size_t i = 0; i < controls.size(); i++) {
                    const Rect& r = controls[i].second;
                    in_control[i] += x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                }
            }
        EXPECT_GT(changed, 1000) << "the Continue line is drawn";
        for (size_t i = 0; i < controls.size(); i++) EXPECT_EQ(in_control[i], 0) << controls[i].first;
        EXPECT_GT(badge, 10000) << "the store badge brightens when hovered";
        EXPECT_EQ(on_badge, 0) << "the line is drawn over the store badge";
        EXPECT_GT(x0, 0);
        EXPECT_GT(y0, 0);
        EXPECT_LT(x1, w - 1);
        EXPECT_LT(y1, h - 1);
    }
    saved_run_known = saved;
}

}  // namespace

// The Options page at 1280 x 720: a slider's fill follows its volume (half the bar at 50 %),
// the keys view shows every action with a refused key's word; both saved to look at.
TEST_F(MenuDrawTest, OptionsSlidersFillToTheirVolumeAndTheKeysViewShowsTheWord) {
    open_menu();
    menu.page = MENU_OPTIONS;
    options_page_open();
    mouse(1, 1);
    const float music = Audio.music_volume, sound = Audio.sound_volume;
    auto filled = [&](float volume) {
        Audio.music_volume = volume;
        std::vector<Rgba> f = draw();
        Rect bar = options_slider_rect(OPTIONS_ROW_MUSIC);
        int y = (int)(bar.y + bar.h / 2), n = 0;
        for (int x = (int)bar.x; x < (int)(bar.x + bar.w); x++) {
            const Rgba& p = f[(size_t)y * w + x];
            n += p.r > 200 && p.g > 170 && p.g < 240 && p.b < 110;  // the fill's gold, not the knob's white
        }
        return std::pair{n, f};
    };
    auto [half, half_frame] = filled(0.5f);
    auto [full, full_frame] = filled(1.0f);
    Rect bar = options_slider_rect(OPTIONS_ROW_MUSIC);
    EXPECT_NEAR(full, bar.w - 6, 8) << "a full bar, but for the knob";
    EXPECT_NEAR(half, bar.w / 2 - 4, 8);
    save(half_frame, VW_BINARY_DIR "/options_1280x720.png");

    options_page.view = OPTIONS_KEYS;
    options_page.capturing = ACTION_PAUSE;
    snprintf(options_page.message, sizeof options_page.message, "W is taken by Pan up: choose another");
    save(draw(), VW_BINARY_DIR "/options_keys_1280x720.png");
    options_page_open();
    Audio.music_volume = music;
    Audio.sound_volume = sound;
    menu.page = MENU_TITLE;
}
