// What replays cost, each figure beside a reference measured in the same run:
//   (a) recording: the soak's scripted player plays Easy for an hour of simulated time (or
//       until its game is lost) through the live game screen with recording on, and without;
//       the file's size per simulated minute, keyframes included (goal: under 20 KB); and the
//       step that takes a keyframe (a garden begins) beside the steps that do not
//   (b) checking: the real `velderwick --verify` on that file, wall time, beside the soak's
//       own time to play the same hour (goal: an hour checks in under 10 s); and the same
//       replay played in this process (processor time)
//   (c) jumping to a wave: replay_seek to each keyframe, beside one step of the run (goal:
//       well under half a second)
//   (d) the Replays page's listing of 2000 files (heads and footers), beside reading the
//       folder's names alone and reading one whole file (goal: under a second)
//
// Run from the repository root (the game reads assets.npak from the working directory), under
// the display the game would use:
//   build/bin/bench_replay
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_loop.h"
#include "core/process.h"
#include "core/random.h"
#include "game/level.h"
#include "core/step.h"
#include "game/replay.h"
#include "game/run.h"
#include "game/run_state.h"
#include "game/tools.h"
#include "game/waves.h"
#include "platform/input.h"
#include "screens/game_screen.h"
#include "game/replay_file.h"
#include "screens/replay_view.h"

#include "../tests/soak/scripted_player.h"

namespace {

const double MINUTES = 60.0;
const int LIST_FILES = 2000;

struct Figures {
    double live_recording_s, live_plain_s;  // processor time of the two hours of play
    double minutes;                        // simulated minutes the record holds
    uint64_t file_bytes;
    uint32_t keyframes;
    double keyframe_step_ms, plain_step_ms;  // the mean step that took a keyframe, and the rest
    double verify_wall_s, verify_cpu_s, replay_cpu_s;
    double jump_ms, one_step_ms;
    double list_ms, names_ms, one_file_ms;
};
Figures figures;
ReplayRecord recorded;  // the hour, kept for (b) and (c)
std::string folder;     // scratch: the replay file and the listing's files

void no_box(const char*, const char*, SDL_Window*) {}
void fixed_reseed() { rng::srand(20261216u); }

double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- (a) ----

// The soak's player on Easy for an hour, or until the game is lost; the processor time. With
// `record`, the per-step times of the keyframe steps and the others are summed.
double play_hour(bool record) {
    difficulty = difficulty_easy;
    level_reseed_hook = fixed_reseed;
    rng::srand(1);
    memset(&Input, 0, sizeof Input);
    App.step_count = 0;
    game_screen.record_replays = record;
    game_start();
    active_screen = requested_screen = ScreenGame;
    ScriptedPlayer player;
    player.rng.state = 11;
    const uint64_t steps = (uint64_t)(MINUTES * 3600.0);
    double keyframe_time = 0, plain_time = 0;
    uint64_t keyframe_steps = 0, plain_steps = 0;
    double start = cpu_seconds();
    for (uint64_t s = 0; s < steps && !game_screen.game_over; s++) {
        player.script_step();
        input_sample(player.keys, SDL_NUM_SCANCODES, player.mouse_x, player.mouse_y, 0, 0, player.buttons);
        size_t keyframes = replay_record.keyframes.count;
        double t0 = record ? cpu_seconds() : 0;
        game_update(STEP_SECONDS);
        if (record) {
            double t = cpu_seconds() - t0;
            bool keyed = replay_record.keyframes.count != keyframes;
            (keyed ? keyframe_time : plain_time) += t;
            (keyed ? keyframe_steps : plain_steps)++;
        }
        input_end_step();
        App.step_count++;
    }
    double took = cpu_seconds() - start;
    if (record) {
        figures.keyframe_step_ms = keyframe_steps ? 1000.0 * keyframe_time / (double)keyframe_steps : 0;
        figures.plain_step_ms = plain_steps ? 1000.0 * plain_time / (double)plain_steps : 0;
    }
    return took;
}

void BM_RecordAnHour(benchmark::State& state) {
    for (auto _ : state) {
        figures.live_plain_s = play_hour(false);
        figures.live_recording_s = play_hour(true);
    }
    replay_record_end();
    recorded.free();
    ByteWriter w = {};
    replay_record_write(&w, replay_record);
    ByteReader r = ByteReader::over(w.bytes.items, w.bytes.count);
    replay_record_read(&r, &recorded);
    w.bytes.free();
    ByteWriter file = {};
    replay_file_encode(&file, recorded, DIFFICULTY_EASY, (int64_t)time(nullptr));
    figures.file_bytes = file.bytes.count;
    std::ofstream(folder + "hour.vwr", std::ios::binary).write((const char*)file.bytes.items, (std::streamsize)file.bytes.count);
    file.bytes.free();
    figures.minutes = (double)recorded.steps / 3600.0;
    figures.keyframes = (uint32_t)recorded.keyframes.count;
    game_screen.record_replays = false;
    state.counters["KB_per_min"] = (double)figures.file_bytes / 1024.0 / figures.minutes;
}

// ---- (b) ----

void BM_VerifyTheHour(benchmark::State& state) {
    std::string command = std::string(App.base_path) + "velderwick --verify '" + folder + "hour.vwr' > /dev/null 2>&1";
    for (auto _ : state) {
        double t0 = wall_seconds();
        rusage before, after;
        getrusage(RUSAGE_CHILDREN, &before);
        int status = system(command.c_str());
        getrusage(RUSAGE_CHILDREN, &after);
        figures.verify_wall_s = wall_seconds() - t0;
        auto seconds = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec * 1e-6; };
        figures.verify_cpu_s = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                               seconds(before.ru_stime);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the hour does not verify");
    }
    // The same replay in this process: the steps alone, without loading the game.
    ReplayPlayer player;
    char why[200];
    game_screen.watching = true;
    if (!replay_seek(&player, &recorded, 0, why, sizeof why)) state.SkipWithError(why);
    StepActions a;
    StepMarks m;
    double t0 = cpu_seconds();
    while (replay_next(&player, &a, &m)) {
        run_step(a, m, STEP_SECONDS, true);
    }
    figures.replay_cpu_s = cpu_seconds() - t0;
    game_screen.watching = false;
}

