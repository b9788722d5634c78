// Menu screens driven headless through the input snapshot: the intro's timing, sounds and
// skip rules, the title page's buttons, toggles and links, Escape on every page, the
// picture book's limits and page-flip sounds, and the difficulty choice starting a game.
#include <sys/stat.h>

#include <stb/stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/gardens.h"
#include "game/level.h"
#include "game/test_level_fixture.h"
#include "game/waves.h"
#include "platform/best_waves.h"
#include "platform/kept_file.h"
#include "platform/pad.h"
#include "support/pad_snapshot.h"
#include "screens/garden_chooser.h"
#include "screens/menu.h"
#include "screens/options_page.h"
#include "screens/replays_page.h"
#include "screens/saved_run.h"
#include "support/test_support.h"
#include "test_ui_fixture.h"

// Positions in a 1280 × 720 window with the fixture's font (line height 1.25 × size).
static constexpr float PLAY_Y = 540 - 30;                     // inside "Play" (baseline 540)
static constexpr float HOW_TO_PLAY_Y = 540 + 1.3f * 43.75f - 20;
static constexpr float CREDITS_Y = HOW_TO_PLAY_Y + 1.3f * 43.75f;
static constexpr float EXIT_Y = CREDITS_Y + 1.3f * 43.75f;
static constexpr float BACK_X = 38.4f, BACK_Y = 38.4f;         // back icon, top-left of the frame
static constexpr float BOOK_Y = 720 - 38.4f;                   // tutorial arrows
static constexpr float PREVIOUS_X = 640 - 64, NEXT_X = 640 + 64;

static std::vector<std::string> opened_urls;

class MenuTest : public UiTest {
protected:
    std::vector<std::vector<uint8_t>> flip_wavs;
    Sound__Type flip_sounds[MENU_PAGE_FLIP_SOUNDS] = {};
    LevelPicture picture{8, 8, 'g'};
    GameScreenHooks saved_hooks{};

    void SetUp() override {
        UiTest::SetUp();
        install_test_fatal_box();
        menu = MenuState{};
        menu_start_intro();
        // Page flips get chunks of their own so a test can tell them from every other sound.
        for (int i = 0; i < MENU_PAGE_FLIP_SOUNDS; i++) {
            flip_wavs.push_back(make_wav(0.5f, 200.0f + 20.0f * i));
            flip_sounds[i].chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(flip_wavs[i].data(), (int)flip_wavs[i].size()), 1);
            ASSERT_NE(flip_sounds[i].chunk, nullptr);
            menu.page_flip_sounds[i] = &flip_sounds[i];
        }
        opened_urls.clear();
        menu_open_url_hook = [](const char* url) { opened_urls.push_back(url); };
        // game_start builds a small garden without textures.
        fixture_garden_hooks(&picture, AUTO_SHEETS);
        active_screen = requested_screen = ScreenMenu;
        difficulty = difficulty_normal;
        saved_hooks = game_screen_hooks;
        game_screen_hooks = GameScreenHooks{};
    }
    void TearDown() override {
        Mix_HaltChannel(-1);
        for (Sound__Type& s : flip_sounds) Mix_FreeChunk(s.chunk);
        menu = MenuState{};
        fixture_garden_end();
        active_screen = requested_screen = ScreenMenu;
        game_screen_hooks = saved_hooks;
        UiTest::TearDown();
    }

    // One menu step with this input; the sounds it starts are the only ones playing after.
    void step(float x = 900, float y = 200, uint32_t buttons = 0, std::initializer_list<Key> keys = {}) {
        Mix_HaltChannel(-1);
        ui_sample(x, y, buttons, keys);
        menu_update(DT);
    }
    // Button down for one step (the click), then up.
    void click(float x, float y) {
        step(x, y, BUTTON_LEFT_MASK);
        step(x, y);
    }
    void press(Key k) {
        step(900, 200, 0, {k});
        step();
    }
    void open_title_page() {
        press(KEY_SPACE);
        press(KEY_SPACE);
        ASSERT_EQ(menu.intro_stage, 2);
        ASSERT_EQ(menu.page, MENU_TITLE);
    }
    bool flip_playing() {
        for (Mix_Chunk* c : playing())
            for (const Sound__Type& s : flip_sounds)
                if (c == s.chunk) return true;
        return false;
    }
};

