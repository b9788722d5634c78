// Projectiles, damage, kills and explosions. Everything that hurts goes through
// entity_damage (health, hurt clip) and entity_kill (dead clip, sound, tar, kill count,
// coins). Projectiles fly straight unless they home, strike by contact in the entity step,
// and sink to the ground once they have flown their range; the rocket makes its own contact
// test and leaves an explosion that hurts every enemy around it once, with linear falloff.

#include <cmath>

#include "anim/effects.h"
#include "core/random.h"
#include "game/entity_routines.h"
#include "game/level.h"
#include "game/run.h"

// ---- constants ---------------------------------------------------------------------------

static const float FALL_SPEED = 300;               // world units per second past the range
static const float BELL_TURN_RATE = 6.5f;          // share of the turn towards the target per second
static const float BELL_CLIMB_RATE = 1.75f;        // share of the height difference per second
static const float BELL_LOCK_RANGE = 1817.6f;      // beyond this the missile loses its lock
static const float HURT_FLASH = 0.1f;              // seconds drawn in the hurt colour
static const float SPLAT_LIFE_MIN = 15, SPLAT_LIFE_MAX = 20;  // death splats, seconds

// ---- helpers -----------------------------------------------------------------------------

// v divided by its length; left as it is when the length is 0.
static Vec2 normalized(Vec2 v) {
    float length = sqrtf(v.x * v.x + v.y * v.y);
    return length != 0 ? Vec2{v.x / length, v.y / length} : v;
}

static float flight_distance(const Entity* e) {
    float dx = e->position.x - e->origin.x, dy = e->position.y - e->origin.y;
    return sqrtf(dx * dx + dy * dy);
}

// ---- projectiles -------------------------------------------------------------------------

Entity* spawn_projectile(int32_t kind, float x, float y, int64_t target) {
    // Read the aim point first: the spawn may move the pool under the target's record.
    const Entity* t = entity_get(target);
    Vec2 aim = t ? t->position : Vec2{x, y};
    uint64_t index = entity_spawn(kind, x, y, 0);
    Entity* p = &entity_pool.items[index];
    Vec2 d = normalized({aim.x - x, aim.y - y});
    p->velocity = {d.x * p->speed, d.y * p->speed};
    return p;
}

void projectile_fall(uint64_t index, float dt) {
    Entity* p = entity_get((int64_t)index);
    if (!p || flight_distance(p) < p->range) return;
    // Flown its range: it sinks while still moving, and dies on the ground.
    p->altitude -= FALL_SPEED * dt;
    if (p->altitude > 0) return;
    entity_kill((int64_t)index);
    entity_pool.items[index].velocity = {0, 0};
}

void bell_missile_update(Entity* missile, uint64_t, float dt) {
    const Entity* t = entity_get(missile->target);
    if (!t) return;  // no lock: it keeps its course and height

    missile->altitude += (t->altitude - missile->altitude) * (BELL_CLIMB_RATE * dt);
    Vec2 e = normalized({t->position.x - missile->position.x, t->position.y - missile->position.y});
    Vec2 m = normalized(missile->velocity);
    float k = BELL_TURN_RATE * dt;
    Vec2 n = normalized({m.x + k * (e.x - m.x), m.y + k * (e.y - m.y)});
    missile->velocity = {n.x * missile->speed, n.y * missile->speed};
    Vec2 heading = normalized(missile->velocity);
    missile->angle = atan2f(heading.y, heading.x);

    if (entity_distance(missile, t) >= BELL_LOCK_RANGE) entity_set_target(missile, -1);
}

void rocket_update(Entity* rocket, uint64_t index, float dt) {
    (void)dt;
    Vec2 heading = normalized(rocket->velocity);
    rocket->angle = atan2f(heading.y, heading.x);

    // Plain circle contact in x and y, so it reaches flying enemies too. Once dead it strikes
    // nothing more: a dead entity touches nothing.
    int64_t struck = entity_first_touching(rocket, CAT_ENEMY);
    if (entity_get(struck)) {
        Vec2 at = rocket->position;
        float altitude = rocket->altitude, damage = rocket->damage;
        uint64_t blast = entity_spawn(ENTITY_EXPLOSION, at.x, at.y, 0);
        entity_pool.items[blast].altitude = altitude;
        entity_damage(struck, damage, ENTITY_ROCKET);
        entity_kill((int64_t)index);
    }
    // Look the rocket up again: the explosion may have moved the pool, and a kill without a
    // dead clip releases it at once.
    if (!(rocket = entity_get((int64_t)index))) return;

    if (flight_distance(rocket) >= rocket->range) {
        entity_kill((int64_t)index);  // out of fuel: no explosion
        if (!(rocket = entity_get((int64_t)index))) return;
    }

    if (rand_chance(50)) {
        // A puff of smoke three radii behind the rocket, a little scattered.
        float r = rocket->radius;
        float bx = rocket->position.x - heading.x * 3 * r, by = rocket->position.y - heading.y * 3 * r;
        bx += rand_float(-r / 2, r / 2);
        by += rand_float(-r / 2, r / 2);
        particle_spawn("smoke_small", bx, by, rocket->altitude);
    }
    if (rocket->velocity.x < 0) {  // flying leftwards: mirrored vertically so it stays upright
        rocket->angle = -rocket->angle;
        rocket->scale_y = -1;
    }
}

