// Particles and decals: short-lived animated sprites on the field (tar bursts, flying blobs,
// drips, sparkles, smoke, puffs) and flat marks on the ground (tar splats) that fade out.
// Both are spawned by kind name, where a kind is a clip of "particles.anm" or "decals.anm";
// each system draws with one sheet in one batch. Per-kind behaviour of particles comes from
// two routine tables keyed by kind name; a kind without routines just plays its clip once.
#pragma once

#include <cstdint>

#include "anim/anim.h"
#include "core/containers.h"
#include "core/geometry.h"

struct Texture__Type;
struct Particle;

using ParticleSpawnFn = void (*)(Particle* particle);             // shapes a fresh record
using ParticleUpdateFn = void (*)(Particle* particle, float dt);  // replaces the clip-only step

struct Particle {
    float x, y;          // ground position, field units
    float vx, vy;        // ground velocity, units per second
    Color color;         // tint, (1, 1, 1, 1) at spawn
    float vz;            // height speed, units per second, positive upwards
    float gravity;       // height deceleration, units per second squared
    float angle;         // radians
    float scale;         // 1 at spawn
    float z;             // height above (x, y); drawn at y - z
    AnimPlayer anim;     // particle_group, clip named after the kind
    ParticleUpdateFn update_fn;  // null: driven by the clip alone
    uint8_t alive;       // record in use
};

struct Decal {
    float x, y;    // ground position, field units
    Rect source;   // the chosen picture variant (a frame of the kind's clip)
    Insets cut;    // that frame's clear margins, left off when drawn
    float life;    // seconds at full opacity before fading starts
    float scale;
    float angle;   // 0 at spawn, never changed
    float alpha;   // 1 at spawn; the record is free once it reaches 0
};

// 16384 records per system: a long battle never grows the arrays without bound.
enum { EFFECTS_MAX_RECORDS = 16384, EFFECTS_RESERVED_RECORDS = 256 };

// ---- state (set up by particles_init / decals_init, freed by game_unload) ----

extern Texture__Type* particle_sheet;  // "particles.png"
extern AnimGroup* particle_group;      // "particles.anm"
extern Pool<Particle> particle_pool;
extern HashMap<String, ParticleUpdateFn> particle_update_table;  // kind -> update routine
extern HashMap<String, ParticleSpawnFn> particle_spawn_table;    // kind -> spawn routine
extern Texture__Type* decal_sheet;     // "decals.png"
extern AnimGroup* decal_group;         // "decals.anm"
extern Pool<Decal> decal_pool;

// ---- particles ----

void particles_init();  // sheet, set, room for 512 records, then particle_tables_init
void particle_tables_init();  // the kinds' spawn and update routines; needs no GL
// One particle of the kind at ground point (x, y), height z. An unknown or null kind, or a full
// array without a free index, spawns nothing.
void particle_spawn(const char* kind, float x, float y, float z);
// count_a..count_b particles (either order), each at a random point of the rectangle
// (x, y, w, h), height z.
void particle_burst(const char* kind, float x, float y, float z, float w, float h, int32_t count_a, int32_t count_b);
void particles_update(float dt);  // once per fixed step
void particles_draw();            // one batch over particle_sheet; field coordinates

// ---- decals ----

void decals_init();  // sheet, set, room for 512 records
// One decal of the kind with a random picture variant, life between life_min and life_max.
void decal_spawn(const char* kind, float x, float y, float life_min, float life_max);
void decal_scatter(const char* kind, float x, float y, float w, float h, int32_t count_a, int32_t count_b,
                   float life_min, float life_max);
void decals_update(float dt);  // full opacity for its life, then fades out over one second
void decals_draw();            // one batch over decal_sheet; field coordinates

// ---- both ----

void effects_clear();  // game start: both pools emptied, storage kept
void effects_free();   // shut-down: both pools and the routine tables released