// ---- (c) ----

void BM_JumpToAWave(benchmark::State& state) {
    ReplayPlayer player;
    char why[200];
    uint32_t k = 0, jumps = 0;
    double total = 0;
    game_screen.watching = true;
    for (auto _ : state) {
        double t0 = cpu_seconds();
        replay_seek(&player, &recorded, k, why, sizeof why);
        total += cpu_seconds() - t0;
        jumps++;
        k = (k + 1) % (uint32_t)recorded.keyframes.count;
    }
    figures.jump_ms = 1000.0 * total / jumps;
    // One step of the run from the last keyframe, the reference.
    replay_seek(&player, &recorded, (uint32_t)recorded.keyframes.count - 1, why, sizeof why);
    StepActions a;
    StepMarks m;
    double t0 = cpu_seconds();
    int steps = 0;
    while (steps < 600 && replay_next(&player, &a, &m)) {
        run_step(a, m, STEP_SECONDS, true);
        steps++;
    }
    figures.one_step_ms = steps ? 1000.0 * (cpu_seconds() - t0) / steps : 0;
    game_screen.watching = false;
}

// ---- (d) ----

void BM_ListTheFolder(benchmark::State& state) {
    std::string list = folder + "replays/";
    std::filesystem::create_directories(list);
    std::ifstream in(folder + "hour.vwr", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 0; i < LIST_FILES; i++)
        std::ofstream(list + "run_" + std::to_string(i) + ".vwr", std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
    Array<ReplayListEntry> entries = {};
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        double t0 = wall_seconds();
        replay_list_read(list.c_str(), &entries);
        total += wall_seconds() - t0;
        runs++;
    }
    figures.list_ms = 1000.0 * total / runs;
    if (entries.count != (u64)LIST_FILES) state.SkipWithError("not every file listed");
    entries.free();
    double t0 = wall_seconds();
    int names = 0;
    if (DIR* d = opendir(list.c_str())) {
        while (readdir(d)) names++;
        closedir(d);
    }
    figures.names_ms = 1000.0 * (wall_seconds() - t0);
    t0 = wall_seconds();
    ReplayRecord one = {};
    ReplayInfo info;
    replay_file_load((list + "run_0.vwr").c_str(), &one, &info);
    figures.one_file_ms = 1000.0 * (wall_seconds() - t0);
    one.free();
}

