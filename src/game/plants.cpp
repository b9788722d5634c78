// Plants: growth through timed stages, the pop after planting, the fertilizer glow, and the
// routines of the five kinds. Most plants act only when fully grown; the bramble stings at
// every stage, harder as it grows.

#include <cmath>
#include <iterator>

#include "anim/effects.h"
#include "core/random.h"
#include "game/entity_routines.h"
#include "game/run.h"

// ---- constants ---------------------------------------------------------------------------

static const float DAISY_INTERVAL = 2.75f;            // seconds between pollen shots
static const float BRAMBLE_REST = 2.0f;               // seconds between strikes
static const float BELL_INTERVAL = 1.5f;              // seconds between missiles
static const float BELL_FERTILIZED_INTERVAL = 0.375f;
static const float DAISY_FERTILIZED_FACTOR = 0.25f;   // a quarter of the interval
// Bramble damage per strike by growth stage, before the fertilizer's doubling.
static const float bramble_stage_damage[] = {0.25f, 0.5f, 1.0f, 1.5f};

// ---- helpers -----------------------------------------------------------------------------

// Attack clips are one-shot: the step returns the plant to idle when one ends. A set without
// the clip for the plant's stage leaves the state as it is.
static void plant_enter_attack(Entity* plant) { entity_set_state(plant, STATE_ATTACK); }

// ---- the plant part of the step ----------------------------------------------------------

void plant_step(Entity* plant, float dt) {
    // Growth: at most one stage per step, so an insta-grown plant shows every stage's clip.
    const EntityType* row = &entity_type_table[plant->kind];
    if (plant->growth_stage < entity_stage_count(plant->kind)) {
        plant->growth_timer += dt;
        float stage_time = row->growth_times[plant->growth_stage];
        if (plant->growth_timer >= stage_time) {
            plant->growth_timer -= stage_time;
            plant->growth_stage++;
            entity_play_state_clip(plant);
        }
    }

    plant->pop += 0.5f * dt;
    if (plant->pop > 1) plant->pop = 1;

    // Fertilizer glow: a brightness pulse above white, and now and then a sparkle.
    if (plant->fertilizer_timer > 0) {
        float s = sinf(5 * plant->fertilizer_timer);
        plant->tint.r = plant->tint.g = 1.5f + 0.5f * s;
        plant->tint.b = 1.2f + 0.2f * s;
        if (rand_chance(20)) {
            float side = 3 * plant->radius;
            particle_burst("sparkle", plant->position.x - side / 2, plant->position.y - side / 2, plant->altitude,
                           side, side, 1, 1);
        }
    } else {
        plant->tint = {1, 1, 1, 1};
    }
}

// ---- target choice -----------------------------------------------------------------------

// Enemies still playing their death count as targets too: a shot may go to a dying enemy.
// Daisies and rocket plants aim at walkers, bell plants at flyers.
static EntityWanted target_wanted(bool flying) {
    return flying ? EntityWanted{CAT_ENEMY, FLAG_FLYING, 0} : EntityWanted{CAT_ENEMY, 0, FLAG_FLYING};
}

// The other priorities walk the pool in index order with the same candidates and range test
// as the nearest rule (linear: only plants the player set to them pay for the walk).

int64_t plant_choose_target(const Entity* plant, bool flying) {
    EntityWanted wanted = target_wanted(flying);
    if (plant->target_priority == TARGET_NEAREST || plant->target_priority >= TARGET_PRIORITY_COUNT)
        return entity_nearest(plant, plant->range, wanted);
    const Entity* tree = nullptr;
    if (plant->target_priority == TARGET_FIRST) {
        tree = entity_get(entity_find_kind(ENTITY_HOME_TREE));
        if (!tree) return entity_nearest(plant, plant->range, wanted);  // no tree: nothing is first
    }
    int64_t best = -1;
    float best_score = 0;
    for (uint64_t i = 0; i < entity_pool.items.count; i++) {
        const Entity* e = &entity_pool.items[i];
        if (!entity_wanted(wanted, e) || entity_distance(plant, e) > plant->range) continue;
        // Lower is better; a strict comparison keeps the lower index on a tie.
        float score = plant->target_priority == TARGET_FIRST      ? entity_distance(e, tree)
                      : plant->target_priority == TARGET_STRONGEST ? -e->health
                                                                   : e->health;
        if (best == -1 || score < best_score) {
            best = (int64_t)i;
            best_score = score;
        }
    }
    return best;
}

bool plant_shoots(int32_t kind) { return kind == ENTITY_DAISY || kind == ENTITY_BELL_PLANT || kind == ENTITY_ROCKET_PLANT; }

// ---- the five routines -------------------------------------------------------------------

