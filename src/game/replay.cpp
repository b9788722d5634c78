// The run's record: recording, its bytes, and playing it back.
//
// The action stream is a token per step that has something to say; steps with nothing (no
// slot chosen, no tool used or dropped, the button up, the speed unchanged) are only counted.
// A token is a flag byte, then what the flags announce, in this order:
//   IDLE_BEFORE  varint n: n steps with nothing come before this one
//   SLOTS        varint: the slots chosen (StepActions::slots); bit SLOTS_PRIORITY set: a
//                plant's target priority follows, varint pool index and u8 TargetPriority
//   USE          f32 x, f32 y: where the held tool was used
//   DROP         -
//   SWEEP        -: the left button held, at the last sweep point unless SWEEP_MOVED
//   SWEEP_MOVED  f32 x, f32 y: the new sweep point
//   SPEED        u8: the speed the player chose from this step on
//   PAUSED       u8: the player had paused just before this step, and the step count moved
//                on by this much more than one a step (mod 4: the coins blink by the count)
// Points are the exact floats the step used, so the coins' pick-up tests come out the same.
// At every keyframe the coder starts afresh (no idle steps pending, no last sweep point, no
// speed), so playing can begin at any keyframe.
//
// Sections: state, wave lines and keyframes, recording, bytes, playing back.
#include "game/replay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/entity.h"
#include "game/run_state.h"

// ---- state ----

ReplayRecord replay_record;
static FreeAtExit<Array<uint8_t>> free_actions{&replay_record.actions};

enum : uint8_t {
    TOKEN_IDLE_BEFORE = 1u << 0,
    TOKEN_SLOTS = 1u << 1,
    TOKEN_USE = 1u << 2,
    TOKEN_DROP = 1u << 3,
    TOKEN_SWEEP = 1u << 4,
    TOKEN_SWEEP_MOVED = 1u << 5,
    TOKEN_SPEED = 1u << 6,
    TOKEN_PAUSED = 1u << 7,
};

// Past every slot bit: the target priority rides on the slots token, all eight flags being taken.
enum : uint32_t { SLOTS_PRIORITY = 1u << TOOL_COUNT };

// Far beyond any real run (a year of steps, a wave a second), so a damaged count is caught.
enum : uint64_t { MAX_LINES = 1u << 20, MAX_KEYFRAMES = 1u << 20, MAX_STATE_BYTES = 1u << 28 };

void ReplayRecord::free() {
    actions.free();
    lines.free();
    for (Keyframe& k : keyframes) k.state.free();
    keyframes.free();
    samples.free();
    *this = ReplayRecord{};
}

// ---- wave lines and keyframes ----

static WaveLine line_now(uint64_t step) {
    WaveLine l = {};
    l.step = step;
    l.wave = game.wave_number;
    l.waves_won = game.waves_completed;
    l.money = game.money;
    l.tree_health = game.home_tree_health;
    l.kills = game.kill_count;
    for (const Entity& e : entity_pool.items)
        if (e.alive && e.category == CAT_PLANT && e.state != STATE_DEAD && e.kind > 0 && e.kind < PLANT_KIND_SLOTS)
            l.plants[e.kind]++;
    memcpy(l.plant_kills, game.plant_kills, sizeof l.plant_kills);
    l.hash = run_state_simulation_hash();
    return l;
}

// Pending idle steps go out as a token of their own (n - 1 idle steps, then one with nothing),
// so the stream at a keyframe owes nothing to what came before.
static void flush_coder(ReplayRecord* r) {
    if (r->idle > 0) {
        ByteWriter w = {r->actions};
        w.u8(TOKEN_IDLE_BEFORE);
        w.varint(r->idle - 1);
        r->actions = w.bytes;
    }
    r->idle = 0;
    r->last_sweep = Vec2{0, 0};
    r->last_speed = 0;
}

// The clock of the last step run: the next one runs at game.step_count.
static uint64_t count_before_next() { return game.step_count - 1; }