BENCHMARK(BM_RecordAnHour)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_VerifyTheHour)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_JumpToAWave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListTheFolder)->Iterations(3)->Unit(benchmark::kMillisecond);

void print_summary(FILE* out) {
    const Figures& f = figures;
    double kb = (double)f.file_bytes / 1024.0;
    fprintf(out, "\nFigures of this run, each beside its reference\n");
    fprintf(out, "  (a) %.1f simulated minutes on Easy, %u keyframes: the file %.1f KB, %.2f KB per simulated minute "
                 "(goal: under 20)\n", f.minutes, f.keyframes, kb, kb / (f.minutes > 0 ? f.minutes : 1));
    fprintf(out, "      playing it with recording %.2f s of processor, without %.2f s: ratio %.3f\n", f.live_recording_s,
            f.live_plain_s, f.live_recording_s / f.live_plain_s);
    fprintf(out, "      a step that takes a keyframe %.3f ms, the other steps %.3f ms: ratio %.2f\n", f.keyframe_step_ms,
            f.plain_step_ms, f.keyframe_step_ms / f.plain_step_ms);
    double hour = 60.0 / (f.minutes > 0 ? f.minutes : 1);
    fprintf(out, "  (b) velderwick --verify: %.2f s of processor (%.2f s an hour; goal: under 10) and %.2f s of wall "
                 "time, beside the soak playing it, %.2f s of processor: ratio %.2f\n", f.verify_cpu_s,
            f.verify_cpu_s * hour, f.verify_wall_s, f.live_plain_s, f.verify_cpu_s / f.live_plain_s);
    fprintf(out, "      the same replay in this process: %.2f s of processor, ratio to the soak %.2f\n", f.replay_cpu_s,
            f.replay_cpu_s / f.live_plain_s);
    fprintf(out, "  (c) a jump to a wave's keyframe %.3f ms, beside one step of the run %.3f ms: ratio %.1f (goal: "
                 "under 500 ms)\n", f.jump_ms, f.one_step_ms, f.jump_ms / f.one_step_ms);
    fprintf(out, "  (d) listing %d replays %.1f ms (goal: under 1000), beside reading their names %.2f ms (ratio %.0f) "
                 "and reading one whole file %.2f ms (ratio %.0f)\n", LIST_FILES, f.list_ms, f.names_ms,
            f.list_ms / f.names_ms, f.one_file_ms, f.list_ms / f.one_file_ms);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fatal_error_box = no_box;
    char scratch[] = "/tmp/bench_replay_XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    folder = std::string(scratch) + "/";
    app_configure();
    startup();
    // The figures go to the original standard output; the game's own log lines go nowhere.
    fflush(stdout);
    int figures_fd = dup(1);
    std::ofstream out_stream("/proc/self/fd/" + std::to_string(figures_fd));
    if (FILE* quiet = freopen("/dev/null", "w", stdout)) (void)quiet;
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&out_stream);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    recorded.free();
    replay_record.free();
    shutdown();
    out_stream.flush();
    FILE* out = fdopen(figures_fd, "w");
    print_summary(out ? out : stderr);
    std::filesystem::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
