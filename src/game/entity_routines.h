// Shared inside the entity modules (entity, plants, enemies, projectiles, coins): the kinds'
// row routines, the parts of the step that live beside their kinds, and small helpers.
// Other subsystems use game/entity.h; tests include this header to drive routines directly.
#pragma once

#include <cstdint>

#include "game/entity.h"

// ---- helpers (entity.cpp) ----

// Clip lookups that accept an entity without an animation set (a missing asset): such an
// entity has no clips at all.
bool entity_has_clip(const Entity* entity, const char* name);
void entity_play_clip(Entity* entity, const char* name, bool restart);
bool entity_has_state_clip(const Entity* entity);  // the clip named for its state and stage
void entity_play_state_clip(Entity* entity);       // plays that clip without restart
float entity_distance(const Entity* a, const Entity* b);  // x and y only

// ---- the step's grid (entity.cpp) ----

// Files every record in the cells; the searches use them until entity_grid_drop. The step
// does both; a test may call them to ask the searches with and without the cells.
void entity_grid_build();
void entity_grid_drop();
// The step walks the pool for its searches and releases and looks every clip up by name: the
// plain path that the equivalence tests and the benchmark hold the quick one against.
void entity_grid_disable(bool disabled);
// Every record of the categories that may lie in the rectangle from (x0, y0) to (x1, y1), in
// ascending index order; with plus_radius, every one whose circle may reach into it. A superset,
// so the caller still applies its whole rule. Null when the cells cannot answer (no step
// running, a record far off the field): walk the pool instead. Valid until the next search.
const Array<uint64_t>* entity_grid_candidates(float x0, float y0, float x1, float y1, int32_t categories,
                                              bool plus_radius);
// Every living record of the categories whose circle may overlap the circle of `radius` about
// (x, y): the contact tests' candidates, judged from what the grid noted when it filed them, so
// a record out of reach is never read. A superset, in ascending index order; null and valid as
// entity_grid_candidates.
const Array<uint64_t>* entity_grid_touching(float x, float y, float radius, int32_t categories);

// What a nearest search may choose: a living record whose category is one of `categories`
// (exactly one bit of them), whose flags hold every bit of `with` and none of `without`. The
// flags asked about are ones a record keeps for life (flying, untargetable, passable), so the
// grid can answer from what it noted when it filed the record, without reading the record.
struct EntityWanted {
    int32_t categories;  // EntityCategory set
    int32_t with;        // EntityFlags every one of which it must have
    int32_t without;     // EntityFlags none of which it may have
};
bool entity_wanted(const EntityWanted& wanted, const Entity* candidate);
// The wanted record nearest to the searcher within `range` (inclusive); the lowest index wins a
// tie; -1 for none.
int64_t entity_nearest(const Entity* searcher, float range, const EntityWanted& wanted);

// ---- plants (plants.cpp) ----

void plant_step(Entity* plant, float dt);  // growth, pop and fertilizer glow
// Nearest enemy within the plant's range (ground or flying ones); ties keep the lower index.
int64_t plant_choose_target(const Entity* plant, bool flying);
void daisy_update(Entity* plant, uint64_t index, float dt);
void bramble_update(Entity* plant, uint64_t index, float dt);
void hedge_wall_update(Entity* plant, uint64_t index, float dt);
void bell_plant_update(Entity* plant, uint64_t index, float dt);
void rocket_plant_update(Entity* plant, uint64_t index, float dt);

// ---- enemies (enemies.cpp) ----

// Melee: bites the first touching entity of the categories every `interval` seconds.
// True when the enemy is stopped (by a thing it bites, not by a passable one).
bool enemy_bite(Entity* enemy, int32_t categories, float interval);
void enemy_approach(Entity* enemy);  // heads straight for the home tree
void walker_update(Entity* enemy, uint64_t index, float dt);
void dripper_update(Entity* enemy, uint64_t index, float dt);
void goliath_update(Entity* enemy, uint64_t index, float dt);

// ---- projectiles and explosions (projectiles.cpp) ----

void projectile_fall(uint64_t index, float dt);  // past its range it sinks, and dies on the ground
void bell_missile_update(Entity* missile, uint64_t index, float dt);
void rocket_update(Entity* rocket, uint64_t index, float dt);
void explosion_update(Entity* explosion, uint64_t index, float dt);

// ---- coins (coins.cpp) ----

struct CoinKind {
    int32_t kind;       // EntityKind
    int32_t value;      // money when collected
    const char* puff;   // particle kind when it vanishes unclaimed
};
enum { COIN_KIND_COUNT = 3 };
extern const CoinKind coin_kinds[COIN_KIND_COUNT];  // copper, silver, gold

// The last step of entity_kill. Takes a copy: the dead record's slot may already be free and
// the first coin may take it.
void coin_drop(const Entity& dead);
void coin_update(Entity* coin, uint64_t index, float dt);
