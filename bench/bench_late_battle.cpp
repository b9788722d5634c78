// Whether a late endless battle keeps 60 frames a second: wave 30 on Hard, reached by playing
// the game itself, then measured through the real start-up (window, GL, mixer, the asset pack)
// and the real main loop, paced at 60 passes a second, at 1x and at 3x. The reference, from
// the same run and paced the same way, is bench_frame's window fill (one full-window textured
// quad a frame): software GL spends its time on fragments, so the figures worth comparing
// between machines are the ratios to it. Goal: 60 frames a second, the worst pass's work under
// 16 ms, at 1x.
//
// Reaching the wave: the soak's scripted player plays Hard from fixed seeds, undrawn and as
// fast as the processor goes, with two helps and the game's own rules otherwise: its money is
// topped up at the start of every garden phase (TOP_UP), and a placement script here plants
// rings of tiles round the tree (hedge walls close in, shooters beyond) through the shop.
// The run as it stands when the battle of wave 30 begins is kept as a saved run under the
// build folder, named after the run-state and saved-run formats, so a second run continues it
// instead of playing 30 waves again; a missing or refused file means playing again. Should the
// tree fall, that wave is played again from its garden phase with the player choosing otherwise.
//
// The measured battle is left alone: nobody buys, plants or sweeps coins. The real main loop
// reads the real mouse and keyboard, which the script cannot drive without a seam in the loop,
// and a watched battle is the one every player has (the pointer rests outside the field).
// When a wave is won the next garden phase is cut short, as the summoning bell would cut it,
// so the passes measure battle; if the tree falls, the battle begins again from the kept run.
//
// Run from the repository root (the game reads assets.npak from the working directory), under
// the display the game would use:
//   build/bin/bench_late_battle                  60 s at 1x and 60 s at 3x
//   build/bin/bench_late_battle --seconds 10     a quick look
#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/effects.h"
#include "app/app.h"
#include "app/frame_stats.h"
#include "app/main_loop.h"
#include "core/byte_stream.h"
#include "core/process.h"
#include "core/random.h"
#include "core/step.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/run_state.h"
#include "game/tools.h"
#include "game/waves.h"
#include "platform/input.h"
#include "render/draw.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "screens/game_screen.h"
#include "screens/saved_run.h"

#include "../tests/soak/scripted_player.h"
#include "bench_support.h"

