// Enemies: walking straight at the tree, biting what stops them, the soldier's tarballs,
// the goliath's crushing and the dripper's climb.

#include <cmath>

#include "game/sim_fixture.h"

namespace {

using Enemies = SimTest;

// The slope is checked at every step, so a curved path fails even if it ends at the tree. The way
// is about 1803 - 435 = 1368 units, near 10.7 s at 128 units a second and well within the 2000
// steps.
TEST_F(Enemies, GruntWalksStraightToTheTreeAndBitesItDown) {
    uint64_t g = place(ENTITY_GRUNT, TREE_X - 1500, TREE_Y - 1000);
    float slope = 1000.0f / 1500.0f;
    int arrived = steps_until([&] {
        const Entity* e = at(g);
        EXPECT_NEAR((TREE_Y - e->position.y) / (TREE_X - e->position.x), slope, 1e-3f);
        return e->velocity.x == 0 && e->velocity.y == 0;
    }, 2000);
    ASSERT_GT(arrived, 0);
    // Stopped on touching the tree: distance just under the radii's sum (358.4 + 76.8).
    float d = entity_distance(at(g), at(tree));
    EXPECT_LT(d, 435.2f);
    // One step covers 128 x DT, about 2.1 units, so the grunt cannot be deeper inside the sum than
    // that when it stops.
    EXPECT_GT(d, 435.2f - 128 * DT - 0.01f);
    EXPECT_FLOAT_EQ(at(tree)->health, 99);  // the first bite comes with the stop
    EXPECT_EQ(at(g)->scale_x, 1);           // facing right, towards the tree

    // The first bite has already landed, so this wait measures one full interval between bites.
    int bite = steps_until([&] { return at(tree)->health < 99; }, 200);
    EXPECT_NEAR(bite * DT, 1.25f, 1.5f * DT);
    // 98 more bites at the same pace; the tree, earlier in the pool, is released in the next step.
    int fallen = steps_until([&] { return at(tree) == nullptr; }, 20000);
    // The tree has 98 health left here. Exact equality means that the interval may not drift by
    // even one step over all the bites: at 75 steps each, 7350 in total.
    EXPECT_EQ(fallen, 98 * bite + 1);
    EXPECT_EQ(entity_find_kind(ENTITY_HOME_TREE), -1);
}

TEST_F(Enemies, BiteIntervalByKind) {
    struct Case {
        int32_t kind;
        float interval;
    } cases[] = {{ENTITY_GRUNT, 1.25f}, {ENTITY_SOLDIER, 1.25f}, {ENTITY_BARBARIAN, 0.625f}};
    for (const Case& c : cases) {
        entities_clear();
        uint64_t hedge = place(ENTITY_HEDGE_WALL, 1000, 1000);
        at(hedge)->growth_stage = 1;  // takes bites at face value
        // Enough health to outlast every bite of the 10 seconds, for the fastest biter too.
        at(hedge)->health = 1000;
        uint64_t e = place(c.kind, 1000 - 100, 1000);
        step();
        // The count below assumes a first bite in the very first step, so a case that starts
        // without contact ends the test here.
        ASSERT_FLOAT_EQ(at(hedge)->health, 999) << c.kind;
        step(steps_for(10) - 1);
        // The added 1 is that first bite, and the 1e-3 leaves out one due exactly at 10 s:
        // floor(7.999) + 1 = 8 for 1.25, floor(15.999) + 1 = 16 for 0.625.
        EXPECT_NEAR(1000 - at(hedge)->health, std::floor(10 / c.interval - 1e-3f) + 1, 1) << c.kind;
        EXPECT_FLOAT_EQ(at(e)->velocity.x, 0);
    }
}

TEST_F(Enemies, PassableBrambleDoesNotStopAWalker) {
    uint64_t b = place(ENTITY_BRAMBLE, TREE_X - 1000, TREE_Y);
    uint64_t g = place(ENTITY_GRUNT, TREE_X - 1100, TREE_Y);
    float x0 = at(g)->position.x;
    step(steps_for(1.5f));
    // The full 192 units, from 100 before the bramble to 92 past it, show that no step was lost on
    // the way.
    EXPECT_NEAR(at(g)->position.x - x0, 128 * 1.5f, 1);
    EXPECT_FLOAT_EQ(at(b)->health, 5);
    EXPECT_LT(at(g)->health, 6);  // stung on the way
}

TEST_F(Enemies, FirstTouchingDecidesWhetherTheWalkerStops) {
    // The bramble comes first in the pool: the walker keeps walking past the hedge it touches.
    place(ENTITY_BRAMBLE, TREE_X - 1000, TREE_Y);
    // The order of these spawns is what is tested: the bramble has to get the lower index, since
    // the first touching entity is the one with the lowest.
    uint64_t hedge = place(ENTITY_HEDGE_WALL, TREE_X - 900, TREE_Y);
    uint64_t g = place(ENTITY_GRUNT, TREE_X - 1000, TREE_Y);
    step();
    EXPECT_GT(at(g)->velocity.x, 0);
    EXPECT_FLOAT_EQ(at(hedge)->health, 20);
}

TEST_F(Enemies, HurtClipStunsAWalkerButNotAFlyerOrGoliath) {
    // The clips are set before the spawns, because an entity takes its set when it is spawned.
    for (int32_t kind : {ENTITY_GRUNT, ENTITY_DRIPPER, ENTITY_GOLIATH})
        set_clips(kind, {{"move", 1, true}, {"hurt", 0.5f, false}});
    uint64_t g = place(ENTITY_GRUNT, TREE_X - 2000, TREE_Y);
    uint64_t d = place(ENTITY_DRIPPER, TREE_X + 2000, TREE_Y);
    uint64_t o = place(ENTITY_GOLIATH, TREE_X, TREE_Y + 2000);
    step();
    for (uint64_t i : {g, d, o}) entity_damage((int64_t)i, 1);
    step();
    EXPECT_FLOAT_EQ(at(g)->velocity.x, 0);
    // Each starts on a different side of the tree, so the sign that means walking on differs: the
    // dripper comes from the right, the goliath from larger y.
    EXPECT_LT(at(d)->velocity.x, 0);
    EXPECT_LT(at(o)->velocity.y, 0);
    int moving = steps_until([&] { return at(g)->velocity.x > 0; }, 100);
    EXPECT_NEAR(moving * DT, 0.5f, 3 * DT);
}

TEST_F(Enemies, SoldierThrowsAtPlantsInRangeWhileNotChewing) {
    install_sound("cough.wav");
    struct Case {
        const char* what;
        int32_t plant;
        float distance;
        bool throws;
    } cases[] = {
        {"daisy within 1024", ENTITY_DAISY, 1024, true},
        {"daisy beyond", ENTITY_DAISY, 1025, false},
        {"bramble is never a target", ENTITY_BRAMBLE, 500, false},
    };
    for (const Case& c : cases) {
        entities_clear();
        uint64_t p = place(c.plant, 1000, 1000);
        // The soldier must not walk, or the distance would no longer be the one under test. 1024
        // throws and 1025 does not, so the limit itself is in range.
        uint64_t s = place_still(ENTITY_SOLDIER, 1000 + c.distance, 1000);
        step();
        EXPECT_EQ(count_kind(ENTITY_TARBALL), c.throws ? 1 : 0) << c.what;
        if (!c.throws) continue;
        // The throw sets 2.5 and the same step already counts one DT off.
        EXPECT_NEAR(at(s)->cooldown2, 2.5f - DT, 1e-5f);
        EXPECT_LT(last_of(ENTITY_TARBALL)->velocity.x, 0);  // thrown at the plant
        EXPECT_GT(sound_plays("cough.wav"), 0);
        // Every 2.5 s: the countdown restarts from 2.5 again.
        float previous = at(s)->cooldown2;
        // The countdown falls from step to step, so a rise can only mean that a new throw has
        // restarted it.
        int next = steps_until([&] {
            bool restarted = at(s)->cooldown2 > previous;
            previous = at(s)->cooldown2;
            return restarted;
        }, 400);
        EXPECT_NEAR(next * DT, 2.5f, 2 * DT);
        EXPECT_LT(at(p)->health, 5);  // struck meanwhile
    }

    // Chewing a hedge: no throws at the daisy in range.
    entities_clear();
    place(ENTITY_DAISY, 1000, 1000);
    uint64_t hedge = place(ENTITY_HEDGE_WALL, 1600, 1000);
    // Raised from 20 so that the hedge lasts and the soldier keeps chewing. The daisy is 700 away,
    // well inside the 1024, so range is not what prevents a throw.
    at(hedge)->health = 1000;
    place_still(ENTITY_SOLDIER, 1700, 1000);
    step(steps_for(6));
    EXPECT_EQ(count_kind(ENTITY_TARBALL), 0);
    EXPECT_LT(at(hedge)->health, 1000);
}

TEST_F(Enemies, GoliathCrushesOnePlantPerStepAndOnlyBitesTheTree) {
    install_sound("squish.wav");
    uint64_t o = place(ENTITY_GOLIATH, TREE_X - 1500, TREE_Y);
    uint64_t hedges[] = {place(ENTITY_HEDGE_WALL, TREE_X - 1500, TREE_Y - 100),
                         place(ENTITY_HEDGE_WALL, TREE_X - 1400, TREE_Y),
                         place(ENTITY_BRAMBLE, TREE_X - 1500, TREE_Y + 100)};
    // All three plants are within reach from the start, yet the count must go 2, 1, 0: one is
    // crushed in each step.
    for (int n = 1; n <= 3; n++) {
        step();
        EXPECT_EQ(count_category(CAT_PLANT), 3 - n);
        EXPECT_GT(at(o)->velocity.x, 0);  // never stopped by plants
    }
    EXPECT_EQ(sound_plays("squish.wav"), 3);
    (void)hedges;

    int stopped = steps_until([&] { return at(o)->velocity.x == 0; }, 60 * 60);
    ASSERT_GT(stopped, 0);
    // One goliath bite takes 5 from the tree's 100, and as with the grunt the first comes with the
    // stop.
    EXPECT_FLOAT_EQ(at(tree)->health, 95);
    int bite = steps_until([&] { return at(tree)->health < 95; }, 400);
    EXPECT_NEAR(bite * DT, 2, 1.5f * DT);
}

TEST_F(Enemies, DripperClimbsAndBitesOnlyTheTree) {
    uint64_t d = place(ENTITY_DRIPPER, TREE_X - 1500, TREE_Y);
    uint64_t hedge = place(ENTITY_HEDGE_WALL, TREE_X - 1450, TREE_Y);
    step();
    // Two parts add up: a swing of 64 x sin(1.5 t) and a climb to 512 at 0.15 of the height per
    // second.
    EXPECT_NEAR(at(d)->altitude, 64 * sinf(1.5f * DT) + 512 * 0.15f * DT, 1e-3f);
    step(steps_for(6.67f));
    // For this kind cooldown2 holds the progress of the climb. It is full after 1 / 0.15 = 6.67 s
    // and stays at 1, leaving only the swing of 64 around 512.
    EXPECT_FLOAT_EQ(at(d)->cooldown2, 1);
    EXPECT_GE(at(d)->altitude, 512 - 64);
    EXPECT_LE(at(d)->altitude, 512 + 64);
    EXPECT_FLOAT_EQ(at(hedge)->health, 20);  // flown over

    // The stop comes although the dripper is high above the ground: its altitude does not keep it
    // from reaching the tree.
    int stopped = steps_until([&] { return at(d)->velocity.x == 0; }, 60 * 60);
    ASSERT_GT(stopped, 0);
    EXPECT_FLOAT_EQ(at(tree)->health, 99);
    int bite = steps_until([&] { return at(tree)->health < 99; }, 400);
    EXPECT_NEAR(bite * DT, 1.25f, 1.5f * DT);
}

}  // namespace