TEST_F(MenuTest, IntroWaitsHalfASecondThenSlidesInWithWhooshAndThud) {
    int whoosh_step = -1, thud_step = -1;
    for (int i = 1; i <= 70; i++) {
        step();
        if (is_playing("whoosh.wav")) {
            EXPECT_EQ(whoosh_step, -1) << "a second whoosh at step " << i;
            whoosh_step = i;
        }
        if (is_playing("thud.wav")) {
            EXPECT_EQ(thud_step, -1) << "a second thud at step " << i;
            thud_step = i;
        }
        if (i == 45) {  // half-way through the slide
            EXPECT_NEAR(menu.layer_offsets[1], -640.0f, 50.0f);
            EXPECT_NEAR(menu.layer_offsets[2], 640.0f, 50.0f);
            EXPECT_EQ(menu.intro_stage, 0);
        }
    }
    EXPECT_GE(whoosh_step, 30);
    EXPECT_LE(whoosh_step, 32);
    EXPECT_GE(thud_step, 60);
    EXPECT_LE(thud_step, 62);
    EXPECT_EQ(menu.intro_stage, 1);
    EXPECT_EQ(menu.layer_offsets[0], 0.0f);
    EXPECT_EQ(menu.layer_offsets[1], 0.0f);
    EXPECT_EQ(menu.layer_offsets[2], 0.0f);
    EXPECT_FALSE(Mix_PlayingMusic());  // the menu music waits for the menu
}

TEST_F(MenuTest, FirstInputSkipsTheSlideAndTheSecondOpensTheMenu) {
    // Any button or key skips: a table of the kinds the intro listens to.
    struct Case {
        const char* name;
        uint32_t buttons;
        Key key;
    };
    const Case cases[] = {
        {"left button", BUTTON_LEFT_MASK, KEY_NONE},
        {"right button", BUTTON_RIGHT_MASK, KEY_NONE},
        {"middle button", BUTTON_MIDDLE_MASK, KEY_NONE},
        {"a letter", 0, KEY_A},
        {"escape", 0, KEY_ESCAPE},  // skips; never quits from the intro
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mix_HaltMusic();
        menu_start_intro();
        for (int i = 0; i < 10; i++) step();  // still in the waiting half-second
        auto input = [&] {
            if (c.key != KEY_NONE) step(640, PLAY_Y, 0, {c.key});
            else step(640, PLAY_Y, c.buttons);
        };
        input();
        EXPECT_EQ(menu.intro_stage, 1);
        EXPECT_EQ(menu.intro_progress, 1.0f);
        EXPECT_EQ(menu.layer_offsets[1], 0.0f);
        step(640, PLAY_Y);  // whoosh and thud land together on the next step
        EXPECT_TRUE(is_playing("whoosh.wav"));
        EXPECT_TRUE(is_playing("thud.wav"));
        step(640, PLAY_Y);
        EXPECT_TRUE(playing().empty());
        EXPECT_EQ(menu.intro_stage, 1);
        EXPECT_FALSE(Mix_PlayingMusic());

        // The second input opens the menu with its music and a click — and is spent on
        // that: neither "Play" under the mouse nor Escape acts in the same step.
        input();
        EXPECT_EQ(menu.intro_stage, 2);
        EXPECT_TRUE(Mix_PlayingMusic());
        EXPECT_TRUE(is_playing("click.wav"));
        EXPECT_EQ(menu.page, MENU_TITLE);
        EXPECT_TRUE(App.running);
        step(640, PLAY_Y);
        EXPECT_EQ(menu.intro_stage, 2);  // never goes back
    }
}

TEST_F(MenuTest, TitleButtonsLeadToTheirPages) {
    struct Case {
        const char* label;
        float y;
        MenuPage page;
        bool running;
    };
    const Case cases[] = {
        {"Play", PLAY_Y, MENU_GARDENS, true},
        {"How to Play", HOW_TO_PLAY_Y, MENU_TUTORIAL, true},
        {"Credits", CREDITS_Y, MENU_CREDITS, true},
        {"Exit", EXIT_Y, MENU_TITLE, false},
    };
    open_title_page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        menu.page = MENU_TITLE;
        menu.tutorial_page = 5;
        App.running = true;
        step(640, c.y, BUTTON_LEFT_MASK);
        EXPECT_EQ(menu.page, c.page);
        EXPECT_EQ(App.running, c.running);
        EXPECT_TRUE(is_playing("click.wav"));
        if (c.page == MENU_TUTORIAL) {
            EXPECT_EQ(menu.tutorial_page, 0);  // the book opens at its first page
        }
        step(640, c.y);
    }
}

TEST_F(MenuTest, EscapeQuitsOnlyFromTheTitlePage) {
    open_title_page();
    for (MenuPage page : {MENU_TUTORIAL, MENU_CREDITS, MENU_DIFFICULTY, MENU_OPTIONS}) {
        SCOPED_TRACE(page);
        menu.page = page;
        step(900, 200, 0, {KEY_ESCAPE});
        EXPECT_EQ(menu.page, MENU_TITLE);
        EXPECT_TRUE(App.running);         // not in the same step
        EXPECT_TRUE(playing().empty());   // and silently
        step();
        EXPECT_TRUE(App.running);         // nor while the key stays down
    }
    step(900, 200, 0, {KEY_ESCAPE});
    EXPECT_FALSE(App.running);
}

