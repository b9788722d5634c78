// The interface size: which factor a window gets for the size asked for, and, with the real
// interface font, that the HUD and shop, the title column, the pause and game-over overlays
// and the Options page stay inside the window and apart from one another at every size on the
// windows that fit them (the 1280 x 720 minimum among them), and that a grown control takes the
// click its picture invites. Geometry only: the layouts are the ones update and draw share.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/kept_file.h"
#include "platform/settings.h"
#include "screens/menu.h"
#include "screens/options_page.h"
#include "screens/replay_view.h"
#include "screens/replays_page.h"
#include "screens/run_summary.h"
#include "screens/test_field_fixture.h"
#include "support/test_support.h"

namespace {

// ---- the factor in use ----

TEST(UiSizeFit, TheLargestSizeAskedForThatTheWindowFits) {
    struct Case {
        int32_t percent;
        float w, h, expected;
    };
    const Case cases[] = {
        // asked  window        in use
        {0,   2560, 1440, 1.0f},   // automatic is the game's own size on any window
        {100, 2560, 1440, 1.0f},
        {125, 2560, 1440, 1.25f},  // never more than asked
        {150, 2560, 1440, 1.5f},
        {200, 2560, 1440, 2.0f},
        {200, 1280, 720,  1.0f},   // the smallest window: only the game's own size fits
        {125, 1280, 720,  1.0f},
        {200, 1600, 900,  1.25f},  // exactly 1.25 pages
        {200, 1599, 900,  1.0f},   // a pixel short of it
        {200, 1920, 1080, 1.5f},
        {200, 2559, 1440, 1.5f},
        {200, 3840, 1080, 1.5f},   // wide: the height decides
        {200, 1280, 1440, 1.0f},   // tall: the width decides
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_size_for(c.percent, c.w, c.h), c.expected) << c.percent << " % in " << c.w << " x " << c.h;
    }
}

TEST(UiSizeFit, PageTextsKeepTheirSizeAtTheGamesOwnAndGrowWithTheFactor) {
    const float saved = ui_size;
    ui_size = 1.0f;
    for (uint32_t size : {20u, 30u, 35u, 40u, 50u, 70u, 100u}) EXPECT_EQ(ui_text_size(size), size);
    ui_size = 1.25f;
    EXPECT_EQ(ui_text_size(35), 44u);  // 43.75, rounded
    EXPECT_EQ(ui_text_size(100), 125u);
    ui_size = 2.0f;
    EXPECT_EQ(ui_text_size(35), 70u);
    ui_size = saved;
}

// ---- layouts with the real font ----

struct Named {
    std::string name;
    Rect r;
};

class UiSize : public ScreenTest {
  protected:
    SDL_Window* saved_window = nullptr;
    std::string dir;

    void SetUp() override {
        ScreenTest::SetUp();
        saved_window = App.window;
        App.window = nullptr;  // the configured size stands in for the window's
        dir = make_temp_dir();
        saved_base = App.base_path;
        App.base_path = (char*)dir.c_str();  // settings.dat goes to a folder of the test's own
        settings_defaults(&settings);
    }
    void TearDown() override {
        kept_file_flush();
        settings_defaults(&settings);
        use(1280, 720, 0);  // later tests draw at the game's own size
        App.base_path = saved_base;
        App.window = saved_window;
        game_screen.paused = game_screen.game_over = false;
        ScreenTest::TearDown();
    }
    char* saved_base = nullptr;

    // A window of w x h with the size asked for, as the start of a step leaves them.
    static void use(int w, int h, int32_t percent) {
        App.window_width = w;
        App.window_height = h;
        settings.interface_size = percent;
        ui_size_update();
        ui_update_menu_frame();
    }

    static Rect box_rect(const UiTextBox& b) { return Rect{b.x, b.y - b.h, b.w, b.h}; }
    static Rect icon_rect(Vec2 c) {
        float l = ui_icon_size();
        return Rect{c.x - l / 2, c.y - l / 2, l, l};
    }

