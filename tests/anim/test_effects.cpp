// Particles and decals: spawning by kind, the record cap with index reuse, the kinds'
// motion and the decals' life and fade. Headless: the sets are parsed from text and the
// sheets stay unset, so nothing here touches GL.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "anim/effects.h"
#include "core/random.h"
#include "core/step.h"

namespace {

// Particles and decals are spawned from two small text sets, stepped at the fixed rate, and judged
// by the records left in their pools. The pools, animation groups, routine tables and random state
// are globals, so the fixture sets them up and takes them down around each test. A spawn finds its
// kind's clip, then appends a record or takes a freed index; the update functions age the records
// and put the indices of ended ones into a free set. Ended records stay in the array, so
// items.count is not the number still showing.
const float STEP = STEP_SECONDS;

// tar_explosion and smoke_loop are the plain kinds, one ending with its clip and one looping; the
// other three have routines of their own. The five frames of sparkle leave it three possible
// starting frames.
const char* particle_set =
    "BEGINANIM\nNAME tar_explosion\nCLIP 0 0 16 16 0.1\nCLIP 16 0 16 16 0.1\nCLIP 32 0 16 16 0.1\nENDANIM\n"
    "BEGINANIM\nNAME smoke_loop\nLOOP\nCLIP 0 16 16 16 0.1\nCLIP 16 16 16 16 0.1\nENDANIM\n"
    "BEGINANIM\nNAME tar_blobs_small\nCLIP 0 32 8 8 0.1\nCLIP 8 32 8 8 0.1\nCLIP 16 32 8 8 0.1\nENDANIM\n"
    "BEGINANIM\nNAME tar_drips\nCLIP 0 40 8 8 0.1\nCLIP 8 40 8 8 0.1\nENDANIM\n"
    "BEGINANIM\nNAME sparkle\nCLIP 0 48 8 8 0.1\nCLIP 8 48 8 8 0.1\nCLIP 16 48 8 8 0.1\nCLIP 24 48 8 8 0.1\n"
    "CLIP 32 48 8 8 0.1\nENDANIM\n";
// Each CLIP line of a decal kind is one still shape to choose from, not a step in time, so the
// durations are 0.
const char* decal_set =
    "BEGINANIM\nNAME tar_splat_small\nCLIP 0 0 32 32 0\nCLIP 32 0 32 32 0\nCLIP 64 0 32 32 0\nENDANIM\n"
    "BEGINANIM\nNAME tar_splat_large\nCLIP 0 32 64 64 0\nENDANIM\n";

class EffectsTest : public testing::Test {
  protected:
    void SetUp() override {
        particle_group = parse_anim_group(particle_set, strlen(particle_set));
        decal_group = parse_anim_group(decal_set, strlen(decal_set));
        particle_tables_init();
        effects_clear();
        // A fixed seed makes the random choices the same on every run.
        rng::srand(12345);
    }
    void TearDown() override {
        // The records go first because particles hold pointers to their group and clip.
        effects_free();
        anim_group_destroy(particle_group);
        anim_group_destroy(decal_group);
        // The globals outlive the test, so they are not left pointing at destroyed groups.
        particle_group = decal_group = nullptr;
    }