namespace {

const int HZ = 60;
const int32_t TARGET_WAVE = 30;
const int32_t TOP_UP = 200000;  // money at the start of each garden phase, if the player has less
// Bounds the play: a script that cannot hold out loses long before this many steps.
const uint64_t PLAY_STEP_LIMIT = (uint64_t)STEPS_PER_SECOND * 60 * 60 * 4;
const double FILL_SECONDS_MAX = 10.0;
// Bumped when the play above changes (seeds, top-up), so an old kept run is not taken for it.
const int PLAY_SCRIPT = 2;

double battle_seconds = 60.0;

void fixed_reseed() { rng::srand(20261217u); }



template <typename T> uint32_t alive_in(const Pool<T>& pool) { return (uint32_t)(pool.items.count - pool.free_set.count); }

uint32_t enemies_alive() {
    uint32_t n = 0;
    for (const Entity& e : entity_pool.items) n += e.alive && (e.category & CAT_ENEMY) && e.state != STATE_DEAD;
    return n;
}

// ---- what the summary prints ----

struct Tally {  // mean and peak of a count over the passes
    double sum;
    uint32_t peak;
    void add(uint32_t v) {
        sum += v;
        peak = std::max(peak, v);
    }
    double mean(uint32_t passes) const { return passes ? sum / passes : 0; }
};

struct SceneFigures {
    bool measured;
    double seconds;             // wall time measured
    uint32_t passes;
    double frames_per_second;   // passes per wall second: 60 when the frame keeps up
    double steps_per_pass;      // 1 (or 3) when the frame keeps up, more when passes catch up
    double busy_ms_mean, busy_ms_worst;  // a pass's real work before its pacing sleep
    double cpu_share;           // processor seconds per wall second, every thread
    double cpu_ms;              // processor milliseconds per pass
    uint32_t passes_over_16ms;  // passes whose work was over 16 ms
    double worst_at_s;          // seconds into the scene when the worst pass ended: a first-time cost or noise
    Tally entities, enemies, particles, splats;
    int32_t wave_first, wave_last;  // battles begun, at the start and the end
    uint32_t restarts;          // the tree fell and the battle began again from the kept run
    DrawCounts counts;          // of the last frame
};

struct PlayFigures {
    bool from_cache;     // continued from the kept run
    std::string path;    // of the kept run
    uint32_t retries;    // waves played again from their garden after the tree fell
    char why[SAVED_RUN_WHY_BYTES];  // why the kept run was not taken, when one existed
    double play_cpu_s;   // processor time of the play to wave 30
    double minutes;      // simulated minutes of it
    uint64_t file_bytes;
    int32_t plants, money;
};

struct BenchLateState {
    PlayFigures play;
    std::vector<uint8_t> run;  // the saved run at the start of wave 30's battle
    SceneFigures fill, battle, battle_fast;
    Pacer pacer;
    Texture__Type fill_texture;
};
BenchLateState bench;

// ---- reaching wave 30 ----

std::string cache_path() {
    char name[128];
    snprintf(name, sizeof name, "late_wave%d_state%d_save%d_play%d.sav", TARGET_WAVE, (int)RUN_STATE_VERSION,
             (int)SAVED_RUN_FORMAT, PLAY_SCRIPT);
    return std::string(App.base_path) + "../bench/" + name;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_cache(const std::vector<uint8_t>& bytes) {
    std::string path = bench.play.path, part = path + ".part";
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    {
        std::ofstream out(part, std::ios::binary);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
        if (!out) return;
    }
    std::filesystem::rename(part, path, error);
}

// The extra defence. At the start of each garden phase, and every two seconds of it, every
// free grass tile within DEFENCE_RADIUS tiles of the tree is planted: hedge walls on the ring
// WALL_RING tiles out (the walkers chew there, in reach of the shooters), elsewhere a kind
// from a repeating pattern (daisies for the ground, missile bells for the drippers, rockets
// once they unlock; a kind still locked gives a daisy). A tile holding another kind than its
// own, once that kind unlocks, is dug up and planted again; once they unlock, young plants
// are insta-grown and every plant is fertilized (it lasts 210 s, through the battle). All through the shop's own calls, as a player's clicks would make them: each
// pays its price and keeps the placing rules. The player's own choice in hand is put back.
const int DEFENCE_RADIUS = 8;
const int WALL_RING = 2;  // hedge walls all round, this many tiles from the tree
const int WALL_DEPTH = 2;  // rings of them
const uint64_t DEFENCE_EVERY = 120;  // steps
const uint32_t MAX_RETRIES = 20;  // over the whole play
const int32_t DEFENCE_PATTERN[] = {TOOL_DAISY, TOOL_MISSILE_BELL, TOOL_DAISY, TOOL_ROCKET_PLANT,
                                   TOOL_DAISY, TOOL_MISSILE_BELL, TOOL_DAISY, TOOL_DAISY};

void use_tool_at(int32_t tool, Vec2 p) {
    game.selected_tool = -1;
    tool_try_select(tool);
    if (game.selected_tool == tool) tool_use(p);
}

void add_defence() {
    Entity* tree = entity_get(entity_find_kind(ENTITY_HOME_TREE));
    if (!tree) return;
    int32_t held = game.selected_tool;
    int tree_col = (int)(tree->position.x / TILE_UNITS), tree_row = (int)(tree->position.y / TILE_UNITS);
    int n = 0;
    for (int dr = -DEFENCE_RADIUS; dr <= DEFENCE_RADIUS; dr++)
        for (int dc = -DEFENCE_RADIUS; dc <= DEFENCE_RADIUS; dc++, n++) {
            int32_t tool = DEFENCE_PATTERN[(size_t)n % std::size(DEFENCE_PATTERN)];
            int ring = std::max(abs(dc), abs(dr));
            if (ring >= WALL_RING && ring < WALL_RING + WALL_DEPTH) tool = TOOL_HEDGE_WALL;
            if (!tool_selectable(tool)) tool = TOOL_DAISY;
            Vec2 centre = {(tree_col + dc + 0.5f) * TILE_UNITS, (tree_row + dr + 0.5f) * TILE_UNITS};
            // A kind unlocked since the tile was planted: the old plant is dug up (half its
            // price back) and the tile planted again.
            int64_t there = entity_query_box(centre.x - 1, centre.y - 1, 2, 2, CAT_PLANT);
            Entity* old = entity_get(there);
            if (old && old->kind != tool_table[tool].kind && old->state != STATE_DEAD) use_tool_at(TOOL_SHOVEL, centre);
            use_tool_at(tool, centre);
        }
    for (u64 i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        if (e.alive && e.category == CAT_PLANT && e.state != STATE_DEAD && !plant_fully_grown(&e))
            use_tool_at(TOOL_INSTA_GROW, entity_pool.items[i].position);
        if (e.alive && e.category == CAT_PLANT && e.state != STATE_DEAD && e.fertilizer_timer <= 0.0f)
            use_tool_at(TOOL_FERTILIZER, entity_pool.items[i].position);
    }
    game.selected_tool = held;
}

// The scripted player on Hard until the battle of wave 30 begins; false when the tree fell first.
bool play_to_wave() {
    difficulty = difficulty_hard;
    level_reseed_hook = fixed_reseed;
    rng::srand(1);
    memset(&Input, 0, sizeof Input);
    App.step_count = 0;
    game_screen.record_replays = false;
    game_screen.autosave = false;
    game_start();
    active_screen = requested_screen = ScreenGame;
    ScriptedPlayer player;
    player.rng.state = 30;
    player.seek_grass = true;
    int32_t topped_for = -1;
    std::vector<uint8_t> garden;  // the run at the start of this garden phase, for a second try
    double start = bench_process_cpu_seconds();
    uint64_t s = 0;
    for (; s < PLAY_STEP_LIMIT; s++) {
        if (game_screen.game_over) {
            // The tree fell: the wave is played again from its garden, the player choosing
            // otherwise (the game's own generator is the one saved with the run).
            char why[SAVED_RUN_WHY_BYTES];
            if (bench.play.retries >= MAX_RETRIES || !saved_run_decode(garden.data(), garden.size(), why, sizeof why)) break;
            game_screen.paused = false;
            player.rng.state += 7919;
            bench.play.retries++;
        }
        if (game.phase == PHASE_GARDEN && topped_for != game.wave_number) {
            game.money = std::max(game.money, TOP_UP);
            topped_for = game.wave_number;
            add_defence();
            ByteWriter w = {};
            saved_run_encode(&w);
            garden.assign(w.bytes.items, w.bytes.items + w.bytes.count);
            w.bytes.free();
        }
        // Again every two seconds of the garden: a plant dug up or eaten frees its tile only
        // once its death has played.
        else if (game.phase == PHASE_GARDEN && s % DEFENCE_EVERY == 0) add_defence();
        player.script_step();
        input_sample(player.keys, SDL_NUM_SCANCODES, player.mouse_x, player.mouse_y, 0, 0, player.buttons);
        game_update(STEP_SECONDS);
        input_end_step();
        App.step_count++;
        if (game.wave_number >= TARGET_WAVE && game.phase == PHASE_BATTLE) break;
    }
    bench.play.play_cpu_s = bench_process_cpu_seconds() - start;
    bench.play.minutes = (double)s / (60.0 * STEPS_PER_SECOND);
    return game.wave_number >= TARGET_WAVE && game.phase == PHASE_BATTLE && !game_screen.game_over;
}

bool restore_run() {
    char why[SAVED_RUN_WHY_BYTES] = "";
    if (!saved_run_decode(bench.run.data(), bench.run.size(), why, sizeof why)) return false;
    active_screen = requested_screen = ScreenGame;
    game_screen.paused = false;  // it comes back paused, for a player to look first
    // The scripted player was holding whatever it last bought; a watching player puts it down
    // (a right click), so no placing preview or range circle follows the parked pointer.
    game.selected_tool = -1;
    return true;
}

// The kept run, or a new play when there is none or it is refused.
bool reach_wave() {
    bench.play.path = cache_path();  // kept: the summary prints it after shut-down
    bench.run = read_file(bench.play.path);
    if (!bench.run.empty()) {
        char why[SAVED_RUN_WHY_BYTES] = "";
        if (saved_run_decode(bench.run.data(), bench.run.size(), why, sizeof why) && game.wave_number == TARGET_WAVE &&
            game.phase == PHASE_BATTLE) {
            bench.play.from_cache = true;
        } else {
            snprintf(bench.play.why, sizeof bench.play.why, "%s", why[0] ? why : "not at the wave's battle");
        }
    }
    if (!bench.play.from_cache) {
        if (!play_to_wave()) return false;
        ByteWriter w = {};
        saved_run_encode(&w);
        bench.run.assign(w.bytes.items, w.bytes.items + w.bytes.count);
        w.bytes.free();
        write_cache(bench.run);
    }
    bench.play.file_bytes = bench.run.size();
    bench.play.money = game.money;
    bench.play.plants = 0;
    for (const Entity& e : entity_pool.items) bench.play.plants += e.alive && e.category == CAT_PLANT;
    return true;
}

// ---- scenes ----

// Passes of one scene for a wall time: frames, busy time, processor share and the counts.
template <typename Pass> SceneFigures measure(double seconds, Pass pass) {
    SceneFigures f = {};
    f.wave_first = game.wave_number;
    double cpu0 = bench_process_cpu_seconds(), wall0 = bench_monotonic_seconds(), end = wall0 + seconds;
    uint64_t steps0 = App.step_count;
    double busy_sum = 0, ticks_per_ms = (double)SDL_GetPerformanceFrequency() / 1000.0;
    while (bench_monotonic_seconds() < end && App.running) {
        pass(&f);
        f.passes++;
        double busy = (double)frame_stats.last_busy / ticks_per_ms;
        busy_sum += busy;
        if (busy > f.busy_ms_worst) f.busy_ms_worst = busy, f.worst_at_s = bench_monotonic_seconds() - wall0;
        f.passes_over_16ms += busy > 16.0;
        f.entities.add(alive_in(entity_pool));
        f.enemies.add(enemies_alive());
        f.particles.add(alive_in(particle_pool));
        f.splats.add(alive_in(decal_pool));
    }
    double cpu = bench_process_cpu_seconds() - cpu0;
    f.seconds = bench_monotonic_seconds() - wall0;
    f.busy_ms_mean = f.passes ? busy_sum / f.passes : 0;
    f.frames_per_second = f.seconds > 0 ? f.passes / f.seconds : 0;
    f.steps_per_pass = f.passes ? (double)(App.step_count - steps0) / f.passes : 0;
    f.cpu_share = f.seconds > 0 ? cpu / f.seconds : 0;
    f.cpu_ms = f.passes ? 1000.0 * cpu / f.passes : 0;
    f.counts = renderer.last_frame;
    f.wave_last = game.wave_number;
    f.measured = f.passes > 0;
    return f;
}

void draw_fill() {
    begin_batch(&bench.fill_texture);
    batch_texture_ex(640, 360, 1280.0f / bench.fill_texture.width, 720.0f / bench.fill_texture.height, 0.0f, nullptr,
                     nullptr, &BENCH_FILL_COLOUR);
    flush_batch();
}

// A pass of the fill reference, paced as the main loop paces its own.
void fill_pass(SceneFigures*) {
    bench_fill_pass(&bench.pacer, HZ);
}

void BM_WindowFill(benchmark::State& state) {
    FrameScreenDrawFn screen = frame_draw_screen;
    frame_draw_screen = draw_fill;
    bench.pacer = {};
    for (auto _ : state) bench.fill = measure(std::min(battle_seconds, FILL_SECONDS_MAX), fill_pass);
    frame_draw_screen = screen;
    state.counters["fps"] = bench.fill.frames_per_second;
    state.counters["busy_ms"] = bench.fill.busy_ms_mean;
}

// One pass of the battle through the game's own main loop. A focus change under a test
// display must not pause it; a won wave's garden is cut short; a fallen tree starts again.
void battle_pass(SceneFigures* f) {
    if (game_screen.game_over) {
        int32_t speed = game_screen.speed;
        restore_run();
        game_screen.speed = speed;
        f->restarts++;
    }
    game_screen.paused = false;
    if (game.phase == PHASE_GARDEN) game.garden_timer = 0;
    run_frame();
}

// Arg: the fast-forward speed; at 3x each pass runs three steps and draws once.
void BM_LateBattle(benchmark::State& state) {
    SceneFigures& figures = state.range(0) == 1 ? bench.battle : bench.battle_fast;
    for (auto _ : state) {
        restore_run();
        game_screen.speed = (int32_t)state.range(0);
        SDL_WarpMouseInWindow(App.window, 1270, 710);  // outside the field and the shop
        // The loop owes the steps of the time since its last pass (the play to the wave, the last
        // scene), up to its bound after a stall: they run paused, so the battle starts where it
        // was kept.
        game_screen.paused = true;
        for (int i = 0; i < 3; i++) run_frame();
        for (int i = 0; i < 10; i++) battle_pass(&figures);  // the screen's music and first frames
        figures = measure(battle_seconds, battle_pass);
    }
    game_speed_reset();
    state.counters["fps"] = figures.frames_per_second;
    state.counters["busy_ms"] = figures.busy_ms_mean;
    state.counters["busy_worst_ms"] = figures.busy_ms_worst;
    state.counters["entities"] = figures.entities.mean(figures.passes);
}


BENCHMARK(BM_WindowFill)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LateBattle)->Arg(1)->Arg(3)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);