    // A column of text buttons as the pages lay them out: the first at its fraction, the rest
    // stacked under it.
    struct Line {
        const char* label;
        float y;
        uint32_t size;
    };
    static void column(std::vector<Named>* out, std::initializer_list<Line> lines, bool window) {
        float running = 0.0f;
        for (const Line& l : lines) {
            font_set_size(ui.font, ui_text_size(l.size));
            UiTextBox b = window ? ui_layout_text_window(l.label, l.y, &running) : ui_layout_text(l.label, l.y, &running);
            out->push_back({l.label, box_rect(b)});
        }
    }

    static std::vector<Named> hud() {
        std::vector<Named> out;
        for (int32_t i = 0; i < TOOL_COUNT; i++) out.push_back({"slot " + std::to_string(i), shop_slot_rect(i)});
        out.push_back({"pause", icon_rect(pause_button_centre())});
        out.push_back({"speed", icon_rect(hud_speed_button_centre())});
        out.push_back({"countdown", hud_countdown_area()});
        return out;
    }
    static std::vector<Named> title_page() {
        std::vector<Named> out;
        column(&out, {{"Play", 0.75f, 50}, {"How to Play", -1, 35}, {"Credits", -1, 35}, {"Exit", -1, 35}}, false);
        column(&out, {{"Continue: wave 16, Normal", 0.655f, 40}}, false);
        out.push_back({"Replays", box_rect(replays_entry_box())});
        out.push_back({"Options", box_rect(options_title_entry_box())});
        const MenuFrame& f = menu_frame;
        float l = ui_icon_size();
        for (int k = 0; k < 3; k++)
            out.push_back({"toggle " + std::to_string(k), icon_rect({f.x + f.w - 0.6f * l - 1.1f * k * l, f.y + 0.6f * l})});
        return out;
    }
    static std::vector<Named> pause_overlay() {
        std::vector<Named> out;
        column(&out, {{"PAUSED!", 0.4f, 100}, {"Resume", 0.65f, 40}, {"Menu", -1, 35}}, true);
        for (int k = 0; k < 3; k++) out.push_back({"toggle " + std::to_string(k), icon_rect(game_toggle_centre(k))});
        out.push_back({"Options", box_rect(options_pause_entry_box())});
        return out;
    }
    static std::vector<Named> game_over_overlay() {
        std::vector<Named> out;
        column(&out, {{"GAME OVER!", 0.4f, 100}, {"Retry", 0.7f, 40}, {"Menu", -1, 35}}, true);
        for (int i = 0; i < 2; i++) out.push_back({"replay " + std::to_string(i), box_rect(game_over_replay_box(i))});
        return out;
    }
    static std::vector<Named> options_main() {
        std::vector<Named> out;
        out.push_back({"back", options_back_rect()});
        for (int32_t row = 0; row < OPTIONS_ROW_COUNT; row++) {
            std::string n = "row " + std::to_string(row);
            if (row == OPTIONS_ROW_MUSIC || row == OPTIONS_ROW_SOUND) {
                out.push_back({n + " label", options_label_rect(row)});
                out.push_back({n + " bar", options_slider_rect(row)});
                for (int dir : {-1, 1}) out.push_back({n + " step", options_step_rect(row, dir)});
            } else if (row == OPTIONS_ROW_KEYS || row == OPTIONS_ROW_RESET) {
                out.push_back({n, options_value_rect(row)});
            } else {
                out.push_back({n + " label", options_label_rect(row)});
                out.push_back({n + " value", options_value_rect(row)});
            }
        }
        return out;
    }

    // The replay viewer's bar and the run summary's panels, laid out in window pixels.
    static std::vector<Named> replay_bar() {
        std::vector<Named> out;
        out.push_back({"play", replay_view_play_rect()});
        for (int32_t i = 0; i < REPLAY_VIEW_SPEEDS; i++) out.push_back({"speed " + std::to_string(i), replay_view_speed_rect(i)});
        out.push_back({"summary button", replay_view_summary_rect()});
        return out;
    }
    static std::vector<Named> run_summary_page() {
        std::vector<Named> out;
        for (int32_t i = 0; i < 4; i++) out.push_back({"chart " + std::to_string(i), run_summary_chart_rect(i)});
        return out;
    }