void daisy_update(Entity* plant, uint64_t index, float dt) {
    if (plant_fully_grown(plant) && plant->cooldown <= 0) {
        int64_t target = plant_choose_target(plant, false);
        if (target != -1) {
            plant_enter_attack(plant);
            plant->cooldown = DAISY_INTERVAL;
            Vec2 at = plant->position;
            spawn_projectile(ENTITY_POLLEN, at.x, at.y, target);
            plant = entity_get((int64_t)index);  // the spawn may have moved the pool
            if (plant->fertilizer_timer > 0) plant->cooldown *= DAISY_FERTILIZED_FACTOR;
        }
    }
    if (plant->cooldown > 0) plant->cooldown -= dt;
}

void bramble_update(Entity* plant, uint64_t, float dt) {
    if (plant->cooldown <= 0) {
        float g = plant->fertilizer_timer > 0 ? 2.0f : 1.0f;
        int32_t stage = plant->growth_stage;
        bool has_damage = stage >= 0 && stage < (int32_t)std::size(bramble_stage_damage);
        float amount = has_damage ? bramble_stage_damage[stage] * g : 0;
        float left = plant->position.x - plant->size.x / 2, right = plant->position.x + plant->size.x / 2;
        float top = plant->position.y - plant->size.y / 2, bottom = plant->position.y + plant->size.y / 2;
        // A strike only hurts: nothing spawns or moves while the candidates are walked.
        const Array<uint64_t>* near = entity_grid_candidates(left, top, right, bottom, CAT_ENEMY, true);
        uint64_t n = near ? near->count : entity_pool.items.count;
        for (uint64_t k = 0; k < n; k++) {
            uint64_t j = near ? (*near)[k] : k;
            const Entity* e = &entity_pool.items[j];
            if (e->kind == ENTITY_NONE || !e->alive || e->state == STATE_DEAD || !(e->category & CAT_ENEMY) ||
                (e->flags & FLAG_FLYING) || !plant->alive || plant->state == STATE_DEAD)
                continue;
            // The enemy's circle against the bramble's box: distance to the box's nearest point.
            float nx = fminf(fmaxf(e->position.x, left), right);
            float ny = fminf(fmaxf(e->position.y, top), bottom);
            float dx = e->position.x - nx, dy = e->position.y - ny;
            if (e->radius - sqrtf(dx * dx + dy * dy) <= 0) continue;
            plant->cooldown = BRAMBLE_REST;
            static const char* const splats[] = {"splat_000.wav", "splat_001.wav", "splat_002.wav"};
            run_sound(splats[rand_choice(3)]);
            if (has_damage) entity_damage((int64_t)j, amount, plant->kind);
        }
    }
    if (plant->cooldown > 0) plant->cooldown -= dt;
}

// The hedge's defence is its body and the damage rule in entity_damage.
void hedge_wall_update(Entity*, uint64_t, float) {}

void bell_plant_update(Entity* plant, uint64_t index, float dt) {
    if (plant_fully_grown(plant) && plant->cooldown <= 0) {
        // The interval starts whether or not a flyer was in range: an idle bell looks again
        // only after it.
        int64_t target = plant_choose_target(plant, true);
        if (target != -1) {
            plant_enter_attack(plant);
            Vec2 at = plant->position;
            bool fertilized = plant->fertilizer_timer > 0;
            Entity* missile = spawn_projectile(ENTITY_BELL_MISSILE, at.x, at.y, target);
            if (missile) {
                entity_set_target(missile, target);
                // Launched at the normal speed; the steering uses the doubled one from its first update.
                if (fertilized) missile->speed *= 2;
            }
            plant = entity_get((int64_t)index);
        }
        plant->cooldown = (plant->fertilizer_timer > 0 ? BELL_FERTILIZED_INTERVAL : BELL_INTERVAL) - dt;
        return;
    }
    if (plant->cooldown > 0) plant->cooldown -= dt;
}

void rocket_plant_update(Entity* plant, uint64_t index, float dt) {
    // Fertilizer doubles the growth rate for as long as it lasts. The step counts the timer
    // down only while it is above 0, so it ends a little below 0: test "above 0", not
    // "not 0", or the boost would never end.
    if (plant->fertilizer_timer > 0) plant->growth_timer += dt;
    if (!plant_fully_grown(plant)) return;
    int64_t target = plant_choose_target(plant, false);
    if (target == -1) return;
    run_sound("rocket.wav");
    Vec2 at = plant->position;
    spawn_projectile(ENTITY_ROCKET, at.x, at.y, target);
    plant = entity_get((int64_t)index);
    // No cooldown: it grows again from stage 0 and fires as soon as it is grown.
    plant->growth_stage = 0;
    plant->growth_timer = 0;
    entity_play_state_clip(plant);
}
