// Waves: the table's limits, difficulty scaling, group timing, the end of a wave.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "test_level_fixture.h"

namespace {

// The loops of wave_prepare and battle_step end only because of these limits.
TEST(WaveTable, KeepsTheLimitsTheStepsRelyOn) {
    for (int r = 0; r < WAVE_TABLE_ROWS; r++) {
        const WaveDef& row = wave_table[r];
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(row.wave, r + 1);
        EXPECT_GE(row.lane_count, 1);
        EXPECT_LE(row.lane_count, LANE_COUNT);
        EXPECT_GE(row.group_count, 1);
        EXPECT_LE(row.group_count, WAVE_MAX_GROUPS);
        EXPECT_GT(row.garden_time, 0.0f);
        EXPECT_GT(row.bonus, 0);
        for (int g = 0; g < WAVE_MAX_GROUPS; g++) {
            const WaveGroupDef& group = row.groups[g];
            if (g >= row.group_count) {
                EXPECT_EQ(group.rate | group.enemy_mask | group.min_count | group.max_count, 0) << g;
                EXPECT_EQ(group.delay, 0.0f) << g;
                continue;
            }
            EXPECT_NE(group.enemy_mask & 31, 0) << g;
            EXPECT_EQ(group.enemy_mask & ~31, 0) << g;
            EXPECT_GE(group.min_count, 8) << g;
            EXPECT_LE(group.min_count, group.max_count) << g;
            EXPECT_GT(group.rate, 0) << g;
            EXPECT_TRUE(group.delay == -1.0f || group.delay >= 0.0f) << g;
        }
    }
    // A few rows that the timing tests below lean on.
    EXPECT_EQ(wave_table[5].groups[1].delay, 0.0f);
    EXPECT_EQ(wave_table[8].groups[1].delay, -1.0f);
    EXPECT_EQ(wave_table[15].groups[0].enemy_mask, 31);
}

TEST(WaveTable, DifficultyFactors) {
    EXPECT_EQ(difficulty_easy.enemy_count_factor, 0.5f);
    EXPECT_EQ(difficulty_easy.drop_chance_factor, 1.5f);
    EXPECT_EQ(difficulty_easy.wave_bonus_factor, 2.0f);
    EXPECT_EQ(difficulty_easy.garden_time_factor, 1.5f);
    EXPECT_EQ(difficulty_hard.enemy_count_factor, 2.0f);
    EXPECT_EQ(difficulty_hard.drop_chance_factor, 1.5f);  // Hard pays like Easy
    EXPECT_EQ(difficulty_hard.wave_bonus_factor, 2.0f);
    EXPECT_EQ(difficulty_hard.garden_time_factor, 0.5f);
}

class Waves : public GardenTest {
protected:
    // Prepares the wave after `completed` as wave_end would.
    void prepare_wave(int32_t wave) {
        game.wave_number = wave - 1;
        wave_prepare();
    }
    int active_lanes() {
        int n = 0;
        for (const SpawnLane& lane : game.lanes) n += lane.active;
        return n;
    }
};

TEST_F(Waves, FirstWaveOnEachDifficulty) {
    struct Case {
        const char* name;
        const Difficulty* difficulty;
        float garden_timer;
        int32_t min_count, max_count;
        int32_t bonus;
    };
    const Case cases[] = {
        {"Normal", &difficulty_normal, 90, 8, 10, 750},
        {"Easy", &difficulty_easy, 135, 4, 5, 1500},
        {"Hard", &difficulty_hard, 45, 16, 20, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        difficulty = *c.difficulty;
        bool seen[32] = {};
        static uint32_t seed;
        level_reseed_hook = [] { rng::srand(seed); };  // the draws after the level differ per seed
        for (seed = 1; seed <= 300; seed++) {
            home_tree = game_start();
            ASSERT_EQ(game.garden_timer, c.garden_timer);
            ASSERT_EQ(active_lanes(), 1);
            ASSERT_EQ(game.groups[0].state, GROUP_WAITING);
            int32_t n = game.groups[0].remaining;
            ASSERT_GE(n, c.min_count);
            ASSERT_LE(n, c.max_count);
            seen[n] = true;
            // The bag of wave 1 holds grunts only.
            ASSERT_EQ(game.groups[0].bag.count, 60u);
            for (int32_t kind : game.groups[0].bag) ASSERT_EQ(kind, ENTITY_GRUNT);
        }
        for (int32_t n = c.min_count; n <= c.max_count; n++) EXPECT_TRUE(seen[n]) << n;

        game.wave_number = 1;
        game.phase = PHASE_BATTLE;
        wave_end();
        EXPECT_EQ(game.money, 750 + c.bonus);
    }
}

// A spawn is a draw of rand() % 1001 below the rate: at 20 about 1.2 enemies a second. A
// single group of 8-10 is too few to measure that (its time varies by half), so a group of
// 600 is timed: four standard deviations of the sum of its waits are about 16 %, and a rate
// a fifth off fails.
TEST_F(Waves, GroupSpawnsTwentyIn1001PerStep) {
    game.phase = PHASE_BATTLE;
    game.wave_number = 1;
    const int32_t total = 600;
    game.groups[0].remaining = total;
    int steps = 0;
    while (game.groups[0].state != GROUP_DONE && steps < 200000) {
        battle_step(DT);
        steps++;
    }
    ASSERT_EQ(game.groups[0].state, GROUP_DONE);
    EXPECT_EQ(count_category(CAT_ENEMY), total);
    // rand() % 1001 takes the values below 736 33 times in 32768 and the rest 32 times.
    const double p = 20.0 * 33.0 / 32768.0;
    const double mean = total / p, sigma = std::sqrt(total * (1 - p)) / p;
    EXPECT_NEAR((double)steps, mean, 4 * sigma) << "about " << total / (steps / (double)STEPS_PER_SECOND) << " enemies a second";
}

TEST_F(Waves, LowRateDoublesInTheFirstSpawningStepsThenHolds) {
    // Wave 1, Normal: group 0 waits one step (delay -1 becomes 0), starts the next, and
    // then doubles 5 -> 10 -> 20.
    game.phase = PHASE_BATTLE;
    game.wave_number = 1;
    WaveGroup* group = &game.groups[0];
    EXPECT_EQ(group->rate, 5);
    battle_step(DT);
    EXPECT_EQ(group->state, GROUP_WAITING);
    EXPECT_EQ(group->delay, 0.0f);
    battle_step(DT);
    EXPECT_EQ(group->state, GROUP_SPAWNING);
    EXPECT_EQ(group->rate, 5);
    const int32_t expected_rates[] = {10, 20, 20, 20};
    for (int32_t rate : expected_rates) {
        battle_step(DT);
        EXPECT_EQ(group->rate, rate);
    }
}

TEST_F(Waves, GroupSpawnsItsWholeCountIntoActiveLanesAtAboutOnePointTwoPerSecond) {
    game.phase = PHASE_BATTLE;
    game.wave_number = 1;
    int32_t total = game.groups[0].remaining;
    int steps = 0;
    while (game.groups[0].state != GROUP_DONE && steps < 60 * 120) {
        battle_step(DT);
        steps++;
    }
    ASSERT_EQ(game.groups[0].state, GROUP_DONE);
    EXPECT_EQ(game.groups[0].remaining, 0);
    EXPECT_EQ(count_category(CAT_ENEMY), total);
    for (u64 i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        if (e.category != CAT_ENEMY) continue;
        EXPECT_EQ(e.kind, ENTITY_GRUNT);
        bool inside = false;
        for (const SpawnLane& lane : game.lanes) {
            if (!lane.active) continue;
            inside |= e.position.x >= lane.area.x && e.position.x <= lane.area.x + lane.area.w &&
                      e.position.y >= lane.area.y && e.position.y <= lane.area.y + lane.area.h;
        }
        EXPECT_TRUE(inside) << e.position.x << ", " << e.position.y;
    }
}

TEST_F(Waves, GroupWithDelayZeroStartsWithTheGroupBeforeIt) {
    prepare_wave(6);  // row 5: group 0 delay -1, group 1 delay 0, groups 2 and 3 delay 20
    ASSERT_EQ(game.wave, &wave_table[5]);
    EXPECT_EQ(active_lanes(), 8);
    game.phase = PHASE_BATTLE;
    battle_step(DT);
    EXPECT_EQ(game.groups[1].state, GROUP_SPAWNING);
    EXPECT_EQ(game.groups[0].state, GROUP_WAITING);
    battle_step(DT);
    EXPECT_EQ(game.groups[0].state, GROUP_SPAWNING);
    // Group 2's 20 s run only while group 1 is spawning.
    EXPECT_LT(game.groups[2].delay, 20.0f);
    EXPECT_EQ(game.groups[3].delay, 20.0f);  // group 2 is not spawning yet
    // Mixed bags: mask 3 is grunts and soldiers by weight 60 : 25.
    EXPECT_EQ(game.groups[1].bag.count, 85u);
}

TEST_F(Waves, GroupsAfterMinusOneWaitForAClearField) {
    prepare_wave(9);  // row 8: groups 1 and 2 have delay -1
    ASSERT_EQ(game.wave, &wave_table[8]);
    game.phase = PHASE_BATTLE;
    game.groups[0].remaining = 1;
    int steps = 0;
    while (game.groups[0].state != GROUP_DONE && steps++ < 60 * 60) battle_step(DT);
    ASSERT_EQ(game.groups[0].state, GROUP_DONE);
    ASSERT_EQ(count_category(CAT_ENEMY), 1);

    for (int i = 0; i < 120; i++) battle_step(DT);
    EXPECT_EQ(game.groups[1].state, GROUP_WAITING);  // an enemy is still alive
    EXPECT_EQ(game.groups[1].delay, -1.0f);

    // An enemy playing its death does not hold the field.
    for (u64 i = 0; i < entity_pool.items.count; i++)
        if (entity_pool.items[i].category == CAT_ENEMY) entity_pool.items[i].state = STATE_DEAD;
    battle_step(DT);
    EXPECT_EQ(game.groups[1].delay, 0.0f);
    EXPECT_EQ(game.groups[2].state, GROUP_WAITING);
    battle_step(DT);
    EXPECT_EQ(game.groups[1].state, GROUP_SPAWNING);
    EXPECT_EQ(game.groups[2].delay, -1.0f);  // waits in turn for group 1
}

TEST_F(Waves, WavesPastTheTableRepeatTheLastRowStrongerEachTime) {
    game.waves_completed = 15;
    prepare_wave(16);
    EXPECT_EQ(game.wave, &wave_table[15]);
    EXPECT_EQ(game.count_scale, 1.0f);

    // Each win pays with the scale of the wave just won, then prepares the next one.
    struct Case {
        int32_t won;
        int32_t bonus;       // 6000 times the won wave's scale
        float next_scale;    // of the wave prepared next
        int32_t min0, max0;  // its group 0: 150-160 times that scale
    };
    const Case cases[] = {{16, 6000, 1.2f, 180, 192}, {17, 7200, 1.4f, 210, 224}, {18, 8400, 1.6f, 240, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.won);
        int32_t money = game.money;
        game.wave_number = c.won;
        game.phase = PHASE_BATTLE;
        wave_end();
        EXPECT_EQ(game.money - money, c.bonus);
        EXPECT_EQ(game.wave, &wave_table[15]);
        EXPECT_FLOAT_EQ(game.count_scale, c.next_scale);
        EXPECT_FLOAT_EQ(game.bonus_scale, c.next_scale);
        EXPECT_EQ(game.garden_timer, 60.0f);
        EXPECT_GE(game.groups[0].remaining, c.min0);
        EXPECT_LE(game.groups[0].remaining, c.max0);
        EXPECT_EQ(game.groups[0].bag.count, 111u);  // every kind: 60 + 25 + 10 + 15 + 1
    }
    // Starting a new game puts the scales back.
    home_tree = game_start();
    EXPECT_EQ(game.count_scale, 1.0f);
    EXPECT_EQ(game.bonus_scale, 1.0f);
}

TEST_F(Waves, WaveIsWonWhileKilledEnemiesStillPlayTheirDeath) {
    run_events = RunEvents{};
    game.phase = PHASE_BATTLE;
    game.wave_number = 1;
    game.groups[0].remaining = 1;
    int steps = 0;
    while (game.groups[0].state != GROUP_DONE && steps++ < 60 * 60) battle_step(DT);
    ASSERT_EQ(count_category(CAT_ENEMY), 1);

    battle_step(DT);
    EXPECT_EQ(game.waves_completed, 0);  // the grunt is alive

    for (u64 i = 0; i < entity_pool.items.count; i++)
        if (entity_pool.items[i].category == CAT_ENEMY) entity_pool.items[i].state = STATE_DEAD;
    battle_step(DT);
    EXPECT_EQ(game.waves_completed, 1);
    EXPECT_EQ(game.phase, PHASE_GARDEN);
    EXPECT_EQ(game.money, 750 + 750);
    EXPECT_EQ(game.wave, &wave_table[1]);  // wave 2 is prepared
    EXPECT_EQ(game.garden_timer, 60.0f);
    EXPECT_EQ(active_lanes(), 2);
    EXPECT_TRUE(run_events.tool_unlocked);  // the bramble: the screen's banner says so
}

TEST_F(Waves, AWonWaveReportsUnlocksAfterTheRightWaves) {
    for (int32_t won = 1; won <= 20; won++) {
        game.waves_completed = won - 1;
        game.wave_number = won;
        game.phase = PHASE_BATTLE;
        game.wave = &wave_table[won <= 16 ? won - 1 : 15];
        run_events = RunEvents{};
        wave_end();
        bool unlock = won == 1 || won == 5 || won == 10 || won == 12 || won == 15 || won == 17;
        EXPECT_EQ(run_events.tool_unlocked, unlock) << won;
    }
}

TEST_F(Waves, SmallestFactorStillGivesEveryGroupAnEnemy) {
    // Easy halves every count; the table's minimum of 8 keeps each group at 4 or more, so
    // every group reaches done and every wave can end.
    difficulty = difficulty_easy;
    for (int32_t wave = 1; wave <= 16; wave++) {
        prepare_wave(wave);
        for (int g = 0; g < game.wave->group_count; g++) EXPECT_GE(game.groups[g].remaining, 4) << wave;
        EXPECT_EQ(active_lanes(), game.wave->lane_count) << wave;
    }
}

}  // namespace