    // Every box inside the window and no two sharing a pixel.
    static void expect_inside_and_apart(const std::vector<Named>& boxes, float w, float h) {
        for (const Named& b : boxes) {
            EXPECT_GT(b.r.w, 0.0f) << b.name;
            EXPECT_TRUE(b.r.x >= 0 && b.r.y >= 0 && b.r.x + b.r.w <= w && b.r.y + b.r.h <= h)
                << b.name << " at (" << b.r.x << ", " << b.r.y << ") " << b.r.w << " x " << b.r.h << " leaves the window";
        }
        for (size_t i = 0; i < boxes.size(); i++)
            for (size_t j = i + 1; j < boxes.size(); j++) {
                const Rect &a = boxes[i].r, &b = boxes[j].r;
                bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << boxes[i].name << " overlaps " << boxes[j].name;
            }
    }

    void click(float x, float y) {
        step({.mouse_x = x, .mouse_y = y});
        step({.mouse_x = x, .mouse_y = y, .buttons = BUTTON_LEFT});
        step({.mouse_x = x, .mouse_y = y});
    }
};

// The windows of the table: the smallest one, and the first of each grown size.
const std::pair<int, int> WINDOWS[] = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}};

TEST_F(UiSize, EverySurfaceStaysInsideTheWindowAndApartAtEverySize) {
    ASSERT_EQ(game.phase, PHASE_GARDEN) << "the countdown shows";
    for (auto [w, h] : WINDOWS) {
        for (int32_t percent : settings_interface_sizes) {
            use(w, h, percent);
            SCOPED_TRACE(std::to_string(percent) + " % in " + std::to_string(w) + " x " + std::to_string(h) +
                         " (in use " + std::to_string(ui_size) + ")");
            const std::pair<const char*, std::vector<Named>> surfaces[] = {
                {"HUD", hud()},
                {"title page", title_page()},
                {"pause overlay", pause_overlay()},
                {"game over", game_over_overlay()},
                {"Options", options_main()},
                {"replay bar", replay_bar()},
                {"run summary", run_summary_page()},
            };
            for (const auto& [name, boxes] : surfaces) {
                SCOPED_TRACE(name);
                expect_inside_and_apart(boxes, (float)w, (float)h);
            }
        }
    }
}

// Everything grows with the factor in use, text by its pixel size and squares by ui_scale:
// at twice the size on twice the window, every box is twice the game's own, give or take
// the glyphs' whole-pixel rounding.
TEST_F(UiSize, AtTwiceTheSizeEveryBoxIsTwiceTheGamesOwn) {
    auto all = [] {
        std::vector<Named> out;
        for (auto* part : {&UiSize::hud, &UiSize::title_page, &UiSize::pause_overlay, &UiSize::game_over_overlay,
                           &UiSize::options_main, &UiSize::replay_bar, &UiSize::run_summary_page})
            for (Named& n : part()) out.push_back(n);
        return out;
    };
    use(1280, 720, 0);
    std::vector<Named> own = all();
    use(2560, 1440, 200);
    ASSERT_EQ(ui_size, 2.0f);
    std::vector<Named> grown = all();
    ASSERT_EQ(own.size(), grown.size());
    for (size_t i = 0; i < own.size(); i++) {
        if (own[i].name == "row " + std::to_string(OPTIONS_ROW_SIZE) + " value") continue;  // its words differ
        const Rect &a = own[i].r, &b = grown[i].r;
        float slack = 6.0f;  // pixels: ceilings of the font's metrics at two sizes
        EXPECT_NEAR(b.x, 2 * a.x, slack) << own[i].name;
        EXPECT_NEAR(b.y, 2 * a.y, slack) << own[i].name;
        EXPECT_NEAR(b.w, 2 * a.w, slack) << own[i].name;
        EXPECT_NEAR(b.h, 2 * a.h, slack) << own[i].name;
    }
}

