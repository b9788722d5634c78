// Projectiles, damage, kills and explosions.

#include <cmath>

#include "game/sim_fixture.h"

namespace {

// Adds the three splat sounds to SimTest. A hit plays one of the three, so splat_plays() sums them
// and the tests need not know which one was picked.
class Projectiles : public SimTest {
protected:
    const char* splats[3] = {"splat_000.wav", "splat_001.wav", "splat_002.wav"};
    int splat_plays() { return sound_plays(splats[0]) + sound_plays(splats[1]) + sound_plays(splats[2]); }
};

TEST_F(Projectiles, PollenStrikesAGruntForTwoAndThreeKillIt) {
    for (const char* name : splats) install_sound(name);
    uint64_t g = place_still(ENTITY_GRUNT, 2000, 1000);
    // The grunt stands 1000 units to the right in the same row, so the whole launch speed lies in
    // x. Pollen gets its course here and keeps no target afterwards, hence the -1 below.
    Entity* pollen = spawn_projectile(ENTITY_POLLEN, 1000, 1000, (int64_t)g);
    EXPECT_FLOAT_EQ(pollen->velocity.x, 1280);
    EXPECT_FLOAT_EQ(pollen->velocity.y, 0);
    EXPECT_FLOAT_EQ(pollen->altitude, 128);
    EXPECT_EQ(pollen->target, -1);

    int struck = steps_until([&] { return at(g)->health < 6; }, 120);
    EXPECT_NEAR(struck * DT, 0.70f, 0.05f);  // 897.6 units closed at 1280 per second
    EXPECT_FLOAT_EQ(at(g)->health, 4);
    EXPECT_EQ(count_kind(ENTITY_POLLEN), 0);
    EXPECT_EQ(splat_plays(), 1);

    // The grunt has 4 health left and each hit takes 2, so these two bring it to exactly 0. The 60
    // steps are one second, enough for the 0.70 s flight and the kill.
    for (int k = 0; k < 2; k++) spawn_projectile(ENTITY_POLLEN, 1000, 1000, (int64_t)g);
    step(60);
    EXPECT_EQ(at(g), nullptr);
    EXPECT_EQ(game.kill_count, 1);
}

TEST_F(Projectiles, StrayPollenFliesItsRangeThenSinksAndSplats) {
    for (const char* name : splats) install_sound(name);
    uint64_t g = place_still(ENTITY_GRUNT, 6000, 1000);
    // The shot must be spawned while the grunt still exists, because its course is worked out from
    // the target's position at launch.
    spawn_projectile(ENTITY_POLLEN, 1000, 1000, (int64_t)g);
    entity_release((int64_t)g);  // the target leaves: the shot flies on
    // The pollen was spawned after the grunt, so it is the last item in the pool. Take the index
    // before anything else spawns.
    uint64_t p = entity_pool.items.count - 1;

    int sinking = steps_until([&] { return at(p)->altitude < 128; }, 200);
    // The step that first shows a lower altitude also moved the shot by 1280 * DT, about 21.3
    // units, so the checks take that step off again. 1536 units are exactly 72 such steps, and the
    // half unit of slack absorbs float rounding at that boundary.
    float flown = at(p)->position.x - 1000;
    EXPECT_GE(flown - 1280 * DT, 1536 - 0.5f);  // still at launch height until the range was flown
    EXPECT_LT(flown - 1280 * DT, 1536 + 1280 * DT);
    // The position cannot be read once the shot is released, so the predicate keeps the last x it
    // saw alive. Sinking 128 units at 300 per second takes about 0.43 s, which carries the shot
    // some 546 units past its 1536.
    float last_x = 0;
    int landed = steps_until([&] {
        if (!at(p)) return true;
        last_x = at(p)->position.x;
        return false;
    }, 200);
    EXPECT_NEAR(landed * DT, 128.0f / 300, 2 * DT);  // sinking at 300 per second, still moving
    EXPECT_NEAR(last_x - 1000, 1536 + 1280 * 128.0f / 300, 2 * 1280 * DT);
    EXPECT_EQ(splat_plays(), 1);
    (void)sinking;
}

TEST_F(Projectiles, TarballStrikesPlantsButNeverTheTreeOrABramble) {
    // Aimed straight through the tree and through a bramble: both unharmed, the shot flies on.
    uint64_t bramble = place(ENTITY_BRAMBLE, TREE_X - 600, TREE_Y - 800);
    spawn_projectile(ENTITY_TARBALL, TREE_X - 700, TREE_Y, tree);
    // Starts 400 units from the bramble in the same column, well away from the first tarball's
    // row, so the two shots cannot be confused. Both still being in the pool after the 60 steps
    // shows that neither was used up by a strike.
    spawn_projectile(ENTITY_TARBALL, TREE_X - 600, TREE_Y - 1200, (int64_t)bramble);
    step(60);
    EXPECT_FLOAT_EQ(at(tree)->health, 100);
    EXPECT_FLOAT_EQ(at(bramble)->health, 5);
    EXPECT_EQ(count_kind(ENTITY_TARBALL), 2);

    uint64_t daisy = place(ENTITY_DAISY, 1000, 1000);
    spawn_projectile(ENTITY_TARBALL, 1500, 1000, (int64_t)daisy);
    step(60);
    EXPECT_FLOAT_EQ(at(daisy)->health, 4);
}

TEST_F(Projectiles, StruckProjectileIsDeadAndStrikesNothingElse) {
    // The one second dead clip keeps the struck pollen in the pool, so its state can be read and
    // the ten further steps run while it is still there. Without a dead clip it would be released
    // at once and the second half would test nothing.
    set_clips(ENTITY_POLLEN, {{"idle", 1, true}, {"dead", 1, false}});
    uint64_t a = place_still(ENTITY_GRUNT, 1000, 1000);
    uint64_t b = place_still(ENTITY_GRUNT, 1010, 1000);
    // Five units from each grunt, so it touches both in the same step. Only the grunt with the
    // lower index is struck: 6 - 2 = 4.
    uint64_t p = place(ENTITY_POLLEN, 1005, 1000);
    step();
    EXPECT_FLOAT_EQ(at(a)->health, 4);
    EXPECT_FLOAT_EQ(at(b)->health, 6);
    EXPECT_EQ(at(p)->state, STATE_DEAD);
    step(10);
    EXPECT_FLOAT_EQ(at(b)->health, 6);
}

TEST_F(Projectiles, FlyingContactCountsTheAltitude) {
    uint64_t d = place_still(ENTITY_DRIPPER, 1000, 1000);
    at(d)->cooldown2 = 1;  // cruising: 512 up, give or take its hover
    uint64_t low = place(ENTITY_POLLEN, 1000, 1000);  // 128 up: passes beneath
    step();
    EXPECT_FLOAT_EQ(at(d)->health, 10);
    EXPECT_NE(at(low), nullptr);
    // Same spot, but launched at the dripper's present altitude, so only the height differs from
    // the shot that missed. One hit takes 10 to 8.
    uint64_t high = place(ENTITY_POLLEN, 1000, 1000, at(d)->altitude);
    step();
    EXPECT_FLOAT_EQ(at(d)->health, 8);
    EXPECT_EQ(at(high), nullptr);
}

TEST_F(Projectiles, BellMissileLosesItsLockBeyondRangeAndFliesOn) {
    struct Case {
        float distance;
        bool keeps_lock;
    } cases[] = {{1817.5f, true}, {1817.6f, false}, {2500, false}};
    for (const Case& c : cases) {
        entities_clear();
        uint64_t d = place_still(ENTITY_DRIPPER, 1000 + c.distance, 1000);
        Entity* m = spawn_projectile(ENTITY_BELL_MISSILE, 1000, 1000, (int64_t)d);
        m->target = (int64_t)d;
        uint64_t mi = entity_pool.items.count - 1;
        // Called directly instead of through step(), so the dripper cannot move before the
        // distance is measured.
        bell_missile_update(m, mi, DT);
        EXPECT_EQ(at(mi)->target, c.keeps_lock ? (int64_t)d : -1) << c.distance;
    }

    // A missile whose target dies keeps its course, then falls after 2304 units.
    entities_clear();
    // Off to the side as well as ahead, so both parts of the velocity are non-zero and the course
    // check covers each of them.
    uint64_t d = place_still(ENTITY_DRIPPER, 2000, 1500);
    Entity* m = spawn_projectile(ENTITY_BELL_MISSILE, 1000, 1000, (int64_t)d);
    m->target = (int64_t)d;
    uint64_t mi = entity_pool.items.count - 1;
    step(5);
    Vec2 course = at(mi)->velocity;
    entity_kill((int64_t)d);
    // Checked before any further step: entity_kill itself must clear the lock, so the missile does
    // not hold the index of a dead enemy.
    EXPECT_EQ(at(mi)->target, -1);
    float flown = 0;
    int gone = steps_until([&] {
        if (!at(mi)) return true;
        EXPECT_FLOAT_EQ(at(mi)->velocity.x, course.x);
        EXPECT_FLOAT_EQ(at(mi)->velocity.y, course.y);
        Vec2 o = at(mi)->origin, p = at(mi)->position;
        // Straight distance from the launch point, updated only while the missile exists, so it
        // ends as the last distance seen before the release.
        flown = sqrtf((p.x - o.x) * (p.x - o.x) + (p.y - o.y) * (p.y - o.y));
        return false;
    }, 400);
    ASSERT_GT(gone, 0);
    EXPECT_GT(flown, 2304);
}

// Damage falls in a straight line from 150 at the centre to 0 at 640 units: at 320 it is (1 - 320
// / 640) * 150 = 75. The 700 case shows that it does not turn negative and heal, and the dripper
// shows that flyers are hurt like walkers.
TEST_F(Projectiles, ExplosionFallsOffWithDistance) {
    install_sound("explosion.wav");
    struct Case {
        int32_t kind;
        float dx, taken;
    } cases[] = {
        {ENTITY_GOLIATH, 0, 150}, {ENTITY_GOLIATH, 320, 75}, {ENTITY_DRIPPER, -320, 75},
        {ENTITY_GOLIATH, 640, 0}, {ENTITY_GOLIATH, 700, 0},
    };
    uint64_t e[std::size(cases)];
    for (size_t k = 0; k < std::size(cases); k++) e[k] = place_still(cases[k].kind, 2000 + cases[k].dx, 2000, 1000);
    // With a dead clip the dying grunt stays in the pool during the blast. At 100 units it would
    // otherwise lose about 127 health.
    set_clips(ENTITY_GRUNT, {{"move", 1, true}, {"dead", 1, false}});
    uint64_t dying = place_still(ENTITY_GRUNT, 2100, 2000);
    at(dying)->health = 0;
    at(dying)->state = STATE_DEAD;
    uint64_t blast = place(ENTITY_EXPLOSION, 2000, 2000);
    step();
    for (size_t k = 0; k < std::size(cases); k++)
        EXPECT_NEAR(1000 - at(e[k])->health, cases[k].taken, 1e-3f) << cases[k].dx;
    EXPECT_FLOAT_EQ(at(dying)->health, 0);  // a dead enemy takes nothing more
    EXPECT_EQ(at(blast), nullptr);          // one update, then its (missing) dead clip: gone
    step(5);
    EXPECT_EQ(sound_plays("explosion.wav"), 1);
}

TEST_F(Projectiles, RocketStrikesThenItsExplosionHurtsOnce) {
    uint64_t goliath = place_still(ENTITY_GOLIATH, 3000, 1000, 1000);
    uint64_t grunt = place_still(ENTITY_GRUNT, 3000, 1300);
    spawn_projectile(ENTITY_ROCKET, 1000, 1000, (int64_t)goliath);
    int struck = steps_until([&] { return at(goliath)->health < 1000; }, 200);
    ASSERT_GT(struck, 0);
    // Only the rocket's own 40 so far. The explosion exists at the end of this step but has not
    // had its update, which lets the test measure the two damages apart.
    EXPECT_FLOAT_EQ(at(goliath)->health, 960);
    EXPECT_EQ(count_kind(ENTITY_ROCKET), 0);
    ASSERT_EQ(count_kind(ENTITY_EXPLOSION), 1);
    // Copied now, because the explosion is released after its single update and the distance is
    // still needed.
    Vec2 blast = last_of(ENTITY_EXPLOSION)->position;

    step();  // the explosion's update
    // The blast sits where the rocket struck, short of the goliath's centre. The grunt's 467 units
    // with its 300 sideways put that at about 358, so the goliath loses roughly (1 - 358 / 640) *
    // 150 = 66.
    float d = sqrtf((blast.x - 3000) * (blast.x - 3000) + (blast.y - 1000) * (blast.y - 1000));
    EXPECT_NEAR(960 - at(goliath)->health, (1 - d / 640) * 150, 1e-2f);
    ASSERT_NE(at(grunt), nullptr);  // 467 from the blast: 40 damage, dying
    EXPECT_EQ(at(grunt)->state, STATE_DEAD);
    step();  // its kill comes in its own turn of the next step
    EXPECT_EQ(at(grunt), nullptr);
    EXPECT_EQ(game.kill_count, 1);
    float after = at(goliath)->health;
    step(60);
    EXPECT_FLOAT_EQ(at(goliath)->health, after);

    // A rocket that flies its whole range vanishes without an explosion.
    entities_clear();
    // Placed beyond the rocket's 6400 range so that nothing is struck on the way. At 2304 per
    // second the flight lasts about 2.78 s, or 167 steps, well inside the limit of 400.
    uint64_t far = place_still(ENTITY_GRUNT, 1000 + 9000, 1000);
    spawn_projectile(ENTITY_ROCKET, 1000, 1000, (int64_t)far);
    int spent = steps_until([&] { return count_kind(ENTITY_ROCKET) == 0; }, 400);
    EXPECT_NEAR(spent * DT, 6400.0f / 2304, 2 * DT);
    EXPECT_EQ(count_kind(ENTITY_EXPLOSION), 0);
}

TEST_F(Projectiles, RocketFacesItsFlight) {
    uint64_t g = place_still(ENTITY_GRUNT, 0, 1000);
    Entity* r = spawn_projectile(ENTITY_ROCKET, 3000, 1000, (int64_t)g);
    uint64_t ri = entity_pool.items.count - 1;
    rocket_update(r, ri, DT);
    EXPECT_FLOAT_EQ(at(ri)->scale_y, -1);  // leftwards: mirrored so it stays upright
    // Plus and minus pi point the same way, but the comparison accepts only the negative one, so a
    // change in how the angle is computed can fail here without looking different.
    EXPECT_NEAR(at(ri)->angle, -3.14159265f, 1e-5f);
}

TEST_F(Projectiles, ExplosionKillingSeveralCountsEachOnce) {
    // Each kill waits for this half second clip, so the grunts lie dead in the pool for several
    // steps and a kill counted per step would show. Even at 300 units the blast does about 80
    // damage against 6 health.
    set_clips(ENTITY_GRUNT, {{"move", 1, true}, {"dead", 0.5f, false}});
    for (float dx : {100.0f, 200.0f, 300.0f}) place_still(ENTITY_GRUNT, 2000 + dx, 2000);
    place(ENTITY_EXPLOSION, 2000, 2000);
    step(60);
    EXPECT_EQ(game.kill_count, 3);
    EXPECT_EQ(count_category(CAT_ENEMY), 0);
}

}  // namespace
