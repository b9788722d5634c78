// The frame-statistics overlay: its per-second bookkeeping on a fake clock, its text from the
// live pools, and F3 on the real start-up showing it over everything, at no cost when off.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <string>
#include <vector>

#include "anim/effects.h"
#include "app/app.h"
#include "app/frame_stats.h"
#include "game/entity.h"
#include "render/frame.h"
#include "support/gl_window.h"
#include "support/test_support.h"

namespace {
const uint64_t HZ = 1000000;  // fake counter: microseconds

// Passes of `period` microseconds each, every one drawing and working `busy` of it; the
// pass listed in `slow` takes `slow_period` instead.
struct Scenario {
    const char* what;
    uint64_t period, busy;
    uint32_t steps_per_pass;
    int draw_every;  // 1: every pass draws; 2: every second one (an idle menu)
    int slow, slow_period;
    float fps, frame_mean, frame_worst, busy_worst, steps;
};
}  // namespace

TEST(FrameStats, EachSecondPublishesRatesMeansAndTheWorstFrame) {
    const Scenario cases[] = {
        {"steady 60", 16667, 4000, 1, 1, -1, 0, 60, 16.67f, 16.67f, 4.0f, 60},
        {"one hitch", 16667, 4000, 1, 1, 30, 100000, 55, 18.2f, 100.0f, 4.0f, 55},
        {"every other pass drawn", 16667, 2000, 1, 2, -1, 0, 30, 33.3f, 33.3f, 2.0f, 60},
        {"two steps a pass", 33333, 30000, 2, 1, -1, 0, 30, 33.3f, 33.3f, 30.0f, 60},
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(c.what);
        FrameStatsState s = {};
        uint64_t now = 1000;
        frame_stats_pass(&s, now, HZ, 0, true, 0);  // the first presented frame starts the clock
        EXPECT_EQ(s.published.frames_per_second, 0.0f) << "nothing before a whole second";
        int pass = 0;
        while (s.published.frames_per_second == 0.0f && pass < 1000) {
            now += pass == c.slow ? (uint64_t)c.slow_period : c.period;
            bool drew = pass % c.draw_every == c.draw_every - 1;
            frame_stats_pass(&s, now, HZ, c.steps_per_pass, drew, drew ? c.busy : 50);
            pass++;
        }
        const FrameSecond& p = s.published;
        EXPECT_NEAR(p.frames_per_second, c.fps, 1.5f);
        EXPECT_NEAR(p.frame_ms_mean, c.frame_mean, 0.5f);
        EXPECT_NEAR(p.frame_ms_worst, c.frame_worst, 0.1f);
        EXPECT_NEAR(p.busy_ms_worst, c.busy_worst, 0.01f);
        EXPECT_NEAR(p.steps_per_second, c.steps, 1.5f);
        EXPECT_EQ(s.frames, 0u) << "a new second starts empty";
    }
}

TEST(FrameStats, TextShowsTheSecondAndTheLiveCounts) {
    FrameStatsState s = {};
    s.published = {59.6f, 16.8f, 21.0f, 5.2f, 9.9f, 60.0f};
    entities_clear();
    for (int i = 0; i < 3; i++) entity_pool.items.push(Entity{});
    entity_pool.release(1);  // a freed slot is not counted
    particle_pool.clear();
    for (int i = 0; i < 5; i++) particle_pool.items.push(Particle{});
    decal_pool.clear();
    renderer.last_frame = {42, 1234};
    String text = {};
    frame_stats_text(&s, &text);
    EXPECT_STREQ(text.c_str(),
                 "60 fps   frame 16.8 ms (worst 21.0)\n"
                 "busy 5.2 ms (worst 9.9)   60 steps/s\n"
                 "entities 2   particles 5   decals 0\n"
                 "draw calls 42   quads 1234");
    text.free();
    entities_free();
    particle_pool.free();
    decal_pool.free();
}

// The real start-up: F3 pressed between two passes shows a dark panel in the bottom-left
// corner over the menu, drawn after everything else; off, the frame is the menu's alone.
TEST(AppLifecycle, F3ShowsTheFrameStatisticsOverAllAndCostsNothingWhenOff) {
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    app_configure();
    startup();
    uint64_t steps = App.step_count;
    while (App.step_count < steps + 5) run_frame();  // the menu has laid itself out
    auto frame = [](DrawCounts* counts) {
        draw_frame();
        *counts = renderer.counts;
        std::vector<uint8_t> px(4 * 200 * 80);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 200, 80, GL_RGBA, GL_UNSIGNED_BYTE, px.data());  // bottom-left corner
        return px;
    };
    // The share of the corner's pixels that the overlay made darker: the panel dims whatever the
    // menu shows there (its backdrop slides in real time, so how bright the corner is varies
    // from run to run); only the text's pixels come out lighter.
    auto darkened = [](const std::vector<uint8_t>& with, const std::vector<uint8_t>& without) {
        size_t darker = 0;
        for (size_t i = 0; i < with.size(); i += 4)
            darker += with[i] + with[i + 1] + with[i + 2] < without[i] + without[i + 1] + without[i + 2];
        return (double)darker / (double)(with.size() / 4);
    };
    // The same moment drawn with and without the overlay's hook: no step runs in between.
    struct Pair {
        std::vector<uint8_t> with, without;
        DrawCounts with_counts, without_counts;
    };
    auto pair = [&frame]() {
        Pair p;
        p.with = frame(&p.with_counts);
        FrameScreenDrawFn hook = frame_draw_overlay;
        frame_draw_overlay = nullptr;
        p.without = frame(&p.without_counts);
        frame_draw_overlay = hook;
        return p;
    };
    Pair off = pair();
    EXPECT_EQ(off.with, off.without);
    EXPECT_EQ(off.with_counts.draw_calls, off.without_counts.draw_calls);
    EXPECT_EQ(off.with_counts.quads, off.without_counts.quads);

    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F3;
    SDL_PushEvent(&key);
    run_frame();
    ASSERT_TRUE(frame_stats.shown);
    Pair on = pair();
    EXPECT_EQ(on.with_counts.draw_calls, on.without_counts.draw_calls + 2) << "one panel and one text";
    EXPECT_GT(darkened(on.with, on.without), 0.6) << "the panel darkens the corner";
    EXPECT_EQ(darkened(off.with, off.without), 0.0);

    SDL_PushEvent(&key);
    run_frame();
    EXPECT_FALSE(frame_stats.shown) << "F3 again hides it";

    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    run_frame();
    shutdown();
}