// A click where the grown picture is takes: at the centre of each control, and in a slot's
// corner that lies outside the square the game's own size would have.
TEST_F(UiSize, AGrownControlTakesTheClickAtItsCentreAndToItsEdge) {
    for (auto [w, h, percent] : {std::tuple{1600, 900, 125}, std::tuple{2560, 1440, 200}}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        use(w, h, percent);
        ASSERT_GT(ui_size, 1.0f);
        game.selected_tool = -1;
        Rect slot = shop_slot_rect(0);
        click(slot.x + slot.w - 1, slot.y + slot.h - 1);  // past the 64-pixel square of the game's own size
        EXPECT_EQ(game.selected_tool, 0);
        step({.buttons = BUTTON_RIGHT});  // drops it again
        step({});

        Vec2 pause = pause_button_centre();
        click(pause.x, pause.y);
        ASSERT_TRUE(game_screen.paused);
        float running = 0;
        font_set_size(ui.font, ui_text_size(40));
        UiTextBox resume = ui_layout_text_window("Resume", 0.65f, &running);
        click(resume.x + resume.w / 2, resume.y - resume.h / 2);
        EXPECT_FALSE(game_screen.paused);
    }
}

// The Options page's size row: a click steps through the sizes and round again, Left steps
// back, each kept in settings.dat; a size too large for the window says which one is in use.
TEST_F(UiSize, TheSizeRowCyclesKeepsTheChoiceAndSaysWhichSizeIsInUse) {
    use(1600, 900, 0);
    options_page_open();
    auto page_step = [](float x, float y, uint32_t buttons, std::initializer_list<Key> keys = {}) {
        uint8_t scancodes[SDL_NUM_SCANCODES] = {};
        for (Key k : keys) scancodes[key_scancode(k)] = 1;
        input_end_step();
        input_sample(scancodes, SDL_NUM_SCANCODES, x, y, 0, 0, buttons);
        options_page_update();
        ui_size_update();  // as the next step begins
    };
    auto click_value = [&] {
        Rect r = options_value_rect(OPTIONS_ROW_SIZE);
        page_step(r.x + r.w / 2, r.y + r.h / 2, 0);
        page_step(r.x + r.w / 2, r.y + r.h / 2, BUTTON_LEFT);
        page_step(r.x + r.w / 2, r.y + r.h / 2, 0);
    };
    for (int32_t expected : {100, 125, 150, 200, 0}) {
        click_value();
        EXPECT_EQ(settings.interface_size, expected);
    }
    click_value();
    ASSERT_EQ(settings.interface_size, 100);
    for (int i = 0; i < 5; i++) {  // the keyboard onto the size row
        page_step(5, 5, 0, {KEY_DOWN});
        page_step(5, 5, 0);
    }
    ASSERT_EQ(options_page.selected, OPTIONS_ROW_SIZE);
    page_step(5, 5, 0, {KEY_LEFT});
    EXPECT_EQ(settings.interface_size, 0) << "Left steps back";
    page_step(5, 5, 0);
    page_step(5, 5, 0, {KEY_LEFT});
    EXPECT_EQ(settings.interface_size, 200) << "and round";
    EXPECT_EQ(ui_size, 1.25f) << "1600 x 900 fits 125 % and no more";
    kept_file_flush();
    Settings kept = {};
    ASSERT_TRUE(settings_read((dir + "settings.dat").c_str(), &kept));
    EXPECT_EQ(kept.interface_size, 200);

    // Asked for more than fits, the value adds the words saying which size is in use:
    // "200 % (using 100 %)" against "100 %" at the same size.
    for (auto [w, h, fits, too_large] : {std::tuple{1280, 720, 100, 200}, std::tuple{1600, 900, 125, 150}}) {
        use(w, h, fits);
        float plain = options_value_rect(OPTIONS_ROW_SIZE).w;
        use(w, h, too_large);
        EXPECT_GT(options_value_rect(OPTIONS_ROW_SIZE).w, 2.5f * plain) << w << " x " << h;
    }
}

