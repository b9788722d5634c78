// The whole game by pad through the real main loop, with SDL's virtual game controller in
// place of hardware: title → Play → Normal → RB picks the daisy → the stick moves the cursor
// onto grass → A plants → X rings the bell → Start pauses → B resumes; unplugging mid-battle
// pauses, plugging in again works at once, and the overlay is left by d-pad and A for the
// menu. Screenshots go to artifacts/pad_play/.
#include <gtest/gtest.h>
#include <GL/glew.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "game/entity.h"
#include "game/gardens.h"
#include "game/level.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "core/byte_stream.h"
#include "game/tools.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "render/frame.h"
#include "screens/field_camera.h"
#include "screens/focus.h"
#include "screens/game_screen.h"
#include "screens/menu.h"
#include "screens/replays_page.h"
#include "support/gl_window.h"
#include "support/loop_clock.h"
#include "support/test_support.h"

namespace {

const std::string SHOTS = VW_SOURCE_DIR "/artifacts/pad_play/";

struct VirtualPad {
    int device = -1;
    SDL_Joystick* joystick = nullptr;  // our handle for setting its state; the game opens its own

    bool attach() {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.name = "Virtual test pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        if (device < 0) return false;
        joystick = SDL_JoystickOpen(device);
        return joystick != nullptr && SDL_IsGameController(device);
    }
    void detach() {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
        SDL_JoystickDetachVirtual(device);
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, int16_t v) { SDL_JoystickSetVirtualAxis(joystick, a, v); }
};

// The display is shared with the other GL suites that ctest runs beside this one: their
// windows taking the keyboard focus would pause the game as if the player had switched away,
// and SDL stops reading pads for a window without the focus. The game's own response to focus
// loss has its test (AppLifecycle); here both are kept out.
int drop_focus_loss(void*, SDL_Event* e) {
    return !(e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_LOST);
}
void share_the_display(bool on) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, on ? "1" : "0");
    SDL_SetEventFilter(on ? drop_focus_loss : nullptr, nullptr);
}

// Runs passes until `steps` more fixed steps have run, each pass a tick later on the loop's
// made-up clock: the screenshots, the verifier and a busy machine between passes cost the game
// no time, so no pass drops ticks or finds a stall that pauses the game. The steps are counted
// as they run, not read off App.step_count: a game put back after its replay moves the count
// on to its blink beat.
void run_steps(uint64_t steps) {
    uint64_t ran = 0;
    for (int guard = 0; ran < steps && guard < 2000; guard++) {
        test_clock_advance(1);
        ran += run_frame();
    }
}

// An instant tap, pressed and let go before the game next looks: the first step to run sees the
// button down and the rest see it up.
void tap(VirtualPad& pad, SDL_GameControllerButton b) {
    pad.button(b, true);
    SDL_PumpEvents();  // the virtual pad reports its change as the events are pumped
    pad.button(b, false);
    SDL_PumpEvents();
    run_steps(3);
}

void screenshot(const char* name) {
    int w = 0, h = 0;
    SDL_GetWindowSize(App.window, &w, &h);
    draw_frame();
    std::vector<uint8_t> px((size_t)w * h * 4), flipped(px.size());
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int y = 0; y < h; y++) memcpy(&flipped[(size_t)y * w * 4], &px[(size_t)(h - 1 - y) * w * 4], (size_t)w * 4);
    std::filesystem::create_directories(SHOTS);
    stbi_write_png((SHOTS + name).c_str(), w, h, 4, flipped.data(), w * 4);
    SDL_GL_SwapWindow(App.window);
}

