// Entities: everything that lives on the field (plants, enemies, the home tree, projectiles,
// coins, explosions) shares one record and one pool. What differs between kinds comes from
// the 20-row entity_type_table: numbers, sprite and animation set, growth timetable, death
// effects and the per-kind update routine. Other records refer to entities by pool index;
// a record is used only through entity_get, because a spawn may move the pool's storage.
#pragma once

#include <cstdint>

#include "anim/anim.h"
#include "core/containers.h"
#include "core/geometry.h"

// ---- enumerations ----

enum EntityKind : int32_t {
    ENTITY_NONE = 0,
    ENTITY_DAISY = 1,
    ENTITY_BRAMBLE = 2,
    ENTITY_HEDGE_WALL = 3,
    ENTITY_BELL_PLANT = 4,
    ENTITY_ROCKET_PLANT = 5,
    ENTITY_GRUNT = 6,
    ENTITY_SOLDIER = 7,
    ENTITY_BARBARIAN = 8,
    ENTITY_DRIPPER = 9,
    ENTITY_GOLIATH = 10,
    ENTITY_POLLEN = 11,
    ENTITY_BELL_MISSILE = 12,
    ENTITY_ROCKET = 13,
    ENTITY_TARBALL = 14,
    ENTITY_HOME_TREE = 15,
    ENTITY_COIN_COPPER = 16,
    ENTITY_COIN_SILVER = 17,
    ENTITY_COIN_GOLD = 18,
    ENTITY_EXPLOSION = 19,
    ENTITY_COUNT = 20
};

// A bit set: an entity has exactly one bit, masks combine them.
enum EntityCategory : int32_t {
    CAT_PLANT = 1,
    CAT_ENEMY = 2,
    CAT_HOME_TREE = 4,
    CAT_PROJECTILE = 8,
    CAT_COIN = 16,
    CAT_EXPLOSION = 32
};

// The names are the clip names ("idle", "move", ...); plants prefix them with "phase<stage>_".
enum EntityState : int32_t {
    STATE_NONE = 0,
    STATE_IDLE = 1,
    STATE_MOVE = 2,
    STATE_HURT = 3,
    STATE_ATTACK = 4,
    STATE_DEAD = 5
};

enum EntityFlags : int32_t {
    FLAG_HIDDEN = 0x01,        // not drawn (a coin about to vanish blinks with it)
    FLAG_PASSABLE = 0x02,      // an enemy touching it is not stopped by it
    FLAG_UNTARGETABLE = 0x04,  // never a tarball's target, never struck by projectiles
    FLAG_GROUND_LAYER = 0x08,  // drawn beneath every entity without this flag
    FLAG_FLYING = 0x10         // projectile contacts use x, y and altitude; ground attacks ignore it
};

enum {
    ENTITY_MAX_GROWTH_TIMES = 9,  // the list ends at the first value <= 0: at most 8 stages
    ENTITY_MAX_DEATH_SOUNDS = 8   // the list ends at the first null entry
};
inline constexpr float ENTITY_TILE = 256;  // world units per tile; the table's lengths are in tiles

// How a shooting plant (daisy, bell plant, rocket plant) picks among the enemies in its range.
// Ties go to the lowest pool index whatever the rule.
enum TargetPriority : uint8_t {
    TARGET_NEAREST = 0,    // the nearest to the plant: the rule every plant starts with
    TARGET_FIRST = 1,      // the nearest to the home tree
    TARGET_STRONGEST = 2,  // the most health
    TARGET_WEAKEST = 3,    // the least health
    TARGET_PRIORITY_COUNT
};
bool plant_shoots(int32_t kind);  // daisy, bell plant, rocket plant: the plants with a target priority

// ---- the type table ----

struct Entity;
// Per-kind routine, called once per step with the record, its pool index and the step length.
// It may spawn: after a spawn the record pointer is stale and must be fetched again by index.
using EntityUpdateFn = void (*)(Entity* entity, uint64_t index, float dt);

struct EntityType {
    const char* texture_path;  // "entity/<stem>.png"
    const char* anim_path;     // "entity/<stem>.anm"
    int32_t category;          // EntityCategory
    int32_t default_state;     // taken at spawn and after every one-shot clip
    int32_t flags;             // EntityFlags
    EntityUpdateFn update;     // or null
    float health;
    float damage;              // dealt per hit
    float speed;               // tiles per second
    float range;               // tiles
    float radius;              // collision circle, tiles
    float altitude;            // starting height, tiles
    int32_t hit_mask;          // projectiles: the categories they strike
    Vec2 sprite_offset;        // sprite centre relative to the position, tiles
    Vec2 size;                 // box width and height, tiles
    float growth_times[ENTITY_MAX_GROWTH_TIMES];         // seconds per stage
    const char* death_sounds[ENTITY_MAX_DEATH_SOUNDS];   // one is played at random on death
    const char* burst_particle;  // at the sprite centre on death, or null
    const char* blob_particle;   // scattered around the body on death, or null
    int32_t blob_min, blob_max;
    const char* splat_decal;     // scattered on the ground on death, or null
    int32_t splat_min, splat_max;
    int32_t coin_chance;         // percent, before the difficulty's drop chance factor
    int32_t coin_min, coin_max;
};