    static u64 alive_particles() {
        u64 n = 0;
        for (const Particle& p : particle_pool.items) n += p.alive;
        return n;
    }
    // Tells decals still showing from faded ones, whose records remain in items.
    static u64 live_decals() {
        u64 n = 0;
        for (const Decal& d : decal_pool.items) n += d.alpha > 0.0f;
        return n;
    }
};

TEST_F(EffectsTest, UnknownKindSpawnsNothingAndDrawsNoRandomNumbers) {
    uint32_t state = rng::state();
    particle_spawn("no_such_kind", 1, 2, 3);
    decal_spawn("no_such_kind", 1, 2, 8, 10);
    decal_spawn("tar_explosion", 1, 2, 8, 10);  // a particle kind is no decal kind
    particle_spawn(nullptr, 1, 2, 3);            // a type row without an effect
    decal_spawn(nullptr, 1, 2, 8, 10);
    EXPECT_EQ(particle_pool.items.count, 0u);
    EXPECT_EQ(decal_pool.items.count, 0u);
    // A failed spawn must not use up a random number, or an unknown kind would shift every later
    // choice made from the same seed.
    EXPECT_EQ(rng::state(), state);
}

TEST_F(EffectsTest, SpawnBuildsTheRecordFromTheKindsClip) {
    particle_spawn("tar_explosion", 10, 20, 5);
    ASSERT_EQ(particle_pool.items.count, 1u);
    const Particle& p = particle_pool.items[0];
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 20.0f);
    EXPECT_EQ(p.z, 5.0f);
    EXPECT_EQ(p.vx, 0.0f);
    EXPECT_EQ(p.scale, 1.0f);
    EXPECT_EQ(p.color.a, 1.0f);
    EXPECT_EQ(p.anim.group, particle_group);
    EXPECT_EQ(p.anim.clip, particle_group->find("tar_explosion"));
    EXPECT_TRUE(p.update_fn == nullptr);
    EXPECT_EQ(p.alive, 1);
    // This append may move the array, so the reference p is not used after it.
    particle_spawn("sparkle", 0, 0, 0);
    // The routine is copied from the table into the record at spawn; a kind without an entry gets
    // null, as above.
    EXPECT_EQ(particle_pool.items[1].update_fn, *particle_update_table.find("sparkle"));
}

TEST_F(EffectsTest, CapDropsSilentlyAndFreedIndexIsReused) {
    // Looping particles never end by themselves, so these slots stay taken and only the last one
    // can become free.
    for (int i = 0; i < EFFECTS_MAX_RECORDS - 1; i++) particle_spawn("smoke_loop", 0, 0, 0);
    particle_spawn("tar_explosion", 7, 7, 0);  // the last slot holds the one that will die
    testing::internal::CaptureStdout();
    particle_spawn("smoke_loop", 1, 1, 0);
    // Reaching the cap is normal in play, so the extra spawn is dropped without a printed line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(particle_pool.items.count, (u64)EFFECTS_MAX_RECORDS);

    // 20 steps are 0.33 s, just past the explosion's 0.3 s.
    for (int i = 0; i < 20; i++) particles_update(STEP);  // the one-shot explosion ends
    const u64 last = EFFECTS_MAX_RECORDS - 1;
    EXPECT_FALSE(particle_pool.items[last].alive);
    EXPECT_TRUE(particle_pool.free_set.contains(last));

    particle_spawn("smoke_loop", 3, 4, 0);
    EXPECT_EQ(particle_pool.items.count, (u64)EFFECTS_MAX_RECORDS);
    EXPECT_TRUE(particle_pool.items[last].alive);
    EXPECT_EQ(particle_pool.items[last].x, 3.0f);
    // Taking the index must also remove it from the free set, or a later spawn would overwrite
    // this live particle.
    EXPECT_EQ(particle_pool.free_set.count, 0u);
}

TEST_F(EffectsTest, DecalCapDropsAndFreedIndexIsReused) {
    for (int i = 0; i < EFFECTS_MAX_RECORDS - 1; i++) decal_spawn("tar_splat_small", 0, 0, 100, 100);
    // A life of 0.5 s and the one-second fade end at about 1.5 s, while the other decals last 100
    // s.
    decal_spawn("tar_splat_small", 5, 5, 0.5f, 0.5f);
    decal_spawn("tar_splat_large", 1, 1, 100, 100);
    EXPECT_EQ(decal_pool.items.count, (u64)EFFECTS_MAX_RECORDS);

    for (int i = 0; i < 100; i++) decals_update(STEP);  // 1.67 s: the short one has faded
    const u64 last = EFFECTS_MAX_RECORDS - 1;
    EXPECT_TRUE(decal_pool.free_set.contains(last));
    decal_spawn("tar_splat_large", 9, 9, 100, 100);
    EXPECT_EQ(decal_pool.items.count, (u64)EFFECTS_MAX_RECORDS);
    EXPECT_EQ(decal_pool.items[last].x, 9.0f);
    // The previous decal left this record faded, so reuse has to set its alpha again.
    EXPECT_EQ(decal_pool.items[last].alpha, 1.0f);
}

