// The entity model: pool indices and reuse, queries and their edges, spawning from the type
// table, the step's order, and a death that lasts as long as its dead clip.

#include "game/sim_fixture.h"

namespace {

using Entities = SimTest;

TEST_F(Entities, PoolIndicesAreReusedAndReleaseClearsTargets) {
    entities_clear();
    EXPECT_EQ(place(ENTITY_GRUNT, 0, 0), 0u);
    EXPECT_EQ(place(ENTITY_GRUNT, 100, 0), 1u);
    EXPECT_EQ(place(ENTITY_GRUNT, 200, 0), 2u);
    at(0)->target = 1;
    at(2)->target = 1;

    entity_release(1);
    EXPECT_EQ(at(1), nullptr);
    EXPECT_EQ(at(0)->target, -1);
    EXPECT_EQ(at(2)->target, -1);

    EXPECT_EQ(place(ENTITY_DAISY, 300, 0), 1u);
    EXPECT_EQ(entity_pool.items.count, 3u);
    EXPECT_EQ(at(1)->kind, ENTITY_DAISY);

    // Invalid indices read as nothing and change nothing.
    EXPECT_EQ(at(-1), nullptr);
    EXPECT_EQ(at(3), nullptr);
    entity_release(-1);
    entity_release(99);
    entity_damage(99, 5);
    entity_kill(99);
    EXPECT_EQ(entity_pool.items.count, 3u);
}

TEST_F(Entities, SpawnCopiesTheRowInWorldUnits) {
    Entity* rocket = at(place(ENTITY_ROCKET, 10, 20));
    EXPECT_FLOAT_EQ(rocket->speed, 2304);
    EXPECT_FLOAT_EQ(rocket->range, 6400);
    EXPECT_FLOAT_EQ(rocket->radius, 76.8f);
    EXPECT_FLOAT_EQ(rocket->altitude, 128);
    EXPECT_FLOAT_EQ(rocket->size.x, 320);
    EXPECT_EQ(rocket->hit_mask, CAT_ENEMY);
    EXPECT_EQ(rocket->target, -1);
    EXPECT_EQ(rocket->state, STATE_IDLE);
    EXPECT_FLOAT_EQ(rocket->origin.x, 10);

    Entity* goliath = at(place(ENTITY_GOLIATH, 0, 0));
    EXPECT_FLOAT_EQ(goliath->radius, 281.6f);
    EXPECT_FLOAT_EQ(goliath->size.x, 1024);
    EXPECT_FLOAT_EQ(goliath->size.y, 768);
    EXPECT_EQ(goliath->state, STATE_MOVE);

    // An altitude argument replaces the row's.
    EXPECT_FLOAT_EQ(at(place(ENTITY_POLLEN, 0, 0, 7))->altitude, 7);
    EXPECT_EQ(at(place(ENTITY_BRAMBLE, 0, 0))->flags, FLAG_PASSABLE | FLAG_UNTARGETABLE | FLAG_GROUND_LAYER);
}

TEST_F(Entities, TableRowsHoldTheirStagesAndEffects) {
    struct Case {
        int32_t kind, stages;
    } cases[] = {{ENTITY_DAISY, 2}, {ENTITY_BRAMBLE, 3}, {ENTITY_HEDGE_WALL, 2}, {ENTITY_BELL_PLANT, 2},
                 {ENTITY_ROCKET_PLANT, 4}, {ENTITY_GRUNT, 0}, {ENTITY_HOME_TREE, 0}};
    for (const Case& c : cases) EXPECT_EQ(entity_stage_count(c.kind), c.stages) << c.kind;
    for (int32_t kind = ENTITY_GRUNT; kind <= ENTITY_GOLIATH; kind++) {
        EXPECT_EQ(entity_type_table[kind].category, CAT_ENEMY);
        EXPECT_STREQ(entity_type_table[kind].death_sounds[2], "splat_wet_002.wav");
        EXPECT_EQ(entity_type_table[kind].death_sounds[3], nullptr);
    }
    EXPECT_EQ(entity_type_table[ENTITY_NONE].default_state, STATE_IDLE);
    EXPECT_STREQ(entity_type_table[ENTITY_HEDGE_WALL].texture_path, "entity/hedge_wall.png");
    EXPECT_STREQ(entity_type_table[ENTITY_COIN_GOLD].anim_path, "entity/coin_gold.anm");
}

TEST_F(Entities, MissingDefaultClipLeavesNoStateAndTheFirstClip) {
    set_clips(ENTITY_DAISY, {{"phase1_idle", 0.5f, true}});
    Entity* daisy = at(place(ENTITY_DAISY, 0, 0));
    EXPECT_EQ(daisy->state, STATE_NONE);
    ASSERT_NE(daisy->anim.clip, nullptr);
    EXPECT_EQ(daisy->anim.clip, daisy->anim.group->find("phase1_idle"));
}

TEST_F(Entities, QueryBoxOverlapIsStrictOnEverySide) {
    entities_clear();
    place(ENTITY_GRUNT, 1000, 1000);  // box 256 x 256: x 872..1128, y 872..1128
    struct Case {
        float x, y, w, h;
        int64_t expect;
    } cases[] = {
        {1128, 1000, 1, 1, -1},    // on the right edge
        {1127.5f, 1000, 1, 1, 0},  // just inside it
        {871, 1000, 1, 1, -1},     // ending on the left edge
        {871.5f, 1000, 1, 1, 0},
        {1000, 1128, 1, 1, -1},    // on the bottom edge
        {1000, 871, 1, 1, -1},     // ending on the top edge
        {0, 0, 2000, 2000, 0},     // a rectangle around the whole box
    };
    for (const Case& c : cases)
        EXPECT_EQ(entity_query_box(c.x, c.y, c.w, c.h, CAT_ENEMY), c.expect) << c.x << "," << c.y;
    EXPECT_EQ(entity_query_box(1000, 1000, 1, 1, CAT_PLANT | CAT_HOME_TREE), -1);

    // Lowest index wins; dead entities still block, released ones do not.
    place(ENTITY_GRUNT, 1010, 1000);
    EXPECT_EQ(entity_query_box(1000, 1000, 1, 1, CAT_ENEMY), 0);
    at(0)->state = STATE_DEAD;
    EXPECT_EQ(entity_query_box(1000, 1000, 1, 1, CAT_ENEMY), 0);
    entity_release(0);
    EXPECT_EQ(entity_query_box(1000, 1000, 1, 1, CAT_ENEMY), 1);
}

TEST_F(Entities, TouchNeedsDistanceBelowTheRadiiSum) {
    Entity* grunt = at(place(ENTITY_GRUNT, 0, 0));  // radius 76.8
    uint64_t p = place(ENTITY_POLLEN, 102.4f, 0);   // radius 25.6
    EXPECT_FALSE(entities_touch(grunt, at(p)));
    at(p)->position.x = 102.3f;
    EXPECT_TRUE(entities_touch(grunt, at(p)));
    at(p)->state = STATE_DEAD;
    EXPECT_FALSE(entities_touch(grunt, at(p)));
}

TEST_F(Entities, FindAndFirstTouchingTakeTheLowestIndex) {
    uint64_t a = place(ENTITY_HEDGE_WALL, 500, 500);
    uint64_t b = place(ENTITY_HEDGE_WALL, 520, 500);
    EXPECT_EQ(entity_find_kind(ENTITY_HEDGE_WALL), (int64_t)a);
    EXPECT_EQ(entity_find_kind(ENTITY_HOME_TREE), tree);
    EXPECT_EQ(entity_find_kind(ENTITY_GOLIATH), -1);

    Entity* grunt = at(place(ENTITY_GRUNT, 510, 500));
    EXPECT_EQ(entity_first_touching(grunt, CAT_PLANT), (int64_t)a);
    at(a)->state = STATE_DEAD;  // dying things are no longer touched
    EXPECT_EQ(entity_first_touching(grunt, CAT_PLANT), (int64_t)b);
    grunt->state = STATE_DEAD;  // nor does a dying thing touch anything
    EXPECT_EQ(entity_first_touching(grunt, CAT_PLANT), -1);
}

TEST_F(Entities, EntitiesAppendedDuringTheStepWaitForTheNext) {
    uint64_t daisy = place_grown(ENTITY_DAISY, 1000, 1000);
    place_still(ENTITY_GRUNT, 1500, 1000);
    step();
    Entity* pollen = last_of(ENTITY_POLLEN);
    ASSERT_NE(pollen, nullptr);
    EXPECT_FLOAT_EQ(pollen->position.x, 1000);  // not moved in the step that spawned it
    step();
    EXPECT_GT(last_of(ENTITY_POLLEN)->position.x, 1000);
    EXPECT_NE(at(daisy), nullptr);
}

TEST_F(Entities, OneShotClipReturnsToTheDefaultState) {
    set_clips(ENTITY_GRUNT, {{"move", 1, true}, {"hurt", 0.25f, false}});
    uint64_t g = place_still(ENTITY_GRUNT, 0, 0, 100);
    entity_damage((int64_t)g, 1);
    EXPECT_EQ(at(g)->state, STATE_HURT);
    EXPECT_FLOAT_EQ(at(g)->hurt_timer, 0.1f);
    int back = steps_until([&] { return at(g)->state == STATE_MOVE; }, 100);
    EXPECT_GE(back, 15);
    EXPECT_LE(back, 17);
    EXPECT_LE(at(g)->hurt_timer, 0);
}

// A kill's effects (sound, kill count, coins) happen once even though the entity stays in
// the pool without health while its dead clip plays; it still blocks box queries meanwhile
// and is released in the step the clip ends.
TEST_F(Entities, DeathWithADeadClipProducesItsEffectsOnce) {
    const char* wet[] = {"splat_wet_000.wav", "splat_wet_001.wav", "splat_wet_002.wav"};
    for (const char* name : wet) install_sound(name);
    set_clips(ENTITY_GRUNT, {{"move", 1, true}, {"dead", 0.5f, false}});
    difficulty.drop_chance_factor = 5;  // 20 % x 5: every kill drops coins
    uint64_t g = place_still(ENTITY_GRUNT, 1000, 1000);

    entity_damage((int64_t)g, 6);
    EXPECT_EQ(at(g)->state, STATE_DEAD);
    EXPECT_EQ(game.kill_count, 0);  // the effects come from the step's kill
    step();
    int coins = count_category(CAT_COIN);
    EXPECT_GE(coins, 1);
    EXPECT_LE(coins, 4);

    int released = steps_until([&] { return at(g) == nullptr; }, 100);
    EXPECT_GE(released, 28);  // the 0.5 s clip, give or take the step it started in
    EXPECT_LE(released, 31);
    EXPECT_EQ(game.kill_count, 1);
    EXPECT_EQ(count_category(CAT_COIN), coins);
    EXPECT_EQ(sound_plays(wet[0]) + sound_plays(wet[1]) + sound_plays(wet[2]), 1);
}

TEST_F(Entities, DyingEntityStillBlocksQueriesUntilReleased) {
    set_clips(ENTITY_HEDGE_WALL, {{"phase0_idle", 1, true}, {"phase0_dead", 1, false}});
    uint64_t h = place(ENTITY_HEDGE_WALL, 1000, 1000);
    entity_kill((int64_t)h);
    step(30);
    EXPECT_EQ(entity_query_box(1000, 1000, 1, 1, CAT_PLANT), (int64_t)h);
    step(40);
    EXPECT_EQ(entity_query_box(1000, 1000, 1, 1, CAT_PLANT), -1);
}

TEST_F(Entities, KillWithoutADeadClipReleasesAtOnce) {
    uint64_t g = place(ENTITY_GRUNT, 1000, 1000);
    entity_kill((int64_t)g);
    EXPECT_EQ(at(g), nullptr);
    EXPECT_EQ(game.kill_count, 1);
    entity_kill((int64_t)g);  // released: nothing more
    EXPECT_EQ(game.kill_count, 1);
}

// Inside a step a release clears its followers from the step's list, not by a walk: a shot
// whose target dies, and whose slot is taken in the same step, flies straight on instead of
// homing on the newcomer. A record that already follows a free slot when the step begins (a
// hand-made run) is cleared by the step's first release, as the walk always did.
TEST_F(Entities, AReleasedTargetsSlotTakenInTheSameStepIsNotFollowed) {
    struct Case {
        const char* what;
        bool stray;  // the missile follows a slot freed before the step
    } cases[] = {{"following the dying dripper", false}, {"following a slot already free", true}};
    for (const Case& c : cases) {
        entities_clear();
        tree = (int64_t)place(ENTITY_HOME_TREE, TREE_X, TREE_Y);
        uint64_t dying = place_still(ENTITY_DRIPPER, 1000, 3000);  // released at its kill: no dead clip
        at(dying)->health = 0;
        place_grown(ENTITY_BELL_PLANT, 1000, 1000);                // fires into a free slot
        uint64_t missile = place(ENTITY_BELL_MISSILE, 1500, 2000);  // within lock range of the newcomer
        at(missile)->velocity = {896, 0};
        place_still(ENTITY_DRIPPER, 1000, 1500);                   // the bell plant's flyer
        uint64_t gone = place(ENTITY_GRUNT, 6000, 6000);
        entity_release((int64_t)gone);
        if (c.stray) at(missile)->target = (int64_t)gone;
        else entity_set_target(at(missile), (int64_t)dying);

        step();
        ASSERT_NE(at(dying), nullptr) << c.what << ": the freed slot must be taken again in the step";
        EXPECT_NE(at(dying)->kind, ENTITY_DRIPPER) << c.what;
        EXPECT_EQ(at(missile)->target, -1) << c.what;
        EXPECT_FLOAT_EQ(at(missile)->velocity.x, 896) << c.what;
        EXPECT_FLOAT_EQ(at(missile)->velocity.y, 0) << c.what;
    }
}

// A step keeps each kind's set and clips only while it runs: a set replaced between steps is
// the one the next step's spawns take.
TEST_F(Entities, ASetReplacedBetweenStepsIsTheOneTheNextStepUses) {
    uint64_t daisy = place_grown(ENTITY_DAISY, 1000, 1000);
    place_still(ENTITY_GRUNT, 1500, 1000);
    step();
    Entity* first = last_of(ENTITY_POLLEN);
    ASSERT_NE(first, nullptr);
    entity_release(first - entity_pool.items.begin());  // its set is about to be destroyed

    set_clips(ENTITY_POLLEN, {{"idle", 1, true}, {"dead", 0.5f, false}});
    AnimGroup* replaced = load_anim_group(entity_type_table[ENTITY_POLLEN].anim_path, nullptr, nullptr);
    at(daisy)->cooldown = 0;
    step();
    Entity* second = last_of(ENTITY_POLLEN);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->anim.group, replaced);
    int64_t s = second - entity_pool.items.begin();
    entity_kill(s);
    EXPECT_NE(at(s), nullptr) << "the new set's dead clip keeps the shot while it plays";
}

}  // namespace
