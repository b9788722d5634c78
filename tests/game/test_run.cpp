// One step of a run: what it reports to the screens, and the run's own clock.
#include <gtest/gtest.h>

#include "game/run.h"
#include "test_level_fixture.h"

namespace {

using RunStep = GardenTest;

RunEvents quiet_step(uint32_t count_gap = 0) { return run_step(StepActions{}, StepMarks{1, false, count_gap}, 1.0f / 60.0f, true); }

// The garden running out begins the battle in that very step, with a battle piece drawn from
// the game's generator; the battle won begins the next garden and says whether it unlocked a
// tool; neither is reported on the steps between.
TEST_F(RunStep, ReportsEachPhaseAsItBegins) {
    game.garden_timer = 1.5f / 60.0f;
    RunEvents e = quiet_step();
    EXPECT_FALSE(e.battle_began);
    uint32_t generator = rng::state();
    e = quiet_step();
    ASSERT_TRUE(e.battle_began);
    EXPECT_EQ(game.phase, PHASE_BATTLE);
    EXPECT_EQ(game.wave_number, 1);
    EXPECT_EQ(run_phase_key(), 1 * 2 + PHASE_BATTLE);
    EXPECT_TRUE(e.battle_track == 0 || e.battle_track == 1);
    EXPECT_NE(rng::state(), generator) << "the piece is the run's own draw";
    EXPECT_FALSE(e.garden_began);

    // No enemy left and every group done: the wave is won in the next battle step.
    for (WaveGroup& g : game.groups) g.state = GROUP_DONE;
    e = quiet_step();
    ASSERT_TRUE(e.garden_began);
    EXPECT_TRUE(e.tool_unlocked) << "the first win unlocks the bramble";
    EXPECT_FALSE(e.battle_began);
    EXPECT_EQ(game.phase, PHASE_GARDEN);
    EXPECT_FALSE(quiet_step().garden_began);
}

TEST_F(RunStep, ReportsTheTreesFall) {
    EXPECT_FALSE(quiet_step().tree_fell);
    entity_get(home_tree)->health = 0;
    EXPECT_TRUE(quiet_step().tree_fell);
    EXPECT_TRUE(run_over());
}

// The clock moves one a step, paused steps included, and a replay's recorded gap on top; a new
// run starts it again.
TEST_F(RunStep, TheRunsClockCountsEveryStep) {
    EXPECT_EQ(game.step_count, 0u);
    quiet_step();
    run_idle_step();
    EXPECT_EQ(game.step_count, 2u);
    quiet_step(3);
    EXPECT_EQ(game.step_count, 6u);
    game_start();
    EXPECT_EQ(game.step_count, 0u);
}

}  // namespace