static void add_keyframe(ReplayRecord* r) {
    flush_coder(r);
    r->last_count = count_before_next();
    Keyframe k = {};
    k.step = r->steps;
    k.actions_at = r->actions.count;
    ByteWriter w = {};
    run_state_write(&w);
    k.state = w.bytes;
    r->keyframes.push(k);
}

// ---- recording ----

void replay_record_begin() {
    replay_record.free();
    replay_record.recording = true;
    replay_record.phase_key = run_phase_key();
    replay_record.lines.push(line_now(0));
    add_keyframe(&replay_record);
    replay_record.samples.push(ReplaySample{game.money, game.home_tree_health});
}

void replay_record_step(const StepActions& a, const StepMarks& marks, bool garden_began) {
    ReplayRecord* r = &replay_record;
    if (!r->recording) return;
    // Bit for bit: -0 is not 0 to the coins' distance test's inputs.
    bool moved = a.sweep && (memcmp(&a.sweep_at, &r->last_sweep, sizeof a.sweep_at) != 0);
    uint64_t ran_at = game.step_count - 1;  // run_step has moved the clock on past it
    uint8_t gap = (uint8_t)((ran_at - r->last_count - 1) & 3);
    r->last_count = ran_at;
    bool paused = marks.paused_before || gap != 0;
    uint32_t slots = a.slots | (a.set_priority ? (uint32_t)SLOTS_PRIORITY : 0u);
    uint8_t flags = (slots ? TOKEN_SLOTS : 0) | (a.use ? TOKEN_USE : 0) | (a.drop ? TOKEN_DROP : 0) |
                    (a.sweep ? TOKEN_SWEEP : 0) | (moved ? TOKEN_SWEEP_MOVED : 0) |
                    (marks.speed != r->last_speed ? TOKEN_SPEED : 0) | (paused ? TOKEN_PAUSED : 0);
    r->steps++;
    if (flags == 0) {
        r->idle++;
    } else {
        ByteWriter w = {r->actions};
        w.u8(flags | (r->idle ? TOKEN_IDLE_BEFORE : 0));
        if (r->idle) w.varint(r->idle);
        r->idle = 0;
        if (slots) w.varint(slots);
        if (a.set_priority) w.varint(a.priority_plant), w.u8(a.priority);
        if (a.use) w.f32(a.use_at.x), w.f32(a.use_at.y);
        if (moved) w.f32(a.sweep_at.x), w.f32(a.sweep_at.y), r->last_sweep = a.sweep_at;
        if (flags & TOKEN_SPEED) w.u8((uint8_t)marks.speed), r->last_speed = marks.speed;
        if (paused) w.u8(gap);
        r->actions = w.bytes;
    }
    if (r->steps % REPLAY_SAMPLE_STEPS == 0) r->samples.push(ReplaySample{game.money, game.home_tree_health});

    r->phase_key = run_phase_key();  // kept in the record's bytes, as it always was
    if (garden_began) {
        r->lines.push(line_now(r->steps));
        add_keyframe(r);
    }
}

void replay_record_end() {
    if (!replay_record.recording) return;
    flush_coder(&replay_record);
    // As the last step left it: the frames paused since (and the menus, for a run ended from
    // its save) move the count on, but they are no step of the run.
    uint64_t count = game.step_count;
    game.step_count = replay_record.last_count + 1;
    replay_record.lines.push(line_now(replay_record.steps));
    game.step_count = count;
    replay_record.recording = false;
}

void replay_record_stop() { replay_record.recording = false; }

// ---- bytes ----

static void write_line(ByteWriter* w, const WaveLine& l) {
    w->u64(l.step);
    w->i32(l.wave), w->i32(l.waves_won), w->i32(l.money), w->i32(l.tree_health), w->i32(l.kills);
    for (int32_t v : l.plants) w->i32(v);
    for (int32_t v : l.plant_kills) w->i32(v);
    w->u64(l.hash);
}