TEST_F(MenuTest, BackIconReturnsToTheTitleWithAClick) {
    open_title_page();
    for (MenuPage page : {MENU_TUTORIAL, MENU_CREDITS, MENU_DIFFICULTY, MENU_OPTIONS}) {
        SCOPED_TRACE(page);
        menu.page = page;
        step(BACK_X, BACK_Y, BUTTON_LEFT_MASK);
        EXPECT_EQ(menu.page, MENU_TITLE);
        EXPECT_TRUE(is_playing("click.wav"));
        step(BACK_X, BACK_Y);
    }
    // On the title page the same spot is nothing (the version text is drawn there).
    step(BACK_X, BACK_Y, BUTTON_LEFT_MASK);
    EXPECT_EQ(menu.page, MENU_TITLE);
    EXPECT_TRUE(App.running);
}

TEST_F(MenuTest, PictureBookTurnsBetweenItsNinePages) {
    open_title_page();
    menu.page = MENU_TUTORIAL;
    menu.tutorial_page = 0;
    // Page 0 has no previous arrow: clicking its place does nothing.
    click(PREVIOUS_X, BOOK_Y);
    EXPECT_EQ(menu.tutorial_page, 0);
    for (int expected = 1; expected <= 8; expected++) {
        step(NEXT_X, BOOK_Y, BUTTON_LEFT_MASK);
        EXPECT_EQ(menu.tutorial_page, expected);
        EXPECT_TRUE(is_playing("click.wav"));
        EXPECT_TRUE(flip_playing());
        step(NEXT_X, BOOK_Y);
    }
    // Page 8 has no next arrow.
    step(NEXT_X, BOOK_Y, BUTTON_LEFT_MASK);
    EXPECT_EQ(menu.tutorial_page, 8);
    EXPECT_TRUE(playing().empty());
    step(NEXT_X, BOOK_Y);
    // Back one page: both sounds; holding the button turns no further.
    step(PREVIOUS_X, BOOK_Y, BUTTON_LEFT_MASK);
    EXPECT_EQ(menu.tutorial_page, 7);
    EXPECT_TRUE(is_playing("click.wav"));
    EXPECT_TRUE(flip_playing());
    step(PREVIOUS_X, BOOK_Y, BUTTON_LEFT_MASK);
    EXPECT_EQ(menu.tutorial_page, 7);
    // The arrows' squares are half-open: the next arrow's right edge is outside.
    click(NEXT_X + 32, BOOK_Y);
    EXPECT_EQ(menu.tutorial_page, 7);
    click(NEXT_X + 31.9f, BOOK_Y);
    EXPECT_EQ(menu.tutorial_page, 8);
    EXPECT_EQ(menu.page, MENU_TUTORIAL);
}

TEST_F(MenuTest, DifficultyButtonsSetTheFactorsAndStartAGame) {
    struct Case {
        const char* label;
        float y;
        Difficulty expected;
    };
    const Case cases[] = {
        {"Easy", 540 - 20, {0.5f, 1.5f, 2.0f, 1.5f}},
        {"Normal", 540 + 1.3f * 43.75f - 20, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"Hard", 540 + 2.6f * 43.75f - 20, {2.0f, 1.5f, 2.0f, 0.5f}},
    };
    open_title_page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        difficulty = Difficulty{9, 9, 9, 9};
        requested_screen = ScreenMenu;
        game.wave_number = 7;
        menu.page = MENU_DIFFICULTY;
        step(640, c.y, BUTTON_LEFT_MASK);
        EXPECT_EQ(difficulty.enemy_count_factor, c.expected.enemy_count_factor);
        EXPECT_EQ(difficulty.drop_chance_factor, c.expected.drop_chance_factor);
        EXPECT_EQ(difficulty.wave_bonus_factor, c.expected.wave_bonus_factor);
        EXPECT_EQ(difficulty.garden_time_factor, c.expected.garden_time_factor);
        EXPECT_EQ(requested_screen, ScreenGame);  // game_start asked for the game screen
        EXPECT_EQ(game.wave_number, 0);           // and reset the game
        EXPECT_EQ(game.phase, PHASE_GARDEN);
        EXPECT_EQ(menu.page, MENU_TITLE);         // where the next visit begins
        step(640, c.y);
    }
    // The caption above them is not a button.
    requested_screen = ScreenMenu;
    menu.page = MENU_DIFFICULTY;
    click(640, 0.4f * 720 - 20);
    EXPECT_EQ(requested_screen, ScreenMenu);
    EXPECT_EQ(menu.page, MENU_DIFFICULTY);
}

