// Window events through the real main loop: another window taking the focus pauses a game,
// and the game stays paused when the focus comes back.
#include <gtest/gtest.h>

#include "app/app.h"
#include "game/level.h"
#include "screens/game_screen.h"
#include "support/gl_window.h"
#include "support/test_support.h"

namespace {
void push_window_event(uint8_t event) {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(App.window);
    SDL_PushEvent(&e);
}
}  // namespace

TEST(AppLifecycle, FocusLossPausesTheGameAndItStaysPausedWhenTheFocusReturns) {
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    app_configure();
    startup();
    run_frame();
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    run_frame();
    EXPECT_FALSE(game_screen.paused) << "on the menu nothing pauses";

    game_start();
    while (active_screen != ScreenGame) run_frame();
    ASSERT_FALSE(game_screen.paused);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    run_frame();
    EXPECT_TRUE(game_screen.paused);
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    run_frame();
    EXPECT_TRUE(game_screen.paused);

    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    run_frame();
    shutdown();
}
