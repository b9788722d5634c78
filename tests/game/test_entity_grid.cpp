// The step's grid must never change an answer: on random crowded fields every search asked
// with the cells gives what the full walk over the pool gives, and whole steps run with and
// without the cells end in the same state.

#include <cmath>
#include <iterator>
#include <vector>

#include "game/sim_fixture.h"

namespace {

// Kinds a field is drawn from: every category, the flying ones and the rocket included.
const int32_t field_kinds[] = {ENTITY_DAISY,       ENTITY_BRAMBLE,      ENTITY_HEDGE_WALL, ENTITY_BELL_PLANT,
                               ENTITY_ROCKET_PLANT, ENTITY_GRUNT,        ENTITY_SOLDIER,    ENTITY_BARBARIAN,
                               ENTITY_DRIPPER,     ENTITY_GOLIATH,      ENTITY_POLLEN,     ENTITY_BELL_MISSILE,
                               ENTITY_ROCKET,      ENTITY_TARBALL,      ENTITY_COIN_COPPER, ENTITY_EXPLOSION};

struct FieldShape {
    const char* name;
    int count;         // entities besides the tree
    float side;        // tiles: the square they are scattered over
    bool outlier;      // one record far off the field, so the edge cells take what lies beyond
};

const FieldShape shapes[] = {
    {"crowded", 400, 8, false},
    {"dense", 250, 3, false},
    {"with an outlier", 300, 10, true},
    {"wide and sparse", 500, 40, false},  // many blocks of cells, some without a record of a kind
};

class EntityGrid : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // Dead clips keep the killed in the pool for a while: dead records are still candidates
        // to the searches that do not exclude them.
        for (int32_t kind : {ENTITY_GRUNT, ENTITY_SOLDIER, ENTITY_BARBARIAN, ENTITY_DRIPPER, ENTITY_GOLIATH})
            set_clips(kind, {{"move", 1.0f, true}, {"dead", 0.25f, false}});
        for (int32_t kind : {ENTITY_POLLEN, ENTITY_BELL_MISSILE, ENTITY_TARBALL, ENTITY_EXPLOSION})
            set_clips(kind, {{"idle", 1.0f, true}, {"dead", 0.25f, false}});
    }
    void TearDown() override {
        entity_grid_disable(false);
        SimTest::TearDown();
    }

    // Half the positions sit on a coarse lattice, so equal distances (ties) and positions on
    // cell edges are common; the rest are anywhere. Some records are dead, some killed, some
    // slots released, some enemies aloft.
    void build_field(const FieldShape& shape, uint32_t seed) {
        entities_clear();
        rng::srand(seed);
        tree = (int64_t)entity_spawn(ENTITY_HOME_TREE, TREE_X, TREE_Y, 0);
        float span = shape.side * ENTITY_TILE;
        for (int k = 0; k < shape.count; k++) {
            int32_t kind = field_kinds[rand_choice((int32_t)std::size(field_kinds))];
            float x = TREE_X + rand_float(-span / 2, span / 2), y = TREE_Y + rand_float(-span / 2, span / 2);
            if (rand_chance(50)) {
                x = 128 * roundf(x / 128);
                y = 128 * roundf(y / 128);
            }
            Entity* e = at(place(kind, x, y));
            if (e->category == CAT_PLANT && rand_chance(70)) e->growth_stage = entity_stage_count(kind);
            if (e->category == CAT_ENEMY) {
                e->health = rand_float(0.5f, 30);
                if (rand_chance(20)) e->altitude = rand_float(0, 300);
            }
            if (e->category == CAT_PROJECTILE) {
                // Some cross several cells in one step: later searches in that step must see
                // them where they now are.
                float angle = rand_float(0, 6.2831853f), speed = e->speed * (rand_chance(30) ? 40 : 1);
                e->velocity = {cosf(angle) * speed, sinf(angle) * speed};
                e->target = rand_choice((int32_t)entity_pool.items.count);
            }
            if (rand_chance(8)) entity_set_state(e, STATE_DEAD);
        }
        if (shape.outlier) place(ENTITY_GRUNT, TREE_X + 100000, TREE_Y - 70000);
        for (uint64_t i = 1; i < entity_pool.items.count; i++) {
            if (rand_chance(5)) entity_kill((int64_t)i);
            else if (rand_chance(5)) entity_release((int64_t)i);
        }
    }
};

