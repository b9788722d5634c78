// What saving and continuing a run costs in the heavy battle, next to references measured in
// the same run. The battle is bench_frame's (600 enemies of every kind, 80 plants, 300
// projectiles), with the effect pools at bench_frame's load (4096 particles, 4096 splats) and
// full (16384 of each, the pools' cap). It is stepped half a second and brought back to its
// load before it is saved, so every kind of particle is in flight, the pools have free slots
// to reuse and the records are the untidy ones of a real battle.
//   (a) save: saved_run_encode, the bytes of the whole file as the step takes them (the write
//       and its fsync happen on the kept-file writer's thread, outside the step)
//   (b) load: saved_run_decode, the header and checksum checked, the field checked against
//       its picture and the whole game restored
//   (c) references: one entity step of the same battle (entity_step_all, the step's largest
//       part), and copying the pools as they lie in memory (what any save must at least read)
//   (d) the file's size, beside the pools' size in memory
//   (e) the frame at a save: the battle run by the game's own main loop (paced at 60 passes a
//       second, or as fast as software GL allows), saving through its own autosave in every
//       other second; each pass's work (the F3 overlay's busy time) and its main thread's
//       processor time, and the F3 worst figures of the seconds with a save, beside the passes
//       and seconds without
// Times in (a) to (c) are processor time of the main thread, so the software renderer's worker
// threads and the writer thread are not counted in them.
//
// Run from the repository root (the game reads assets.npak from the working directory), under
// the same display the game would use:
//   build/bin/bench_saved_run
// The summary at the end prints each figure beside its reference and the ratios.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "anim/effects.h"
#include "app/app.h"
#include "app/frame_stats.h"
#include "app/main_loop.h"
#include "core/byte_stream.h"
#include "core/process.h"
#include "core/step.h"
#include "game/entity.h"
#include "platform/kept_file.h"
#include "screens/game_screen.h"
#include "screens/saved_run.h"

#include "heavy_battle.h"