// The book's paper as the next frame shows it (the page number and arrows below it left out).
std::vector<uint8_t> frame_pixels() {
    int w = 0, h = 0;
    SDL_GetWindowSize(App.window, &w, &h);
    draw_frame();
    std::vector<uint8_t> px((size_t)w * (h / 2) * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, h / 2, w, h / 2, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    SDL_GL_SwapWindow(App.window);
    return px;
}

// Pixels that are not black in the middle of the pause overlay's bottom band, where the
// prompts stand (the band is otherwise opaque black).
int band_lit_pixels() {
    int w = 0, h = 0;
    SDL_GetWindowSize(App.window, &w, &h);
    draw_frame();
    int bw = w / 2, bh = h / 12;
    std::vector<uint8_t> px((size_t)bw * bh * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(w / 4, (int)(0.075f * h) - bh / 2, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    SDL_GL_SwapWindow(App.window);
    int lit = 0;
    for (size_t i = 0; i < px.size(); i += 4) lit += px[i] + px[i + 1] + px[i + 2] > 60;
    return lit;
}

void press_key(SDL_Scancode sc) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e = {};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.windowID = SDL_GetWindowID(App.window);
        SDL_PushEvent(&e);
        run_steps(2);
    }
}

// Down in screen order to the next control of the focused one's column: the title page's
// corner links share rows with the main column and come between its buttons.
void down_the_column(VirtualPad& pad) {
    float column = focus.focused.x + focus.focused.w / 2.0f;
    for (int i = 0; i < 8; i++) {
        tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        if (fabsf(focus.focused.x + focus.focused.w / 2.0f - column) < 50.0f) return;
    }
    ADD_FAILURE() << "no control below in the column";
}

// The pad pulled out and the window closed as a player does; later tests in this process start
// with the mouse leading and no focus.
void quit_the_game(VirtualPad& pad) {
    pad.detach();
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    run_frame();
    shutdown();
    test_clock_remove();
    share_the_display(false);
    Pad = PadState{};
    focus = FocusState{};
    ui_focus_hover_hook = nullptr;
    ui_focus_click_hook = nullptr;
}

int plants() {
    int n = 0;
    for (u64 i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        if (e.kind && e.alive && (e.category & CAT_PLANT)) n++;
    }
    return n;
}

// A grass tile the daisy can go on, well inside the window and clear of the HUD's top band.
bool free_grass_point(Vec2* out) {
    int w = 0, h = 0;
    SDL_GetWindowSize(App.window, &w, &h);
    for (int32_t row = 0; row < level.height; row++)
        for (int32_t col = 0; col < level.width; col++) {
            if (!can_place(col, row)) continue;
            Vec2 p = camera_world_to_window(game.camera, Vec2{(col + 0.5f) * TILE_UNITS, (row + 0.5f) * TILE_UNITS},
                                            (float)w, (float)h);
            if (p.x > 0.1f * w && p.x < 0.9f * w && p.y > 0.3f * h && p.y < 0.85f * h) {
                *out = p;
                return true;
            }
        }
    return false;
}

// Steers the cursor with the left stick until it is within `near` pixels of `target`.
void steer_cursor(VirtualPad& pad, Vec2 target, float near) {
    for (int guard = 0; guard < 600; guard++) {
        float dx = target.x - Pad.cursor_x, dy = target.y - Pad.cursor_y;
        float d = sqrtf(dx * dx + dy * dy);
        if (d < near) break;
        float k = d > 200 ? 1.0f : 0.45f;  // slower near the target, as a thumb would
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, (int16_t)(32767 * k * dx / d));
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, (int16_t)(32767 * k * dy / d));
        run_steps(1);
    }
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    run_steps(90);  // at rest: the cursor settles on the tile's centre
}

}  // namespace