void explosion_update(Entity* explosion, uint64_t index, float) {
    if (explosion->state == STATE_DEAD) return;
    run_sound("explosion.wav");
    // Every enemy within the radius, flying or not; one already dead takes nothing more. Damage
    // neither spawns nor moves anything, so the candidates stay whole.
    Vec2 at = explosion->position;
    float r = explosion->radius;
    const Array<uint64_t>* near = entity_grid_candidates(at.x - r, at.y - r, at.x + r, at.y + r, CAT_ENEMY, false);
    uint64_t n = near ? near->count : entity_pool.items.count;
    for (uint64_t k = 0; k < n; k++) {
        uint64_t j = near ? (*near)[k] : k;
        const Entity* e = &entity_pool.items[j];
        if (!e->alive || e->category != CAT_ENEMY) continue;
        float d = entity_distance(explosion, e);
        if (d <= explosion->radius) entity_damage((int64_t)j, (1 - d / explosion->radius) * explosion->damage, ENTITY_EXPLOSION);
    }
    // Dead after its first update: its dead clip is the visible blast.
    entity_kill((int64_t)index);
}

// ---- damage and death --------------------------------------------------------------------

// The plant behind each dealer of damage: its own kind, or the plant that fires the shot.
static int32_t plant_behind(int32_t dealer) {
    switch (dealer) {
    case ENTITY_DAISY: case ENTITY_POLLEN: return ENTITY_DAISY;
    case ENTITY_BRAMBLE: return ENTITY_BRAMBLE;
    case ENTITY_HEDGE_WALL: return ENTITY_HEDGE_WALL;
    case ENTITY_BELL_PLANT: case ENTITY_BELL_MISSILE: return ENTITY_BELL_PLANT;
    case ENTITY_ROCKET_PLANT: case ENTITY_ROCKET: case ENTITY_EXPLOSION: return ENTITY_ROCKET_PLANT;
    default: return ENTITY_NONE;
    }
}

void entity_damage(int64_t index, float amount, int32_t dealer) {
    Entity* e = entity_get(index);
    if (!e || e->state == STATE_DEAD) return;

    // A hedge at stage 0 is tender, a grown one tough, and fertilizer halves what remains.
    if (e->kind == ENTITY_HEDGE_WALL) {
        if (plant_fully_grown(e)) amount *= 0.5f;
        else if (e->growth_stage == 0) amount *= 4;
        if (e->fertilizer_timer > 0) amount *= 0.5f;
    }

    e->hurt_timer = HURT_FLASH;
    e->health -= amount;
    if (e->state != STATE_HURT) entity_set_state(e, STATE_HURT);
    if (e->health <= 0 && e->state != STATE_DEAD) {
        if (e->category == CAT_ENEMY) game.plant_kills[plant_behind(dealer)] += 1;
        e->state = STATE_DEAD;
        entity_play_state_clip(e);
    }
}

void entity_kill(int64_t index) {
    if (index < 0 || (uint64_t)index >= entity_pool.items.count) return;
    Entity* e = &entity_pool.items[index];
    // A record with a dead clip stays in the pool while the clip plays and the step finds it
    // without health in each of those steps: its death is produced only the first time.
    if (!e->alive || e->killed) return;
    e->killed = true;

    if (e->state != STATE_DEAD) {
        e->state = STATE_DEAD;
        entity_play_state_clip(e);
    }
    // Work from a copy from here on: without a dead clip the slot is freed now, and the
    // first coin of the drop may take it.
    Entity dead = *e;
    if (!entity_has_state_clip(e)) entity_release(index);

    const EntityType* row = &entity_type_table[dead.kind];
    int32_t sounds = 0;
    while (sounds < ENTITY_MAX_DEATH_SOUNDS && row->death_sounds[sounds]) sounds++;
    if (sounds > 0) run_sound(row->death_sounds[rand_choice(sounds)]);

    float r = dead.radius;
    if (row->burst_particle) {
        float cx = dead.position.x + dead.sprite_offset.x, cy = dead.position.y + dead.sprite_offset.y;
        // The goliath bursts all over its bulk; everyone else once at the sprite centre.
        if (dead.kind == ENTITY_GOLIATH) particle_burst(row->burst_particle, cx, cy, dead.altitude, 2 * r, 2 * r, 20, 30);
        else particle_spawn(row->burst_particle, cx, cy, dead.altitude);
    }
    if (row->blob_particle)
        particle_burst(row->blob_particle, dead.position.x - r, dead.position.y - r, dead.altitude, 2 * r, 2 * r,
                       row->blob_min, row->blob_max);
    if (row->splat_decal)
        decal_scatter(row->splat_decal, dead.position.x - 1.5f * r, dead.position.y - 1.5f * r, 3 * r, 3 * r,
                      row->splat_min, row->splat_max, SPLAT_LIFE_MIN, SPLAT_LIFE_MAX);

    if (dead.category == CAT_ENEMY) game.kill_count += 1;
    coin_drop(dead);
}