double ratio(double a, double b) { return b > 0 ? a / b : 0; }

void print_summary(FILE* out) {
    const PlayFigures& p = bench.play;
    const SceneFigures& fill = bench.fill;
    fprintf(out, "\nFigures of this run, each beside its reference\n");
    if (p.from_cache)
        fprintf(out, "  wave %d on Hard: continued from the kept run %s (%.0f KB)\n", TARGET_WAVE, bench.play.path.c_str(),
                (double)p.file_bytes / 1024.0);
    else
        fprintf(out, "  wave %d on Hard: played to it, %.1f simulated minutes in %.1f s of processor (%.0fx real time), "
                     "%u waves played again after the tree fell%s%s\n",
                TARGET_WAVE, p.minutes, p.play_cpu_s, ratio(60.0 * p.minutes, p.play_cpu_s), p.retries,
                p.why[0] ? "; the kept run was refused: " : "", p.why);
    fprintf(out, "  at the battle's start: %d plants, money %d\n", p.plants, p.money);
    struct Row {
        const char* name;
        const SceneFigures* f;
    };
    const Row rows[] = {{"window fill (reference)", &fill}, {"late battle at 1x", &bench.battle},
                        {"late battle at 3x", &bench.battle_fast}};
    fprintf(out, "    %-24s %6s %9s %11s %12s %12s %9s %7s %11s %9s %11s\n", "", "secs", "frames/s", "steps/pass",
            "busy mean", "busy worst", ">16 ms", "cpu", "cpu a pass", "in fills", "draw calls");
    for (const Row& r : rows) {
        if (!r.f->measured) continue;
        fprintf(out, "    %-24s %6.1f %9.1f %11.2f %9.2f ms %9.2f ms %9u %5.0f %% %8.2f ms %9.2f %11u  (%u quads)\n", r.name,
                r.f->seconds, r.f->frames_per_second, r.f->steps_per_pass, r.f->busy_ms_mean, r.f->busy_ms_worst,
                r.f->passes_over_16ms, 100.0 * r.f->cpu_share, r.f->cpu_ms, ratio(r.f->cpu_share, fill.cpu_share),
                r.f->counts.draw_calls, r.f->counts.quads);
    }
    for (const Row& r : rows) {
        if (r.f == &fill || !r.f->measured) continue;
        const SceneFigures& f = *r.f;
        fprintf(out, "  %s: busy mean %.1fx the fill's, busy worst %.1fx the fill's worst; processor %.2f window fills "
                     "a second, %.2f a pass\n",
                r.name, ratio(f.busy_ms_mean, fill.busy_ms_mean), ratio(f.busy_ms_worst, fill.busy_ms_worst),
                ratio(f.cpu_share, fill.cpu_share), ratio(f.cpu_ms, fill.cpu_ms));
        fprintf(out, "    the worst pass ended %.2f s into the scene (the fill's worst: %.2f s into its own)\n", f.worst_at_s,
                fill.worst_at_s);
        fprintf(out, "    alive, mean / peak: entities %.0f / %u (enemies %.0f / %u), particles %.0f / %u, splats %.0f / %u\n",
                f.entities.mean(f.passes), f.entities.peak, f.enemies.mean(f.passes), f.enemies.peak,
                f.particles.mean(f.passes), f.particles.peak, f.splats.mean(f.passes), f.splats.peak);
        fprintf(out, "    battles begun %d at the start, %d at the end; the tree fell %u times\n", f.wave_first, f.wave_last,
                f.restarts);
    }
    if (bench.battle.measured) {
        const SceneFigures& b = bench.battle;
        bool met = b.frames_per_second >= 59.5 && b.busy_ms_worst < 16.0;
        fprintf(out, "  goal at 1x, 60 frames a second and the worst pass under 16 ms: %s (%.1f frames a second, worst %.2f ms)\n",
                met ? "met" : "NOT met", b.frames_per_second, b.busy_ms_worst);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // --seconds N: each battle measured N seconds instead of 60 (the fill at most 10).
    std::vector<char*> args;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) battle_seconds = std::max(1.0, atof(argv[++i]));
        else args.push_back(argv[i]);
    }
    int count = (int)args.size();
    benchmark::Initialize(&count, args.data());
    bench_start_game();
    // The figures go to the original standard output; the game's own log lines (a late battle
    // runs out of voices and says so) go nowhere.
    fflush(stdout);
    int figures_fd = dup(1);
    // Appending: opened afresh, a redirected standard output would be cut back to its start.
    std::ofstream figures("/proc/self/fd/" + std::to_string(figures_fd), std::ios::app);
    if (FILE* quiet = freopen("/dev/null", "w", stdout)) (void)quiet;
    if (!reach_wave()) {
        FILE* out = fdopen(figures_fd, "w");
        fprintf(out ? out : stderr, "bench_late_battle: the tree fell at wave %d before the battle of wave %d\n",
                game.wave_number, TARGET_WAVE);
        shutdown();
        return 1;
    }
    bench_make_fill_texture(&bench.fill_texture);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&figures);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    glDeleteTextures(1, &bench.fill_texture.texture_id);
    shutdown();
    figures.flush();
    FILE* out = fdopen(figures_fd, "w");
    print_summary(out ? out : stderr);
    benchmark::Shutdown();
    return 0;
}