TEST_F(MenuTest, TitleTogglesSitTopRightOfTheFrame) {
    // In a 1280 × 1024 window the frame starts 152 pixels down.
    set_window(1280, 1024);
    open_title_page();
    const float y = 152 + 38.4f;
    set_music_volume(0.5f);
    set_sound_volume(0.5f);
    click(1280 - 38.4f, y);
    EXPECT_EQ(Audio.music_volume, 0.0f);
    click(1280 - 38.4f, y);
    EXPECT_EQ(Audio.music_volume, 0.7f);
    click(1280 - 38.4f - 70.4f, y);
    EXPECT_EQ(Audio.sound_volume, 0.0f);
    click(1280 - 38.4f - 70.4f, y);
    EXPECT_EQ(Audio.sound_volume, 0.8f);
    click(1280 - 38.4f - 140.8f, y);
    EXPECT_TRUE(App.fullscreen);
    // At the window's top edge (outside the frame) nothing switches.
    click(1280 - 38.4f, 38.4f);
    EXPECT_EQ(Audio.music_volume, 0.7f);
    App.fullscreen = false;
}

TEST_F(MenuTest, LinksOpenTheirAddressFromTheirHotAreas) {
    open_title_page();
    struct Case {
        float x, y;
        const char* url;  // null: no link there
        const bool* hovered;
    };
    const Case cases[] = {
        // store: [832, 1280) × [446.4, 720), the bottom-right 35 % × 38 % (edges probed
        // 0.05 either side: the fractions are not exact in floats)
        {832.05f, 446.45f, menu_links.store, &menu.store_link_hovered},
        {1279.9f, 719.9f, menu_links.store, &menu.store_link_hovered},
        {831.95f, 600.0f, nullptr, nullptr},
        {1000.0f, 446.35f, nullptr, nullptr},
        // first social: [11.52, 88.32) × [626.4, 698.4); the second one 93.6 higher
        {11.57f, 626.45f, menu_links.first_social, &menu.first_social_link_hovered},
        {88.27f, 698.35f, menu_links.first_social, &menu.first_social_link_hovered},
        {11.47f, 660.0f, nullptr, nullptr},
        {88.37f, 660.0f, nullptr, nullptr},
        {50.0f, 698.45f, nullptr, nullptr},
        {50.0f, 610.0f, nullptr, nullptr},  // between the two icons
        {50.0f, 532.85f, menu_links.second_social, &menu.second_social_link_hovered},
        {50.0f, 604.75f, menu_links.second_social, &menu.second_social_link_hovered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        opened_urls.clear();
        step(c.x, c.y);  // hovering alone opens nothing
        EXPECT_TRUE(opened_urls.empty());
        for (const bool* flag : {&menu.store_link_hovered, &menu.first_social_link_hovered,
                                 &menu.second_social_link_hovered})
            EXPECT_EQ(*flag, flag == c.hovered);
        step(c.x, c.y, BUTTON_LEFT_MASK);
        if (c.url) {
            ASSERT_EQ(opened_urls.size(), 1u);
            EXPECT_EQ(opened_urls[0], c.url);
            EXPECT_TRUE(is_playing("click.wav"));
        } else {
            EXPECT_TRUE(opened_urls.empty());
        }
        EXPECT_EQ(menu.page, MENU_TITLE);
        EXPECT_TRUE(App.running);
    }
    // The three addresses are distinct web addresses.
    EXPECT_STRNE(menu_links.store, menu_links.first_social);
    EXPECT_STRNE(menu_links.first_social, menu_links.second_social);
    for (const char* url : {menu_links.store, menu_links.first_social, menu_links.second_social})
        EXPECT_EQ(std::string(url).rfind("https://", 0), 0u) << url;
}

static bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// What a label at this size covers: its box from ascender to descender, and its shadow.
static Rect label_area(const UiTextBox& b, uint32_t size, float shadow) {
    font_set_size(ui.font, size);
    SizeMetrics m = font_metrics(ui.font);
    return Rect{b.x, b.y - m.ascender, b.w + shadow, m.ascender - m.descender + shadow};
}

// Records stand beside their buttons: the buttons keep the places they have without records,
// and every "Best: wave N" stays inside the window, clear of the buttons, the page's caption,
// the back icon and the other records — at the smallest window and at larger ones.
TEST_F(MenuTest, BestWavesLeaveTheButtonsInPlaceAndOverlapNothing) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{App.min_window_width, App.min_window_height}, {1280, 720}, {1920, 1080}, {1280, 1024}};
    const BestWaves saved = best_waves;
    open_title_page();
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        set_window(s.w, s.h);
        ui_update_menu_frame();
        best_waves = BestWaves{};
        DifficultyLayout bare, with;
        menu_difficulty_layout(&bare);
        best_waves.wave[0] = 7;
        best_waves.wave[1] = 23;
        best_waves.wave[2] = 140;
        menu_difficulty_layout(&with);

        std::vector<Rect> taken;
        float heading_y = 0.0f;
        font_set_size(ui.font, 100);
        taken.push_back(label_area(ui_layout_text("Select Your Difficulty", 0.4f, &heading_y), 100, 5));
        taken.push_back(Rect{menu_frame.x + 38.4f - 32, menu_frame.y + 38.4f - 32, 64, 64});  // back icon
        for (int i = 0; i < MENU_DIFFICULTY_BUTTONS; i++) {
            EXPECT_EQ(bare.captions[i].w, 0.0f) << "no record, no caption";
            EXPECT_EQ(with.buttons[i].x, bare.buttons[i].x) << i;
            EXPECT_EQ(with.buttons[i].y, bare.buttons[i].y) << i;
            EXPECT_EQ(with.buttons[i].w, bare.buttons[i].w) << i;
            EXPECT_EQ(with.buttons[i].h, bare.buttons[i].h) << i;
            taken.push_back(label_area(with.buttons[i], 35, 5));
        }
        for (int i = 0; i < MENU_DIFFICULTY_BUTTONS; i++) {
            const Rect& c = with.captions[i];
            SCOPED_TRACE(i);
            EXPECT_GT(c.w, 0.0f);
            EXPECT_GE(c.x, 0.0f);
            EXPECT_GE(c.y, 0.0f);
            EXPECT_LE(c.x + c.w, (float)s.w);
            EXPECT_LE(c.y + c.h, (float)s.h);
            for (const Rect& t : taken) EXPECT_FALSE(overlap(c, t)) << t.x << ", " << t.y;
            taken.push_back(c);  // the next records must keep clear of this one too
        }
    }
    // The update pass agrees: with records, "Hard" still answers where it stands without them.
    set_window(1280, 720);
    ui_update_menu_frame();
    DifficultyLayout layout;
    menu_difficulty_layout(&layout);
    const UiTextBox& hard = layout.buttons[2];
    menu.page = MENU_DIFFICULTY;
    step(hard.x + hard.w / 2, hard.y - hard.h / 2, BUTTON_LEFT_MASK);
    EXPECT_EQ(difficulty.enemy_count_factor, difficulty_hard.enemy_count_factor);
    EXPECT_EQ(requested_screen, ScreenGame);
    best_waves = saved;
}