TEST_F(EffectsTest, OneShotKindWithoutRoutinesDiesAfterItsClipLoopingKindLivesOn) {
    particle_spawn("tar_explosion", 0, 0, 0);  // 3 frames of 0.1 s
    particle_spawn("smoke_loop", 0, 0, 0);
    int steps = 0;
    // The step limit turns a particle that never dies into a failed check, not an endless loop.
    while (particle_pool.items[0].alive && steps < 1000) {
        particles_update(STEP);
        steps++;
    }
    // The end can fall a step away from 0.3 s because time moves in whole steps and float sums
    // round.
    EXPECT_NEAR(steps * STEP, 0.3f, 1.5f * STEP);
    EXPECT_EQ(particle_pool.items[0].anim.frame, 2u);  // it ended showing its last frame
    EXPECT_TRUE(particle_pool.free_set.contains(0));
    // 600 steps are 10 s, or 50 rounds of the 0.2 s loop.
    for (int i = 0; i < 600; i++) particles_update(STEP);
    EXPECT_TRUE(particle_pool.items[1].alive);
    EXPECT_FALSE(particle_pool.free_set.contains(1));
}

TEST_F(EffectsTest, BurstSpawnsBetweenTheCountsInsideTheRectangle) {
    // The two counts may come in either order, and both are included in the range.
    for (auto counts : {std::pair{3, 5}, std::pair{5, 3}}) {
        std::set<u64> seen;
        for (int i = 0; i < 200; i++) {
            effects_clear();
            // The arguments after the kind are x, y, z, then width and height: 50 by 20 from (100,
            // 200) reaches (150, 220).
            particle_burst("smoke_loop", 100, 200, 7, 50, 20, counts.first, counts.second);
            seen.insert(particle_pool.items.count);
            for (const Particle& p : particle_pool.items) {
                EXPECT_TRUE(p.x >= 100 && p.x <= 150 && p.y >= 200 && p.y <= 220) << p.x << ", " << p.y;
                EXPECT_EQ(p.z, 7.0f);
            }
        }
        // With 200 tries each possible count should turn up, so this also shows that both ends are
        // reached.
        EXPECT_EQ(seen, (std::set<u64>{3, 4, 5}));
    }
    effects_clear();
    // A rectangle without size puts the particle exactly on its corner.
    particle_burst("smoke_loop", 30, 40, 0, 0, 0, 1, 1);
    ASSERT_EQ(particle_pool.items.count, 1u);
    EXPECT_EQ(particle_pool.items[0].x, 30.0f);
    EXPECT_EQ(particle_pool.items[0].y, 40.0f);
}

TEST_F(EffectsTest, ScatterSpawnsBetweenTheCountsWithLivesInRange) {
    std::set<u64> seen;
    for (int i = 0; i < 200; i++) {
        effects_clear();
        // The rectangle starts at (-10, -10) and is 20 wide and high, so it ends at 10. Then come
        // the counts, 1 to 5, and the life in seconds, 8 to 10.
        decal_scatter("tar_splat_small", -10, -10, 20, 20, 1, 5, 8, 10);
        seen.insert(decal_pool.items.count);
        for (const Decal& d : decal_pool.items) {
            EXPECT_TRUE(d.x >= -10 && d.x <= 10 && d.y >= -10 && d.y <= 10);
            EXPECT_TRUE(d.life >= 8 && d.life <= 10) << d.life;
            EXPECT_TRUE(d.scale >= 0.5f && d.scale <= 1.0f) << d.scale;
            EXPECT_EQ(d.source.w, 32.0f);
            // These are the x positions of the kind's three shapes; each decal shows one of them.
            EXPECT_TRUE(d.source.x == 0 || d.source.x == 32 || d.source.x == 64);
        }
    }
    EXPECT_EQ(seen, (std::set<u64>{1, 2, 3, 4, 5}));
}

