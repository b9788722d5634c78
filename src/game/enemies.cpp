// Enemies: tar creatures that head in a straight line for the home tree and chew whatever
// stops them. Walkers (grunt, soldier, barbarian) bite plants and the tree, and the soldier
// throws tarballs; the dripper flies and bites only the tree; the goliath crushes plants
// underfoot and bites only the tree.

#include <cmath>
#include <cstdio>

#include "anim/effects.h"
#include "core/random.h"
#include "game/entity_routines.h"
#include "game/run.h"

// ---- constants ---------------------------------------------------------------------------

static const float BITE_INTERVAL = 1.25f;            // seconds between bites
static const float BARBARIAN_BITE_INTERVAL = 0.625f;
static const float GOLIATH_BITE_INTERVAL = 2.0f;
static const float SOLDIER_THROW_INTERVAL = 2.5f;    // seconds between tarballs
static const float DRIPPER_CLIMB_RATE = 0.15f;       // climb fraction per second: 6.67 s to the top
static const float DRIPPER_CRUISE_ALTITUDE = 512;    // world units at the end of the climb
static const float DRIPPER_HOVER = 64;               // hover amplitude, world units
static const int32_t MUNCH_SOUND_COUNT = 12;         // "munch_000.wav" .. "munch_011.wav"

// ---- shared rules ------------------------------------------------------------------------

bool enemy_bite(Entity* enemy, int32_t categories, float interval) {
    int64_t j = entity_first_touching(enemy, categories);
    Entity* victim = entity_get(j);
    if (!victim) return false;
    // Only the first touching entity counts: a bramble with a lower index lets the enemy
    // walk on even while it also touches a hedge.
    if (victim->flags & FLAG_PASSABLE) return false;
    if (enemy->cooldown > 0) return true;

    enemy->cooldown = interval;
    char munch[32];
    snprintf(munch, sizeof munch, "munch_%03d.wav", rand_choice(MUNCH_SOUND_COUNT));
    run_sound(munch);
    entity_damage(j, enemy->damage);
    if (victim->state == STATE_DEAD) run_sound("gulp.wav");
    return true;
}

void enemy_approach(Entity* enemy) {
    if (enemy->target == -1) {
        entity_set_target(enemy, entity_find_kind(ENTITY_HOME_TREE));
        if (enemy->target == -1) return;
    }
    const Entity* tree = entity_get(enemy->target);
    if (!tree) return;
    float dx = tree->position.x - enemy->position.x, dy = tree->position.y - enemy->position.y;
    float length = sqrtf(dx * dx + dy * dy);
    if (length != 0) {
        dx /= length;
        dy /= length;
    }
    enemy->velocity = {dx * enemy->speed, dy * enemy->speed};
    enemy->scale_x = dx < 0 ? -1.0f : 1.0f;
}

// Scattered tar under a moving enemy: 1 to 5 small splats over a square around it.
static void enemy_drip_splats(const Entity* enemy, float side, const char* decal, float life_min, float life_max) {
    decal_scatter(decal, enemy->position.x - side / 2, enemy->position.y - side / 2, side, side, 1, 5, life_min,
                  life_max);
}

// The soldier's tarball target: the nearest plant or home tree within range that a tarball
// may strike; ties keep the lower index.
static int64_t soldier_choose_target(const Entity* soldier) {
    return entity_nearest(soldier, soldier->range, EntityWanted{CAT_PLANT | CAT_HOME_TREE, 0, FLAG_UNTARGETABLE});
}

// ---- the three routines ------------------------------------------------------------------

void walker_update(Entity* enemy, uint64_t index, float dt) {
    enemy->velocity = {0, 0};
    int32_t state = enemy->state;
    float interval = enemy->kind == ENTITY_BARBARIAN ? BARBARIAN_BITE_INTERVAL : BITE_INTERVAL;
    bool blocked = enemy_bite(enemy, CAT_PLANT | CAT_HOME_TREE, interval);
    if (!blocked) {
        // A walker playing its hurt or attack clip stands still until the clip ends.
        if (state == STATE_MOVE) enemy_approach(enemy);
        if (enemy->kind == ENTITY_SOLDIER && enemy->cooldown2 <= 0) {
            int64_t target = soldier_choose_target(enemy);
            if (target != -1) {
                entity_set_state(enemy, STATE_ATTACK);
                enemy->cooldown2 = SOLDIER_THROW_INTERVAL;
                Vec2 at = enemy->position;
                spawn_projectile(ENTITY_TARBALL, at.x, at.y, target);
                enemy = entity_get((int64_t)index);  // the spawn may have moved the pool
                enemy->velocity = {0, 0};
                run_sound("cough.wav");
                particle_spawn("tar_explosion", enemy->position.x + enemy->sprite_offset.x,
                               enemy->position.y + enemy->sprite_offset.y, 0);
            }
        }
    }
    if (enemy->cooldown > 0) enemy->cooldown -= dt;
    if (enemy->cooldown2 > 0) enemy->cooldown2 -= dt;
    if (rand_chance(5)) enemy_drip_splats(enemy, 1.5f * enemy->radius, "tar_splat_small", 8, 10);
}

void dripper_update(Entity* enemy, uint64_t, float dt) {
    enemy->wobble += 1.5f * dt;
    enemy->cooldown2 = fminf(fmaxf(enemy->cooldown2 + DRIPPER_CLIMB_RATE * dt, 0), 1);
    enemy->velocity = {0, 0};
    enemy->altitude = DRIPPER_HOVER * sinf(enemy->wobble) + DRIPPER_CRUISE_ALTITUDE * enemy->cooldown2;

    // It flies over the plants: only the tree stops it.
    if (!enemy_bite(enemy, CAT_HOME_TREE, BITE_INTERVAL)) enemy_approach(enemy);
    if (enemy->cooldown > 0) enemy->cooldown -= dt;

    if (rand_chance(10)) {
        float side = enemy->radius;
        particle_burst("tar_drips", enemy->position.x - side / 2, enemy->position.y - side / 2, enemy->altitude, side,
                       side, 1, 3);
    }
    if (rand_chance(8)) enemy_drip_splats(enemy, 1.5f * enemy->radius, "tar_splat_small", 8, 10);
}

void goliath_update(Entity* enemy, uint64_t index, float dt) {
    enemy->velocity = {0, 0};
    // Crushing ignores the plant's flags and health; one plant per step.
    int64_t plant = entity_first_touching(enemy, CAT_PLANT);
    if (entity_get(plant)) {
        run_sound("squish.wav");
        entity_kill(plant);
        enemy = entity_get((int64_t)index);  // a kill may drop coins, and a spawn may move the pool
    }
    if (!enemy_bite(enemy, CAT_HOME_TREE, GOLIATH_BITE_INTERVAL)) enemy_approach(enemy);
    if (enemy->cooldown > 0) enemy->cooldown -= dt;
    if (rand_chance(10)) enemy_drip_splats(enemy, 1.8f * enemy->radius, "tar_splat_large", 14, 20);
}
