// Plants: growth timetable, targets, the five routines, fertilizer.

#include "game/sim_fixture.h"

namespace {

class Plants : public SimTest {
protected:
    // Steps until the plant's countdown restarts (jumps up): the time between two attacks.
    int steps_to_next_attack(uint64_t plant) {
        float previous = at(plant)->cooldown;
        return steps_until([&] {
            float now = at(plant)->cooldown;
            bool restarted = now > previous;
            previous = now;
            return restarted;
        }, 1000);
    }
};

TEST_F(Plants, DaisyGrowsThroughItsStagesOnTime) {
    uint64_t d = place(ENTITY_DAISY, 1000, 1000);
    AnimGroup* group = at(d)->anim.group;
    int first = steps_until([&] { return at(d)->growth_stage == 1; }, 2000);
    EXPECT_NEAR(first, 600, 1);  // 10 s
    EXPECT_EQ(at(d)->anim.clip, group->find("phase1_idle"));
    int second = steps_until([&] { return at(d)->growth_stage == 2; }, 2000);
    EXPECT_NEAR(first + second, 1500, 1);  // 25 s
    EXPECT_EQ(at(d)->anim.clip, group->find("phase2_idle"));
    EXPECT_TRUE(plant_fully_grown(at(d)));
    step(600);
    EXPECT_EQ(at(d)->growth_stage, 2);
    EXPECT_FLOAT_EQ(at(d)->pop, 1);
}

TEST_F(Plants, InstaGrowGainsOneStagePerStep) {
    uint64_t r = place(ENTITY_ROCKET_PLANT, 1000, 1000);
    at(r)->growth_timer = 9999;
    for (int32_t stage = 1; stage <= 4; stage++) {
        step();
        EXPECT_EQ(at(r)->growth_stage, stage);
    }
    EXPECT_TRUE(plant_fully_grown(at(r)));
    EXPECT_FALSE(plant_fully_grown(at(tree)));
}

TEST_F(Plants, TargetChoiceByRangeKindAndIndex) {
    struct Case {
        const char* what;
        int32_t plant, enemy;
        float distance;
        bool chosen;
    } cases[] = {
        {"daisy, grunt at exactly its range", ENTITY_DAISY, ENTITY_GRUNT, 1280, true},
        {"daisy, grunt just beyond", ENTITY_DAISY, ENTITY_GRUNT, 1281, false},
        {"daisy never aims at a flyer", ENTITY_DAISY, ENTITY_DRIPPER, 500, false},
        {"bell plant, dripper in range", ENTITY_BELL_PLANT, ENTITY_DRIPPER, 1792, true},
        {"bell plant never aims at a grunt", ENTITY_BELL_PLANT, ENTITY_GRUNT, 500, false},
        {"rocket plant, grunt at 2560", ENTITY_ROCKET_PLANT, ENTITY_GRUNT, 2560, true},
    };
    for (const Case& c : cases) {
        entities_clear();
        uint64_t p = place_grown(c.plant, 0, 0);
        uint64_t e = place(c.enemy, 0, c.distance);
        EXPECT_EQ(plant_choose_target(at(p), c.plant == ENTITY_BELL_PLANT), c.chosen ? (int64_t)e : -1) << c.what;
    }
    // Equal distances: the lower index; a nearer one wins over both.
    entities_clear();
    uint64_t p = place_grown(ENTITY_DAISY, 0, 0);
    uint64_t a = place(ENTITY_GRUNT, 600, 0);
    place(ENTITY_GRUNT, -600, 0);
    EXPECT_EQ(plant_choose_target(at(p), false), (int64_t)a);
    uint64_t c = place(ENTITY_GRUNT, 0, 599);
    EXPECT_EQ(plant_choose_target(at(p), false), (int64_t)c);
}

TEST_F(Plants, DaisyShootsWhenAnEnemyComesInRange) {
    // The grunt walks right along the daisy's row towards the tree.
    uint64_t d = place_grown(ENTITY_DAISY, TREE_X - 1700, TREE_Y);
    place(ENTITY_GRUNT, TREE_X - 3000, TREE_Y);
    int shot = steps_until([&] { return count_kind(ENTITY_POLLEN) > 0; }, 600);
    ASSERT_GT(shot, 0);
    // The grunt had just come within 1280 when the daisy looked (it moves after the daisy).
    float walked = 128.0f * DT * (float)(shot - 1);
    EXPECT_LE(1300 - walked, 1280);
    EXPECT_GT(1300 - walked + 128.0f * DT, 1280);
    EXPECT_NEAR(at(d)->cooldown, 2.75f - DT, 1e-4f);
}

// Eaten with an enemy in range, a daisy must not shoot its way out of its death: the attack
// clip would replace the dead one and the plant would return to idle, never released.
TEST_F(Plants, DyingDaisyNeitherShootsNorComesBack) {
    install_anim_set("entity/daisy.anm",
                     anm_text({{"phase2_idle", 1.0f, true}, {"phase2_attack", 0.3f, false}, {"phase2_dead", 0.5f, false}}));
    uint64_t d = place_grown(ENTITY_DAISY, TREE_X - 1700, TREE_Y);
    place_still(ENTITY_GRUNT, TREE_X - 2200, TREE_Y, 1000);
    entity_kill((int64_t)d);
    ASSERT_NE(at(d), nullptr) << "stays while its dead clip plays";
    ASSERT_EQ(at(d)->state, STATE_DEAD);
    int released = steps_until([&] { return !entity_get((int64_t)d) || entity_pool.items[d].kind != ENTITY_DAISY; }, 600);
    EXPECT_GT(released, 0) << "released when its dead clip ends";
    EXPECT_EQ(count_kind(ENTITY_POLLEN), 0) << "no shot from a dying plant";
}

TEST_F(Plants, DaisyIntervalAndFertilizerQuarter) {
    struct Case {
        float fertilizer, interval;
    } cases[] = {{0, 2.75f}, {100, 0.6875f}};
    for (const Case& c : cases) {
        entities_clear();
        uint64_t d = place_grown(ENTITY_DAISY, 1000, 1000);
        at(d)->fertilizer_timer = c.fertilizer;
        place_still(ENTITY_GRUNT, 1000, 1900, 1e6f);
        step();
        ASSERT_EQ(count_kind(ENTITY_POLLEN), 1);
        EXPECT_NEAR(steps_to_next_attack(d) * DT, c.interval, 2 * DT) << c.fertilizer;
    }
}

TEST_F(Plants, BrambleStrikesEveryOverlappingGruntThenRests) {
    const char* splats[] = {"splat_000.wav", "splat_001.wav", "splat_002.wav"};
    for (const char* name : splats) install_sound(name);
    uint64_t b = place(ENTITY_BRAMBLE, 1000, 1000);
    uint64_t grunts[] = {place_still(ENTITY_GRUNT, 1000, 1000), place_still(ENTITY_GRUNT, 1100, 1000),
                         place_still(ENTITY_GRUNT, 1000, 880)};
    uint64_t clear = place_still(ENTITY_GRUNT, 1000 + 128 + 77, 1000);  // circle just off the box
    uint64_t flyer = place_still(ENTITY_DRIPPER, 1000, 1000);
    step();
    for (uint64_t g : grunts) EXPECT_FLOAT_EQ(at(g)->health, 6 - 0.25f);
    EXPECT_FLOAT_EQ(at(clear)->health, 6);
    EXPECT_FLOAT_EQ(at(flyer)->health, 10);
    EXPECT_EQ(sound_plays(splats[0]) + sound_plays(splats[1]) + sound_plays(splats[2]), 3);

    step(steps_for(2) - 5);  // resting
    for (uint64_t g : grunts) EXPECT_FLOAT_EQ(at(g)->health, 6 - 0.25f);
    int again = steps_until([&] { return at(grunts[0])->health < 6 - 0.25f; }, 100);
    EXPECT_NEAR(steps_for(2) - 5 + again, 120, 2);
    for (uint64_t g : grunts) EXPECT_FLOAT_EQ(at(g)->health, 6 - 0.5f);
    EXPECT_EQ(at(b)->health, 5);  // walked over, never bitten
}

TEST_F(Plants, BrambleDamageByStageAndFertilizer) {
    const float by_stage[] = {0.25f, 0.5f, 1, 1.5f};
    for (int32_t stage = 0; stage < 4; stage++) {
        for (float fertilizer : {0.0f, 50.0f}) {
            entities_clear();
            uint64_t b = place(ENTITY_BRAMBLE, 1000, 1000);
            at(b)->growth_stage = stage;
            at(b)->fertilizer_timer = fertilizer;
            uint64_t g = place_still(ENTITY_GRUNT, 1000, 1000, 100);
            step();
            EXPECT_FLOAT_EQ(100 - at(g)->health, by_stage[stage] * (fertilizer > 0 ? 2 : 1)) << stage;
        }
    }
}

TEST_F(Plants, HedgeDamageDependsOnGrowthAndFertilizer) {
    struct Case {
        int32_t stage;
        float fertilizer, taken;
    } cases[] = {{0, 0, 4}, {1, 0, 1}, {2, 0, 0.5f}, {2, 10, 0.25f}, {0, 10, 2}};
    for (const Case& c : cases) {
        uint64_t h = place(ENTITY_HEDGE_WALL, 0, 0);
        at(h)->growth_stage = c.stage;
        at(h)->fertilizer_timer = c.fertilizer;
        entity_damage((int64_t)h, 1);
        EXPECT_FLOAT_EQ(20 - at(h)->health, c.taken) << c.stage << " " << c.fertilizer;
    }
}

TEST_F(Plants, BellPlantLaunchesHomingMissilesAtFlyers) {
    uint64_t bell = place_grown(ENTITY_BELL_PLANT, 1000, 1000);
    uint64_t dripper = place_still(ENTITY_DRIPPER, 1000, 2000, 1000);
    step();
    Entity* m = last_of(ENTITY_BELL_MISSILE);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->target, (int64_t)dripper);
    EXPECT_FLOAT_EQ(m->speed, 896);
    EXPECT_NEAR(at(bell)->cooldown, 1.5f - DT, 1e-5f);