static void read_line(ByteReader* r, WaveLine* l) {
    l->step = r->u64();
    l->wave = r->i32(), l->waves_won = r->i32(), l->money = r->i32(), l->tree_health = r->i32(), l->kills = r->i32();
    for (int32_t& v : l->plants) v = r->i32();
    for (int32_t& v : l->plant_kills) v = r->i32();
    l->hash = r->u64();
}

enum { LINE_BYTES = 8 + 5 * 4 + PLANT_KIND_SLOTS * 8 + 8 };

void replay_record_write(ByteWriter* w, const ReplayRecord& rec) {
    w->u32(REPLAY_RECORD_VERSION);
    w->u8(rec.recording ? 1 : 0);
    w->u64(rec.steps);
    w->u64(rec.idle);
    w->f32(rec.last_sweep.x), w->f32(rec.last_sweep.y);
    w->i32(rec.last_speed);
    w->i32(rec.phase_key);
    w->u64(rec.last_count);
    w->u64(rec.actions.count);
    w->put(rec.actions.items, rec.actions.count);
    w->u64(rec.lines.count);
    for (u64 i = 0; i < rec.lines.count; i++) write_line(w, rec.lines.items[i]);
    w->u64(rec.keyframes.count);
    for (u64 i = 0; i < rec.keyframes.count; i++) {
        const Keyframe& k = rec.keyframes.items[i];
        w->u64(k.step);
        w->u64(k.actions_at);
        w->u64(k.state.count);
        w->put(k.state.items, k.state.count);
    }
    w->u64(rec.samples.count);
    for (u64 i = 0; i < rec.samples.count; i++) w->i32(rec.samples.items[i].money), w->i32(rec.samples.items[i].tree_health);
}

bool replay_record_read(ByteReader* r, ReplayRecord* out) {
    ReplayRecord rec = {};
    if (r->u32() != REPLAY_RECORD_VERSION) r->fail();
    rec.recording = r->u8() == 1;
    rec.steps = r->u64();
    rec.idle = r->u64();
    rec.last_sweep = Vec2{r->f32(), r->f32()};
    rec.last_speed = r->i32();
    rec.phase_key = r->i32();
    rec.last_count = r->u64();
    uint64_t n = r->count(1, MAX_STATE_BYTES);
    if (!r->failed) {
        rec.actions.reserve(n);
        rec.actions.count = n;
        r->take(rec.actions.items, n);
    }
    n = r->count(LINE_BYTES, MAX_LINES);
    for (uint64_t i = 0; i < n && !r->failed; i++) {
        WaveLine l = {};
        read_line(r, &l);
        rec.lines.push(l);
    }
    n = r->count(24, MAX_KEYFRAMES);
    uint64_t last_step = 0, last_at = 0;
    for (uint64_t i = 0; i < n && !r->failed; i++) {
        Keyframe k = {};
        k.step = r->u64();
        k.actions_at = r->u64();
        uint64_t size = r->count(1, MAX_STATE_BYTES);
        // In order, within the record, and each with a state.
        if (k.step < last_step || k.step > rec.steps || k.actions_at < last_at || k.actions_at > rec.actions.count ||
            size == 0)
            r->fail();
        if (r->failed) break;
        k.state.reserve(size);
        k.state.count = size;
        r->take(k.state.items, size);
        last_step = k.step, last_at = k.actions_at;
        rec.keyframes.push(k);
    }
    n = r->count(8, rec.steps / REPLAY_SAMPLE_STEPS + 1);
    for (uint64_t i = 0; i < n && !r->failed; i++) rec.samples.push(ReplaySample{r->i32(), r->i32()});
    // A sample every REPLAY_SAMPLE_STEPS steps from step 0: the steps a record claims are bound
    // to bytes it holds, so a damaged count cannot have a player step for days.
    if (rec.keyframes.count == 0 || rec.lines.count == 0 || rec.last_speed < 0 || rec.idle > rec.steps ||
        rec.samples.count != rec.steps / REPLAY_SAMPLE_STEPS + 1)
        r->fail();
    if (r->failed) {
        rec.free();
        return false;
    }
    *out = rec;
    return true;
}

