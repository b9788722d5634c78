// Particles and decals. Records live in two index-stable pools capped at 16384 records;
// dead records stay in place until a spawn reuses their index, so the arrays reach their
// working size early in a battle and then never reallocate. Kind behaviour comes from the
// routine tables below; every random number comes from the shared generator, so a seeded
// game replays its effects exactly.
//
// Sections: state, random helpers, kind routines, routine table, particles, decals, both.
#include "anim/effects.h"

#include <cmath>
#include <iterator>

#include "assets/assets.h"
#include "core/random.h"
#include "render/draw.h"

// ---- constants ----

static const float TAU = 6.28318530718f;  // rand_float(0, TAU) is rand() / 5215.03

// ---- state (sheets and sets live in the asset cache until shut-down) ----

Texture__Type* particle_sheet;
AnimGroup* particle_group;
Pool<Particle> particle_pool;
HashMap<String, ParticleUpdateFn> particle_update_table;
HashMap<String, ParticleSpawnFn> particle_spawn_table;
Texture__Type* decal_sheet;
AnimGroup* decal_group;
Pool<Decal> decal_pool;

static FreeAtExit<Pool<Particle>> particle_pool_at_exit{&particle_pool};
static FreeAtExit<HashMap<String, ParticleUpdateFn>> particle_update_table_at_exit{&particle_update_table};
static FreeAtExit<HashMap<String, ParticleSpawnFn>> particle_spawn_table_at_exit{&particle_spawn_table};
static FreeAtExit<Pool<Decal>> decal_pool_at_exit{&decal_pool};

// ---- random helpers ----

// Starts the particle's clip at a random frame c drawn between min(limit, 0) and
// max(limit, 0), and sets the time to where that frame begins so the clip plays on from it.
// A negative draw (tiny clips) starts at frame 0.
static void particle_random_start_frame(Particle* p, int32_t limit) {
    const AnimClip* clip = p->anim.clip;
    int32_t n = (int32_t)clip->frames.count;
    if (n == 0) return;  // nothing to choose from: frame 0, time 0
    int32_t c = rand_between(limit, 0);
    int32_t start = c < 0 ? 0 : (c < n - 1 ? c : n - 1);
    float time = 0.0f;
    for (int32_t i = 0; i < start; i++) time += clip->frames.items[i].duration;
    p->anim.frame = (uint32_t)start;
    p->anim.time = time;
}

static int32_t clip_frame_count(const Particle* p) { return (int32_t)p->anim.clip->frames.count; }

// ---- kind routines ----

static void sparkle_spawn(Particle* p) {
    // The last two frames are the fade-out: a sparkle never starts inside it.
    particle_random_start_frame(p, clip_frame_count(p) - 3);
}

static void sparkle_update(Particle* p, float dt) {
    anim_update(&p->anim, dt);
    if (anim_finished(&p->anim)) p->alive = 0;
}

// Blobs fly out of a burst in a random direction, arc up and drop; blobs and drips keep
// their start frame (no anim_update) because their frames are shapes, not a sequence.
static void tar_blob_spawn(Particle* p) {
    particle_random_start_frame(p, clip_frame_count(p) - 1);
    p->angle = rand_float(0.0f, TAU);
    p->scale = rand_float(0.75f, 1.0f);
    p->z += rand_float(25.0f, 100.0f);
    p->vz = rand_float(1200.0f, 1400.0f);
    p->gravity = rand_float(4200.0f, 5000.0f);
    float speed = rand_float(100.0f, 400.0f);
    float direction = rand_float(0.0f, TAU);
    p->vx = cosf(direction) * speed;
    p->vy = sinf(direction) * speed;
}

static void tar_blob_update(Particle* p, float dt) {
    p->x += p->vx * dt;
    p->y += p->vy * dt;
    p->z += p->vz * dt;
    p->vz -= p->gravity * dt;
    p->angle += p->vx * 0.1f * dt;
    if (rand_chance(3)) decal_spawn("tar_splat_small", p->x, p->y, 8.0f, 10.0f);
    if (p->z <= 0.0f) {
        p->alive = 0;
        decal_spawn("tar_splat_small", p->x, p->y, 8.0f, 10.0f);
    }
}

// Drips fall from an enemy straight down; once at the ground they sink on for a random few
// steps before they splat, so a shower of drips does not land as one line of splats.
static void tar_drip_spawn(Particle* p) {
    particle_random_start_frame(p, clip_frame_count(p) - 1);
    p->scale = rand_float(0.75f, 1.0f);
    p->vz = -rand_float(0.0f, 200.0f);
    p->gravity = rand_float(4200.0f, 5000.0f);
}

static void tar_drip_update(Particle* p, float dt) {
    p->z += p->vz * dt;
    p->vz -= p->gravity * dt;
    p->angle += p->vx * 0.1f * dt;
    if (p->z <= 0.0f && rng::rand() % 2 == 0) {
        p->alive = 0;
        decal_spawn("tar_splat_small", p->x, p->y, 8.0f, 10.0f);
    }
}

// ---- routine table: a new kind with its own motion is a new row ----

struct ParticleRoutines {
    const char* kind;
    ParticleSpawnFn spawn;
    ParticleUpdateFn update;
};

static const ParticleRoutines particle_routines[] = {
    // kind               spawn            update
    {"tar_blobs_small",   tar_blob_spawn,  tar_blob_update},
    {"tar_drips",         tar_drip_spawn,  tar_drip_update},
    {"sparkle",           sparkle_spawn,   sparkle_update},
};
static_assert(std::size(particle_routines) == 3, "three kinds have routines of their own");

// ---- particles ----

