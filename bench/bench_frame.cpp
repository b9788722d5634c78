// What a frame of the game costs at 1280 × 720, next to references measured in the same run:
// a bare SDL2 + OpenGL 3.3 program for start-up time and resident memory, and "window fills"
// (L full-window, alpha-blended, nearest-sampled textured quads a frame, L = 1 and 2) for the
// processor share of drawing. Software GL spends its time on fragments, so a window fill is
// the natural unit: the figures worth comparing between machines are the ratios.
//
// Every scene runs through the real start-up (window, GL, mixer, the asset pack) and is paced
// like the game: one pass a sixtieth of a second, sleeping out the rest. The processor share
// counts every thread of the process (software GL draws on worker threads), over wall time.
//   (a) window fill × 1 and × 2
//   (b) the garden at the starting camera: the game's own main-loop pass, nothing moving but
//       the home tree
//   (c) a heavy battle built directly: 600 enemies of every kind, 80 plants, 300 projectiles,
//       4096 particles and 4096 splats kept topped up; the same main-loop pass
//   (d) the same battle at fast-forward's fastest top speed, 5x: five steps and one draw a pass
// Each scene reports frames a second and the real time a pass works before its pacing sleep
// (mean and worst) beside its processor time: a pass that falls behind runs the steps it owes (up
// to the loop's bound after a stall), so a slow battle frame shows as more steps a frame and fewer
// frames a second.
// Start-up and memory are measured in child processes (a fresh process each, as a player
// starts it): the bare program, and the game's own start-up up to its first visible frame,
// then its resident memory on the title page and in a game. The idle menu too: the game left
// on its title page with the menu open and the pointer still, its processor share beside the
// bare program idling (see child_idle_reference for what idle means there).
//
// Run from the repository root (the game reads assets.npak from the working directory), under
// the same display the game would use:
//   build/bin/bench_frame
//   build/bin/bench_frame --startup-only   (the start-up and idle figures alone)
//   build/bin/bench_frame --scenes-only    (the frame figures alone, for profiling; with --benchmark_filter)
// The summary at the end prints each figure beside its reference and the ratios.
#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "anim/effects.h"
#include "app/app.h"
#include "app/frame_stats.h"
#include "app/main_loop.h"
#include "core/process.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/waves.h"
#include "platform/input.h"
#include "render/draw.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "screens/game_screen.h"
#include "screens/menu.h"

#include "bench_support.h"
#include "heavy_battle.h"

