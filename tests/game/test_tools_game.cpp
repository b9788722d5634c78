// A whole game played headless through the input snapshot: plant, ring the bell, win waves.
#include <gtest/gtest.h>

#include <string>

#include "sim_fixture.h"
#include "test_level_fixture.h"

namespace {

class WholeGame : public GardenTest {
protected:
    void SetUp() override {
        GardenTest::SetUp();
        // Every kind gets its plain clips: enemies walk in their "move" clip, and nothing
        // has hurt, attack or dead clips, so hits do not stun and kills release at once.
        install_default_clips();
    }
    // Runs game steps until the condition holds or the time runs out; false on time-out.
    template <typename Condition>
    bool run_until(Condition done, float seconds) {
        for (int i = 0; i < (int)(seconds * STEPS_PER_SECOND); i++) {
            if (done()) return true;
            game_step();
            if (game.home_tree_health < 1) return done();
        }
        return done();
    }
    void plant(Key slot_key, int32_t col, int32_t row) {
        if (game.selected_tool != slot_key - KEY_1) press_key(slot_key);
        click_tile(col, row);
    }
    void press_key(Key k) {
        input_step({.keys = {k}});
        input_step();
    }
    void ring_bell() {
        press_key(KEY_9);
        ASSERT_EQ(game.selected_tool, TOOL_SUMMONING_BELL);
        Vec2 p = window_point_of_tile(2, 6);
        game_step({.mouse_x = p.x, .mouse_y = p.y, .buttons = BUTTON_LEFT});
        ASSERT_EQ(game.phase, PHASE_BATTLE);
    }
};

TEST_F(WholeGame, DaisiesHoldTheFirstWavesAndEachWinPaysAndUnlocks) {
    // The home tree stands on tiles 4..7 of the 12 x 12 garden; daisies ring it.
    const int32_t ring[7][2] = {{3, 4}, {3, 7}, {8, 4}, {8, 7}, {4, 8}, {7, 8}, {3, 6}};
    for (const auto& tile : ring) plant(KEY_1, tile[0], tile[1]);
    EXPECT_EQ(count_category(CAT_PLANT), 7);
    EXPECT_EQ(game.money, 50);
    EXPECT_EQ(game.selected_tool, -1);  // 50 no longer covers a daisy

    // Let them grow (25 s) inside the 90 s garden phase, then start the battle early.
    for (int i = 0; i < 30 * 60; i++) game_step();
    EXPECT_EQ(game.phase, PHASE_GARDEN);
    EXPECT_NEAR(game.garden_timer, 60.0f, 0.1f);
    ring_bell();
    EXPECT_EQ(game.wave_number, 1);

    ASSERT_TRUE(run_until([] { return game.waves_completed == 1; }, 180)) << "tree " << game.home_tree_health << " kills " << game.kill_count << " enemies " << count_category(CAT_ENEMY) << " g0 " << game.groups[0].state << " rem " << game.groups[0].remaining << " plants " << count_category(CAT_PLANT) << " proj " << count_category(CAT_PROJECTILE);
    EXPECT_EQ(game.phase, PHASE_GARDEN);
    EXPECT_GE(game.kill_count, 8);
    EXPECT_LE(game.kill_count, 10);
    EXPECT_EQ(game.money, 50 + 750);  // no coin was swept up: the mouse never held the button
    EXPECT_EQ(game.garden_timer, 60.0f);
    EXPECT_TRUE(last_win.tool_unlocked) << "the banner says a plant or item unlocked";
    EXPECT_GT(game.home_tree_health, 0);

    // The bramble is unlocked now; spend the bonus on more defence and let the timer run.
    tool_try_select(TOOL_BRAMBLE);
    EXPECT_EQ(game.selected_tool, TOOL_BRAMBLE);
    const int32_t more[][2] = {{8, 6}, {5, 8}, {6, 8}, {3, 5}, {8, 5}};
    for (const auto& tile : more) plant(KEY_1, tile[0], tile[1]);
    EXPECT_EQ(game.money, 300);
    int32_t kills = game.kill_count;
    ASSERT_TRUE(run_until([] { return game.phase == PHASE_BATTLE; }, 61));
    EXPECT_EQ(game.wave_number, 2);

    ASSERT_TRUE(run_until([] { return game.waves_completed == 2; }, 240)) << "tree " << game.home_tree_health;
    EXPECT_GE(game.kill_count - kills, 17);
    EXPECT_LE(game.kill_count - kills, 20);
    EXPECT_EQ(game.money, 300 + 800);
    EXPECT_FALSE(last_win.tool_unlocked);
    EXPECT_EQ(game.wave, &wave_table[2]);
    int active = 0;
    for (const SpawnLane& lane : game.lanes) active += lane.active;
    EXPECT_EQ(active, 4);  // wave 3 shows its four lanes during the garden phase

    // Wave 3: three groups, the later two released by their delays while group 0 spawns.
    const int32_t third[][2] = {{2, 4}, {2, 7}, {9, 4}, {9, 7}, {2, 5}, {9, 5}};
    for (const auto& tile : third) plant(KEY_1, tile[0], tile[1]);
    EXPECT_EQ(game.money, 1100 - 600);
    kills = game.kill_count;
    int32_t money = game.money;
    ASSERT_TRUE(run_until([] { return game.waves_completed == 3; }, 61 + 300)) << "tree " << game.home_tree_health;
    EXPECT_GE(game.kill_count - kills, 15 + 20 + 25);
    EXPECT_LE(game.kill_count - kills, 22 + 25 + 28);
    EXPECT_EQ(game.money, money + 850);
    EXPECT_EQ(game.garden_timer, 60.0f);
    EXPECT_GT(game.home_tree_health, 0);
}

}  // namespace