namespace {

const int SETTLE_STEPS = 30;

struct Load {
    const char* name;
    uint32_t particles, splats;
};
const Load LOADS[] = {
    {"bench_frame's", 4096, 4096},
    {"full pools", EFFECTS_MAX_RECORDS, EFFECTS_MAX_RECORDS},
};
enum { LOAD_COUNT = 2 };

// ---- what the summary prints ----

struct LoadFigures {
    double save_ms, load_ms;  // processor time per saved_run_encode / saved_run_decode
    double step_ms, copy_ms;  // references: entity_step_all, copying the pools
    uint64_t file_bytes, pool_bytes;
    uint32_t particles, splats, entities;  // alive when saved
};
struct FrameFigures {
    bool measured;
    uint32_t saves, saves_seen, passes;  // saves_seen: the saving passes whose work was seen
    uint32_t seconds_with_save, seconds_without;
    uint32_t particles, splats, entities;  // alive at the end: the battle makes effects as it goes
    double save_pass_worst_ms, save_pass_median_ms;    // a pass's work, when it saved
    double plain_pass_worst_ms, plain_pass_median_ms;  // and when it did not
    double save_cpu_median_ms, plain_cpu_median_ms;    // the main thread's processor time in a pass
    double f3_busy_with_save_ms, f3_busy_without_ms;    // worst busy time of a second (F3)
    double f3_frame_with_save_ms, f3_frame_without_ms;  // worst frame-to-frame time of a second (F3)
};
struct BenchSavedRunState {
    LoadFigures loads[LOAD_COUNT];
    FrameFigures frame;
};
BenchSavedRunState bench;

// A benchmark has nobody to click a message box away: the message on standard error is enough.
void no_box(const char*, const char*, SDL_Window*) {}

// ---- the battle ----

// The battle makes effects of its own as it goes (kills burst, blobs leave splats): records
// picked at random are freed, as their ends would free them, until the pools are at the load.
void trim_effects(const Load& load) {
    while (heavy_battle_alive(particle_pool) > load.particles) {
        u64 i = (u64)rand() % particle_pool.items.count;
        if (!particle_pool.items[i].alive) continue;
        particle_pool.items[i].alive = 0;
        particle_pool.release(i);
    }
    while (heavy_battle_alive(decal_pool) > load.splats) {
        u64 i = (u64)rand() % decal_pool.items.count;
        if (decal_pool.items[i].alpha <= 0.0f) continue;
        decal_pool.items[i].alpha = 0.0f;
        decal_pool.release(i);
    }
}

// The battle built, stepped half a second as the game steps it (entities, then the effects,
// topped up as they die), then brought to its load.
void settle_battle(const Load& load) {
    heavy_battle_build(load.particles, load.splats);
    for (int i = 0; i < SETTLE_STEPS; i++) {
        entity_step_all(STEP_SECONDS);
        particles_update(STEP_SECONDS);
        decals_update(STEP_SECONDS);
        heavy_battle_top_up(load.particles, load.splats);
    }
    trim_effects(load);
}

std::vector<uint8_t> encode() {
    ByteWriter w = {};
    saved_run_encode(&w);
    std::vector<uint8_t> out(w.bytes.items, w.bytes.items + w.bytes.count);
    w.bytes.free();
    return out;
}

void restore(const std::vector<uint8_t>& bytes) {
    char why[SAVED_RUN_WHY_BYTES] = "";
    if (!saved_run_decode(bytes.data(), bytes.size(), why, sizeof why)) {
        fprintf(stderr, "bench_saved_run: the battle does not read back: %s\n", why);
        exit(1);
    }
}

template <typename T> uint64_t pool_bytes(const Pool<T>& pool) {
    return pool.items.count * sizeof(T) + (pool.free_set.slots ? pool.free_set.capacity * sizeof(SetSlot<u64>) : 0);
}

// ---- (a) to (d) ----

void BM_Save(benchmark::State& state) {
    LoadFigures& f = bench.loads[state.range(0)];
    settle_battle(LOADS[state.range(0)]);
    f.particles = heavy_battle_alive(particle_pool);
    f.splats = heavy_battle_alive(decal_pool);
    f.entities = heavy_battle_alive(entity_pool);
    f.pool_bytes = pool_bytes(entity_pool) + pool_bytes(particle_pool) + pool_bytes(decal_pool);
    uint64_t bytes = 0;
    for (auto _ : state) {
        ByteWriter w = {};
        saved_run_encode(&w);
        bytes = w.bytes.count;
        benchmark::DoNotOptimize(w.bytes.items);
        w.bytes.free();
    }
    f.file_bytes = bytes;
    state.counters["file_KB"] = (double)bytes / 1024.0;
}

void BM_Load(benchmark::State& state) {
    settle_battle(LOADS[state.range(0)]);
    std::vector<uint8_t> bytes = encode();
    for (auto _ : state) restore(bytes);
}

// The reference step runs on the same battle each time: restored from its bytes between steps.
void BM_EntityStep(benchmark::State& state) {
    settle_battle(LOADS[state.range(0)]);
    std::vector<uint8_t> bytes = encode();
    for (auto _ : state) {
        state.PauseTiming();
        restore(bytes);
        state.ResumeTiming();
        entity_step_all(STEP_SECONDS);
    }
}

void BM_CopyPools(benchmark::State& state) {
    settle_battle(LOADS[state.range(0)]);
    std::vector<uint8_t> copy(pool_bytes(entity_pool) + pool_bytes(particle_pool) + pool_bytes(decal_pool));
    for (auto _ : state) {
        uint8_t* at = copy.data();
        auto put = [&](const void* from, size_t n) {
            if (n) memcpy(at, from, n);
            at += n;
        };
        put(entity_pool.items.items, entity_pool.items.count * sizeof(Entity));
        put(entity_pool.free_set.slots, entity_pool.free_set.slots ? entity_pool.free_set.capacity * sizeof(SetSlot<u64>) : 0);
        put(particle_pool.items.items, particle_pool.items.count * sizeof(Particle));
        put(particle_pool.free_set.slots, particle_pool.free_set.slots ? particle_pool.free_set.capacity * sizeof(SetSlot<u64>) : 0);
        put(decal_pool.items.items, decal_pool.items.count * sizeof(Decal));
        put(decal_pool.free_set.slots, decal_pool.free_set.slots ? decal_pool.free_set.capacity * sizeof(SetSlot<u64>) : 0);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

// Processor milliseconds per iteration of a finished benchmark, as the console shows them.
class Collector : public benchmark::ConsoleReporter {
  public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            double ms = 1000.0 * run.cpu_accumulated_time / (double)run.iterations;
            std::string name = run.benchmark_name();
            int load = name.back() == '1' ? 1 : 0;
            LoadFigures& f = bench.loads[load];
            if (name.rfind("BM_Save/", 0) == 0) f.save_ms = ms;
            if (name.rfind("BM_Load/", 0) == 0) f.load_ms = ms;
            if (name.rfind("BM_EntityStep/", 0) == 0) f.step_ms = ms;
            if (name.rfind("BM_CopyPools/", 0) == 0) f.copy_ms = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// ---- (e) the frame at a save ----

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Passes of the game's own main loop over the battle at bench_frame's load, for a fixed wall
// time. In every other second (as F3 counts them) the autosave is told, at the second's second
// pass, that its phase is not on file yet, so the next step saves the run exactly as a
// battle's start saves it. A pass's work (the F3 overlay's
// busy time) is read from the F3 bookkeeping, whose sum grows by it; the pass that rolls a
// second over publishes that second's F3 figures instead, and its own work is not seen.
const double FRAME_SECONDS = 20.0;

double monotonic_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

double thread_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

void BM_FrameAtSave(benchmark::State& state) {
    const Load& load = LOADS[0];
    heavy_battle_build(load.particles, load.splats);
    SDL_WarpMouseInWindow(App.window, 1270, 710);  // outside the field and the shop
    game_screen.autosave = true;
    for (int i = 0; i < 30; i++) run_frame();  // the screen switch, its music and the first save
    kept_file_flush();

    FrameFigures& f = bench.frame;
    f = FrameFigures{};
    std::vector<double> plain, saving, plain_cpu, saving_cpu;
    double frequency = (double)SDL_GetPerformanceFrequency();
    for (auto _ : state) {
        int pass_in_second = 0;
        uint32_t second = 0;
        bool asked = false, second_saved = false;
        double end = monotonic_seconds() + FRAME_SECONDS;
        while (monotonic_seconds() < end) {
            heavy_battle_top_up(load.particles, load.splats);
            game_screen.paused = false;  // a focus change under a test display must not stop the battle
            if (!asked && !second_saved && second % 2 == 1 && ++pass_in_second >= 2) {
                game_screen.saved_phase = -1;  // the next step saves, as a new phase would
                asked = true;
            }
            uint32_t frames = frame_stats.frames;
            uint64_t busy = frame_stats.busy_sum;
            double cpu = thread_cpu_seconds();
            run_frame();
            cpu = 1000.0 * (thread_cpu_seconds() - cpu);
            f.passes++;
            bool saved = asked && game_screen.saved_phase != -1;
            if (saved) {
                asked = false;
                second_saved = true;
                f.saves++;
            }
            if (frame_stats.frames == frames + 1) {
                double ms = 1000.0 * (double)(frame_stats.busy_sum - busy) / frequency;
                (saved ? saving : plain).push_back(ms);
                (saved ? saving_cpu : plain_cpu).push_back(cpu);
            } else if (frame_stats.frames == 0) {  // a second was published: its F3 figures
                const FrameSecond& p = frame_stats.published;
                if (second > 0) {  // the first began before the loop did
                    double& busy_worst = second_saved ? f.f3_busy_with_save_ms : f.f3_busy_without_ms;
                    double& frame_worst = second_saved ? f.f3_frame_with_save_ms : f.f3_frame_without_ms;
                    busy_worst = std::max(busy_worst, (double)p.busy_ms_worst);
                    frame_worst = std::max(frame_worst, (double)p.frame_ms_worst);
                    (second_saved ? f.seconds_with_save : f.seconds_without)++;
                }
                second++;
                pass_in_second = 0;
                second_saved = false;
            }
        }
    }
    f.particles = heavy_battle_alive(particle_pool);
    f.splats = heavy_battle_alive(decal_pool);
    f.entities = heavy_battle_alive(entity_pool);
    kept_file_flush();
    saved_run_delete();  // the benchmark's run is not one to continue
    kept_file_flush();
    game_screen.autosave = false;
    f.saves_seen = (uint32_t)saving.size();
    f.save_pass_worst_ms = saving.empty() ? 0 : *std::max_element(saving.begin(), saving.end());
    f.save_pass_median_ms = median(saving);
    f.plain_pass_worst_ms = plain.empty() ? 0 : *std::max_element(plain.begin(), plain.end());
    f.plain_pass_median_ms = median(plain);
    f.save_cpu_median_ms = median(saving_cpu);
    f.plain_cpu_median_ms = median(plain_cpu);
    f.measured = !saving.empty() && !plain.empty();
    state.counters["saves"] = f.saves;
    state.counters["passes"] = f.passes;
}

BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPools)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAtSave)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

void print_summary(FILE* out) {
    fprintf(out, "\nFigures of this run, each beside its reference (processor time of the main thread)\n");
    fprintf(out, "  the heavy battle: 600 enemies, 80 plants, 300 projectiles; goals: save and load under 5 ms, "
                 "the file under 200 KB\n");
    for (int i = 0; i < LOAD_COUNT; i++) {
        const LoadFigures& f = bench.loads[i];
        if (f.save_ms == 0 && f.load_ms == 0) continue;  // not run: filtered out
        fprintf(out, "  %s load: %u particles, %u splats, %u entities alive\n", LOADS[i].name, f.particles, f.splats,
                f.entities);
        fprintf(out, "    %-22s %8s   %-22s %8s %7s   %-22s %8s %7s\n", "", "", "reference", "", "ratio", "reference", "",
                "ratio");
        fprintf(out, "    %-22s %5.2f ms   %-22s %5.2f ms %7.2f   %-22s %5.2f ms %7.2f\n", "save (encode)", f.save_ms,
                "one entity step", f.step_ms, ratio(f.save_ms, f.step_ms), "pools copied", f.copy_ms,
                ratio(f.save_ms, f.copy_ms));
        fprintf(out, "    %-22s %5.2f ms   %-22s %5.2f ms %7.2f   %-22s %5.2f ms %7.2f\n", "load (decode, restore)",
                f.load_ms, "one entity step", f.step_ms, ratio(f.load_ms, f.step_ms), "pools copied", f.copy_ms,
                ratio(f.load_ms, f.copy_ms));
        fprintf(out, "    %-22s %5.0f KB   %-22s %5.0f KB %7.3f\n", "file size", (double)f.file_bytes / 1024.0,
                "pools in memory", (double)f.pool_bytes / 1024.0, ratio((double)f.file_bytes, (double)f.pool_bytes));
    }
    const FrameFigures& fr = bench.frame;
    if (!fr.measured) return;
    fprintf(out, "  the frame at a save: bench_frame's load, the game's main loop, %u saves in %u passes (%u seen)\n",
            fr.saves, fr.passes, fr.saves_seen);
    fprintf(out, "    alive at the end: %u particles, %u splats, %u entities (topped up, never trimmed, as bench_frame runs it)\n",
            fr.particles, fr.splats, fr.entities);
    fprintf(out, "    %-38s %7.2f ms   %-34s %7.2f ms  ratio %5.2f\n", "a pass's work, worst pass that saved",
            fr.save_pass_worst_ms, "worst pass that did not", fr.plain_pass_worst_ms,
            ratio(fr.save_pass_worst_ms, fr.plain_pass_worst_ms));
    fprintf(out, "    %-38s %7.2f ms   %-34s %7.2f ms  ratio %5.2f\n", "a pass's work, median pass that saved",
            fr.save_pass_median_ms, "median pass that did not", fr.plain_pass_median_ms,
            ratio(fr.save_pass_median_ms, fr.plain_pass_median_ms));
    fprintf(out, "    %-38s %7.2f ms   %-34s %7.2f ms  ratio %5.2f\n", "main thread's processor, median saving",
            fr.save_cpu_median_ms, "median pass that did not", fr.plain_cpu_median_ms,
            ratio(fr.save_cpu_median_ms, fr.plain_cpu_median_ms));
    fprintf(out, "    %-38s %7.2f ms   %-34s %7.2f ms  ratio %5.2f\n", "F3 worst busy, seconds with a save",
            fr.f3_busy_with_save_ms, "seconds without", fr.f3_busy_without_ms,
            ratio(fr.f3_busy_with_save_ms, fr.f3_busy_without_ms));
    fprintf(out, "    %-38s %7.2f ms   %-34s %7.2f ms  ratio %5.2f\n", "F3 worst frame, seconds with a save",
            fr.f3_frame_with_save_ms, "seconds without", fr.f3_frame_without_ms,
            ratio(fr.f3_frame_with_save_ms, fr.f3_frame_without_ms));
    fprintf(out, "    (%u seconds with a save, %u without)\n", fr.seconds_with_save, fr.seconds_without);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fatal_error_box = no_box;
    app_configure();
    startup();
    while (SDL_GetWindowFlags(App.window) & SDL_WINDOW_HIDDEN) run_frame();
    // The figures go to the original standard output; the game's own log lines go nowhere.
    fflush(stdout);
    int figures_fd = dup(1);
    std::ofstream figures("/proc/self/fd/" + std::to_string(figures_fd));
    if (FILE* quiet = freopen("/dev/null", "w", stdout)) (void)quiet;
    Collector reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&figures);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    shutdown();
    figures.flush();
    FILE* out = fdopen(figures_fd, "w");
    print_summary(out ? out : stderr);
    benchmark::Shutdown();
    return 0;
}