    // Fertilized: four times as often, each missile twice as fast.
    entities_clear();
    bell = place_grown(ENTITY_BELL_PLANT, 1000, 1000);
    at(bell)->fertilizer_timer = 100;
    place_still(ENTITY_DRIPPER, 1000, 2000, 1000);
    step();
    EXPECT_FLOAT_EQ(last_of(ENTITY_BELL_MISSILE)->speed, 1792);
    EXPECT_NEAR(steps_to_next_attack(bell) * DT, 0.375f, 2 * DT);
}

TEST_F(Plants, RocketPlantFiresWhenGrownThenStartsOver) {
    install_sound("rocket.wav");
    uint64_t r = place(ENTITY_ROCKET_PLANT, 1000, 1000);
    place_still(ENTITY_GOLIATH, 1000, 3000, 1e6f);  // within 2560, survives every rocket
    int first = steps_until([&] { return count_kind(ENTITY_ROCKET) > 0; }, 5000);
    EXPECT_NEAR(first * DT, 33, 0.1f);
    EXPECT_EQ(at(r)->growth_stage, 0);
    EXPECT_EQ(at(r)->anim.clip, at(r)->anim.group->find("phase0_idle"));
    EXPECT_EQ(sound_plays("rocket.wav"), 1);

    // While fertilized it grows at twice the rate: the next rocket after half the time.
    at(r)->fertilizer_timer = 200;
    int second = steps_until([&] { return sound_plays("rocket.wav") == 2; }, 5000);
    EXPECT_NEAR(second * DT, 16.5f, 0.1f);
}