// ---- the saved run on the title page ----

// A menu whose state folder is a fresh temporary one (a build-tree game keeps its files beside
// the executable), with a saved run the title page knows of or none.
class MenuSavedRunTest : public MenuTest {
protected:
    std::string folder;
    char* fixture_base = nullptr;
    void SetUp() override {
        MenuTest::SetUp();
        folder = make_temp_dir();
        fixture_base = App.base_path;
        App.base_path = &folder[0];  // the sounds are not found here: these tests do not listen
        saved_run_known = SavedRunInfo{};
    }
    void TearDown() override {
        kept_file_flush();
        saved_run_known = SavedRunInfo{};
        App.base_path = fixture_base;
        MenuTest::TearDown();
    }
    // The longest label a run near the start offers: "Continue: wave 100, Normal".
    static void know_a_saved_run(bool known) {
        saved_run_known = known ? SavedRunInfo{true, DIFFICULTY_NORMAL, 100, PHASE_BATTLE, ""} : SavedRunInfo{};
    }
    std::string file() const { return folder + "run.sav"; }
};

// What one click on the title page did.
struct TitleClick {
    int32_t page;
    bool quit, continued, fullscreen, link_hovered;
    size_t urls;
    float music, sound;
    bool operator==(const TitleClick& o) const {
        return page == o.page && quit == o.quit && continued == o.continued && fullscreen == o.fullscreen &&
               urls == o.urls && music == o.music && sound == o.sound && link_hovered == o.link_hovered;
    }
    bool nothing() const { return *this == TitleClick{MENU_TITLE, false, false, false, false, 0, 0.5f, 0.5f}; }
    // Nothing but a link's hot area: the store link's corner reaches under Continue's right end.
    bool no_button() const {
        return page == MENU_TITLE && !quit && !continued && !fullscreen && music == 0.5f && sound == 0.5f;
    }
};

