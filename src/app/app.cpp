// Program lifecycle: the start-up and shut-down sequences (their order matters: each step
// uses what the earlier ones opened) and the frame's call into the active screen.
#include "app/app.h"

#include <GL/glew.h>
#include <SDL_mixer.h>
#include <ft2build.h>
#include <malloc.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>

#include "assets/assets.h"
#include "assets/pack.h"
#include "app/frame_stats.h"
#include "app/screen_table.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/kept_file.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "screens/focus.h"
#include "screens/game_screen.h"
#include "screens/menu.h"

SDL_GLContext gl_context;
// Both well above anything a load or a frame asks for: see startup().
static const int MMAP_THRESHOLD = 32 * 1024 * 1024;  // glibc's own ceiling for its moving threshold
static const int TRIM_THRESHOLD = 64 * 1024 * 1024;  // free heap kept before it is given back
static const int STARTUP_TRIM_THRESHOLD = 256 * 1024 * 1024;  // above start-up's passing buffers: their pages stay
static bool startup_heap_kept;  // set by startup, cleared by app_trim_startup_heap

// The frame's call into the screens, which sit above the renderer.
static void draw_active_screen() {
    screen_row(active_screen).draw();
    focus_draw();  // over the page, under the cursor
}

void app_fatal_box(const char* title, const char* message, SDL_Window* parent) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, parent);
}

void app_configure() {
    App.title = "VELDERWICK";
    App.short_name = "VELW";
    App.window_width = WINDOW_WIDTH;
    App.window_height = WINDOW_HEIGHT;
    App.min_window_width = WINDOW_WIDTH;
    App.min_window_height = WINDOW_HEIGHT;
}

void startup() {
    // Decoding a picture takes two buffers of its full RGBA size that live only until the
    // upload, and the GL driver's uploads (at start-up and every frame) come and go the same
    // way. Mapped on their own, or handed back as soon as they are freed, each would cost a
    // page fault per page every time, and faults are dear here: the heap keeps them for the
    // next one instead. The start-up's buffers go back to the system in one trim once the first
    // frame is on screen (app_trim_startup_heap).
    mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
    mallopt(M_TRIM_THRESHOLD, STARTUP_TRIM_THRESHOLD);  // TRIM_THRESHOLD again after that trim
    // One heap for every thread: the decoder thread's buffers would otherwise sit at the top of
    // an arena of its own, which the trim does not shrink (about 40 MB kept on the title page).
    mallopt(M_ARENA_MAX, 1);

    // The heap is not grown and populated ahead on a thread of its own: the pages that thread
    // faulted in held the address space while SDL and the driver load their libraries, which
    // map theirs, and start-up took longer for it than the faults it saved the main thread.

    // The working pack is read, and the pictures the menu is about to load are decoded from it,
    // on other threads while SDL, the window and GL come up: the main thread spends that time
    // mostly in the window system and the driver. load_pack still says where the assets are from
    // at its own step; nothing printed moves.
    Array<const char*> pictures = {};
    menu_startup_textures(&pictures);
    pack_read_ahead_start(PACK_WORKING_PATH);
    texture_prefetch_start(pictures.items, (int)pictures.count);
    // The interface font's glyphs are baked ahead too; FreeType is the baking thread's alone
    // until menu_load_assets takes the font.
    FT_Init_FreeType(&freetype_library);
    if (!freetype_library) fatal_error("Failed to initialize FreeType!");
    menu_bake_font_ahead();

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) < 0)
        fatal_error("Failed to initialize SDL systems: %s", SDL_GetError());

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);

    // Hidden until the first frame is presented, so the player never sees an empty window.
    App.window = SDL_CreateWindow(App.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  App.window_width, App.window_height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!App.window) fatal_error("Failed to create application window: %s", SDL_GetError());
    SDL_SetWindowMinimumSize(App.window, App.min_window_width, App.min_window_height);

    App.base_path = SDL_GetBasePath();

    gl_context = SDL_GL_CreateContext(App.window);
    if (!gl_context) fatal_error("Failed to create OpenGL context: %s", SDL_GetError());

    // Core profiles hide the extension string GLEW probes; experimental mode loads the
    // entry points anyway. A failure surfaces later as GL errors, so it is not checked.
    glewExperimental = GL_TRUE;
    glewInit();

    renderer_gl_setup();

    if (!(Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG))
        fatal_error("Failed to initialize SDL2 Mixer OGG support: %s", Mix_GetError());
    // No sound device (or one held by another program) is no reason not to play: the game
    // runs silent, and the volume toggles still work and are saved.
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048) != 0)
        printf("[Audio]: Failed to open SDL2 Mixer audio device: %s; playing without sound\n", Mix_GetError());
    Mix_AllocateChannels(64);
    set_sound_volume(0.8f);
    set_music_volume(0.7f);

    load_pack();
    // No working pack to read ahead: the pictures are decoded ahead from wherever load_pack found them.
    if (!pack_read_ahead_wait()) texture_prefetch_start(pictures.items, (int)pictures.count);
    pictures.free();

    renderer.text_shader = load_shader("text.shader", nullptr, nullptr);

    renderer_init();
    frame_draw_screen = draw_active_screen;
    frame_draw_overlay = frame_stats_draw;
    focus_install();
    menu_load_assets();
    texture_prefetch_stop();
    font_bake_ahead_stop();  // before the image read ahead may go: an untaken face reads it
    pack_read_ahead_end();
    startup_heap_kept = true;  // trimmed once the first frame is on screen

    App.running = true;
}

void app_trim_startup_heap() {
    if (!startup_heap_kept) return;
    startup_heap_kept = false;
    malloc_trim(0);  // the free pages the loaders' temporary buffers left
    mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD);
}

void shutdown() {
    kept_file_flush();  // a record handed to the writer thread in the last frames still lands
    game_unload();
    renderer_shutdown();
    release_assets();
    free_pack();
    input_close_controller();
    FT_Done_FreeType(freetype_library);
    freetype_library = nullptr;
    Mix_AllocateChannels(0);  // the mixer keeps its channel count when closed: a later volume change would walk freed channels
    Mix_CloseAudio();
    Mix_Quit();
    renderer_gl_shutdown();
    SDL_GL_DeleteContext(gl_context);
    gl_context = nullptr;
    SDL_free(App.base_path);
    App.base_path = nullptr;
    SDL_DestroyWindow(App.window);
    App.window = nullptr;
    SDL_Quit();
}