// Grown texts are baked at their own pixel size, so they stay crisp: a glyph at 200 is twice
// the one at 100, not a magnified copy. The atlas keeps its 2048 x 2048: a new size that no
// longer fits empties it and is baked alone, so whichever size is asked for has its glyphs.
TEST_F(UiSize, GrownSizesAreBakedAtTheirSizeAndAFullAtlasStartsAgain) {
    uint64_t bytes = 0;
    uint8_t* file = read_font_file(&bytes);
    ASSERT_NE(file, nullptr);
    TrueTypeFont__Type* font = font_create(file, bytes, false, nullptr);
    font_set_size(font, 100);
    Glyph at_100 = font_glyph(font, 'W');
    font_set_size(font, 200);
    Glyph at_200 = font_glyph(font, 'W');
    EXPECT_NEAR(at_200.rows, 2 * at_100.rows, 3);
    EXPECT_NEAR(at_200.width, 2 * at_100.width, 4);

    int restarts = 0;
    uint64_t sizes_before = font->size_table.count;
    for (uint32_t size = 90; size <= 250; size += 10) {
        font_set_size(font, size);
        if (font->size_table.count < sizes_before) restarts++;
        sizes_before = font->size_table.count;
        EXPECT_GT(font_glyph(font, 'W').width, 0) << "size " << size << " has its glyphs";
        EXPECT_GT(font_glyph(font, '~').width, 0) << "size " << size << ", the range's last";
        EXPECT_FALSE(font->atlas_full) << size;
    }
    EXPECT_GE(restarts, 1) << "seventeen large sizes do not fit one atlas";
    EXPECT_EQ(font->atlas_texture->width, (float)FONT_ATLAS_SIZE);
    font_destroy(font);
}

// At the largest size the sizes one picture uses fit the atlas together: once a picture has
// been drawn, drawing it again bakes nothing and never starts the atlas again (which would
// bake every frame). The font is the game's own, with the sizes start-up bakes.
TEST_F(UiSize, AtTheLargestSizeARepeatedPictureBakesNothing) {
    FontConfig config = {};
    for (uint32_t size : {20u, 30u, 35u, 40u, 50u, 100u}) config.sizes.push(size);
    config.ranges.push(GlyphRange{32, 126});
    config.ranges.push(GlyphRange{0xD7, 0xD7});
    uint64_t bytes = 0;
    uint8_t* file = read_font_file(&bytes);
    ASSERT_NE(file, nullptr);
    TrueTypeFont__Type* game_font = font_create(file, bytes, false, &config);
    config.sizes.free();
    config.ranges.free();
    TrueTypeFont__Type* fixture_font = ui.font;
    ui.font = game_font;

    use(2560, 1440, 200);
    ASSERT_EQ(ui_size, 2.0f);
    show_banner("GET READY! THEY HAVE ARRIVED...", Color{1, 1, 0, 1}, nullptr);
    const std::pair<const char*, void (*)()> pictures[] = {
        {"field", [] { game_draw(); }},
        {"paused", [] { game_screen.paused = true; game_draw(); game_screen.paused = false; }},
        {"game over", [] { game_screen.game_over = true; game_draw(); game_screen.game_over = false; }},
        {"title", [] { menu.page = MENU_TITLE; menu.intro_stage = 2; menu_draw(); }},
        {"difficulty", [] { menu.page = MENU_DIFFICULTY; menu_draw(); }},
        {"Options", [] { options_page_open(); options_page_draw(); }},
    };
    for (const auto& [name, draw] : pictures) {
        SCOPED_TRACE(name);
        draw();
        uint64_t sizes = ui.font->size_table.count;
        testing::internal::CaptureStdout();
        draw();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ui.font->size_table.count, sizes);
        EXPECT_EQ(out.find("[Font]"), std::string::npos) << out;
    }
    menu = MenuState{};
    ui.font = fixture_font;
    font_destroy(game_font);
}

}  // namespace