// Every control of the title page answers where it did without a saved run; "Continue" answers
// in a place of its own, inside the window, where nothing else does. Probed click by click in
// a column down the frame's middle and along every row "Continue" covers and every row of the
// other buttons, at the smallest window and larger ones. There is no file: a continue that
// is tried fails and says so by forgetting the run.
TEST_F(MenuSavedRunTest, ContinueTakesAPlaceOfItsOwnAndMovesNoOtherButton) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{App.min_window_width, App.min_window_height}, {1920, 1080}, {1280, 1024}, {2560, 1080}};
    open_title_page();
    auto click_at = [&](float x, float y, bool saved) {
        menu.page = MENU_TITLE;
        App.running = true;
        App.fullscreen = false;
        set_music_volume(0.5f);
        set_sound_volume(0.5f);
        opened_urls.clear();
        know_a_saved_run(saved);
        ui_sample(x, y);  // up first, so the next sample is a press
        ui_sample(x, y, BUTTON_LEFT_MASK);
        menu_update(DT);
        bool hovered = menu.store_link_hovered || menu.first_social_link_hovered || menu.second_social_link_hovered;
        TitleClick c = {menu.page, !App.running, saved && !saved_run_known.valid, App.fullscreen, hovered,
                        opened_urls.size(), Audio.music_volume, Audio.sound_volume};
        ui_sample(x, y);
        return c;
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        set_window(s.w, s.h);
        ui_update_menu_frame();
        float mid = menu_frame.x + menu_frame.w / 2;
        int continue_top = s.h, continue_bottom = -1, continue_left = s.w, continue_right = -1;
        std::vector<int> button_rows;  // the middle of each other button down the column
        std::vector<std::string> faults;
        auto probe = [&](float x, float y) {
            TitleClick with = click_at(x, y, true), without = click_at(x, y, false);
            std::string at = std::to_string((int)x) + ", " + std::to_string((int)y);
            if (with.continued) {
                TitleClick alone = with;
                alone.continued = false;
                if (!without.no_button()) faults.push_back("Continue covers another button at " + at);
                if (!alone.nothing()) faults.push_back("Continue and another control (or a link's hover) at " + at);
                continue_top = std::min(continue_top, (int)y);
                continue_bottom = std::max(continue_bottom, (int)y);
                continue_left = std::min(continue_left, (int)x);
                continue_right = std::max(continue_right, (int)x);
            } else if (!(with == without)) {
                faults.push_back("a control moved at " + at);
            }
            return without;
        };
        // Each continue tried finds no file and says so in a line: those lines are held back
        // while probing, so the faults are reported after.
        testing::internal::CaptureStdout();
        TitleClick previous = {};
        int run_start = -1;
        for (int y = 0; y < s.h; y++) {
            TitleClick here = probe(mid, (float)y);
            bool same = y > 0 && here == previous;
            if (!same && run_start >= 0 && !previous.nothing()) button_rows.push_back((run_start + y - 1) / 2);
            if (!same) run_start = y;
            previous = here;
        }
        for (int y = continue_top; continue_bottom >= 0 && y <= continue_bottom; y += 3)
            for (int x = 0; x < s.w; x += 3) probe((float)x, (float)y);
        for (int y : button_rows)
            for (int x = 0; x < s.w; x += 3) probe((float)x, (float)y);
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(button_rows.size(), 4u) << "Play, How to Play, Credits and Exit down the middle";
        ASSERT_GE(continue_bottom, 0) << "Continue down the middle";
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << (faults.empty() ? "" : faults[0]);
        EXPECT_GT(continue_left, 0) << "inside the window";
        EXPECT_LT(continue_right, s.w - 3);
        EXPECT_GT(continue_top, 0);
        EXPECT_LT(continue_bottom, s.h - 1);
        if (!button_rows.empty()) {
            EXPECT_LT(continue_bottom, button_rows[0]) << "above Play";
        }
    }
}

// Over a saved run a new game asks first. Yes removes the file and starts the difficulty that
// was chosen; No and Escape go back to the difficulty page with the run kept, and Escape goes
// no further back in the same step.
TEST_F(MenuSavedRunTest, AbandonPageAsksBeforeANewGameReplacesTheSavedRun) {
    const float HARD_Y = 540 + 2.6f * 43.75f - 20;
    const float YES_Y = 504 - 20;                  // "Yes, start anew", size 40, baseline 0.7 × 720
    const float NO_Y = 504 + 1.3f * 43.75f - 20;   // "No", size 35, the next line
    struct Case {
        const char* name;
        bool yes;
        std::initializer_list<Key> keys;
        float y;
    };
    const Case cases[] = {
        {"Yes", true, {}, YES_Y},
        {"No", false, {}, NO_Y},
        {"Escape", false, {KEY_ESCAPE}, 200},
    };
    open_title_page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(file(), "the saved run");
        know_a_saved_run(true);
        difficulty = difficulty_normal;
        requested_screen = ScreenMenu;
        game.wave_number = 7;
        menu.page = MENU_DIFFICULTY;
        click(640, HARD_Y);
        ASSERT_EQ(menu.page, MENU_ABANDON) << "asked first";
        EXPECT_EQ(requested_screen, ScreenMenu);
        EXPECT_EQ(difficulty.enemy_count_factor, difficulty_normal.enemy_count_factor);

        if (c.keys.size()) step(900, 200, 0, c.keys);
        else step(640, c.y, BUTTON_LEFT_MASK);
        kept_file_flush();
        struct stat st;
        bool on_file = stat(file().c_str(), &st) == 0;
        if (c.yes) {
            EXPECT_FALSE(on_file) << "the abandoned run is removed";
            EXPECT_FALSE(saved_run_known.valid);
            EXPECT_EQ(difficulty.enemy_count_factor, difficulty_hard.enemy_count_factor) << "the difficulty chosen";
            EXPECT_EQ(difficulty.garden_time_factor, difficulty_hard.garden_time_factor);
            EXPECT_EQ(requested_screen, ScreenGame);
            EXPECT_EQ(game.wave_number, 0) << "a new game";
            EXPECT_EQ(menu.page, MENU_TITLE);
        } else {
            EXPECT_TRUE(on_file) << "the run is kept";
            EXPECT_EQ(read_file(file()), "the saved run");
            EXPECT_TRUE(saved_run_known.valid);
            EXPECT_EQ(requested_screen, ScreenMenu);
            EXPECT_EQ(game.wave_number, 7);
            EXPECT_EQ(menu.page, MENU_DIFFICULTY);
            EXPECT_TRUE(App.running);
        }
        step();
        if (!c.yes) {
            EXPECT_EQ(menu.page, MENU_DIFFICULTY) << "and stays there";
        }
    }
    // Without a saved run the same click starts the game at once.
    know_a_saved_run(false);
    menu.page = MENU_DIFFICULTY;
    requested_screen = ScreenMenu;
    click(640, HARD_Y);
    EXPECT_EQ(requested_screen, ScreenGame);
}