// ---- playing back ----

bool replay_seek(ReplayPlayer* p, const ReplayRecord* rec, uint32_t k, char* why, size_t why_size) {
    replay_record_stop();
    if (k >= rec->keyframes.count) {
        snprintf(why, why_size, "no such wave in the replay");
        return false;
    }
    const Keyframe& key = rec->keyframes.items[k];
    ByteReader r = ByteReader::over(key.state.items, key.state.count);
    if (!run_state_read(&r, why, why_size)) return false;
    *p = ReplayPlayer{};
    p->record = rec;
    p->step = key.step;
    p->at = key.actions_at;
    return true;
}

// Reads the token at p->at into the pending step; returns the idle steps before it.
static uint64_t read_token(ReplayPlayer* p) {
    const ReplayRecord* rec = p->record;
    ByteReader r = ByteReader::over(rec->actions.items, rec->actions.count);
    r.at = p->at;
    uint8_t flags = r.u8();
    uint64_t idle = flags & TOKEN_IDLE_BEFORE ? r.varint() : 0;
    StepActions a = {};
    StepMarks m = {p->speed, (flags & TOKEN_PAUSED) != 0, 0};
    if (flags & TOKEN_SLOTS) {
        uint64_t slots = r.varint();
        if (slots >= 2 * (uint64_t)SLOTS_PRIORITY) r.fail();
        a.slots = (uint32_t)slots & (SLOTS_PRIORITY - 1);
        if (slots & SLOTS_PRIORITY) {
            uint64_t plant = r.varint();
            uint8_t priority = r.u8();
            if (plant > UINT32_MAX || priority >= TARGET_PRIORITY_COUNT) r.fail();
            a.set_priority = true, a.priority_plant = (uint32_t)plant, a.priority = priority;
        }
    }
    if (flags & TOKEN_USE) a.use = true, a.use_at = Vec2{r.f32(), r.f32()};
    a.drop = (flags & TOKEN_DROP) != 0;
    if (flags & TOKEN_SWEEP_MOVED) {
        if (!(flags & TOKEN_SWEEP)) r.fail();
        p->last_sweep = Vec2{r.f32(), r.f32()};
    }
    a.sweep = (flags & TOKEN_SWEEP) != 0;
    if (a.sweep) a.sweep_at = p->last_sweep;
    if (flags & TOKEN_SPEED) m.speed = r.u8();
    if (flags & TOKEN_PAUSED) m.count_gap = r.u8();
    if (m.count_gap > 3) r.fail();
    if (r.failed || idle > rec->steps) {
        p->failed = true;
        return 0;
    }
    p->at = r.at;
    p->pending = a;
    p->pending_marks = m;
    p->has_pending = true;
    return idle;
}

bool replay_next(ReplayPlayer* p, StepActions* a, StepMarks* marks) {
    const ReplayRecord* rec = p->record;
    *a = StepActions{};
    *marks = StepMarks{p->speed, false, 0};
    if (p->failed || !rec || p->step >= rec->steps) return false;
    if (p->idle == 0 && !p->has_pending && p->at < rec->actions.count) {
        p->idle = read_token(p);
        if (p->failed) return false;
    }
    p->step++;
    if (p->idle > 0) {
        p->idle--;
        return true;
    }
    if (p->has_pending) {  // else the record's quiet end: steps with nothing
        *a = p->pending;
        *marks = p->pending_marks;
        p->speed = marks->speed;
        p->has_pending = false;
    }
    return true;
}

uint32_t replay_keyframe_for_wave(const ReplayRecord* rec, int32_t wave) {
    uint32_t best = 0;
    for (uint32_t k = 0; k < rec->keyframes.count && k < rec->lines.count; k++)
        if (rec->lines.items[k].wave <= wave) best = k;
    return best;
}
