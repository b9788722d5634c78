// Pacing without vertical sync, driven with made-up digests and a fake clock: an unchanged
// menu is not drawn again, a changed one is, a switch back from the game always is, and the
// sleeps keep the average pass rate at the display's; and the real loop on a made-up clock after
// a stall.
#include <gtest/gtest.h>

#include <vector>

#include "app/frame_stats.h"
#include "app/main_loop.h"
#include "app/screen_table.h"
#include "game/level.h"
#include "screens/game_screen.h"
#include "support/gl_window.h"
#include "support/loop_clock.h"
#include "support/test_support.h"

namespace {
// Runs one pass through the gate the way the loop does; true when it drew.
bool pass(FrameGate* gate, ScreenId screen, uint64_t digest, bool vsync = false, bool events = false) {
    frame_gate_input(gate, events);
    if (!frame_gate_needed(gate, screen, vsync, digest, false)) {
        gate->passes_undrawn++;
        return false;
    }
    frame_gate_drawn(gate, screen);
    return true;
}

// The display is shared with the other GL suites ctest runs beside this one: their windows taking
// the focus would pause the game (that pause has its own test, AppLifecycle).
int drop_focus_loss(void*, SDL_Event* e) {
    return !(e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_LOST);
}
}  // namespace

TEST(FrameGate, UnchangedMenuWaitsChangedMenuDraws) {
    FrameGate gate = {};
    EXPECT_TRUE(pass(&gate, ScreenMenu, 7));
    int drawn = 0;
    for (int i = 0; i < 30; i++) drawn += pass(&gate, ScreenMenu, 7);
    EXPECT_EQ(drawn, 0) << "an idle menu is not drawn again";
    EXPECT_TRUE(pass(&gate, ScreenMenu, 7)) << "but once more, 30 passes after the last event";
    EXPECT_TRUE(pass(&gate, ScreenMenu, 8)) << "a change draws at once";
    EXPECT_FALSE(pass(&gate, ScreenMenu, 8));
    gate.redraw = true;  // exposed or resized
    EXPECT_TRUE(pass(&gate, ScreenMenu, 8));
    EXPECT_TRUE(pass(&gate, ScreenMenu, 8, true)) << "with vsync every pass draws";
}

// What the digest misses (state a page keeps outside the hashed records) can only follow an
// event, so the half-second redraw runs until a frame has been drawn 30 passes after the last
// one, and an untouched menu is then left alone for good.
TEST(FrameGate, UnchangedMenuIsRedrawnOnlyUntilItSettlesAfterTheLastEvent) {
    struct Case {
        const char* name;
        int event_at;       // pass with an event, or -1
        int change_at;      // pass from which the digest is 8, or -1
        int expected[4];    // passes that draw, -1 for none
    };
    // Pass 0 is the first frame; 200 passes in all, the digest otherwise 7.
    const Case cases[] = {
        {"untouched: once more, then never", -1, -1, {0, 31, -1, -1}},
        {"an event after settling: at once (30 undrawn), then 31 later", 100, -1, {0, 31, 100, 131}},
        {"a change drawn within 30 passes of an event settles 30 later", 40, 50, {0, 31, 50, 81}},
        {"a change long after the last event settles at once", -1, 100, {0, 31, 100, -1}},
    };
    for (const Case& c : cases) {
        FrameGate gate = {};
        std::vector<int> drawn;
        for (int i = 0; i < 200; i++)
            if (pass(&gate, ScreenMenu, c.change_at >= 0 && i >= c.change_at ? 8 : 7, false, i == c.event_at)) drawn.push_back(i);
        std::vector<int> expected;
        for (int at : c.expected)
            if (at >= 0) expected.push_back(at);
        EXPECT_EQ(drawn, expected) << c.name;
    }
}

TEST(FrameGate, ReturningFromTheGameDrawsEvenAnIdenticalMenu) {
    FrameGate gate = {};
    EXPECT_TRUE(pass(&gate, ScreenMenu, 7));
    for (int i = 0; i < 3; i++) EXPECT_TRUE(pass(&gate, ScreenGame, 0)) << "the game draws every pass";
    EXPECT_TRUE(pass(&gate, ScreenMenu, 7)) << "the window still shows the game: same digest, still drawn";
    EXPECT_FALSE(pass(&gate, ScreenMenu, 7));
}

TEST(Pacer, DeadlinesAverageTheDisplayRateAndRestartAfterAStall) {
    const uint64_t period = 1000;  // ticks per refresh
    Pacer pacer = {};
    uint64_t now = 5000;
    // Passes that take 300 ticks of work each, then sleep what the pacer says.
    for (int i = 0; i < 100; i++) {
        now += 300;
        now += pacer_wait(&pacer, now, period);
    }
    EXPECT_NEAR((double)(now - 5300) / 100.0, (double)period, 1.0) << "one pass per refresh on average";
    // Sleeps that overshoot (as real ones do) are made up by the next shorter wait.
    uint64_t start = now;
    for (int i = 0; i < 100; i++) {
        now += 300;
        now += pacer_wait(&pacer, now, period) + (uint64_t)(i % 3) * 150;
    }
    EXPECT_NEAR((double)(now - start) / 100.0, (double)period, 3.0);
    // After a long stall the schedule starts again from now instead of racing to catch up.
    now += 50 * period;
    EXPECT_EQ(pacer_wait(&pacer, now, period), period);
    EXPECT_EQ(pacer_wait(&pacer, now + 10, period), 2 * period - 10);
}

