// The heavy battle the benchmarks share, built directly rather than played to: 600 enemies of
// every kind around the home tree, 80 plants on rings of tiles, 300 projectiles in flight,
// and the effect pools topped up to a given load. The home tree cannot fall, so the crowd may
// chew as long as a benchmark likes. Positions come from the C library's generator, seeded
// here, so every build of a benchmark sees the same battle; the game's own generator is
// seeded too, so the battle's steps are the same from run to run.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "anim/effects.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/waves.h"

inline float heavy_battle_random(float lo, float hi) { return lo + (hi - lo) * (float)rand() / (float)RAND_MAX; }

template <typename T> uint32_t heavy_battle_alive(const Pool<T>& pool) {
    return (uint32_t)(pool.items.count - pool.free_set.count);
}

// Keeps the effects at their load: particles live about a second, so the dead are replaced
// before every pass, the way a battle keeps making them.
inline void heavy_battle_top_up(uint32_t particles, uint32_t splats) {
    static const char* const PARTICLE_KINDS[] = {"tar_blobs_small", "tar_drips", "sparkle"};
    float w = (float)(TILE_UNITS * level.width), h = (float)(TILE_UNITS * level.height);
    for (int k = 0; heavy_battle_alive(particle_pool) < particles && k < (int)particles; k++)
        particle_spawn(PARTICLE_KINDS[k % 3], heavy_battle_random(0, w), heavy_battle_random(0, h),
                       heavy_battle_random(0, 200));
    for (int k = 0; heavy_battle_alive(decal_pool) < splats && k < (int)splats; k++)
        decal_spawn("tar_splat_small", heavy_battle_random(0, w), heavy_battle_random(0, h), 600.0f, 600.0f);
}

// A new game on Normal turned into the battle; the effects topped up to the given load.
inline void heavy_battle_build(uint32_t particles, uint32_t splats) {
    static const int32_t ENEMY_KINDS[] = {ENTITY_GRUNT, ENTITY_SOLDIER, ENTITY_BARBARIAN, ENTITY_DRIPPER, ENTITY_GOLIATH};
    static const int32_t PLANT_KINDS[] = {ENTITY_DAISY, ENTITY_BRAMBLE, ENTITY_HEDGE_WALL, ENTITY_BELL_PLANT,
                                          ENTITY_ROCKET_PLANT};
    static const int32_t PROJECTILE_KINDS[] = {ENTITY_POLLEN, ENTITY_BELL_MISSILE, ENTITY_ROCKET, ENTITY_TARBALL};
    srand(7);
    difficulty = difficulty_normal;
    int64_t tree = game_start();
    rng::srand(7);  // after the start, which seeds the game's generator from the clock
    Entity* home = entity_get(tree);
    if (home) home->health = 1e9f;
    game.phase = PHASE_BATTLE;
    float cx = (float)(TILE_UNITS * level.width) / 2, cy = (float)(TILE_UNITS * level.height) / 2;
    // Plants on a ring of tiles around the tree, enemies between them and the field's edge.
    for (int i = 0; i < 80; i++) {
        float a = (float)i * 2.0f * 3.14159265f / 80.0f, r = TILE_UNITS * (2.5f + (float)(i % 3));
        entity_spawn(PLANT_KINDS[i % 5], cx + r * cosf(a), cy + r * sinf(a), 0);
    }
    std::vector<int64_t> enemies;
    for (int i = 0; i < 600; i++) {
        float a = heavy_battle_random(0, 6.2831853f), r = TILE_UNITS * heavy_battle_random(5.0f, 11.5f);
        enemies.push_back((int64_t)entity_spawn(ENEMY_KINDS[i % 5], cx + r * cosf(a), cy + r * sinf(a), 0));
    }
    for (int i = 0; i < 300; i++) {
        float a = heavy_battle_random(0, 6.2831853f), r = TILE_UNITS * heavy_battle_random(2.0f, 5.0f);
        spawn_projectile(PROJECTILE_KINDS[i % 4], cx + r * cosf(a), cy + r * sinf(a), enemies[(size_t)i * 2]);
    }
    heavy_battle_top_up(particles, splats);
}