void particles_init() {
    particle_sheet = load_texture("particles.png", nullptr, nullptr);
    particle_group = load_anim_group("particles.anm", nullptr, nullptr);
    particle_pool.items.reserve(EFFECTS_RESERVED_RECORDS);
    particle_tables_init();
}

void particle_tables_init() {
    // The tables' insert does not look for an existing entry: a second init adds nothing.
    for (const ParticleRoutines& row : particle_routines) {
        if (!particle_spawn_table.contains(row.kind)) particle_spawn_table.insert(row.kind, row.spawn);
        if (!particle_update_table.contains(row.kind)) particle_update_table.insert(row.kind, row.update);
    }
}

void particle_spawn(const char* kind, float x, float y, float z) {
    AnimClip* clip = particle_group && kind ? particle_group->find(kind) : nullptr;
    if (!clip) return;

    Particle p = {};
    p.x = x;
    p.y = y;
    p.color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    p.scale = 1.0f;
    p.z = z;
    p.anim = AnimPlayer{particle_group, clip, 0, 0.0f};
    ParticleUpdateFn* update = particle_update_table.find(kind);
    p.update_fn = update ? *update : nullptr;
    p.alive = 1;
    ParticleSpawnFn* spawn = particle_spawn_table.find(kind);
    if (spawn) (*spawn)(&p);

    // The spawn routine drew its random numbers before this test: a dropped particle costs
    // the same draws as a stored one, so replays do not depend on the cap.
    if (particle_pool.free_set.count == 0 && particle_pool.items.count >= EFFECTS_MAX_RECORDS) return;
    particle_pool.acquire(p);
}

void particle_burst(const char* kind, float x, float y, float z, float w, float h, int32_t count_a, int32_t count_b) {
    int32_t n = rand_between(count_a, count_b);
    for (int32_t i = 0; i < n; i++) {
        float px = rand_float(x, x + w);
        float py = rand_float(y, y + h);
        particle_spawn(kind, px, py, z);
    }
}

void particles_update(float dt) {
    for (u64 i = 0; i < particle_pool.items.count; i++) {
        Particle* p = &particle_pool.items[i];
        if (!p->alive) continue;
        if (p->update_fn) {
            p->update_fn(p, dt);
            p = &particle_pool.items[i];  // look it up again: a routine may spawn and move the array
        } else {
            anim_update(&p->anim, dt);
            if (anim_finished(&p->anim)) p->alive = 0;
        }
        if (!p->alive) particle_pool.release(i);
    }
}

void particles_draw() {
    if (!particle_sheet) return;  // missing sheet: the line was printed at load
    begin_batch(particle_sheet);
    for (u64 i = 0; i < particle_pool.items.count; i++) {
        const Particle* p = &particle_pool.items[i];
        if (!p->alive) continue;
        const AnimFrame* frame = anim_current_frame(&p->anim);
        if (!frame) continue;
        Rect source = {frame->x, frame->y, frame->w, frame->h};
        batch_texture_cut(p->x, p->y - p->z, p->scale, p->scale, p->angle, &source, &frame->cut, &p->color);
    }
    flush_batch();
}

// ---- decals ----

void decals_init() {
    decal_sheet = load_texture("decals.png", nullptr, nullptr);
    decal_group = load_anim_group("decals.anm", nullptr, nullptr);
    decal_pool.items.reserve(EFFECTS_RESERVED_RECORDS);
}

void decal_spawn(const char* kind, float x, float y, float life_min, float life_max) {
    const AnimClip* clip = decal_group && kind ? decal_group->find(kind) : nullptr;
    if (!clip || clip->frames.count == 0) return;

    // The kind's frames are its picture variants, not a sequence.
    const AnimFrame* frame = &clip->frames.items[rand_choice((int)clip->frames.count)];
    Decal d = {};
    d.x = x;
    d.y = y;
    d.source = Rect{frame->x, frame->y, frame->w, frame->h};
    d.cut = frame->cut;
    d.life = rand_float(life_min, life_max);
    d.scale = rand_float(0.5f, 1.0f);
    d.angle = 0.0f;
    d.alpha = 1.0f;

    if (decal_pool.free_set.count == 0 && decal_pool.items.count >= EFFECTS_MAX_RECORDS) return;
    decal_pool.acquire(d);
}

void decal_scatter(const char* kind, float x, float y, float w, float h, int32_t count_a, int32_t count_b,
                   float life_min, float life_max) {
    int32_t n = rand_between(count_a, count_b);
    for (int32_t i = 0; i < n; i++) {
        float dx = rand_float(x, x + w);
        float dy = rand_float(y, y + h);
        decal_spawn(kind, dx, dy, life_min, life_max);
    }
}

void decals_update(float dt) {
    for (u64 i = 0; i < decal_pool.items.count; i++) {
        Decal* d = &decal_pool.items[i];
        if (d->alpha <= 0.0f) continue;
        d->life -= dt;
        if (d->life <= 0.0f) d->alpha -= dt;  // one second of fading after the life
        if (d->alpha <= 0.0f) decal_pool.release(i);
    }
}

void decals_draw() {
    if (!decal_sheet) return;
    begin_batch(decal_sheet);
    for (u64 i = 0; i < decal_pool.items.count; i++) {
        const Decal* d = &decal_pool.items[i];
        if (d->alpha <= 0.0f) continue;
        Color colour = {1.0f, 1.0f, 1.0f, d->alpha};
        batch_texture_cut(d->x, d->y, d->scale, d->scale, d->angle, &d->source, &d->cut, &colour);
    }
    flush_batch();
}

// ---- both ----

void effects_clear() {
    particle_pool.clear();
    decal_pool.clear();
}

void effects_free() {
    particle_pool.free();
    decal_pool.free();
    particle_update_table.free();
    particle_spawn_table.free();
}
