// A run's state as bytes and back. Every pool is written whole, free records and free-slot
// tables included: which slot a spawn reuses, and the order the step visits records in,
// decide where later random numbers go, so a run read back must have the very same layout.
// Reading parses into a staging record and checks every index, count and name before the
// running game is touched.
//
// Sections: constants and staging, writing, reading (parse, check, commit), summary and hash.
#include "game/run_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "anim/anim.h"
#include "anim/effects.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/tools.h"
#include "game/waves.h"

// ---- constants and staging ----

enum : uint32_t {
    NO_CLIP = 0xFFFFFFFFu,
    MAX_RECORDS = 1u << 22,   // far beyond any real run; a count past it is damage
    MAX_CLIP_NAMES = 4096,
    MAX_BAG = 1u << 16,
    FREE_SET_MAX_CAPACITY = 1u << 24,
};
enum { CLIP_NAME_BYTES = 256, LEVEL_NAME_BYTES = 256 };

// The names of the clips a section's records play, each written once.
struct ClipNames {
    Array<const char*> names;  // borrowed from the animation sets' keys
    uint32_t index_of(const char* name) {
        for (u64 i = 0; i < names.count; i++)
            if (strcmp(names[i], name) == 0) return (uint32_t)i;
        names.push(name);
        return (uint32_t)(names.count - 1);
    }
};

// A clip's name within its set: linear over the set's slots, which are few, and only on save.
static const char* clip_name(const AnimGroup* group, const AnimClip* clip) {
    if (!group || !clip) return nullptr;
    for (u64 i = 0; group->slots && i < group->capacity; i++)
        if (group->occupied(i) && &group->slots[i].value == clip) return group->slots[i].key.c_str();
    return nullptr;
}