// The garden chooser between "Play" and the difficulty page: custom pictures from the state
// folder's gardens/ join the built-in ones, the keyboard and the mouse both choose, a bad
// garden cannot be chosen, and rows past the second scroll into view.
static std::string level_png(int w, int h, uint32_t rgba) {
    std::vector<uint32_t> px((size_t)w * h, rgba);
    std::string png;
    stbi_write_png_to_func([](void* out, void* data, int n) { ((std::string*)out)->append((char*)data, n); }, &png,
                           w, h, 4, px.data(), w * 4);
    return png;
}

class GardenChooserTest : public MenuTest {
protected:
    std::string folder = make_temp_dir();
    void SetUp() override {
        MenuTest::SetUp();
        garden_chooser_folder = folder.c_str();
        std::string grass = level_png(9, 9, 0xFF3AC431u);
        for (const char* name : {"a1", "a2", "a3", "a4", "a5", "a6"}) write_file(folder + name + ".png", grass);
        write_file(folder + "broken.png", "not a picture");
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        garden_chooser_folder = nullptr;
        gardens_list(nullptr);
        MenuTest::TearDown();
    }
    void open_chooser() {
        open_title_page();
        step(640, PLAY_Y, BUTTON_LEFT_MASK);
        step(640, PLAY_Y);
        ASSERT_EQ(menu.page, MENU_GARDENS);
    }
    static Vec2 centre_of(int32_t index) {
        ChooserCard card = garden_chooser_card(index);
        return {card.box.x + card.box.w / 2, card.box.y + card.box.h / 2};
    }
};

TEST_F(GardenChooserTest, TheKeyboardMovesScrollsAndChoosesOnlyGoodGardens) {
    testing::internal::CaptureStdout();
    open_chooser();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("[Garden]: broken.png: not a PNG picture\n") != std::string::npos,
              true);
    ASSERT_EQ(gardens.list.count, (u64)GARDEN_BUILTIN_COUNT + 7);  // 11 cards: four rows of three
    EXPECT_STREQ(gardens.list[0].name, "Meadow") << "the first garden comes first";
    EXPECT_EQ(garden_chooser.focused, 0);

    step();  // the pointer where press leaves it, so only the focus differs below
    uint64_t drawn = menu_frame_digest();
    press(KEY_DOWN);
    EXPECT_NE(menu_frame_digest(), drawn) << "a moved focus is drawn: the idle menu is not redrawn";
    press(KEY_DOWN);
    EXPECT_EQ(garden_chooser.focused, 6);
    EXPECT_EQ(garden_chooser.first_row, 1) << "the focused row scrolled into view";
    press(KEY_END);
    EXPECT_EQ(garden_chooser.focused, 10);
    EXPECT_STREQ(gardens.list[10].name, "broken");
    EXPECT_EQ(garden_chooser.first_row, 2);
    EXPECT_FALSE(garden_chooser_card(0).shown);
    press(KEY_RETURN);
    EXPECT_EQ(menu.page, MENU_GARDENS) << "a bad garden is not chosen";
    press(KEY_LEFT);
    press(KEY_RETURN);
    EXPECT_EQ(menu.page, MENU_DIFFICULTY);
    EXPECT_EQ(gardens.current, 9);
    EXPECT_EQ(std::string(garden_picture()), folder + "a6.png");

    // Back on the title page, the chooser opens afresh on the default garden.
    menu.page = MENU_TITLE;
    open_chooser();
    EXPECT_EQ(gardens.current, 0);
    press(KEY_ESCAPE);
    EXPECT_EQ(menu.page, MENU_TITLE);
}

