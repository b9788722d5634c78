// Particles and decals (being filled in).
#include "anim/effects.h"

Texture__Type* particle_sheet;
AnimGroup* particle_group;
Pool<Particle> particle_pool;
HashMap<String, ParticleUpdateFn> particle_update_table;
HashMap<String, ParticleSpawnFn> particle_spawn_table;
Texture__Type* decal_sheet;
AnimGroup* decal_group;
Pool<Decal> decal_pool;

void particles_init() {}
void particle_spawn(const char*, float, float, float) {}
void particle_burst(const char*, float, float, float, float, float, int32_t, int32_t) {}
void particles_update(float) {}
void particles_draw() {}
void decals_init() {}
void decal_spawn(const char*, float, float, float, float) {}
void decal_scatter(const char*, float, float, float, float, int32_t, int32_t, float, float) {}
void decals_update(float) {}
void decals_draw() {}
void effects_clear() {}
void effects_free() {}