static uint64_t fnv(uint64_t h, const void* data, size_t n) {
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

static uint64_t tiles_hash() {
    uint64_t h = 1469598103934665603ull;
    h = fnv(h, &level.width, sizeof level.width);
    h = fnv(h, &level.height, sizeof level.height);
    for (const Tile& t : level.tiles) {
        h = fnv(h, &t.type, sizeof t.type);
        h = fnv(h, &t.neighbours, sizeof t.neighbours);
        h = fnv(h, &t.source, sizeof t.source);
    }
    return h;
}

// A free-slot table as it lies in memory: its capacity and every slot that is not empty.
struct StagedFreeSet {
    uint64_t capacity, count;
    Array<SetSlot<u64>> slots;  // full capacity, zeroed where empty
};

struct StagedEntity {
    Entity record;
    uint32_t clip;  // index into the section's names, NO_CLIP for none
};
struct StagedParticle {
    Particle record;
    uint32_t clip;
};

struct Staging {
    char level_name[LEVEL_NAME_BYTES];
    uint32_t level_seed;
    int32_t level_width, level_height;
    uint64_t level_hash;
    Difficulty difficulty;
    GameState game;  // bags in groups are the staging's own until committed
    int32_t wave_row;
    Array<char*> entity_clip_names, particle_clip_names;
    Array<StagedEntity> entities;
    StagedFreeSet entity_free;
    Array<StagedParticle> particles;
    StagedFreeSet particle_free;
    Array<Decal> decals;
    StagedFreeSet decal_free;
    uint32_t rng_state;

    void free() {
        for (char* n : entity_clip_names) ::free(n);
        for (char* n : particle_clip_names) ::free(n);
        entity_clip_names.free();
        particle_clip_names.free();
        entities.free();
        particles.free();
        decals.free();
        entity_free.slots.free();
        particle_free.slots.free();
        decal_free.slots.free();
        for (WaveGroup& g : game.groups) g.bag.free();
    }
};

// ---- writing ----

static void write_free_set(ByteWriter* w, const HashSet<u64>& set) {
    w->u64(set.slots ? set.capacity : 0);
    w->u64(set.count);
    uint64_t used = 0;
    for (u64 i = 0; set.slots && i < set.capacity; i++) used += set.slots[i].state != SLOT_EMPTY;
    w->u64(used);
    for (u64 i = 0; set.slots && i < set.capacity; i++) {
        if (set.slots[i].state == SLOT_EMPTY) continue;
        w->u64(i);
        w->u32(set.slots[i].state);
        w->u64(set.slots[i].key);
    }
}

static void write_names(ByteWriter* w, const ClipNames& names) {
    w->u64(names.names.count);
    for (u64 i = 0; i < names.names.count; i++) w->text(names.names.items[i]);
}

static void write_game(ByteWriter* w) {
    const GameState& g = game;
    w->i32(g.money);
    w->i32(g.money_display);
    w->f32(g.money_colour.r), w->f32(g.money_colour.g), w->f32(g.money_colour.b), w->f32(g.money_colour.a);
    w->i32(g.selected_tool);
    w->i32(g.home_tree_health);
    w->i32(g.kill_count);
    w->f32(g.camera.centre.x), w->f32(g.camera.centre.y);
    w->f32(g.camera.centre_target.x), w->f32(g.camera.centre_target.y);
    w->f32(g.camera.zoom), w->f32(g.camera.zoom_target);
    w->i32(g.phase);
    w->f32(g.garden_timer);
    w->i32(g.wave ? (int32_t)(g.wave - wave_table) : -1);
    w->f32(g.count_scale);
    w->f32(g.bonus_scale);
    w->i32(g.waves_completed);
    w->i32(g.wave_number);
    for (const SpawnLane& l : g.lanes) {
        w->f32(l.marker.x), w->f32(l.marker.y);
        w->f32(l.area.x), w->f32(l.area.y), w->f32(l.area.w), w->f32(l.area.h);
        w->u8(l.active ? 1 : 0);
    }
    for (const WaveGroup& wg : g.groups) {
        w->i32(wg.state);
        w->f32(wg.delay);
        w->i32(wg.rate);
        w->i32(wg.remaining);
        w->u64(wg.bag.count);
        for (u64 i = 0; i < wg.bag.count; i++) w->i32(wg.bag.items[i]);
    }
}

static void write_entity(ByteWriter* w, const Entity& e, uint32_t clip) {
    w->i32(e.category), w->i32(e.kind), w->i32(e.state), w->i32(e.flags);
    w->i64(e.target);
    w->f32(e.position.x), w->f32(e.position.y), w->f32(e.origin.x), w->f32(e.origin.y);
    w->f32(e.velocity.x), w->f32(e.velocity.y);
    w->f32(e.health), w->f32(e.damage), w->f32(e.speed), w->f32(e.range), w->f32(e.radius);
    w->f32(e.vertical_speed), w->f32(e.altitude), w->f32(e.scale_x), w->f32(e.scale_y), w->f32(e.angle);
    w->f32(e.tint.r), w->f32(e.tint.g), w->f32(e.tint.b), w->f32(e.tint.a);
    w->u32(clip), w->u32(e.anim.frame), w->f32(e.anim.time);
    w->i32(e.hit_mask);
    w->f32(e.sprite_offset.x), w->f32(e.sprite_offset.y), w->f32(e.size.x), w->f32(e.size.y);
    w->f32(e.hurt_timer);
    w->i32(e.growth_stage);
    w->f32(e.growth_timer), w->f32(e.fertilizer_timer), w->f32(e.pop);
    w->f32(e.cooldown), w->f32(e.cooldown2), w->f32(e.wobble);
    w->u8(e.alive ? 1 : 0), w->u8(e.killed ? 1 : 0);
}

static void write_particle(ByteWriter* w, const Particle& p, uint32_t clip) {
    w->u8(p.alive);
    if (!p.alive) return;  // a free record is overwritten whole before it is read again
    w->f32(p.x), w->f32(p.y), w->f32(p.vx), w->f32(p.vy);
    w->f32(p.color.r), w->f32(p.color.g), w->f32(p.color.b), w->f32(p.color.a);
    w->f32(p.vz), w->f32(p.gravity), w->f32(p.angle), w->f32(p.scale), w->f32(p.z);
    w->u32(clip), w->u32(p.anim.frame), w->f32(p.anim.time);
}

static void write_decal(ByteWriter* w, const Decal& d) {
    w->f32(d.x), w->f32(d.y);
    w->f32(d.source.x), w->f32(d.source.y), w->f32(d.source.w), w->f32(d.source.h);
    w->f32(d.life), w->f32(d.scale), w->f32(d.angle), w->f32(d.alpha);
}

// The summary's four numbers come first, so the title page reads them without the rest.
void run_state_write(ByteWriter* w) {
    w->i32(game.wave_number);
    w->i32(game.waves_completed);
    w->i32(game.phase);
    w->i32(game.money);

    w->text(LEVEL_NAME);
    w->u32(LEVEL_SEED);
    w->i32(level.width);
    w->i32(level.height);
    w->u64(tiles_hash());

    w->f32(difficulty.enemy_count_factor), w->f32(difficulty.drop_chance_factor);
    w->f32(difficulty.wave_bonus_factor), w->f32(difficulty.garden_time_factor);
    write_game(w);

    ClipNames entity_names = {}, particle_names = {};
    Array<uint32_t> entity_clips = {}, particle_clips = {};
    for (const Entity& e : entity_pool.items) {
        const char* name = clip_name(e.anim.group, e.anim.clip);
        entity_clips.push(name ? entity_names.index_of(name) : NO_CLIP);
    }
    for (const Particle& p : particle_pool.items) {
        const char* name = p.alive ? clip_name(p.anim.group, p.anim.clip) : nullptr;
        particle_clips.push(name ? particle_names.index_of(name) : NO_CLIP);
    }
    write_names(w, entity_names);
    w->u64(entity_pool.items.count);
    for (u64 i = 0; i < entity_pool.items.count; i++) write_entity(w, entity_pool.items[i], entity_clips[i]);
    write_free_set(w, entity_pool.free_set);

    write_names(w, particle_names);
    w->u64(particle_pool.items.count);
    for (u64 i = 0; i < particle_pool.items.count; i++) write_particle(w, particle_pool.items[i], particle_clips[i]);
    write_free_set(w, particle_pool.free_set);

    w->u64(decal_pool.items.count);
    for (const Decal& d : decal_pool.items) write_decal(w, d);
    write_free_set(w, decal_pool.free_set);

    w->u32(rng::state());
    entity_names.names.free();
    particle_names.names.free();
    entity_clips.free();
    particle_clips.free();
}

// ---- reading: parse ----

static void read_free_set(ByteReader* r, uint64_t records, StagedFreeSet* out) {
    out->capacity = r->u64();
    out->count = r->u64();
    uint64_t used = r->count(20, FREE_SET_MAX_CAPACITY);
    // An empty table has no storage; any other has a power of two of at least 32 slots.
    bool shaped = out->capacity == 0 ? used == 0 && out->count == 0
                                     : out->capacity >= 32 && out->capacity <= FREE_SET_MAX_CAPACITY &&
                                           (out->capacity & (out->capacity - 1)) == 0 && used <= out->capacity;
    if (r->failed || !shaped) return r->fail();
    if (out->capacity == 0) return;  // no storage, nothing to fill
    out->slots.reserve(out->capacity);
    out->slots.count = out->capacity;
    memset((void*)out->slots.items, 0, out->capacity * sizeof(SetSlot<u64>));
    uint64_t live = 0;
    for (uint64_t k = 0; k < used && !r->failed; k++) {
        uint64_t i = r->u64();
        uint32_t state = r->u32();
        uint64_t key = r->u64();
        if (i >= out->capacity || state == SLOT_EMPTY || out->slots[i].state != SLOT_EMPTY) return r->fail();
        // A live entry names a record of the pool, filed where its hash leads.
        if (state != SLOT_DELETED) {
            if (key >= records || state != slot_state_of(KeyOps<u64>::hash(key))) return r->fail();
            live++;
        }
        out->slots[i].state = state;
        out->slots[i].key = key;
    }
    if (live != out->count) r->fail();
}

static void read_names(ByteReader* r, Array<char*>* out) {
    uint64_t n = r->count(4, MAX_CLIP_NAMES);
    for (uint64_t i = 0; i < n && !r->failed; i++) {
        char name[CLIP_NAME_BYTES];
        r->text(name, sizeof name);
        out->push(strdup(name));
    }
}

static bool finite_all(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

static void read_game(ByteReader* r, Staging* s) {
    GameState& g = s->game;
    g.money = r->i32();
    g.money_display = r->i32();
    g.money_colour = Color{r->f32(), r->f32(), r->f32(), r->f32()};
    g.selected_tool = r->i32();
    g.hovered_tool = -1;
    g.home_tree_health = r->i32();
    g.kill_count = r->i32();
    g.camera.centre = Vec2{r->f32(), r->f32()};
    g.camera.centre_target = Vec2{r->f32(), r->f32()};
    g.camera.zoom = r->f32();
    g.camera.zoom_target = r->f32();
    g.phase = r->i32();
    g.garden_timer = r->f32();
    s->wave_row = r->i32();
    g.count_scale = r->f32();
    g.bonus_scale = r->f32();
    g.waves_completed = r->i32();
    g.wave_number = r->i32();
    for (SpawnLane& l : g.lanes) {
        l.marker = Vec2{r->f32(), r->f32()};
        l.area = Rect{r->f32(), r->f32(), r->f32(), r->f32()};
        l.active = r->u8() != 0;
    }
    for (WaveGroup& wg : g.groups) {
        wg.state = r->i32();
        wg.delay = r->f32();
        wg.rate = r->i32();
        wg.remaining = r->i32();
        uint64_t n = r->count(4, MAX_BAG);
        for (uint64_t i = 0; i < n && !r->failed; i++) {
            int32_t kind = r->i32();
            if (kind <= ENTITY_NONE || kind >= ENTITY_COUNT) r->fail();
            wg.bag.push(kind);
        }
        if (wg.state < GROUP_WAITING || wg.state > GROUP_DONE) r->fail();
    }
    bool sane = g.selected_tool >= -1 && g.selected_tool < TOOL_COUNT && (g.phase == PHASE_GARDEN || g.phase == PHASE_BATTLE) &&
                s->wave_row >= -1 && s->wave_row < WAVE_TABLE_ROWS && g.wave_number >= 0 && g.waves_completed >= 0 &&
                finite_all({g.camera.centre.x, g.camera.centre.y, g.camera.centre_target.x, g.camera.centre_target.y,
                            g.camera.zoom, g.camera.zoom_target, g.garden_timer, g.count_scale, g.bonus_scale}) &&
                g.camera.zoom > 0 && g.camera.zoom_target > 0;
    if (!sane) r->fail();
}

static void read_entity(ByteReader* r, uint64_t records, uint64_t clip_names, StagedEntity* out) {
    Entity& e = out->record;
    e = Entity{};
    e.category = r->i32(), e.kind = r->i32(), e.state = r->i32(), e.flags = r->i32();
    e.target = r->i64();
    e.position = Vec2{r->f32(), r->f32()};
    e.origin = Vec2{r->f32(), r->f32()};
    e.velocity = Vec2{r->f32(), r->f32()};
    e.health = r->f32(), e.damage = r->f32(), e.speed = r->f32(), e.range = r->f32(), e.radius = r->f32();
    e.vertical_speed = r->f32(), e.altitude = r->f32(), e.scale_x = r->f32(), e.scale_y = r->f32(), e.angle = r->f32();
    e.tint = Color{r->f32(), r->f32(), r->f32(), r->f32()};
    out->clip = r->u32();
    e.anim.frame = r->u32();
    e.anim.time = r->f32();
    e.hit_mask = r->i32();
    e.sprite_offset = Vec2{r->f32(), r->f32()};
    e.size = Vec2{r->f32(), r->f32()};
    e.hurt_timer = r->f32();
    e.growth_stage = r->i32();
    e.growth_timer = r->f32(), e.fertilizer_timer = r->f32(), e.pop = r->f32();
    e.cooldown = r->f32(), e.cooldown2 = r->f32(), e.wobble = r->f32();
    e.alive = r->u8() != 0;
    e.killed = r->u8() != 0;
    bool sane = e.kind >= ENTITY_NONE && e.kind < ENTITY_COUNT && e.state >= STATE_NONE && e.state <= STATE_DEAD &&
                e.target >= -1 && (e.target < 0 || (uint64_t)e.target < records) &&
                (out->clip == NO_CLIP || out->clip < clip_names) && e.growth_stage >= 0 &&
                finite_all({e.position.x, e.position.y, e.radius, e.altitude, e.health});
    if (!sane) r->fail();
}

static void read_particle(ByteReader* r, uint64_t clip_names, StagedParticle* out) {
    Particle& p = out->record;
    p = Particle{};
    out->clip = NO_CLIP;
    p.alive = r->u8();
    if (p.alive > 1) return r->fail();
    if (!p.alive) return;
    p.x = r->f32(), p.y = r->f32(), p.vx = r->f32(), p.vy = r->f32();
    p.color = Color{r->f32(), r->f32(), r->f32(), r->f32()};
    p.vz = r->f32(), p.gravity = r->f32(), p.angle = r->f32(), p.scale = r->f32(), p.z = r->f32();
    out->clip = r->u32();
    p.anim.frame = r->u32();
    p.anim.time = r->f32();
    if (out->clip >= clip_names) r->fail();  // a live particle always plays its kind's clip
}

static void read_decal(ByteReader* r, Decal* d) {
    d->x = r->f32(), d->y = r->f32();
    d->source = Rect{r->f32(), r->f32(), r->f32(), r->f32()};
    d->life = r->f32(), d->scale = r->f32(), d->angle = r->f32(), d->alpha = r->f32();
}

static bool parse(ByteReader* r, Staging* s) {
    r->i32(), r->i32(), r->i32(), r->i32();  // the summary, repeated below
    r->text(s->level_name, sizeof s->level_name);
    s->level_seed = r->u32();
    s->level_width = r->i32();
    s->level_height = r->i32();
    s->level_hash = r->u64();
    s->difficulty = Difficulty{r->f32(), r->f32(), r->f32(), r->f32()};
    read_game(r, s);

    read_names(r, &s->entity_clip_names);
    uint64_t n = r->count(16, MAX_RECORDS);
    s->entities.reserve(n);
    for (uint64_t i = 0; i < n && !r->failed; i++) {
        s->entities.push(StagedEntity{});
        read_entity(r, n, s->entity_clip_names.count, &s->entities[i]);
    }
    read_free_set(r, n, &s->entity_free);

    read_names(r, &s->particle_clip_names);
    n = r->count(1, EFFECTS_MAX_RECORDS);
    s->particles.reserve(n);
    for (uint64_t i = 0; i < n && !r->failed; i++) {
        s->particles.push(StagedParticle{});
        read_particle(r, s->particle_clip_names.count, &s->particles[i]);
    }
    read_free_set(r, n, &s->particle_free);

    n = r->count(40, EFFECTS_MAX_RECORDS);
    s->decals.reserve(n);
    for (uint64_t i = 0; i < n && !r->failed; i++) {
        s->decals.push(Decal{});
        read_decal(r, &s->decals[i]);
    }
    read_free_set(r, n, &s->decal_free);
    s->rng_state = r->u32();
    return !r->failed && r->at == r->size;
}

// ---- reading: check and commit ----

// The clips by name in the sets the game has loaded now; false when one is missing.
static bool resolve_entity_clips(Staging* s, char* why, size_t why_size) {
    for (StagedEntity& se : s->entities) {
        Entity& e = se.record;
        const char* path = entity_type_table[e.kind].anim_path;
        e.anim.group = path ? load_anim_group(path, nullptr, nullptr) : nullptr;
        e.anim.clip = nullptr;
        if (se.clip == NO_CLIP) continue;
        const char* name = s->entity_clip_names[se.clip];
        e.anim.clip = e.anim.group ? e.anim.group->find(name) : nullptr;
        if (!e.anim.clip || (e.anim.frame > 0 && e.anim.frame >= e.anim.clip->frames.count)) {
            snprintf(why, why_size, "the clip \"%s\" is not in the game's animation sets", name);
            return false;
        }
    }
    return true;
}

static bool resolve_particle_clips(Staging* s, char* why, size_t why_size) {
    for (StagedParticle& sp : s->particles) {
        Particle& p = sp.record;
        if (!p.alive) continue;
        const char* name = s->particle_clip_names[sp.clip];
        AnimClip* clip = particle_group ? particle_group->find(name) : nullptr;
        if (!clip || (p.anim.frame > 0 && p.anim.frame >= clip->frames.count)) {
            snprintf(why, why_size, "the particle \"%s\" is not in the game's effects", name);
            return false;
        }
        p.anim.group = particle_group;
        p.anim.clip = clip;
        ParticleUpdateFn* update = particle_update_table.find(name);
        p.update_fn = update ? *update : nullptr;
    }
    return true;
}

template <typename T>
static void commit_free_set(HashSet<u64>* set, StagedFreeSet* staged) {
    set->free();
    if (staged->capacity == 0) return;
    set->capacity = staged->capacity;
    set->count = staged->count;
    set->max_load = 0.7f;
    set->slots = (SetSlot<u64>*)mem_alloc_zeroed(staged->capacity * sizeof(SetSlot<u64>));
    for (u64 i = 0; i < staged->capacity; i++) {
        set->slots[i].state = staged->slots[i].state;
        set->slots[i].key = staged->slots[i].key;
    }
}

static void commit(Staging* s) {
    entities_clear();
    entity_pool.items.reserve(s->entities.count);
    for (const StagedEntity& se : s->entities) entity_pool.items.push(se.record);
    commit_free_set<Entity>(&entity_pool.free_set, &s->entity_free);

    effects_clear();
    particle_pool.items.reserve(s->particles.count);
    for (const StagedParticle& sp : s->particles) particle_pool.items.push(sp.record);
    commit_free_set<Particle>(&particle_pool.free_set, &s->particle_free);
    decal_pool.items.reserve(s->decals.count);
    for (const Decal& d : s->decals) decal_pool.items.push(d);
    commit_free_set<Decal>(&decal_pool.free_set, &s->decal_free);

    for (WaveGroup& g : game.groups) g.bag.free();
    game = s->game;
    game.wave = s->wave_row >= 0 ? &wave_table[s->wave_row] : nullptr;
    for (WaveGroup& g : s->game.groups) g.bag = Array<int32_t>{};  // moved into game
    difficulty = s->difficulty;
    rng::srand(s->rng_state);
}

bool run_state_read(ByteReader* r, char* why, size_t why_size) {
    Staging s = {};
    bool ok = parse(r, &s);
    if (!ok) snprintf(why, why_size, "the run's state is damaged");
    if (ok && (strcmp(s.level_name, LEVEL_NAME) != 0 || s.level_seed != LEVEL_SEED)) {
        snprintf(why, why_size, "the garden \"%s\" is not one of the game's", s.level_name);
        ok = false;
    }
    ok = ok && resolve_entity_clips(&s, why, why_size) && resolve_particle_clips(&s, why, why_size);
    auto same_field = [&] { return level.width == s.level_width && level.height == s.level_height && tiles_hash() == s.level_hash; };
    if (ok && !same_field()) {
        // The field is built again from its picture, as every game start builds it (so a
        // refusal leaves the field every game has), and must come out as it was written.
        uint32_t generator = rng::state();  // the build reseeds it
        if (level_load_hook) level_load_hook(s.level_name, s.level_seed);
        rng::srand(generator);
        if (!same_field()) {
            snprintf(why, why_size, "the garden's picture has changed since the run was saved");
            ok = false;
        }
    }
    if (ok) commit(&s);
    s.free();
    return ok;
}

// ---- summary and hash ----

bool run_state_peek(const uint8_t* data, size_t size, RunStateSummary* out) {
    ByteReader r = ByteReader::over(data, size);
    out->wave_number = r.i32();
    out->waves_completed = r.i32();
    out->phase = r.i32();
    out->money = r.i32();
    return !r.failed;
}

uint64_t run_state_hash() {
    ByteWriter w = {};
    run_state_write(&w);
    uint64_t h = fnv(1469598103934665603ull, w.bytes.items, w.bytes.count);
    w.bytes.free();
    return h;
}
