// Where a frame's drawing goes, layer by layer, in window fills measured in the same run.
// Software GL spends its time on fragments (on its own worker threads) and on each draw's
// set-up (on the calling thread); both count here, as processor time of the whole process.
//
// Each figure is one layer drawn alone into a cleared frame, handed to the display and
// finished (glFinish), frame after frame with no pacing and no simulation step in between; its
// cost is its processor time a frame less that of a frame that is only cleared and handed
// over, in units of the same for one window fill (a full-window, alpha-blended,
// nearest-sampled textured quad). The layers are drawn by the game's own functions in the
// order the field draws them; a layer alone costs what it costs in the frame, give or take
// the texture caches it shares with its neighbours. The whole frame is the game's own pass.
// Beside each cost, the fragments the layer writes in one frame, in window areas (counted by the
// driver): its overdraw, which does not vary from run to run as times do.
//
// Two scenes: the garden at the starting camera of a new game on Normal, and the heavy battle
// that bench_frame draws (600 enemies, 80 plants, 300 projectiles, 4096 particles and splats),
// stepped a second in fixed steps and then frozen. Between them, the whole frame alone at the
// starting camera of each built-in garden.
//
// Run from the repository root under the game's display:
//   build/bin/bench_layers [frames a figure, default 240]
#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <unistd.h>

#include "anim/effects.h"
#include "app/app.h"
#include "app/main_loop.h"
#include "core/process.h"
#include "core/step.h"
#include "game/gardens.h"
#include "game/level.h"
#include "render/draw.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "screens/field_draw.h"
#include "screens/field_marks.h"
#include "screens/game_screen.h"
#include "screens/hud.h"

#include "bench_support.h"
#include "heavy_battle.h"