namespace {

const int FRAMES = 240;  // four seconds of passes per scene
const int HZ = 60;
const int CHILD_RUNS = 5;  // of each child figure, alternated so both see the same load on the machine





double process_rss_mb(pid_t pid);  // VmRSS of a process, MB
double resident_mb() { return process_rss_mb(getpid()); }

// ---- what the summary prints ----

struct SceneFigures {
    double cpu_share;     // processor seconds per wall second, all threads
    double cpu_ms;        // processor milliseconds per frame
    double frames_per_second;  // passes per wall second: 60 when the frame keeps up
    double steps_per_frame;    // simulation steps per pass (the fast-forward speed, in a battle)
    double busy_ms_mean, busy_ms_worst;  // real time a pass works before its pacing sleep
    DrawCounts counts;    // of the scene's last frame
};
// A median with the smallest and largest of its runs beside it.
struct Spread {
    double median, low, high;
};
struct StartupFigures {
    double reference_ms, reference_mb;  // bare program: start to its cleared frame on screen
    double game_ms, title_mb, game_mb;  // the game: start to its first visible frame; memory
    Spread reference_start, game_start; // the start-up times again, with their spread
    Spread reference_idle, game_idle;   // processor share, all threads, idle on a still window
};
struct ExternalFigures {
    bool measured;
    double visible_ms, title_mb, game_mb, garden_share;
};
struct BenchFrameState {
    ExternalFigures before, now;  // --compare: the given build and this one, as separate processes
    SceneFigures fill[3];  // index = L
    SceneFigures garden, battle, battle_fast;  // battle: at 1x; battle_fast: at the fastest top speed, 5x
    StartupFigures startup;
    Pacer pacer;
    Texture__Type fill_texture;
};
BenchFrameState bench;

// ---- child processes: start-up and memory ----

// The bare reference: window, 3.3 core context, one cleared frame on screen.
int child_reference(double t0) {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) return 1;
    glewExperimental = GL_TRUE;
    glewInit();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
    double ms = 1000.0 * (bench_monotonic_seconds() - t0);
    printf("reference %.1f %.1f\n", ms, resident_mb());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

void run_passes_for(double seconds) {
    double end = bench_monotonic_seconds() + seconds;
    while (bench_monotonic_seconds() < end && App.running) run_frame();
}

// The game's own sequence up to its first visible frame, then two seconds on the title page
// and three in a game on Normal.
int child_game(double t0) {
    bench_start_game();
    glFinish();
    double ms = 1000.0 * (bench_monotonic_seconds() - t0);
    run_passes_for(2.0);
    double title_mb = resident_mb();
    difficulty = difficulty_normal;
    game_start();
    run_passes_for(3.0);
    printf("game %.1f %.1f %.1f\n", ms, title_mb, resident_mb());
    shutdown();
    return 0;
}

// ---- child processes: the idle menu ----

const double IDLE_SETTLE_SECONDS = 1.0;   // the first frames, the music starting, caches warming
const double IDLE_MEASURE_SECONDS = 3.0;

// Processor share of this process while `pass` runs over and over for the measured span.
template <typename Pass> double idle_share(Pass pass) {
    double settle_end = bench_monotonic_seconds() + IDLE_SETTLE_SECONDS;
    while (bench_monotonic_seconds() < settle_end) pass();
    double cpu0 = bench_process_cpu_seconds(), wall0 = bench_monotonic_seconds();
    while (bench_monotonic_seconds() < wall0 + IDLE_MEASURE_SECONDS) pass();
    return (bench_process_cpu_seconds() - cpu0) / (bench_monotonic_seconds() - wall0);
}

// The bare program idling as honestly as a game window can: it must keep answering its
// window, so it drains the event queue 60 times a second (sleeping in between, paced as the
// game paces its passes) and presents a cleared frame only when the window asks for one
// (exposed or resized). It runs no simulation and draws nothing else: whatever the game
// spends beyond this is its own.
int child_idle_reference() {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) return 1;
    glewExperimental = GL_TRUE;
    glewInit();
    SDL_GL_SetSwapInterval(1);  // as the game asks; without vsync the pacing below keeps 60 Hz
    glClearColor(0, 0, 0, 1);
    bool asked = true;
    Pacer pacer = {};
    uint64_t frequency = SDL_GetPerformanceFrequency();
    double share = idle_share([&] {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                asked = true;
        if (asked) {
            glClear(GL_COLOR_BUFFER_BIT);
            SDL_GL_SwapWindow(window);
            asked = false;
        }
        uint64_t wait = pacer_wait(&pacer, SDL_GetPerformanceCounter(), frequency / HZ);
        uint64_t wait_ns = wait * 1000000000ull / frequency;
        timespec ts = {(time_t)(wait_ns / 1000000000ull), (long)(wait_ns % 1000000000ull)};
        if (wait_ns > 0) nanosleep(&ts, nullptr);
    });
    printf("idle-bare %.5f\n", share);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// The game on its title page with the menu open (as after the first key) and the pointer
// resting where no button, link or toggle is: its own main loop, nothing else.
int child_idle_game() {
    fatal_error_box = bench_no_box;
    app_configure();
    startup();
    menu_skip_intro();
    SDL_WarpMouseInWindow(App.window, 1100, 120);
    double share = idle_share([] { run_frame(); });
    printf("idle-game %.5f\n", share);
    shutdown();
    return 0;
}

// Runs this program again in the given role and reads its one line.
std::string run_child(const char* role) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "";
    char t0[64];
    snprintf(t0, sizeof t0, "%.9f", bench_monotonic_seconds());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_ends[1], 1);
        close(pipe_ends[0]);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, 2);
        execl("/proc/self/exe", "bench_frame", "--child", role, t0, (char*)nullptr);
        _exit(127);
    }
    close(pipe_ends[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_ends[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    close(pipe_ends[0]);
    waitpid(pid, nullptr, 0);
    // The game's start-up prints its log lines first; the figures are the last line.
    size_t at = out.rfind(role);
    return at == std::string::npos ? "" : out.substr(at);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Spread spread(const std::vector<double>& v) {
    if (v.empty()) return {};
    return {median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

void measure_startup() {
    std::vector<double> ref_ms, ref_mb, game_ms, title_mb, game_mb;
    for (int i = 0; i < CHILD_RUNS; i++) {
        double a = 0, b = 0, c = 0;
        if (sscanf(run_child("reference").c_str(), "reference %lf %lf", &a, &b) == 2) {
            ref_ms.push_back(a);
            ref_mb.push_back(b);
        }
        if (sscanf(run_child("game").c_str(), "game %lf %lf %lf", &a, &b, &c) == 3) {
            game_ms.push_back(a);
            title_mb.push_back(b);
            game_mb.push_back(c);
        }
    }
    std::vector<double> ref_idle, game_idle;
    for (int i = 0; i < CHILD_RUNS; i++) {
        double share = 0;
        if (sscanf(run_child("idle-bare").c_str(), "idle-bare %lf", &share) == 1) ref_idle.push_back(share);
        if (sscanf(run_child("idle-game").c_str(), "idle-game %lf", &share) == 1) game_idle.push_back(share);
    }
    bench.startup = {median(ref_ms), median(ref_mb), median(game_ms), median(title_mb), median(game_mb),
                     spread(ref_ms), spread(game_ms), spread(ref_idle), spread(game_idle)};
}

// ---- another build of the game, run as a player runs it ----

// Figures of a game binary started as its own process, for comparing builds in one run: start
// to a visible window (the first visible window of its process, found through xdotool), its
// memory on the title page and in a game, and its processor share in the garden phase. The
// title waits for a key, then the menu is clicked through at the title and difficulty pages'
// places for a 1280 × 720 window.
const int PLAY_X = 640, PLAY_Y = 522, NORMAL_X = 640, NORMAL_Y = 575;

double process_rss_mb(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmRSS:", 6) == 0) kb = atof(line + 6);
    fclose(f);
    return kb / 1024.0;
}

double process_cpu_seconds_of(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return 0;
    char buf[1024] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    const char* p = strrchr(buf, ')');  // the name may hold spaces; the fields follow its ')'
    unsigned long utime = 0, stime = 0;
    if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

void sleep_seconds(double s) { SDL_Delay((uint32_t)(s * 1000)); }

ExternalFigures measure_external(const std::string& installed_exe, const std::string& folder) {
    ExternalFigures f = {};
    // A copy in a folder of its own, as on a first start: the game keeps its window state and
    // best waves beside the executable, and a best wave adds a caption that moves the
    // difficulty buttons away from the places clicked below.
    char scratch[] = "/tmp/bench_frame_XXXXXX";
    if (!mkdtemp(scratch)) return f;
    std::string exe = std::string(scratch) + "/velderwick";
    std::error_code copy_error;
    std::filesystem::copy_file(installed_exe, exe, copy_error);
    if (!copy_error) std::filesystem::permissions(exe, std::filesystem::perms::owner_all, copy_error);
    if (copy_error) {
        std::filesystem::remove_all(scratch, copy_error);
        return f;
    }
    double t0 = bench_monotonic_seconds();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        execl(exe.c_str(), "velderwick", (char*)nullptr);
        _exit(127);
    }
    std::string window = command_output("xdotool search --sync --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | head -1");
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
    f.visible_ms = 1000.0 * (bench_monotonic_seconds() - t0);
    int wx = 0, wy = 0;
    std::string geometry = command_output("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    if (sscanf(strstr(geometry.c_str(), "X=") ? strstr(geometry.c_str(), "X=") : "", "X=%d\nY=%d", &wx, &wy) < 1) {
        const char* x = strstr(geometry.c_str(), "X="), *y = strstr(geometry.c_str(), "Y=");
        if (x) wx = atoi(x + 2);
        if (y) wy = atoi(y + 2);
    }
    sleep_seconds(5.0);  // the title's intro has played and its buttons answer
    f.title_mb = process_rss_mb(pid);
    auto click = [&](int x, int y) {
        command_output("xdotool mousemove " + std::to_string(wx + x) + " " + std::to_string(wy + y));
        sleep_seconds(0.3);
        command_output("xdotool click 1");
        sleep_seconds(1.5);
    };
    // The title slides in, then waits for a key: the first skips the slide if it still runs, the
    // second (or the first, on finished art) opens the menu, and a key on the open menu does nothing.
    command_output("xdotool windowraise " + window + " windowfocus " + window + " key space sleep 0.5 key space");
    sleep_seconds(1.0);
    click(PLAY_X, PLAY_Y);
    click(NORMAL_X, NORMAL_Y);
    command_output("xdotool mousemove " + std::to_string(wx + 1270) + " " + std::to_string(wy + 710));
    sleep_seconds(2.0);
    double cpu0 = process_cpu_seconds_of(pid), wall0 = bench_monotonic_seconds();
    sleep_seconds(5.0);
    f.garden_share = (process_cpu_seconds_of(pid) - cpu0) / (bench_monotonic_seconds() - wall0);
    f.game_mb = process_rss_mb(pid);
    f.measured = !window.empty() && f.game_mb > 0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(scratch, copy_error);
    return f;
}

// ---- scenes ----

// Frames of one scene, measured over the whole run: processor share and time per frame.
template <typename Pass> SceneFigures measure(benchmark::State& state, Pass pass) {
    SceneFigures f = {};
    double cpu0 = bench_process_cpu_seconds(), wall0 = bench_monotonic_seconds();
    int frames = 0;
    uint64_t steps0 = App.step_count;
    double busy_sum = 0, busy_worst = 0, ticks_per_ms = (double)SDL_GetPerformanceFrequency() / 1000.0;
    for (auto _ : state) {
        pass();
        frames++;
        double busy = (double)frame_stats.last_busy / ticks_per_ms;
        busy_sum += busy;
        busy_worst = std::max(busy_worst, busy);
    }
    double cpu = bench_process_cpu_seconds() - cpu0, wall = bench_monotonic_seconds() - wall0;
    f.busy_ms_mean = frames ? busy_sum / frames : 0;
    f.busy_ms_worst = busy_worst;
    f.frames_per_second = wall > 0 ? frames / wall : 0;
    f.steps_per_frame = frames ? (double)(App.step_count - steps0) / frames : 0;
    f.cpu_share = wall > 0 ? cpu / wall : 0;
    f.cpu_ms = frames ? 1000.0 * cpu / frames : 0;
    f.counts = renderer.last_frame;
    state.counters["cpu_%"] = 100.0 * f.cpu_share;
    state.counters["cpu_ms_per_frame"] = f.cpu_ms;
    state.counters["fps"] = f.frames_per_second;
    state.counters["busy_ms"] = f.busy_ms_mean;
    state.counters["draw_calls"] = f.counts.draw_calls;
    state.counters["quads"] = f.counts.quads;
    return f;
}

int fill_layers = 1;

void draw_fills() {
    float w = 1280, h = 720;
    begin_batch(&bench.fill_texture);
    for (int i = 0; i < fill_layers; i++)
        batch_texture_ex(w / 2, h / 2, w / bench.fill_texture.width, h / bench.fill_texture.height, 0.0f, nullptr,
                         nullptr, &BENCH_FILL_COLOUR);
    flush_batch();
}

// A pass of the fill reference, paced as the main loop paces its own.
void fill_pass() {
    bench_fill_pass(&bench.pacer, HZ);
}

void BM_WindowFill(benchmark::State& state) {
    fill_layers = (int)state.range(0);
    FrameScreenDrawFn screen = frame_draw_screen;
    frame_draw_screen = draw_fills;
    bench.pacer = {};
    bench.fill[fill_layers] = measure(state, fill_pass);
    frame_draw_screen = screen;
}

// The pointer rests outside the field and the shop, as a player watching would leave it.
void park_pointer() { SDL_WarpMouseInWindow(App.window, 1270, 710); }

void BM_Garden(benchmark::State& state) {
    difficulty = difficulty_normal;
    game_start();
    park_pointer();
    run_passes_for(0.5);  // the screen switch and its music
    bench.garden = measure(state, [] { run_frame(); });
}

// ---- the heavy battle ----

const uint32_t PARTICLES = 4096, SPLATS = 4096;

// Arg: the fast-forward speed. At 5x each pass runs five simulation steps and draws once.
void BM_Battle(benchmark::State& state) {
    heavy_battle_build(PARTICLES, SPLATS);
    game_screen.speed = (int32_t)state.range(0);
    park_pointer();
    SceneFigures& figures = state.range(0) == 1 ? bench.battle : bench.battle_fast;
    figures = measure(state, [] {
        heavy_battle_top_up(PARTICLES, SPLATS);
        run_frame();
    });
}

BENCHMARK(BM_WindowFill)->Arg(1)->Arg(2)->Iterations(FRAMES)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Garden)->Iterations(FRAMES)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Battle)->Arg(1)->Arg(GAME_MAX_SPEED)->Iterations(FRAMES)->UseRealTime()->Unit(benchmark::kMillisecond);


void print_startup_summary(FILE* out) {
    const StartupFigures& s = bench.startup;
    fprintf(out, "  start to a visible window     game %6.0f ms    bare program %5.0f ms    ratio %.2f\n", s.game_ms,
           s.reference_ms, s.reference_ms > 0 ? s.game_ms / s.reference_ms : 0);
    fprintf(out, "    spread over %d runs           game %4.0f-%.0f ms  bare program %.0f-%.0f ms\n", CHILD_RUNS,
            s.game_start.low, s.game_start.high, s.reference_start.low, s.reference_start.high);
    const Spread& gi = s.game_idle;
    const Spread& ri = s.reference_idle;
    fprintf(out, "  processor, idle title page    game %6.1f %%     bare program %5.1f %%     ratio %.2f\n",
            100.0 * gi.median, 100.0 * ri.median, ri.median > 0 ? gi.median / ri.median : 0);
    fprintf(out, "    spread over %d runs           game %.1f-%.1f %%  bare program %.1f-%.1f %%\n", CHILD_RUNS, 100.0 * gi.low,
            100.0 * gi.high, 100.0 * ri.low, 100.0 * ri.high);
    fprintf(out, "  resident memory, title page   game %6.0f MB    bare program %5.0f MB    difference %+.0f MB\n",
           s.title_mb, s.reference_mb, s.title_mb - s.reference_mb);
    fprintf(out, "  resident memory, in a game    game %6.0f MB\n", s.game_mb);
}

void print_summary(FILE* out) {
    const StartupFigures& s = bench.startup;
    const SceneFigures& one = bench.fill[1];
    auto fills = [&](const SceneFigures& f) { return one.cpu_share > 0 ? f.cpu_share / one.cpu_share : 0; };
    fprintf(out, "\nFigures of this run, each beside its reference\n");
    if (s.game_ms > 0) print_startup_summary(out);
    fprintf(out, "  processor at 60 frames a second (all threads; one window fill = %.0f %% of a core)\n",
           100.0 * one.cpu_share);
    struct Row {
        const char* name;
        const SceneFigures* f;
    };
    const Row rows[] = {{"window fill x 1", &bench.fill[1]},
                        {"window fill x 2", &bench.fill[2]},
                        {"garden, starting camera", &bench.garden},
                        {"heavy battle", &bench.battle},
                        {"heavy battle at 5x", &bench.battle_fast}};
    fprintf(out, "    %-26s %7s %15s %18s %11s %20s %15s %11s\n", "", "cpu", "cpu a frame", "window fills",
            "frames/s", "real time a frame", "worst", "draw calls");
    for (const Row& r : rows)
        fprintf(out, "    %-26s %5.0f %%  %9.2f ms  %12.2f fills  %11.1f  %17.2f ms  %12.2f ms  %10u  (%u quads)\n", r.name,
               100.0 * r.f->cpu_share, r.f->cpu_ms, fills(*r.f), r.f->frames_per_second, r.f->busy_ms_mean,
               r.f->busy_ms_worst, r.f->counts.draw_calls, r.f->counts.quads);
    const SceneFigures& one_x = bench.battle;
    const SceneFigures& five_x = bench.battle_fast;
    fprintf(out, "  heavy battle, busy time a frame: 1x %.2f ms (%.1f steps, %.1f frames a second), 5x %.2f ms (%.1f steps, %.1f frames a second), ratio 5x / 1x %.2f\n",
            one_x.cpu_ms, one_x.steps_per_frame, one_x.frames_per_second, five_x.cpu_ms, five_x.steps_per_frame,
            five_x.frames_per_second, one_x.cpu_ms > 0 ? five_x.cpu_ms / one_x.cpu_ms : 0);
    if (!bench.before.measured && !bench.now.measured) return;
    fprintf(out, "  the two builds started as a player starts them (--compare)\n");
    fprintf(out, "    %-34s %12s %12s %12s\n", "", "before", "now", "reference");
    const ExternalFigures& b = bench.before;
    const ExternalFigures& n = bench.now;
    fprintf(out, "    %-34s %9.0f ms %9.0f ms %9.0f ms\n", "start to a visible window", b.visible_ms, n.visible_ms, s.reference_ms);
    fprintf(out, "    %-34s %9.0f MB %9.0f MB %9.0f MB\n", "resident memory, title page", b.title_mb, n.title_mb, s.reference_mb);
    fprintf(out, "    %-34s %9.0f MB %9.0f MB\n", "resident memory, in a game", b.game_mb, n.game_mb);
    fprintf(out, "    %-34s %10.0f %% %10.0f %% %10.0f %%\n", "processor, garden at 60 fps", 100.0 * b.garden_share,
           100.0 * n.garden_share, 100.0 * one.cpu_share);
    fprintf(out, "    %-34s %12.2f %12.2f\n", "  in window fills", b.garden_share / one.cpu_share, n.garden_share / one.cpu_share);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--child") == 0) {
        double t0 = atof(argv[3]);
        if (strcmp(argv[2], "reference") == 0) return child_reference(t0);
        if (strcmp(argv[2], "idle-bare") == 0) return child_idle_reference();
        if (strcmp(argv[2], "idle-game") == 0) return child_idle_game();
        return child_game(t0);
    }
    benchmark::Initialize(&argc, argv);
    // --startup-only: the start-up and idle figures alone, without the scenes (a minute, not several).
    // --scenes-only: the scenes alone, for profiling them.
    bool startup_only = false, scenes_only = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--startup-only") == 0) startup_only = true;
        if (strcmp(argv[i], "--scenes-only") == 0) scenes_only = true;
    }
    // --compare DIR: also run DIR/velderwick (with DIR's assets.npak) and this build's game as
    // players start them, for a before-and-after table from one run.
    const char* compare = nullptr;
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "--compare") == 0) compare = argv[i + 1];
    if (!scenes_only) measure_startup();
    if (startup_only) {
        print_startup_summary(stdout);
        return 0;
    }
    if (compare) {
        char self[4096] = {};
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string own_game = n > 0 ? std::string(self, (size_t)n) : std::string();
        own_game = own_game.substr(0, own_game.rfind('/') + 1) + "velderwick";
        char cwd[4096] = {};
        bench.before = measure_external(std::string(compare) + "/velderwick", compare);
        bench.now = measure_external(own_game, getcwd(cwd, sizeof cwd) ? cwd : ".");
    }

    bench_start_game();
    bench_make_fill_texture(&bench.fill_texture);
    // The figures go to the original standard output; the game's own log lines (a battle of 600
    // runs out of voices every step and says so) go nowhere.
    fflush(stdout);
    int figures_fd = dup(1);
    std::ofstream figures("/proc/self/fd/" + std::to_string(figures_fd));
    if (FILE* quiet = freopen("/dev/null", "w", stdout)) (void)quiet;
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
