// A run's state as bytes and back. The entity and particle pools are written whole, free
// records and free-slot tables included: which slot a spawn reuses, and the order the step
// visits records in, decide where later random numbers go, so a run read back must have the
// very same layout. The splats, which nothing in the step reads, are kept as they look.
// Reading parses into a staging record and checks every index, count and name before the
// running game is touched.
//
// Sections: constants and staging, records as words, writing, reading (parse, check,
// commit), summary and hash.
#include "game/run_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "anim/anim.h"
#include "anim/effects.h"
#include "core/hash.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/gardens.h"
#include "game/level.h"
#include "game/run.h"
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

static uint64_t tiles_hash() {
    uint64_t h = FNV1A_SHORT_BASIS;
    h = fnv1a_bytes(h, &level.width, sizeof level.width);
    h = fnv1a_bytes(h, &level.height, sizeof level.height);
    for (const Tile& t : level.tiles) {
        h = fnv1a_bytes(h, &t.type, sizeof t.type);
        h = fnv1a_bytes(h, &t.neighbours, sizeof t.neighbours);
        h = fnv1a_bytes(h, &t.source, sizeof t.source);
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
    uint32_t rng_state;
    uint8_t blink_phase;
    Array<char*> splat_clips;         // the splats' pictures: clip name and frame
    Array<uint32_t> splat_frames;
    Array<Decal> decals;              // the source filled in from the picture when resolved
    Array<uint32_t> decal_pictures;

    void free() {
        for (char* n : entity_clip_names) ::free(n);
        for (char* n : particle_clip_names) ::free(n);
        for (char* n : splat_clips) ::free(n);
        entity_clip_names.free();
        particle_clip_names.free();
        splat_clips.free();
        splat_frames.free();
        entities.free();
        particles.free();
        decals.free();
        decal_pictures.free();
        entity_free.slots.free();
        particle_free.slots.free();
        for (WaveGroup& g : game.groups) g.bag.free();
    }
};

// ---- records as words ----

// A record is written as a row of 4-byte words, each against the same word of the previous
// record of its kind (a plant of a kind shares its range, size and tint with the last one, a
// tar blob its colour and scale): two bits per word say how many low bytes of their
// difference (xor) follow, none, two, three or four. Exact to the bit, and a battle's
// thousand records take a fraction of their size in memory.
enum WordKind : uint8_t { W32, W64, W8, WB };  // 4-byte words, an 8-byte number, a one-byte flag, a byte
struct WordField {
    uint32_t offset;
    uint8_t words;  // consecutive 4-byte words (W32); 2 for W64, 1 for W8
    WordKind kind;
};
#define W32_FIELD(T, f, n) WordField{(uint32_t)offsetof(T, f), n, W32}
#define W64_FIELD(T, f) WordField{(uint32_t)offsetof(T, f), 2, W64}
#define W8_FIELD(T, f) WordField{(uint32_t)offsetof(T, f), 1, W8}
#define WB_FIELD(T, f) WordField{(uint32_t)offsetof(T, f), 1, WB}

static constexpr WordField ENTITY_FIELDS[] = {
    W32_FIELD(Entity, category, 1), W32_FIELD(Entity, kind, 1), W32_FIELD(Entity, state, 1),
    W32_FIELD(Entity, flags, 1), W64_FIELD(Entity, target),
    W32_FIELD(Entity, position, 2), W32_FIELD(Entity, origin, 2), W32_FIELD(Entity, velocity, 2),
    W32_FIELD(Entity, health, 1), W32_FIELD(Entity, damage, 1), W32_FIELD(Entity, speed, 1),
    W32_FIELD(Entity, range, 1), W32_FIELD(Entity, radius, 1), W32_FIELD(Entity, vertical_speed, 1),
    W32_FIELD(Entity, altitude, 1), W32_FIELD(Entity, scale_x, 1), W32_FIELD(Entity, scale_y, 1),
    W32_FIELD(Entity, angle, 1), W32_FIELD(Entity, tint, 4),
    W32_FIELD(Entity, anim.frame, 1), W32_FIELD(Entity, anim.time, 1),
    W32_FIELD(Entity, hit_mask, 1), W32_FIELD(Entity, sprite_offset, 2), W32_FIELD(Entity, size, 2),
    W32_FIELD(Entity, hurt_timer, 1), W32_FIELD(Entity, growth_stage, 1), W32_FIELD(Entity, growth_timer, 1),
    W32_FIELD(Entity, fertilizer_timer, 1), W32_FIELD(Entity, pop, 1), W32_FIELD(Entity, cooldown, 1),
    W32_FIELD(Entity, cooldown2, 1), W32_FIELD(Entity, wobble, 1),
    W8_FIELD(Entity, alive), W8_FIELD(Entity, killed), WB_FIELD(Entity, target_priority),
};
static constexpr WordField PARTICLE_FIELDS[] = {
    W32_FIELD(Particle, x, 1), W32_FIELD(Particle, y, 1), W32_FIELD(Particle, vx, 1), W32_FIELD(Particle, vy, 1),
    W32_FIELD(Particle, color, 4), W32_FIELD(Particle, vz, 1), W32_FIELD(Particle, gravity, 1),
    W32_FIELD(Particle, angle, 1), W32_FIELD(Particle, scale, 1), W32_FIELD(Particle, z, 1),
    W32_FIELD(Particle, anim.frame, 1), W32_FIELD(Particle, anim.time, 1),
};
enum { ENTITY_WORDS = 44, PARTICLE_WORDS = 15, MAX_WORDS = 48 };

static constexpr int count_words(const WordField* fields, size_t n) {
    int words = 0;
    for (size_t i = 0; i < n; i++) words += fields[i].words;
    return words;
}
static_assert(count_words(ENTITY_FIELDS, std::size(ENTITY_FIELDS)) == ENTITY_WORDS, "an entity is 44 words");
static_assert(count_words(PARTICLE_FIELDS, std::size(PARTICLE_FIELDS)) == PARTICLE_WORDS, "a particle is 15 words");

template <size_t N>
static void gather(const void* record, const WordField (&fields)[N], uint32_t* out) {
    const uint8_t* base = (const uint8_t*)record;
    for (const WordField& f : fields) {
        if (f.kind == W8 || f.kind == WB) {
            *out++ = base[f.offset];
        } else if (f.kind == W64) {
            uint64_t v;
            memcpy(&v, base + f.offset, 8);
            *out++ = (uint32_t)v;
            *out++ = (uint32_t)(v >> 32);
        } else {
            memcpy(out, base + f.offset, 4u * f.words);
            out += f.words;
        }
    }
}

// The inverse of gather; a flag other than 0 or 1 is damage.
template <size_t N>
static bool scatter(const uint32_t* words, const WordField (&fields)[N], void* record) {
    uint8_t* base = (uint8_t*)record;
    for (const WordField& f : fields) {
        if (f.kind == W8) {
            if (*words > 1) return false;
            base[f.offset] = (uint8_t)*words++;
        } else if (f.kind == WB) {
            if (*words > 255) return false;
            base[f.offset] = (uint8_t)*words++;
        } else if (f.kind == W64) {
            uint64_t v = words[0] | (uint64_t)words[1] << 32;
            memcpy(base + f.offset, &v, 8);
            words += 2;
        } else {
            memcpy(base + f.offset, words, 4u * f.words);
            words += f.words;
        }
    }
    return true;
}

static void put_words(ByteWriter* w, const uint32_t* words, uint32_t* last, int n) {
    uint8_t codes[MAX_WORDS / 4] = {};
    uint8_t data[MAX_WORDS * 4];
    size_t used = 0;
    for (int i = 0; i < n; i++) {
        uint32_t x = words[i] ^ last[i];
        uint32_t code = x == 0 ? 0 : x < (1u << 16) ? 1 : x < (1u << 24) ? 2 : 3;
        codes[i / 4] |= (uint8_t)(code << (2 * (i % 4)));
        for (uint32_t b = 0; code && b <= code; b++) data[used++] = (uint8_t)(x >> (8 * b));
        last[i] = words[i];
    }
    w->put(codes, (size_t)(n + 3) / 4);
    w->put(data, used);
}

static void take_words(ByteReader* r, uint32_t* words, uint32_t* last, int n) {
    uint8_t codes[MAX_WORDS / 4];
    r->take(codes, (size_t)(n + 3) / 4);
    for (int i = 0; i < n; i++) {
        uint32_t code = (codes[i / 4] >> (2 * (i % 4))) & 3, x = 0;
        for (uint32_t b = 0; code && b <= code; b++) x |= (uint32_t)r->u8() << (8 * b);
        words[i] = last[i] ^ x;
        last[i] = words[i];
    }
}

// ---- writing ----

// A free-slot table as it lies in memory: its capacity, then each slot that is not empty, by
// its distance from the last one; a live slot with the record it names (its state follows from
// the name), a tombstone with nothing (nothing reads a tombstone's key).
static void write_free_set(ByteWriter* w, const HashSet<u64>& set) {
    w->varint(set.slots ? set.capacity : 0);
    w->varint(set.count);
    uint64_t used = 0;
    for (u64 i = 0; set.slots && i < set.capacity; i++) used += set.slots[i].state != SLOT_EMPTY;
    w->varint(used);
    uint64_t next = 0;
    for (u64 i = 0; set.slots && i < set.capacity; i++) {
        if (set.slots[i].state == SLOT_EMPTY) continue;
        bool tombstone = set.slots[i].state == SLOT_DELETED;
        w->varint((i - next) << 1 | (tombstone ? 1 : 0));
        if (!tombstone) w->varint(set.slots[i].key);
        next = i + 1;
    }
}

static void write_names(ByteWriter* w, const ClipNames& names) {
    w->u64(names.names.count);
    for (u64 i = 0; i < names.names.count; i++) w->text(names.names.items[i]);
}

// `view`: the camera and the money counter's catching-up figure, which the player steers or
// which follow real time; left out (as zeros) of the simulation's hash.
static void write_game(ByteWriter* w, bool view) {
    const GameState& g = game;
    GameState none = {};
    const GameState& v = view ? g : none;
    w->i32(g.money);
    w->i32(v.money_display);
    w->f32(v.money_colour.r), w->f32(v.money_colour.g), w->f32(v.money_colour.b), w->f32(v.money_colour.a);
    w->i32(g.selected_tool);
    w->i32(g.home_tree_health);
    w->i32(g.kill_count);
    for (int32_t k : g.plant_kills) w->i32(k);
    w->f32(v.camera.centre.x), w->f32(v.camera.centre.y);
    w->f32(v.camera.centre_target.x), w->f32(v.camera.centre_target.y);
    w->f32(v.camera.zoom), w->f32(v.camera.zoom_target);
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

// The splats are drawn and never read by the step (a splat draws its random numbers before it
// is stored or dropped), so they are kept as they look: the live ones only, in slot order, the
// picture by its clip and frame, the place exactly (a place a fraction of a pixel off moves a
// small splat's edge by a whole pixel at some zooms), the scale exactly too (to 1/128 it moved
// enough edges to see), the time left to a step and the fade to 1/255. Read back, they fill the
// pool from its start.
constexpr float SPLAT_LIFE_STEPS = 60.0f;  // per second
constexpr uint64_t MAX_SPLAT_LIFE_STEPS = 1u << 20;  // four hours: beyond it the steps would not come back exact

struct SplatPicture {
    const char* clip;  // borrowed from the decal set's keys
    uint32_t frame;
    Rect source;
};

static bool same_rect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }


static void write_splats(ByteWriter* w) {
    Array<SplatPicture> pictures = {};
    Array<uint32_t> picture_of = {};  // per live splat
    for (const Decal& d : decal_pool.items) {
        if (d.alpha <= 0.0f) continue;
        uint32_t found = NO_CLIP;
        for (u64 i = 0; i < pictures.count && found == NO_CLIP; i++)
            if (same_rect(pictures[i].source, d.source)) found = (uint32_t)i;
        for (u64 i = 0; found == NO_CLIP && decal_group && decal_group->slots && i < decal_group->capacity; i++) {
            if (!decal_group->occupied(i)) continue;
            const AnimClip& clip = decal_group->slots[i].value;
            for (u64 f = 0; f < clip.frames.count && found == NO_CLIP; f++) {
                const AnimFrame& fr = clip.frames.items[f];
                Rect r = {fr.x, fr.y, fr.w, fr.h};
                if (!same_rect(r, d.source)) continue;
                pictures.push(SplatPicture{decal_group->slots[i].key.c_str(), (uint32_t)f, r});
                found = (uint32_t)(pictures.count - 1);
            }
        }
        picture_of.push(found);  // NO_CLIP: a picture of no clip, which no spawn makes; not kept
    }
    w->varint(pictures.count);
    for (const SplatPicture& p : pictures) {
        w->text(p.clip);
        w->varint(p.frame);
    }
    uint64_t kept = 0;
    for (uint32_t p : picture_of) kept += p != NO_CLIP;
    w->varint(kept);
    u64 k = 0;
    for (const Decal& d : decal_pool.items) {
        if (d.alpha <= 0.0f) continue;
        uint32_t picture = picture_of[k++];
        if (picture == NO_CLIP) continue;
        w->varint(picture);
        w->f32(d.x), w->f32(d.y);
        float life = d.life > 0.0f ? d.life * SPLAT_LIFE_STEPS : 0.0f;
        w->varint((uint64_t)std::min(roundf(life), (float)MAX_SPLAT_LIFE_STEPS));
        w->u8((uint8_t)std::clamp(roundf(d.alpha * 255.0f), 1.0f, 255.0f));
        w->f32(d.scale);
    }
    pictures.free();
    picture_of.free();
}

// Everything but the splats, which come last: `simulation_end` is where they begin.
static void write_state(ByteWriter* w, uint64_t* simulation_end, bool view) {
    w->i32(game.wave_number);  // the summary's four numbers come first, so the title page
    w->i32(game.waves_completed);  // reads them without the rest
    w->i32(game.phase);
    w->i32(game.money);

    w->text(garden_picture());  // LEVEL_NAME and LEVEL_SEED on the first garden
    w->u32(garden_seed());
    w->i32(level.width);
    w->i32(level.height);
    w->u64(tiles_hash());

    w->f32(difficulty.enemy_count_factor), w->f32(difficulty.drop_chance_factor);
    w->f32(difficulty.wave_bonus_factor), w->f32(difficulty.garden_time_factor);
    write_game(w, view);
    // The last two bits of the run's clock, the count the next step runs at: the coins blink on
    // every fourth or second step.
    w->u8((uint8_t)(game.step_count & 3));

    // Entities: each with its kind, then its clip (0 for none, else the name's place + 1),
    // then its words against the last of its kind.
    ClipNames entity_names = {};
    Array<uint32_t> entity_clips = {};
    for (const Entity& e : entity_pool.items) {
        const char* name = clip_name(e.anim.group, e.anim.clip);
        entity_clips.push(name ? entity_names.index_of(name) : NO_CLIP);
    }
    write_names(w, entity_names);
    w->varint(entity_pool.items.count);
    uint32_t last_entity[ENTITY_COUNT][ENTITY_WORDS] = {};
    for (u64 i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        uint32_t kind = e.kind >= 0 && e.kind < ENTITY_COUNT ? (uint32_t)e.kind : 0;
        uint32_t words[ENTITY_WORDS];
        gather(&e, ENTITY_FIELDS, words);
        w->varint(kind);
        w->varint(entity_clips[i] == NO_CLIP ? 0 : (uint64_t)entity_clips[i] + 1);
        put_words(w, words, last_entity[kind], ENTITY_WORDS);
    }
    write_free_set(w, entity_pool.free_set);

    // Particles: 0 for a free record (overwritten whole before it is read again), else the
    // clip's place + 1 and the words against the last particle of that clip. Kept exact: a
    // tar blob in flight draws from the shared generator every step, and where it lands
    // decides when.
    ClipNames particle_names = {};
    Array<uint32_t> particle_clips = {};
    for (const Particle& p : particle_pool.items) {
        const char* name = p.alive ? clip_name(p.anim.group, p.anim.clip) : nullptr;
        particle_clips.push(name ? particle_names.index_of(name) : NO_CLIP);
    }
    write_names(w, particle_names);
    w->varint(particle_pool.items.count);
    uint32_t* last_particle = (uint32_t*)mem_alloc_zeroed((particle_names.names.count + 1) * PARTICLE_WORDS * 4);
    for (u64 i = 0; i < particle_pool.items.count; i++) {
        uint32_t clip = particle_clips[i];
        if (clip == NO_CLIP) {
            w->varint(0);
            continue;
        }
        uint32_t words[PARTICLE_WORDS];
        gather(&particle_pool.items[i], PARTICLE_FIELDS, words);
        w->varint((uint64_t)clip + 1);
        put_words(w, words, &last_particle[(u64)clip * PARTICLE_WORDS], PARTICLE_WORDS);
    }
    write_free_set(w, particle_pool.free_set);
    w->u32(rng::state());

    *simulation_end = w->bytes.count;
    write_splats(w);

    entity_names.names.free();
    particle_names.names.free();
    entity_clips.free();
    particle_clips.free();
    ::free(last_particle);
}

void run_state_write(ByteWriter* w) {
    uint64_t simulation_end;
    write_state(w, &simulation_end, true);
}

// ---- reading: parse ----

static void read_free_set(ByteReader* r, uint64_t records, StagedFreeSet* out) {
    out->capacity = r->varint();
    out->count = r->varint();
    uint64_t used = r->varcount(1, FREE_SET_MAX_CAPACITY);
    // An empty table has no storage; any other has a power of two of at least 32 slots.
    bool shaped = out->capacity == 0 ? used == 0 && out->count == 0
                                     : out->capacity >= 32 && out->capacity <= FREE_SET_MAX_CAPACITY &&
                                           (out->capacity & (out->capacity - 1)) == 0 && used <= out->capacity;
    if (r->failed || !shaped) return r->fail();
    if (out->capacity == 0) return;  // no storage, nothing to fill
    out->slots.reserve(out->capacity);
    out->slots.count = out->capacity;
    memset((void*)out->slots.items, 0, out->capacity * sizeof(SetSlot<u64>));
    uint64_t live = 0, next = 0;
    for (uint64_t k = 0; k < used && !r->failed; k++) {
        uint64_t step = r->varint();
        uint64_t gap = step >> 1;
        if (r->failed || gap >= out->capacity - next) return r->fail();
        uint64_t i = next + gap;
        next = i + 1;
        if (step & 1) {
            out->slots[i].state = SLOT_DELETED;
            continue;
        }
        // A live entry names a record of the pool.
        uint64_t key = r->varint();
        if (key >= records) return r->fail();
        out->slots[i].state = slot_state_of(KeyOps<u64>::hash(key));
        out->slots[i].key = key;
        live++;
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
    for (int32_t& k : g.plant_kills) k = r->i32();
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

static void read_entity(ByteReader* r, uint64_t records, uint64_t clip_names, uint32_t (*last)[ENTITY_WORDS],
                        StagedEntity* out) {
    Entity& e = out->record;
    e = Entity{};
    uint64_t kind = r->varint(), clip = r->varint();
    if (r->failed || kind >= ENTITY_COUNT || clip > clip_names) return r->fail();
    out->clip = clip == 0 ? NO_CLIP : (uint32_t)(clip - 1);
    uint32_t words[ENTITY_WORDS];
    take_words(r, words, last[kind], ENTITY_WORDS);
    bool sane = scatter(words, ENTITY_FIELDS, &e) && (uint64_t)e.kind == kind && e.state >= STATE_NONE &&
                e.state <= STATE_DEAD && e.target >= -1 && (e.target < 0 || (uint64_t)e.target < records) &&
                e.growth_stage >= 0 && e.target_priority < TARGET_PRIORITY_COUNT && finite_all({e.position.x, e.position.y, e.radius, e.altitude, e.health});
    if (!sane) r->fail();
}

static void read_particle(ByteReader* r, uint64_t clip_names, uint32_t* last, StagedParticle* out) {
    Particle& p = out->record;
    p = Particle{};
    out->clip = NO_CLIP;
    uint64_t clip = r->varint();
    if (r->failed || clip == 0) return;  // a free record
    if (clip > clip_names) return r->fail();
    out->clip = (uint32_t)(clip - 1);
    uint32_t words[PARTICLE_WORDS];
    take_words(r, words, last + out->clip * (uint64_t)PARTICLE_WORDS, PARTICLE_WORDS);
    scatter(words, PARTICLE_FIELDS, &p);
    p.alive = 1;
}

static void read_splats(ByteReader* r, Staging* s) {
    uint64_t pictures = r->varcount(5, MAX_CLIP_NAMES);
    for (uint64_t i = 0; i < pictures && !r->failed; i++) {
        char name[CLIP_NAME_BYTES];
        r->text(name, sizeof name);
        s->splat_clips.push(strdup(name));
        s->splat_frames.push((uint32_t)std::min<uint64_t>(r->varint(), NO_CLIP));
    }
    uint64_t n = r->varcount(15, EFFECTS_MAX_RECORDS);
    s->decals.reserve(n);
    s->decal_pictures.reserve(n);
    for (uint64_t i = 0; i < n && !r->failed; i++) {
        uint64_t picture = r->varint();
        float x = r->f32(), y = r->f32();
        uint64_t life = r->varint();
        uint8_t alpha = r->u8();
        float scale = r->f32();
        if (picture >= pictures || life > MAX_SPLAT_LIFE_STEPS || alpha == 0 || !finite_all({x, y, scale})) return r->fail();
        Decal d = {};
        d.x = x, d.y = y;
        d.life = (float)life / SPLAT_LIFE_STEPS;
        d.alpha = alpha / 255.0f;
        d.scale = scale;
        s->decals.push(d);
        s->decal_pictures.push((uint32_t)picture);
    }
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
    s->blink_phase = r->u8();
    if (s->blink_phase > 3) r->fail();

    read_names(r, &s->entity_clip_names);
    uint64_t n = r->varcount(1 + 1 + ENTITY_WORDS / 4 + 1, MAX_RECORDS);
    s->entities.reserve(n);
    uint32_t last_entity[ENTITY_COUNT][ENTITY_WORDS] = {};
    for (uint64_t i = 0; i < n && !r->failed; i++) {
        s->entities.push(StagedEntity{});
        read_entity(r, n, s->entity_clip_names.count, last_entity, &s->entities[i]);
    }
    read_free_set(r, n, &s->entity_free);

    read_names(r, &s->particle_clip_names);
    n = r->varcount(1, EFFECTS_MAX_RECORDS);
    s->particles.reserve(n);
    uint64_t clips = s->particle_clip_names.count;
    uint32_t* last_particle = (uint32_t*)mem_alloc_zeroed((clips + 1) * PARTICLE_WORDS * 4);
    for (uint64_t i = 0; i < n && !r->failed; i++) {
        s->particles.push(StagedParticle{});
        read_particle(r, clips, last_particle, &s->particles[i]);
    }
    ::free(last_particle);
    read_free_set(r, n, &s->particle_free);
    s->rng_state = r->u32();
    read_splats(r, s);
    return !r->failed && r->at == r->size;
}

// ---- reading: check and commit ----

// The clips by name in the sets the game has loaded now; false when one is missing.
static bool resolve_entity_clips(Staging* s, char* why, size_t why_size) {
    for (StagedEntity& se : s->entities) {
        Entity& e = se.record;
        const char* path = entity_type_table[e.kind].anim_path;
        e.anim.group = path ? run_anim_group(path) : nullptr;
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

static bool resolve_splat_pictures(Staging* s, char* why, size_t why_size) {
    Array<const AnimFrame*> frames = {};
    bool ok = true;
    for (u64 i = 0; i < s->splat_clips.count && ok; i++) {
        const AnimClip* clip = decal_group ? decal_group->find(s->splat_clips[i]) : nullptr;
        ok = clip && s->splat_frames[i] < clip->frames.count;
        if (!ok) {
            snprintf(why, why_size, "the splat \"%s\" is not in the game's effects", s->splat_clips[i]);
            break;
        }
        frames.push(&clip->frames.items[s->splat_frames[i]]);
    }
    for (u64 i = 0; i < s->decals.count && ok; i++) {
        const AnimFrame* f = frames[s->decal_pictures[i]];
        s->decals[i].source = Rect{f->x, f->y, f->w, f->h};
        s->decals[i].cut = f->cut;
    }
    frames.free();
    return ok;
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

    for (WaveGroup& g : game.groups) g.bag.free();
    game = s->game;
    game.wave = s->wave_row >= 0 ? &wave_table[s->wave_row] : nullptr;
    for (WaveGroup& g : s->game.groups) g.bag = Array<int32_t>{};  // moved into game
    difficulty = s->difficulty;
    rng::srand(s->rng_state);
    // The coins blink on the same beat: the next step runs at a count with the written bits.
    game.step_count = s->blink_phase;
}

bool run_state_read(ByteReader* r, char* why, size_t why_size) {
    Staging s = {};
    bool ok = parse(r, &s);
    if (!ok) snprintf(why, why_size, "the run's state is damaged");
    ok = ok && garden_playable(s.level_name, s.level_seed, why, why_size);
    ok = ok && resolve_entity_clips(&s, why, why_size) && resolve_particle_clips(&s, why, why_size) &&
         resolve_splat_pictures(&s, why, why_size);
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
    if (ok) gardens_choose_picture(s.level_name);  // Retry and the next save stay on it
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
    uint64_t simulation_end;
    write_state(&w, &simulation_end, true);
    uint64_t h = fnv1a_bytes(FNV1A_SHORT_BASIS, w.bytes.items, w.bytes.count);
    w.bytes.free();
    return h;
}

uint64_t run_state_simulation_hash() {
    ByteWriter w = {};
    uint64_t simulation_end;
    write_state(&w, &simulation_end, false);
    uint64_t h = fnv1a_bytes(FNV1A_SHORT_BASIS, w.bytes.items, simulation_end);
    w.bytes.free();
    return h;
}