// F3 on an idle menu shows the overlay in the very next pass, not at the half-second redraw,
// and new figures each second are drawn when they are published.
TEST(FrameGate, TheStatisticsOverlayIsPartOfTheIdleMenusPicture) {
    FrameStatsState saved = frame_stats;
    frame_stats = FrameStatsState{};
    FrameGate gate = {};
    EXPECT_TRUE(pass(&gate, ScreenMenu, loop_menu_digest()));
    EXPECT_FALSE(pass(&gate, ScreenMenu, loop_menu_digest()));
    frame_stats_toggle();
    EXPECT_TRUE(pass(&gate, ScreenMenu, loop_menu_digest())) << "F3 shows at once";
    EXPECT_FALSE(pass(&gate, ScreenMenu, loop_menu_digest())) << "and then waits like any idle menu";
    frame_stats.published.frames_per_second = 31;
    EXPECT_TRUE(pass(&gate, ScreenMenu, loop_menu_digest())) << "a new second's figures";
    frame_stats_toggle();
    EXPECT_TRUE(pass(&gate, ScreenMenu, loop_menu_digest())) << "F3 again hides it at once";
    frame_stats = saved;
}

// The loop may wait for an event only after a pass that left a settled menu undrawn: never
// while a change or an event is still being drawn, never off the menu, never with vsync (where
// every pass draws).
TEST(FrameGate, OnlyASettledUndrawnMenuIsIdle) {
    FrameGate gate = {};
    std::vector<int> idle;
    for (int i = 0; i < 120; i++) {
        bool events = i == 60, changed = i >= 80;
        bool drew = pass(&gate, ScreenMenu, changed ? 8 : 7, false, events);
        if (frame_gate_idle(&gate, ScreenMenu, drew)) idle.push_back(i);
    }
    // Drawn at 0 and settled at 31; the event at 60 is drawn at once, and the change at 80 too,
    // which settles 31 passes later.
    std::vector<int> expected;
    for (int i = 32; i < 60; i++) expected.push_back(i);
    for (int i = 112; i < 120; i++) expected.push_back(i);
    EXPECT_EQ(idle, expected);
    EXPECT_FALSE(frame_gate_idle(&gate, ScreenGame, false)) << "the game is never idle";
    EXPECT_FALSE(frame_gate_idle(&gate, ScreenMenu, pass(&gate, ScreenMenu, 8, true))) << "vsync draws every pass";
}

// The real loop on a made-up clock: a pass a little late runs every step it owes, at the game's
// speed; one later than the bound, up to a second, runs the bound's ticks and drops the rest; one
// ten minutes late (a laptop woken from suspend) also pauses a running game before those ticks
// run. A paused game stays paused and the menu merely loses the time.
TEST(MainLoop, AfterAStallAPassRunsAtMostTheBoundAndALongOnePausesTheGame) {
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    app_configure();
    startup();
    SDL_SetEventFilter(drop_focus_loss, nullptr);
    test_clock_install();
    EXPECT_EQ(run_frame(), 0u) << "the first pass only draws";
    game_start();
    for (int guard = 0; active_screen != ScreenGame && guard < 10; guard++) {
        test_clock_advance(1);
        run_frame();
    }
    ASSERT_EQ(active_screen, ScreenGame);
    ASSERT_FALSE(game_screen.paused);

    const double TEN_MINUTES = 600.0 * STEPS_PER_SECOND;
    const uint32_t BOUND = MAX_CATCH_UP_TICKS;
    struct Case {
        const char* what;
        double ticks;      // the time between two passes
        int32_t speed;     // fast-forward before the pass
        uint32_t steps;    // steps the pass runs
        bool paused;       // the game afterwards
    };
    // Gaps a quarter tick over whole ones keep the time left over away from a whole tick.
    const Case cases[] = {
        {"a frame late", 1.25, 1, 1, false},
        {"two frames late at 3x", 2.25, 3, 6, false},
        {"just inside the bound (9.75 ticks due)", 9.25, 1, 9, false},
        {"just short of a second: the bound's ticks, at 3x, still running", (double)PAUSING_STALL_TICKS - 1.0, 3,
         3 * BOUND, false},
        {"nothing more: the rest was dropped", 0.0, 3, 0, false},
        {"ten minutes: paused first, one step a tick", TEN_MINUTES, 3, BOUND, true},
        {"nothing more", 0.0, 3, 0, true},
        {"ten minutes more while paused: still paused", TEN_MINUTES, 3, BOUND, true},
    };
    for (const Case& c : cases) {
        game_screen.speed = c.speed;
        test_clock_advance(c.ticks);
        EXPECT_EQ(run_frame(), c.steps) << c.what;
        EXPECT_EQ(game_screen.paused, c.paused) << c.what;
    }

    requested_screen = ScreenMenu;
    test_clock_advance(1);
    run_frame();
    ASSERT_EQ(active_screen, ScreenMenu);
    game_screen.paused = false;
    uint64_t steps = App.step_count;
    test_clock_advance(TEN_MINUTES);
    run_frame();
    EXPECT_EQ(App.step_count - steps, BOUND) << screen_row(ScreenMenu).name << ": the bound, and nothing pauses";
    EXPECT_FALSE(game_screen.paused);

    test_clock_remove();
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    run_frame();
    shutdown();
}
