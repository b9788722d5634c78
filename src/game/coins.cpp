// Coins: killed enemies may burst into coins that fly out, fall under gravity, land with a
// sound and wait. The player sweeps them up with the left button held and no tool chosen;
// a coin left alone blinks from 25 s and vanishes in a puff at 30 s.

#include <cmath>
#include <iterator>

#include "anim/effects.h"
#include "core/random.h"
#include "game/entity_routines.h"
#include "game/level.h"
#include "game/run.h"
#include "game/tools.h"
#include "game/waves.h"

// ---- constants ---------------------------------------------------------------------------

static const float COIN_GRAVITY = 3200;      // world units per second squared
static const float COIN_LAUNCH_HEIGHT = 50;  // above the dead body's altitude
static const float COIN_BLINK_AGE = 25;      // seconds: starts blinking
static const float COIN_FAST_BLINK_AGE = 29; // blinks twice as fast
static const float COIN_LIFETIME = 30;       // seconds: vanishes unclaimed

//  kind                 value  puff
const CoinKind coin_kinds[COIN_KIND_COUNT] = {
    {ENTITY_COIN_COPPER, 10,    "puff_small"},
    {ENTITY_COIN_SILVER, 15,    "puff_medium"},
    {ENTITY_COIN_GOLD,   25,    "puff_large"},
};
static_assert(std::size(coin_kinds) == ENTITY_COIN_GOLD - ENTITY_COIN_COPPER + 1, "one row per coin kind");

static const CoinKind* coin_kind_of(int32_t kind) {
    int32_t i = kind - ENTITY_COIN_COPPER;
    return i >= 0 && i < COIN_KIND_COUNT ? &coin_kinds[i] : nullptr;
}

// ---- drop --------------------------------------------------------------------------------

void coin_drop(const Entity& dead) {
    const EntityType* row = &entity_type_table[dead.kind];
    if ((float)row->coin_chance * difficulty.drop_chance_factor < (float)(rng::rand() % 100 + 1)) return;

    int32_t n = rand_between(row->coin_min, row->coin_max);
    float r = dead.radius, h = dead.altitude;
    for (int32_t i = 0; i < n; i++) {
        float x = rand_float(dead.position.x - r, dead.position.x + r);
        float y = rand_float(dead.position.y - r, dead.position.y + r);
        float a = rand_float(h + COIN_LAUNCH_HEIGHT - r, h + COIN_LAUNCH_HEIGHT + r);
        if (a < 0) a = 0.5f;  // 0 would mean "the row's altitude" to the spawn
        int32_t k = rng::rand() % 101;
        int32_t kind = k >= 90 ? ENTITY_COIN_GOLD : k >= 65 ? ENTITY_COIN_SILVER : ENTITY_COIN_COPPER;
        uint64_t index = entity_spawn(kind, x, y, a);

        // Out of the body in a random direction at 150 to 400 units per second, 1200 to 1400 up.
        float speed = rng::rand() / 131.068f + 150;
        float direction = rng::rand() / 5215.03f;
        Entity* coin = &entity_pool.items[index];
        coin->velocity = {speed * cosf(direction), speed * sinf(direction)};
        coin->vertical_speed = rng::rand() / 163.835f + 1200;
    }
}

// ---- update ------------------------------------------------------------------------------

void coin_update(Entity* coin, uint64_t index, float dt) {
    if (coin->state == STATE_DEAD) return;

    // Landing: stopped, and the drop sound only on the first touch of the ground.
    if (coin->altitude <= 0) {
        coin->velocity = {0, 0};
        if (coin->vertical_speed != 0) {
            run_sound("coin_drop.wav");
            coin->vertical_speed = 0;
        }
    } else {
        coin->vertical_speed -= COIN_GRAVITY * dt;
    }

    // Sweeping: the pointer over the coin where it is drawn (lifted by its altitude), so a
    // coin in the air can be caught.
    if (game.selected_tool == -1 && step_actions.sweep) {
        Vec2 p = step_actions.sweep_at;
        float dx = p.x - coin->position.x, dy = p.y - (coin->position.y - coin->altitude);
        if (sqrtf(dx * dx + dy * dy) < coin->radius) {
            const CoinKind* info = coin_kind_of(coin->kind);
            if (info) game.money += info->value;
            run_sound("coin_collect.wav");
            float r = coin->radius;
            particle_burst("sparkle", coin->position.x - r, coin->position.y - r, 0, 2 * r, 2 * r, 3, 5);
            entity_kill((int64_t)index);
            return;
        }
    }

    // Age: blinks on every fourth step from 25 s, every second step from 29 s, gone at 30 s.
    coin->cooldown += dt;
    if (coin->cooldown >= COIN_BLINK_AGE) {
        uint64_t blink_mask = coin->cooldown >= COIN_FAST_BLINK_AGE ? 1 : 3;
        if ((game.step_count & blink_mask) == 0) coin->flags ^= FLAG_HIDDEN;
    }
    if (coin->cooldown >= COIN_LIFETIME) {
        Vec2 at = coin->position;
        const CoinKind* info = coin_kind_of(coin->kind);
        entity_kill((int64_t)index);
        if (info) particle_spawn(info->puff, at.x, at.y, 0);
    }
}