TEST(PadPlay, WholeRoundByPadThroughTheRealMainLoop) {
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    app_configure();
    startup();
    share_the_display(true);
    test_clock_install();
    VirtualPad pad;
    ASSERT_TRUE(pad.attach()) << SDL_GetError();
    run_steps(2);
    ASSERT_NE(Input.controller, nullptr) << "the game opened the virtual pad as a controller";

    tap(pad, SDL_CONTROLLER_BUTTON_A);  // skips the slide
    tap(pad, SDL_CONTROLLER_BUTTON_A);  // opens the menu
    ASSERT_EQ(menu.intro_stage, 2);
    EXPECT_TRUE(focus.leads) << "the pad was used: the focus shows, on \"Play\"";
    screenshot("title_focus.png");
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(menu.page, MENU_GARDENS);
    tap(pad, SDL_CONTROLLER_BUTTON_A);  // the first garden has the focus
    ASSERT_EQ(menu.page, MENU_DIFFICULTY);
    EXPECT_EQ(gardens.current, 0);
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // "Easy" → "Normal"
    screenshot("difficulty_focus.png");
    game_screen.record_replays = true;  // as the real game does: this run's actions are kept
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    run_steps(2);
    ASSERT_EQ(active_screen, ScreenGame);
    EXPECT_EQ(difficulty_index(difficulty), 1) << "Normal";

    tap(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    ASSERT_EQ(game.selected_tool, TOOL_DAISY);
    Vec2 target;
    ASSERT_TRUE(free_grass_point(&target)) << level.width << "x" << level.height << " zoom " << game.camera.zoom;
    steer_cursor(pad, target, 20.0f);
    int before = plants();
    screenshot("field_cursor.png");
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(plants(), before + 1) << "A planted the daisy under the pad's cursor";

    tap(pad, SDL_CONTROLLER_BUTTON_X);
    run_steps(2);
    EXPECT_EQ(game.phase, PHASE_BATTLE) << "X rang the bell";

    tap(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(game_screen.paused);
    screenshot("pause_focus.png");
    EXPECT_GT(band_lit_pixels(), 200) << "after pad presses the overlay shows the pad's buttons";
    press_key(SDL_SCANCODE_G);  // a key that does nothing here
    EXPECT_FALSE(Pad.last_input_pad);
    EXPECT_EQ(band_lit_pixels(), 0) << "after a key the prompts are gone";
    screenshot("pause_keyboard.png");
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);  // a pad press brings them back (the focus stays on "Resume")
    EXPECT_GT(band_lit_pixels(), 200);
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(game_screen.paused) << "B backs out of the overlay";

    pad.detach();
    run_steps(2);
    EXPECT_TRUE(game_screen.paused) << "unplugged mid-battle: paused";
    EXPECT_EQ(Input.controller, nullptr);
    ASSERT_TRUE(pad.attach());
    run_steps(2);
    ASSERT_NE(Input.controller, nullptr) << "plugged in again mid-game";
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(game_screen.paused) << "the pad plugged in again works at once";

    // The run so far, played by pad (a tap sweeps nothing, so sweep by holding A a while),
    // plays back to the same state: its record ends here and the game checks it headless.
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    run_steps(30);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    run_steps(30);
    ASSERT_TRUE(replay_record.recording);
    replay_record_end();
    game_screen.record_replays = false;
    ByteWriter bytes = {};
    replay_file_encode(&bytes, replay_record, 1, 0);
    std::string path = make_temp_dir() + "pad_run.vwr";
    write_file(path, bytes.bytes.items, (size_t)bytes.bytes.count);
    bytes.bytes.free();
    FILE* verify = popen((std::string(VW_BINARY_DIR "/bin/velderwick --verify '") + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(verify, nullptr);
    char line[512] = "";
    std::string said;
    while (fgets(line, sizeof line, verify)) said += line;
    EXPECT_EQ(pclose(verify), 0) << said;
    EXPECT_NE(said.find(": ok"), std::string::npos) << said;

    tap(pad, SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(game_screen.paused);
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // "Resume" → "Menu"
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    run_steps(2);
    EXPECT_EQ(active_screen, ScreenMenu);

    quit_the_game(pad);
}

// A handheld's screen: every page and the HUD at 1280 x 800 by pad, with the focus and the
// prompts showing, into artifacts/pad_play/1280x800_*.png to be looked at (nothing clipped,
// no text under 12 pixels). The checks here are the walk itself: each press lands on its page.
TEST(PadPlay, EveryPageAt1280x800) {
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    app_configure();
    startup();
    share_the_display(true);
    test_clock_install();
    SDL_SetWindowSize(App.window, 1280, 800);
    VirtualPad pad;
    ASSERT_TRUE(pad.attach()) << SDL_GetError();
    run_steps(4);
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(menu.intro_stage, 2);
    screenshot("1280x800_title.png");

    down_the_column(pad);  // "How to Play"
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(menu.page, MENU_TUTORIAL);
    tap(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(menu.tutorial_page, 1) << "RB turns the page";
    screenshot("1280x800_book.png");
    // The page that names the keys and clicks names the pad's buttons after a pad press, and
    // the keys again after a key.
    tap(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    ASSERT_EQ(menu.tutorial_page, 2);
    std::vector<uint8_t> by_pad = frame_pixels();
    screenshot("1280x800_book_pad.png");
    press_key(SDL_SCANCODE_G);
    std::vector<uint8_t> by_keys = frame_pixels();
    EXPECT_TRUE(by_pad != by_keys) << "the keys' page after a key";
    EXPECT_EQ(menu.tutorial_pad_missing, 0u) << "the pad family's copy of the page is in the pack";
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_TRUE(by_pad == frame_pixels()) << "a pad press brings the pad's page back";
    tap(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    tap(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(menu.tutorial_page, 0) << "LB turns it back";
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(menu.page, MENU_TITLE);

    down_the_column(pad);
    down_the_column(pad);  // "Credits"
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(menu.page, MENU_CREDITS);
    screenshot("1280x800_credits.png");
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(menu.page, MENU_TITLE);

    tap(pad, SDL_CONTROLLER_BUTTON_A);  // "Play"
    ASSERT_EQ(menu.page, MENU_GARDENS);
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    screenshot("1280x800_gardens.png");
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    tap(pad, SDL_CONTROLLER_BUTTON_A);  // "Meadow"
    ASSERT_EQ(menu.page, MENU_DIFFICULTY);
    screenshot("1280x800_difficulty.png");
    game_screen.record_replays = true;  // so the game-over overlay offers the run's replay and summary
    tap(pad, SDL_CONTROLLER_BUTTON_A);  // "Easy"
    run_steps(3);
    ASSERT_EQ(active_screen, ScreenGame);
    tap(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    screenshot("1280x800_field.png");
    tap(pad, SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(game_screen.paused);
    screenshot("1280x800_pause.png");
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_FALSE(game_screen.paused);

    Entity* tree = entity_get(entity_find_kind(ENTITY_HOME_TREE));
    ASSERT_NE(tree, nullptr);
    tree->health = 0;
    run_steps(3);
    ASSERT_TRUE(game_screen.game_over);
    ASSERT_TRUE(game_over_replay_offered());
    screenshot("1280x800_game_over.png");
    for (int i = 0; i < 2; i++) tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // "Retry" → "Menu" → "Watch replay"
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(active_screen, ScreenReplay);
    run_steps(30);
    screenshot("1280x800_replay_viewer.png");
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(active_screen, ScreenGame) << "B leaves the viewer";
    for (int i = 0; i < 3; i++) tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // "Retry" → … → "Summary"
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(active_screen, ScreenSummary);
    screenshot("1280x800_summary.png");
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(active_screen, ScreenGame) << "B leaves the summary";
    game_screen.record_replays = false;
    tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // "Retry" → "Menu"
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    run_steps(2);
    ASSERT_EQ(active_screen, ScreenMenu);

    replays_page_open();  // the page is reached from the title's corner entry; opened here directly
    menu.page = MENU_REPLAYS;
    run_steps(3);
    screenshot("1280x800_replays.png");
    tap(pad, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(menu.page, MENU_TITLE) << "B leaves the Replays page";

    quit_the_game(pad);
}