// The fertilizer runs out a little below 0; from then on the plant grows at the normal rate.
TEST_F(Plants, RocketPlantBoostEndsWithItsFertilizer) {
    struct Case {
        float fertilizer, seconds_to_stage_1;
    } cases[] = {{0, 3}, {100, 1.5f}, {-0.01f, 3}};
    for (const Case& c : cases) {
        entities_clear();
        uint64_t r = place(ENTITY_ROCKET_PLANT, 1000, 1000);
        at(r)->fertilizer_timer = c.fertilizer;
        int n = steps_until([&] { return at(r)->growth_stage == 1; }, 1000);
        EXPECT_NEAR(n * DT, c.seconds_to_stage_1, 2 * DT) << c.fertilizer;
    }
    // A real run-out: 1 s of fertilizer, then three more stages at the normal rate.
    entities_clear();
    uint64_t r = place(ENTITY_ROCKET_PLANT, 1000, 1000);
    at(r)->fertilizer_timer = 1;
    step(steps_for(1.5f));
    EXPECT_LE(at(r)->fertilizer_timer, 0);
    EXPECT_EQ(at(r)->growth_stage, 0);  // 1 s doubled + 0.5 s: 2.5 of 3 s
    int n = steps_until([&] { return at(r)->growth_stage == 1; }, 1000);
    EXPECT_NEAR(n * DT, 0.5f, 2 * DT);
    n = steps_until([&] { return at(r)->growth_stage == 2; }, 1000);
    EXPECT_NEAR(n * DT, 5, 2 * DT);
}