extern const EntityType entity_type_table[ENTITY_COUNT];

// ---- the record ----

struct Entity {
    int32_t category;     // copied from the row
    int32_t kind;         // EntityKind; 0 marks a record that was never used
    int32_t state;        // EntityState
    int32_t flags;        // copied from the row; a coin toggles FLAG_HIDDEN
    int64_t target;       // pool index followed or homed on, -1 for none
    Vec2 position;        // world units, y down
    Vec2 origin;          // position at spawn; projectiles measure their flight from it
    Vec2 velocity;        // world units per second, applied by the step
    float health;         // killed by the step once <= 0
    float damage;
    float speed;          // world units per second
    float range;          // world units
    float radius;         // world units
    float vertical_speed; // world units per second, applied to altitude by the step
    float altitude;       // world units above the ground, never below 0 after a step
    float scale_x;        // +1, or -1 for a sprite facing left
    float scale_y;        // +1, or -1 for a rocket flying leftwards
    float angle;          // draw rotation, radians
    Color tint;           // colour multipliers; a fertilized plant glows above 1
    AnimPlayer anim;
    int32_t hit_mask;     // EntityCategory set, projectiles only
    Vec2 sprite_offset;   // world units
    Vec2 size;            // box width and height, world units, centred on position
    float hurt_timer;     // 0.1 after every hit; drawn in the hurt colour while > 0
    int32_t growth_stage; // plants: completed growth stages
    float growth_timer;   // plants: seconds in the current stage
    float fertilizer_timer;  // plants: seconds of fertilizer left
    float pop;            // plants: 0..1 progress of the elastic pop after planting or a boost
    float cooldown;       // time to the next shot or bite; a coin's age instead
    float cooldown2;      // the soldier's tarball timer; the dripper's climb fraction
    float wobble;         // the dripper's hover phase
    bool alive;           // the record is in use
    bool killed;          // entity_kill has produced this death's effects (they happen once)
    uint8_t target_priority;  // shooting plants: TargetPriority, chosen by the player; TARGET_NEAREST at spawn
};

// ---- the pool (emptied by entities_clear at game start, freed by entities_free) ----

extern Pool<Entity> entity_pool;

// ---- pool operations ----

// Creates an entity of the kind at (x, y); an altitude other than 0 replaces the row's.
// Reuses a free slot before growing the array, so it may move the storage. Never fails.
uint64_t entity_spawn(int32_t kind, float x, float y, float altitude);
void entity_release(int64_t index);  // frees the slot; targets naming it become -1
Entity* entity_get(int64_t index);   // the living record, or null (-1, out of range, released)
// Every change of a record's target goes through here: the step keeps a list of who follows
// whom, so that a release clears the targets naming the freed slot without a walk.
void entity_set_target(Entity* entity, int64_t target);
void entities_clear();               // game start: count 0, free set emptied, storage kept
void entities_free();                // shut-down: storage released

// State change with clip change: only when the set has the clip (dead is always entered).
void entity_set_state(Entity* entity, int32_t state);

// ---- queries (lowest index wins; -1 for none) ----

int64_t entity_find_kind(int32_t kind);  // living record of the kind (the home tree: 15)
// A record of the categories whose box (position +- size/2) overlaps the rectangle with
// corner (x, y) and size w x h. Strict on every side: touching edges do not overlap.
int64_t entity_query_box(float x, float y, float w, float h, int32_t categories);
// Living, not dead record of the categories that touches the entity; -1 if the entity
// itself is released or dead.
int64_t entity_first_touching(const Entity* entity, int32_t categories);
// Both alive and not dead, and their distance in x and y is strictly below the radii's sum.
bool entities_touch(const Entity* a, const Entity* b);

// ---- the step ----

// Visits every record by index from 0 to the count taken at the start; appended records wait
// for the next step. Per entity: plant growth or projectile fall, projectile contacts, the
// kind's routine, motion, animation (release after a finished dead clip), timers, and the
// kill of an entity without health.
void entity_step_all(float dt);

// ---- damage and death ----

// Hit with hurt reaction; nothing for an index that is invalid or already dead. Sets the dead
// state when health runs out; the effects come from entity_kill in the step.
// `dealer`: the kind whose shot, blast or thorns it is; a blow that kills an enemy is credited
// to the plant behind the dealer in game.plant_kills.
void entity_damage(int64_t index, float amount, int32_t dealer = ENTITY_NONE);
// Death: dead state and clip, sound, particles, splats, kill count and coin drop, once per
// death. Released at once when the set has no clip for the dead state.
void entity_kill(int64_t index);

// ---- plants and projectiles ----

bool plant_fully_grown(const Entity* entity);  // plants only: every growth stage completed
int32_t entity_stage_count(int32_t kind);      // growth stages of the kind (0 for non-plants)
// Spawns a projectile at (x, y) aimed at the target's current position. The result is valid
// until the next spawn.
Entity* spawn_projectile(int32_t kind, float x, float y, int64_t target);
