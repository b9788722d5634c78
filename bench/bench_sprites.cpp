// Sprite throughput of the renderer: N moving, alpha-blended 32 × 32 sprites per frame in an
// 800 × 600 window, drawn the way the field draws its particles (begin_batch, one
// batch_texture_ex per sprite, flush_batch) and presented every frame. Meant to be compared
// with SDL2's testsprite2 under the same display:
//   SDL_RENDER_BATCHING=1 testsprite2 --renderer opengl --geometry 800x600 N
// Run as `bench_sprites N [seconds]` for a testsprite2-style line ("%2.2f frames per
// second"), or without arguments for Google Benchmark runs at N = 1000 and 5000 with an fps
// counter. Vsync is switched off so the figure is throughput, not the display's rate.
#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/process.h"
#include "assets/assets.h"
#include "render/draw.h"
#include "render/frame.h"
#include "render/renderer.h"

static const int window_width = 800, window_height = 600;
static const int sprite_size = 32;

struct Sprite {
    float x, y;    // centre, window pixels
    float vx, vy;  // pixels per frame
};

struct BenchState {
    SDL_GLContext context;
    Texture__Type sprite_texture;
    std::vector<Sprite> sprites;
};
static BenchState bench;

static void fail(const char* what) {
    fprintf(stderr, "bench_sprites: %s: %s\n", what, SDL_GetError());
    exit(1);
}

// A soft disc: opaque centre fading to clear at the rim, so blending really mixes.
static void make_sprite_texture() {
    std::vector<uint8_t> pixels(sprite_size * sprite_size * 4);
    for (int y = 0; y < sprite_size; y++)
        for (int x = 0; x < sprite_size; x++) {
            float dx = (float)x + 0.5f - sprite_size / 2.0f, dy = (float)y + 0.5f - sprite_size / 2.0f;
            float d = sqrtf(dx * dx + dy * dy) / (sprite_size / 2.0f);
            uint8_t* p = &pixels[(y * sprite_size + x) * 4];
            p[0] = (uint8_t)(255 * x / sprite_size);
            p[1] = (uint8_t)(255 * y / sprite_size);
            p[2] = 255;
            p[3] = (uint8_t)(d >= 1.0f ? 0 : 255 * (1.0f - d * d));
        }
    Texture__Type* t = &bench.sprite_texture;
    glGenTextures(1, &t->texture_id);
    glBindTexture(GL_TEXTURE_2D, t->texture_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, sprite_size, sprite_size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    t->width = t->height = (float)sprite_size;
}

static void open_renderer() {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) fail("SDL_Init");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    App.window = SDL_CreateWindow("bench_sprites", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width,
                                  window_height, SDL_WINDOW_OPENGL);
    if (!App.window) fail("SDL_CreateWindow");
    bench.context = SDL_GL_CreateContext(App.window);
    if (!bench.context) fail("SDL_GL_CreateContext");
    glewExperimental = GL_TRUE;
    glewInit();
    App.base_path = SDL_GetBasePath();  // "basic.shader" from the loose tree, as the game finds it
    renderer_gl_setup();
    SDL_GL_SetSwapInterval(0);
    renderer_init();
    if (!renderer.basic_shader) fail("basic.shader not found");
    make_sprite_texture();
    active_screen = (ScreenId)-1;  // draw_frame clears and sets the projection, no screen draws
}

static void close_renderer() {
    glDeleteTextures(1, &bench.sprite_texture.texture_id);
    renderer_shutdown();
    release_assets();
    renderer_gl_shutdown();
    SDL_GL_DeleteContext(bench.context);
    SDL_DestroyWindow(App.window);
    SDL_free(App.base_path);
    SDL_Quit();
}

// Random positions and velocities of 1..3 pixels per frame on each axis, as testsprite2 does.
static void place_sprites(int count) {
    srand(1);
    bench.sprites.resize((size_t)count);
    for (Sprite& s : bench.sprites) {
        s.x = (float)(rand() % (window_width - sprite_size)) + sprite_size / 2.0f;
        s.y = (float)(rand() % (window_height - sprite_size)) + sprite_size / 2.0f;
        do {
            s.vx = (float)(rand() % 7 - 3);
            s.vy = (float)(rand() % 7 - 3);
        } while (s.vx == 0 && s.vy == 0);
    }
}

// One frame: move and bounce, clear, batch every sprite into one draw, present.
static bool run_frame_of_sprites() {
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e))
        if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) open = false;
    const float half = sprite_size / 2.0f;
    for (Sprite& s : bench.sprites) {
        s.x += s.vx;
        s.y += s.vy;
        if (s.x < half || s.x >= window_width - half) {
            s.vx = -s.vx;
            s.x += s.vx;
        }
        if (s.y < half || s.y >= window_height - half) {
            s.vy = -s.vy;
            s.y += s.vy;
        }
    }
    cursor.kind = -1;
    draw_frame();
    const Color tint = {1, 1, 1, 1};
    begin_batch(&bench.sprite_texture);
    for (const Sprite& s : bench.sprites) batch_texture_ex(s.x, s.y, 1, 1, 0, nullptr, nullptr, &tint);
    flush_batch();
    SDL_GL_SwapWindow(App.window);
    return open;
}

static void BM_Sprites(benchmark::State& state) {
    place_sprites((int)state.range(0));
    for (auto _ : state) run_frame_of_sprites();
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sprites)->Arg(1000)->Arg(5000)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

// testsprite2's way: run until the time is up (or the window closes), then one line.
static int run_like_testsprite2(int count, double seconds) {
    place_sprites(count);
    uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t then = SDL_GetPerformanceCounter(), now = then;
    long frames = 0;
    while (run_frame_of_sprites()) {
        frames++;
        now = SDL_GetPerformanceCounter();
        if ((double)(now - then) / (double)frequency >= seconds) break;
    }
    if (now > then) printf("%2.2f frames per second\n", (double)frames * (double)frequency / (double)(now - then));
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && argv[1][0] >= '0' && argv[1][0] <= '9') {
        int count = atoi(argv[1]);
        double seconds = argc > 2 ? atof(argv[2]) : 10.0;
        open_renderer();
        int result = run_like_testsprite2(count, seconds);
        close_renderer();
        return result;
    }
    benchmark::Initialize(&argc, argv);
    open_renderer();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    close_renderer();
    return 0;
}