// A pad walks the grid as the arrow keys do, chooses with A and goes back with B.
TEST_F(GardenChooserTest, APadWalksTheCardsChoosesWithAAndGoesBackWithB) {
    testing::internal::CaptureStdout();
    open_chooser();
    testing::internal::GetCapturedStdout();
    auto pad_press = [&](PadButton b) {
        for (int held = 1; held >= 0; held--) {
            ui_sample(900, 200, 0, {});
            if (held) pad_snapshot_step({b}, 0, 0, DT);
            else pad_snapshot_step({}, 0, 0, DT);
            menu_update(DT);
        }
    };
    pad_press(PAD_DPAD_RIGHT);
    EXPECT_EQ(garden_chooser.focused, 1);
    // Held, the d-pad waits its repeat delay before it moves on, as on every page.
    int32_t held_steps = (int32_t)(pad_tuning.repeat_delay * STEPS_PER_SECOND) - 2;
    for (int32_t i = 0; i < held_steps; i++) {
        ui_sample(900, 200, 0, {});
        pad_snapshot_step({PAD_DPAD_RIGHT}, 0, 0, DT);
        menu_update(DT);
    }
    EXPECT_EQ(garden_chooser.focused, 2) << "one move, no repeat yet";
    pad_press(PAD_DPAD_LEFT);
    EXPECT_EQ(garden_chooser.focused, 1);
    pad_press(PAD_DPAD_DOWN);
    pad_press(PAD_DPAD_DOWN);
    EXPECT_EQ(garden_chooser.focused, 7);
    EXPECT_EQ(garden_chooser.first_row, 1) << "the focused row scrolled into view";
    pad_press(PAD_DPAD_LEFT);
    pad_press(PAD_A);
    EXPECT_EQ(menu.page, MENU_DIFFICULTY);
    EXPECT_EQ(gardens.current, 6);

    Pad = PadState{};  // the mouse leads again to open the chooser
    menu.page = MENU_TITLE;
    open_chooser();
    pad_press(PAD_B);
    EXPECT_EQ(menu.page, MENU_TITLE);
    Pad = PadState{};  // later tests start with the mouse leading
}

TEST_F(GardenChooserTest, TheMouseClicksShownCardsAndTheWheelScrolls) {
    testing::internal::CaptureStdout();
    open_chooser();
    testing::internal::GetCapturedStdout();
    // Every shown card lies inside the 1280 x 720 page, under the heading, apart from the others.
    for (int32_t i = 0; i < 6; i++) {
        ChooserCard c = garden_chooser_card(i);
        SCOPED_TRACE(i);
        EXPECT_TRUE(c.shown);
        EXPECT_GE(c.box.x, 0);
        EXPECT_GE(c.box.y, 120);
        EXPECT_LE(c.box.x + c.box.w, 1280);
        EXPECT_LE(c.box.y + c.box.h, 720);
        EXPECT_GE(c.thumbnail.x, c.box.x);
        EXPECT_LE(c.thumbnail.x + c.thumbnail.w, c.box.x + c.box.w);
        if (i % 3) {
            EXPECT_LT(garden_chooser_card(i - 1).box.x + garden_chooser_card(i - 1).box.w, c.box.x);
        }
    }
    EXPECT_FALSE(garden_chooser_card(6).shown);

    // The wheel scrolls a row at a time, never past the last rows.
    for (int i = 0; i < 5; i++) {
        input_set_wheel(0, -1);
        menu_update(DT);
        input_end_step();
    }
    EXPECT_EQ(garden_chooser.first_row, 2);
    Vec2 a5 = centre_of(8);
    click(a5.x, a5.y);
    EXPECT_EQ(menu.page, MENU_DIFFICULTY);
    EXPECT_STREQ(garden_name(), "a5");

    // Choosing a difficulty starts the game on that garden.
    static std::string loaded;
    level_load_hook = [](const char* name, uint32_t seed) {
        loaded = name;
        level_build(fixture_picture->bitmap, seed, fixture_sheets);
    };
    press(KEY_ESCAPE);  // the difficulty page's Escape leads to the title page
    open_chooser();
    Vec2 moat = centre_of(2);
    click(moat.x, moat.y);
    ASSERT_EQ(menu.page, MENU_DIFFICULTY);
    click(640, 540 - 20);  // "Easy"
    EXPECT_EQ(loaded, "level02.png");
    EXPECT_EQ(requested_screen, ScreenGame);
}

// "Options" sits under "Replays" on the left edge, clear of the main column, and opens the page.
TEST_F(MenuTest, TheOptionsEntryUnderReplaysOpensThePage) {
    open_title_page();
    UiTextBox replays = replays_entry_box(), entry = options_title_entry_box();
    EXPECT_EQ(entry.x, replays.x);
    EXPECT_GE(entry.y - entry.h, replays.y) << "below Replays, not over it";
    font_set_size(ui.font, 50);
    float running = 0;
    UiTextBox play = ui_layout_text("Play", 0.75f, &running);
    EXPECT_LT(entry.x + entry.w, play.x);
    step(entry.x + 1, entry.y - 1);
    step(entry.x + 1, entry.y - 1, BUTTON_LEFT_MASK);
    EXPECT_EQ(menu.page, MENU_OPTIONS);
    EXPECT_TRUE(is_playing("click.wav"));
}
