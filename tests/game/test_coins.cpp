// Coins: drops, flight and landing, sweeping them up, blinking and vanishing.
// The fixture's camera maps window point (x, y) to world point (x, y).

#include <cmath>

#include "game/sim_fixture.h"

namespace {

// The helpers only write state. Nothing reacts until a test calls step(), except coin_drop, which
// is called directly and adds its coins at once.
class Coins : public SimTest {
protected:
    // The mouse at window point (x, y), left button held or not.
    void mouse(float x, float y, bool held) {
        Input.mouse_x = x;
        Input.mouse_y = y;
        // The old state must move to prev before it is overwritten: a first held call then reads
        // as a fresh press, a second one as a button kept down.
        Input.mouse_buttons_prev[MOUSE_LEFT] = Input.mouse_buttons[MOUSE_LEFT];
        Input.mouse_buttons[MOUSE_LEFT] = held;
    }
    // A coin lying on the ground.
    uint64_t place_coin(int32_t kind, float x, float y) { return place(kind, x, y); }
    // A dead enemy record as entity_kill hands it to the drop.
    static Entity dead_enemy(int32_t kind, float x, float y) {
        Entity e = {};
        e.kind = kind;
        e.category = CAT_ENEMY;
        e.position = {x, y};
        // This record never goes through a spawn, so the table radius is scaled to world units
        // here. For the goliath that gives the 281.6 which bounds its spread below.
        e.radius = entity_type_table[kind].radius * ENTITY_TILE;
        return e;
    }
};

// The measured rate is the kind's own chance times the factor: a grunt's 20 % stays 0.20 on normal
// and becomes 0.30 on easy and hard.
TEST_F(Coins, DropChanceFollowsTheDifficultyFactor) {
    struct Case {
        const Difficulty* difficulty;
        int32_t kind;
        double rate;
    } cases[] = {
        {&difficulty_normal, ENTITY_GRUNT, 0.20}, {&difficulty_easy, ENTITY_GRUNT, 0.30},
        {&difficulty_hard, ENTITY_GRUNT, 0.30},   {&difficulty_normal, ENTITY_BARBARIAN, 0.40},
    };
    const int trials = 3000;
    for (const Case& c : cases) {
        difficulty = *c.difficulty;
        int drops = 0;
        for (int t = 0; t < trials; t++) {
            // No step runs here, so coins would pile up over all 3000 trials. The clear has to
            // come before the count is taken, or the difference would be wrong.
            if (t % 200 == 0) entities_clear();
            int before = count_category(CAT_COIN);
            coin_drop(dead_enemy(c.kind, 1000, 1000));
            int n = count_category(CAT_COIN) - before;
            if (n == 0) continue;
            drops++;
            EXPECT_GE(n, entity_type_table[c.kind].coin_min);
            EXPECT_LE(n, entity_type_table[c.kind].coin_max);
        }
        // For 0.20 the deviation is sqrt(0.2 x 0.8 / 3000) = 0.0073. Fewer trials would need a
        // wider margin.
        EXPECT_NEAR(drops / (double)trials, c.rate, 0.03) << c.kind;  // about four standard deviations
    }
    // Kinds without a coin chance never drop, whatever the factor.
    difficulty.drop_chance_factor = 100;
    entities_clear();
    coin_drop(dead_enemy(ENTITY_POLLEN, 0, 0));
    EXPECT_EQ(count_category(CAT_COIN), 0);
}

TEST_F(Coins, GoliathDropSpreadsAroundItsBodyAndFliesOut) {
    difficulty.drop_chance_factor = 4;  // 25 % x 4: always
    entities_clear();
    coin_drop(dead_enemy(ENTITY_GOLIATH, 1000, 1000));
    int n = count_category(CAT_COIN);
    EXPECT_GE(n, 12);
    EXPECT_LE(n, 24);
    // The loop has no category filter: it relies on entities_clear having removed the tree, so
    // that the pool holds nothing but the new coins.
    for (const Entity& c : entity_pool.items) {
        EXPECT_LE(fabsf(c.position.x - 1000), 281.6f);
        EXPECT_LE(fabsf(c.position.y - 1000), 281.6f);
        EXPECT_GE(c.altitude, 0);
        EXPECT_LE(c.altitude, 50 + 281.6f + 0.01f);
        float speed = sqrtf(c.velocity.x * c.velocity.x + c.velocity.y * c.velocity.y);
        EXPECT_GE(speed, 149.9f);
        EXPECT_LE(speed, 400.1f);
        EXPECT_GE(c.vertical_speed, 1200);
        EXPECT_LE(c.vertical_speed, 1400.1f);
    }
}

TEST_F(Coins, CoinLandsOnceWithOneSound) {
    install_sound("coin_drop.wav");
    uint64_t c = place(ENTITY_COIN_SILVER, 1000, 1000, 10);
    at(c)->vertical_speed = 1300;
    at(c)->velocity = {200, 0};
    float peak = 0;
    // The condition also records the peak on each call, and a vertical speed of exactly 0 is taken
    // as the sign of landing.
    int landed = steps_until([&] {
        peak = fmaxf(peak, at(c)->altitude);
        return at(c)->vertical_speed == 0;
    }, 200);
    // The positive root is (1300 + sqrt(1300^2 + 4 x 1600 x 10)) / 3200 = 0.82.
    EXPECT_NEAR(landed * DT, 0.82f, 3 * DT);  // 10 + 1300 t - 1600 t^2 = 0
    EXPECT_NEAR(peak, 10 + 1300.0f * 1300 / 6400, 15);  // stepwise gravity peaks a little lower
    EXPECT_FLOAT_EQ(at(c)->altitude, 0);
    float x = at(c)->position.x;
    EXPECT_NEAR(x - 1000, 200 * landed * DT, 200 * 2 * DT);
    // Long enough for a second landing, or a slide along the ground, to show in the checks below.
    step(300);
    EXPECT_FLOAT_EQ(at(c)->position.x, x);  // stopped where it landed
    EXPECT_EQ(sound_plays("coin_drop.wav"), 1);
}

TEST_F(Coins, SweepingCollectsEveryCoinUnderThePointer) {
    install_sound("coin_collect.wav");
    place_coin(ENTITY_COIN_COPPER, 300, 300);
    place_coin(ENTITY_COIN_SILVER, 500, 300);
    place_coin(ENTITY_COIN_GOLD, 700, 320);
    // The copper coin is in reach from the first point, 100 away with a radius of 102.4. Points 40
    // apart cannot jump over a circle that wide.
    for (float x = 200; x <= 800; x += 40) {
        mouse(x, 300, true);
        step();
    }
    EXPECT_EQ(count_category(CAT_COIN), 0);
    EXPECT_EQ(game.money, 750 + 10 + 15 + 25);
    EXPECT_EQ(sound_plays("coin_collect.wav"), 3);
    EXPECT_EQ(game.kill_count, 0);
}

TEST_F(Coins, NothingIsCollectedWithAToolOrWithoutTheButton) {
    uint64_t c = place_coin(ENTITY_COIN_GOLD, 500, 300);
    // Each half breaks one condition only: here the button is held but a tool is selected, below
    // no tool is selected but the button is up.
    game.selected_tool = TOOL_DAISY;
    mouse(500, 300, true);
    step(5);
    EXPECT_NE(at(c), nullptr);
    game.selected_tool = -1;
    mouse(500, 300, false);
    step(5);
    EXPECT_NE(at(c), nullptr);
    EXPECT_EQ(game.money, 750);
}

TEST_F(Coins, PointerMustBeWithinTheRadiusOfTheDrawnCoin) {
    // The pointer at world (0, 360); the radius is 102.4 (as a float).
    const float r = entity_type_table[ENTITY_COIN_COPPER].radius * ENTITY_TILE;
    // A coin is drawn its altitude away from its ground point: at y 510 and altitude 150 it
    // appears at 360, under the pointer. At y 360 it appears at 210, which is 150 away and out of
    // reach.
    struct Case {
        const char* what;
        float x, y, altitude;
        bool collected;
    } cases[] = {
        {"exactly one radius away", r, 360, 0, false},
        {"just inside", r - 0.01f, 360, 0, true},
        {"in the air, pointer on its drawn place", 0, 360 + 150, 150, true},
        {"in the air, pointer on its ground point", 0, 360, 150, false},
    };
    for (const Case& c : cases) {
        entities_clear();
        uint64_t coin = place(ENTITY_COIN_COPPER, c.x, c.y, c.altitude);
        at(coin)->vertical_speed = 1;  // still flying: no landing sound, no stop
        mouse(0, 360, true);
        step();
        EXPECT_EQ(at(coin) == nullptr, c.collected) << c.what;
    }
}

TEST_F(Coins, UnclaimedCoinBlinksFrom25SecondsAndVanishesAt30) {
    uint64_t c = place_coin(ENTITY_COIN_COPPER, 1000, 1000);
    int toggles_before_25 = 0, toggles_25_to_29 = 0, toggles_29_to_30 = 0;
    int32_t flags = at(c)->flags;
    int steps = 0;
    // The cap of 40 seconds ends the test if the coin never vanishes.
    while (at(c) && steps < 40 * 60) {
        step();
        steps++;
        // The step just taken may have released the coin, and its flags can't be read after that.
        if (!at(c)) break;
        if (at(c)->flags == flags) continue;
        flags = at(c)->flags;
        // The limits below sit 0.01 s under the whole seconds, so rounding in this product cannot
        // put a toggle in the wrong span.
        float age = steps * DT;
        (age < 24.99f ? toggles_before_25 : age < 28.99f ? toggles_25_to_29 : toggles_29_to_30)++;
    }
    EXPECT_NEAR(steps * DT, 30, 2 * DT);
    EXPECT_EQ(toggles_before_25, 0);
    EXPECT_NEAR(toggles_25_to_29, 4 * 60 / 4, 2);  // every fourth step
    EXPECT_NEAR(toggles_29_to_30, 60 / 2, 2);      // every second step
    EXPECT_EQ(game.money, 750);
}

}  // namespace