TEST_F(EffectsTest, DecalShowsFullyForItsLifeThenFadesOverOneSecond) {
    decal_spawn("tar_splat_small", 0, 0, 8, 8);
    ASSERT_EQ(decal_pool.items[0].life, 8.0f);
    int step = 0;
    for (; step < 470; step++) decals_update(STEP);  // 7.83 s
    EXPECT_EQ(decal_pool.items[0].alpha, 1.0f);
    for (; step < 510; step++) decals_update(STEP);  // 8.5 s
    // Half a second into the fade, alpha is 1 - 0.5 = 0.5, give or take two steps.
    EXPECT_NEAR(decal_pool.items[0].alpha, 0.5f, 2 * STEP);
    // A fading decal still owns its index; it is released only once alpha has reached 0.
    EXPECT_FALSE(decal_pool.free_set.contains(0));
    for (; step < 545; step++) decals_update(STEP);  // 9.08 s
    EXPECT_LE(decal_pool.items[0].alpha, 0.0f);
    EXPECT_TRUE(decal_pool.free_set.contains(0));
    EXPECT_EQ(live_decals(), 0u);
}

TEST_F(EffectsTest, TarBlobRisesFallsAndLeavesASplat) {
    for (uint32_t seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        effects_clear();
        rng::srand(seed);
        particle_spawn("tar_blobs_small", 500, 600, 0);
        ASSERT_EQ(particle_pool.items.count, 1u);
        // A copy, not a reference, because the updates below change the record and the checks need
        // its starting values.
        const Particle start = particle_pool.items[0];
        EXPECT_TRUE(start.z >= 25 && start.z <= 100) << start.z;
        EXPECT_TRUE(start.vz >= 1200 && start.vz <= 1400) << start.vz;
        EXPECT_TRUE(start.gravity >= 4200 && start.gravity <= 5000);
        float speed = std::hypot(start.vx, start.vy);
        // The drawn ground speed is 100 to 400; the margin covers rounding when it is put together
        // again from vx and vy.
        EXPECT_TRUE(speed >= 99.9f && speed <= 400.1f) << speed;
        EXPECT_TRUE(start.scale >= 0.75f && start.scale <= 1.0f);
        EXPECT_LT(start.anim.frame, 3u);

        particles_update(STEP);
        EXPECT_GT(particle_pool.items[0].z, start.z);  // it rises first
        int steps = 1;
        while (particle_pool.items[0].alive && steps < 600) {
            particles_update(STEP);
            steps++;
        }
        float flight = steps * STEP;
        // From height z the ground is reached after (vz + sqrt(vz² + 2 · gravity · z)) / gravity.
        // The quickest draw, 1200 with gravity 5000 from 25, takes (1200 + 1300) / 5000 = 0.5 s;
        // the slowest, 1400 with 4200 from 100, takes about 0.73 s.
        EXPECT_TRUE(flight >= 0.5f - STEP && flight <= 0.75f + STEP) << flight;
        EXPECT_EQ(particle_pool.items[0].anim.frame, start.anim.frame);  // blobs keep their shape
        // More than one splat is allowed here, and only the newest has to lie at the landing
        // place.
        ASSERT_GE(decal_pool.items.count, 1u);
        const Decal& last = decal_pool.items[decal_pool.items.count - 1];
        EXPECT_EQ(last.x, particle_pool.items[0].x);  // the splat lies where it came down
        EXPECT_EQ(last.y, particle_pool.items[0].y);
        EXPECT_TRUE(last.life >= 8 && last.life <= 10);
    }
}

TEST_F(EffectsTest, TarDripFallsStraightSinksAndSplats) {
    for (uint32_t seed = 1; seed <= 20; seed++) {
        effects_clear();
        rng::srand(seed);
        particle_spawn("tar_drips", 50, 60, 300);
        const Particle start = particle_pool.items[0];
        EXPECT_TRUE(start.vz <= 0 && start.vz >= -200) << start.vz;
        int steps = 0;
        while (particle_pool.items[0].alive && steps < 600) {
            particles_update(STEP);
            steps++;
        }
        // The dead particle's record can still be read, since nothing has been spawned over it.
        const Particle& end = particle_pool.items[0];
        EXPECT_FALSE(end.alive);
        EXPECT_LE(end.z, 0.0f);
        EXPECT_EQ(end.x, 50.0f);  // no ground velocity
        EXPECT_EQ(end.y, 60.0f);
        ASSERT_EQ(decal_pool.items.count, 1u);  // one splat, when it dies
        EXPECT_EQ(decal_pool.items[0].x, 50.0f);
    }
}