TEST_F(Plants, FertilizerGlowsAndFadesBackToWhite) {
    uint64_t d = place_grown(ENTITY_DAISY, 1000, 1000);
    at(d)->fertilizer_timer = 0.5f;
    step();
    EXPECT_GT(at(d)->tint.r, 1);
    EXPECT_FLOAT_EQ(at(d)->tint.a, 1);
    step(40);
    EXPECT_FLOAT_EQ(at(d)->tint.r, 1);
    EXPECT_FLOAT_EQ(at(d)->tint.b, 1);
}

}  // namespace

namespace {
// A crowd round a daisy 1500 units right of the home tree, in pool order (offsets from the
// daisy, health): each priority has its own answer, and ties go to the lower index.
TEST_F(Plants, EachTargetPriorityPicksItsEnemyFromACrowd) {
    entities_clear();
    tree = (int64_t)place(ENTITY_HOME_TREE, 0, 0);
    uint64_t p = place_grown(ENTITY_DAISY, 1500, 0);
    struct Enemy {
        int32_t kind;
        float dx, dy, health;
    };
    const Enemy crowd[] = {
        {ENTITY_GRUNT, 0, 600, 10},      // 0
        {ENTITY_GRUNT, 300, 0, 5},       // 1 the nearest
        {ENTITY_GRUNT, -800, 0, 20},     // 2 the nearest to the tree, and the strongest
        {ENTITY_GRUNT, 0, -900, 2},      // 3 the weakest
        {ENTITY_GRUNT, -1400, 0, 100},   // 4 stronger and nearer the tree, but out of range
        {ENTITY_DRIPPER, -1000, 0, 1},   // 5 weaker and nearer the tree, but flying
        {ENTITY_GRUNT, 0, 800, 20},      // 6 as strong as 2: 2 keeps it
        {ENTITY_GRUNT, 600, 0, 2},       // 7 as weak as 3: 3 keeps it
    };
    std::vector<uint64_t> at_index;
    for (const Enemy& e : crowd) at_index.push_back(place_still(e.kind, 1500 + e.dx, e.dy, e.health));
    struct Case {
        uint8_t priority;
        int chosen;  // index into crowd
    };
    const Case cases[] = {{TARGET_NEAREST, 1}, {TARGET_FIRST, 2}, {TARGET_STRONGEST, 2}, {TARGET_WEAKEST, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        at(p)->target_priority = c.priority;
        EXPECT_EQ(plant_choose_target(at(p), false), (int64_t)at_index[c.chosen]);
    }
    // The bell plant keeps to flyers whatever its priority.
    uint64_t bell = place_grown(ENTITY_BELL_PLANT, 1500, 0);
    at(bell)->target_priority = TARGET_STRONGEST;
    EXPECT_EQ(plant_choose_target(at(bell), true), (int64_t)at_index[5]);
}
}  // namespace