namespace {



// ---- the layers ----

Texture__Type fill_texture;

void clear_field() {
    field_set_camera();
    const Color& bg = level.background_colour;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The field's layers with the window culling the field draws them with.
template <void (*Layer)()> void field_layer() {
    clear_field();
    renderer_cull_to_window(true);
    Layer();
    renderer_cull_to_window(false);
}

void nothing() { clear_field(); }

void window_fill() {
    clear_field();
    use_screen_space();
    float w = 0, h = 0;
    {
        int iw = 0, ih = 0;
        SDL_GL_GetDrawableSize(App.window, &iw, &ih);
        w = (float)iw, h = (float)ih;
    }
    begin_batch(&fill_texture);
    batch_texture_ex(w / 2, h / 2, w / fill_texture.width, h / fill_texture.height, 0.0f, nullptr, nullptr, &BENCH_FILL_COLOUR);
    flush_batch();
}

void tiny_draws() {
    clear_field();
    use_screen_space();
    const Color white = {1, 1, 1, 1};
    for (int i = 0; i < 60; i++) {
        begin_batch(&fill_texture);
        batch_texture_ex(10.0f + i, 10.0f, 1.0f / fill_texture.width, 1.0f / fill_texture.height, 0.0f, nullptr, nullptr, &white);
        flush_batch();
    }
}

void hud_only() {
    clear_field();
    use_screen_space();
    hud_draw();
}

void shop_bar_only() {
    clear_field();
    use_screen_space();
    draw_shop_bar();
}

FrameScreenDrawFn game_screen_draw = nullptr;  // the game's own, saved at start
void whole_frame() { game_screen_draw(); }

struct Layer {
    const char* name;
    FrameScreenDrawFn draw;
};
const Layer LAYERS[] = {
    {"tiles", field_layer<draw_field_tiles>},
    {"splats", field_layer<decals_draw>},
    {"shadows and sprites", field_layer<draw_entities>},
    {"health bars", field_layer<draw_health_bars>},
    {"particles", field_layer<particles_draw>},
    {"border", field_layer<draw_field_border>},
    {"HUD", hud_only},
    {"the HUD's shop bar", shop_bar_only},
    {"60 one-pixel draws", tiny_draws},
    {"the whole frame", whole_frame},
};

// ---- measuring ----

struct Figure {
    double cpu_ms, real_ms;  // a frame
    DrawCounts counts;
};

Figure measure(FrameScreenDrawFn draw, int frames) {
    frame_draw_screen = draw;
    for (int i = 0; i < 10; i++) {  // caches and buffers settle
        draw_frame();
        SDL_GL_SwapWindow(App.window);
    }
    glFinish();
    double cpu0 = bench_process_cpu_seconds();
    uint64_t t0 = SDL_GetPerformanceCounter();
    for (int i = 0; i < frames; i++) {
        draw_frame();
        SDL_GL_SwapWindow(App.window);
        glFinish();
    }
    double real = (double)(SDL_GetPerformanceCounter() - t0) / (double)SDL_GetPerformanceFrequency();
    return {1000.0 * (bench_process_cpu_seconds() - cpu0) / frames, 1000.0 * real / frames, renderer.last_frame};
}


// The fragments one frame of `draw` writes, in window areas: its overdraw. Counted by the
// driver (samples passed, no depth test here), so clear pixels inside a quad count too.
double fragments(FrameScreenDrawFn draw) {
    frame_draw_screen = draw;
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    draw_frame();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 samples = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
    glDeleteQueries(1, &query);
    SDL_GL_SwapWindow(App.window);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(App.window, &w, &h);
    return w > 0 && h > 0 ? (double)samples / ((double)w * h) : 0;
}

// The reference pair and every layer, alternated over rounds so all see the same machine;
// the median of the rounds.
void report_scene(FILE* out, const char* scene, int frames) {
    const int ROUNDS = 3;
    const int N = (int)(sizeof LAYERS / sizeof LAYERS[0]);
    std::vector<double> clear_cpu, fill_cpu, layer_cpu[N], layer_real[N];
    DrawCounts counts[N] = {};
    double overdraw[N] = {};
    for (int i = 0; i < N; i++) overdraw[i] = fragments(LAYERS[i].draw);
    for (int r = 0; r < ROUNDS; r++) {
        clear_cpu.push_back(measure(nothing, frames).cpu_ms);
        fill_cpu.push_back(measure(window_fill, frames).cpu_ms);
        for (int i = 0; i < N; i++) {
            Figure f = measure(LAYERS[i].draw, frames);
            layer_cpu[i].push_back(f.cpu_ms);
            layer_real[i].push_back(f.real_ms);
            counts[i] = f.counts;
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double clear = median(clear_cpu), fill = median(fill_cpu) - clear;
    fprintf(out, "\n%s: a cleared frame %.2f ms of processor, one window fill %.2f ms more (medians of %d rounds)\n", scene,
           clear, fill, ROUNDS);
    fprintf(out, "  %-22s %14s %14s %16s %11s %9s\n", "", "cpu a frame", "layer alone", "window fills", "real time", "draws");
    for (int i = 0; i < N; i++) {
        double cpu = median(layer_cpu[i]);
        double spread_lo = *std::min_element(layer_cpu[i].begin(), layer_cpu[i].end()) - clear;
        double spread_hi = *std::max_element(layer_cpu[i].begin(), layer_cpu[i].end()) - clear;
        fprintf(out, "  %-22s %11.2f ms %11.2f ms %9.2f (%.2f-%.2f) %8.2f ms %8.2f w %9u  (%u quads)\n", LAYERS[i].name, cpu, cpu - clear,
               fill > 0 ? (cpu - clear) / fill : 0, fill > 0 ? spread_lo / fill : 0, fill > 0 ? spread_hi / fill : 0,
               median(layer_real[i]), overdraw[i], counts[i].draw_calls, counts[i].quads);
    }
}

// The whole frame at the starting camera of a new game on each built-in garden, medians of
// three rounds alternated with the reference pair.
void report_gardens(FILE* out, int frames) {
    if (gardens.list.count == 0) gardens_list(nullptr);
    fprintf(out, "\nthe whole frame at the starting camera, on each built-in garden (window fills, medians of 3 rounds)\n");
    for (int32_t g = 0; g < (int32_t)gardens.list.count; g++) {
        if (!gardens.list.items[g].builtin || !gardens_choose(g)) continue;
        difficulty = difficulty_normal;
        game_start();
        for (int i = 0; i < 30; i++) run_frame();
        std::vector<double> clear, fill, whole;
        for (int r = 0; r < 3; r++) {
            clear.push_back(measure(nothing, frames).cpu_ms);
            fill.push_back(measure(window_fill, frames).cpu_ms);
            whole.push_back(measure(whole_frame, frames).cpu_ms);
        }
        std::sort(clear.begin(), clear.end());
        std::sort(fill.begin(), fill.end());
        std::sort(whole.begin(), whole.end());
        double c = clear[1], f = fill[1] - c;
        fprintf(out, "  %-22s %9.2f (%.2f-%.2f)\n", garden_name(), f > 0 ? (whole[1] - c) / f : 0,
                f > 0 ? (whole[0] - c) / f : 0, f > 0 ? (whole[2] - c) / f : 0);
    }
    gardens_choose(0);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(10, atoi(argv[1])) : 240;
    bench_start_game();
    bench_make_fill_texture(&fill_texture);
    game_screen_draw = frame_draw_screen;
    // The game's log lines (a battle of 600 runs out of voices) go nowhere; the figures to the
    // original standard output.
    fflush(stdout);
    int figures_fd = dup(1);
    if (FILE* quiet = freopen("/dev/null", "w", stdout)) (void)quiet;
    FILE* out = fdopen(figures_fd, "w");

    difficulty = difficulty_normal;
    game_start();
    SDL_WarpMouseInWindow(App.window, 1270, 710);  // resting outside the field and the shop
    for (int i = 0; i < 30; i++) run_frame();
    game_screen_draw = frame_draw_screen;
    if (!out) out = stderr;
    report_scene(out, "garden at the starting camera", frames);
    fflush(out);
    report_gardens(out, frames);
    fflush(out);
    difficulty = difficulty_normal;
    game_start();
    for (int i = 0; i < 30; i++) run_frame();

    // A second of the battle in fixed steps, so every run freezes the same moment.
    heavy_battle_build(4096, 4096);
    for (int i = 0; i < STEPS_PER_SECOND; i++) game_update(STEP_SECONDS);
    report_scene(out, "heavy battle", frames);
    fflush(out);

    frame_draw_screen = game_screen_draw;
    glDeleteTextures(1, &fill_texture.texture_id);
    shutdown();
    return 0;
}