TEST_F(EffectsTest, SparkleStartsBeforeItsLastTwoFramesAndPlaysOnce) {
    std::set<uint32_t> starts;
    for (int i = 0; i < 200; i++) {
        effects_clear();
        particle_spawn("sparkle", 0, 0, 0);
        const Particle& p = particle_pool.items[0];
        starts.insert(p.anim.frame);
        // Time and frame have to be set together: an update picks the frame from the time, so a
        // sparkle starting at frame 2 needs 0.2 s or it would jump back.
        EXPECT_NEAR(p.anim.time, p.anim.frame * 0.1f, 1e-6);  // the clip plays on from there
    }
    EXPECT_EQ(starts, (std::set<uint32_t>{0, 1, 2}));
    int steps = 0;
    while (particle_pool.items[0].alive && steps < 600) {
        particles_update(STEP);
        steps++;
    }
    EXPECT_LT(steps, 600);
}

TEST_F(EffectsTest, SameSeedGivesTheSameEffects) {
    auto run = [] {
        // Clearing and seeding belong inside the run: leftover records or freed indices would
        // change the second result, and so would a random state already moved on.
        effects_clear();
        rng::srand(99);
        particle_burst("tar_blobs_small", 0, 0, 0, 100, 100, 2, 6);
        decal_scatter("tar_splat_small", 0, 0, 100, 100, 1, 4, 8, 10);
        for (int i = 0; i < 30; i++) {
            particles_update(STEP);
            decals_update(STEP);
        }
        std::vector<float> out;
        for (const Particle& p : particle_pool.items) out.insert(out.end(), {p.x, p.y, p.z, p.angle});
        for (const Decal& d : decal_pool.items) out.insert(out.end(), {d.x, d.y, d.life, d.scale});
        return out;
    };
    std::vector<float> first = run();
    EXPECT_FALSE(first.empty());
    // The floats are compared exactly, so the same calls from the same seed must repeat to the
    // last bit.
    EXPECT_EQ(run(), first);
}

TEST_F(EffectsTest, ClearEmptiesBothPoolsAndKeepsStorage) {
    for (int i = 0; i < 600; i++) particle_spawn("tar_explosion", 0, 0, 0);
    // With a life of 0 the fade begins at once and is over after a second, well within the two
    // seconds stepped below.
    for (int i = 0; i < 300; i++) decal_spawn("tar_splat_small", 0, 0, 0, 0);
    for (int i = 0; i < 120; i++) {
        particles_update(STEP);
        decals_update(STEP);
    }
    ASSERT_GT(particle_pool.free_set.count, 0u);
    ASSERT_GT(decal_pool.free_set.count, 0u);
    u64 capacity = particle_pool.items.capacity;
    Particle* storage = particle_pool.items.items;
    effects_clear();
    EXPECT_EQ(particle_pool.items.count, 0u);
    EXPECT_EQ(particle_pool.free_set.count, 0u);
    // An index left from before the clear would send the next spawn to a place the emptied array
    // no longer holds.
    EXPECT_FALSE(particle_pool.free_set.contains(0));
    EXPECT_EQ(decal_pool.items.count, 0u);
    EXPECT_EQ(decal_pool.free_set.count, 0u);
    EXPECT_EQ(particle_pool.items.capacity, capacity);
    // The same address shows that clearing kept the memory instead of freeing and allocating
    // again.
    EXPECT_EQ(particle_pool.items.items, storage);
    particle_spawn("smoke_loop", 0, 0, 0);  // appends again from index 0
    EXPECT_EQ(particle_pool.items.count, 1u);
}

TEST_F(EffectsTest, TablesInitTwiceKeepsOneEntryPerKind) {
    // SetUp has already filled the tables once, so this is the second call.
    particle_tables_init();
    EXPECT_EQ(particle_spawn_table.count, 3u);
    EXPECT_EQ(particle_update_table.count, 3u);
    EXPECT_FALSE(particle_spawn_table.contains("tar_explosion"));
}

}  // namespace