// Pure searches, asked of every record (released ones too) with and without the cells.
TEST_F(EntityGrid, SearchesGiveTheFullWalksAnswers) {
    const int32_t masks[] = {CAT_PLANT | CAT_HOME_TREE, CAT_HOME_TREE, CAT_PLANT, CAT_ENEMY, CAT_PROJECTILE | CAT_COIN};
    for (const FieldShape& shape : shapes) {
        for (uint32_t seed = 1; seed <= 4; seed++) {
            build_field(shape, seed);
            uint64_t count = entity_pool.items.count;
            std::vector<int64_t> walk, grid;
            auto ask = [&](std::vector<int64_t>& out) {
                for (uint64_t i = 0; i < count; i++) {
                    const Entity* e = &entity_pool.items[i];
                    for (int32_t mask : masks) out.push_back(entity_first_touching(e, mask));
                    out.push_back(plant_choose_target(e, false));
                    out.push_back(plant_choose_target(e, true));
                    // Two categories at once, one of them rare: each keeps its own blocks.
                    for (int32_t mask : {CAT_HOME_TREE | CAT_COIN, CAT_PLANT | CAT_HOME_TREE})
                        out.push_back(entity_nearest(e, 2048, EntityWanted{mask, 0, 0}));
                }
            };
            ask(walk);
            entity_grid_build();
            ask(grid);
            entity_grid_drop();
            ASSERT_EQ(grid, walk) << shape.name << ", seed " << seed;
            // The searches must find something, or the comparison proves little.
            int found = 0;
            for (int64_t r : walk) found += r != -1;
            EXPECT_GT(found, (int)count) << shape.name;
        }
    }
}

// What the step leaves behind: every record's fields that the rules change, the kills and the
// random state.
struct FieldState {
    std::vector<float> numbers;
    std::vector<int64_t> words;
};

FieldState field_state() {
    FieldState s;
    for (const Entity& e : entity_pool.items) {
        s.words.insert(s.words.end(), {e.kind, e.state, e.category, e.target, e.alive, e.killed, e.growth_stage});
        s.numbers.insert(s.numbers.end(), {e.position.x, e.position.y, e.altitude, e.velocity.x, e.velocity.y,
                                           e.health, e.cooldown, e.cooldown2, e.hurt_timer});
    }
    s.words.push_back(game.kill_count);
    s.words.push_back(rand_choice(1 << 30));
    return s;
}

// Contacts, bramble strikes, explosions, bites, crushes and shots all in play, with records
// moving, dying, being released and spawned mid-step.
TEST_F(EntityGrid, StepsEndAsTheFullWalksDo) {
    for (const FieldShape& shape : shapes) {
        for (uint32_t seed = 11; seed <= 13; seed++) {
            FieldState runs[2];
            int kills[2];
            for (int run = 0; run < 2; run++) {
                entity_grid_disable(run == 1);
                build_field(shape, seed);
                game.kill_count = 0;
                rng::srand(seed * 7);
                step(90);
                kills[run] = game.kill_count;
                runs[run] = field_state();
            }
            EXPECT_EQ(runs[0].words, runs[1].words) << shape.name << ", seed " << seed;
            EXPECT_EQ(runs[0].numbers, runs[1].numbers) << shape.name << ", seed " << seed;
            EXPECT_GT(kills[1], 0) << shape.name << ": the fight must be on";
        }
    }
}

}  // namespace
