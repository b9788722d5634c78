// OpenGL for tests: a hidden 3.3 core window with the renderer's GL objects (GlWindow), and
// the drawing tests' offscreen frame on top of it (GlFrame).
#pragma once

#include <SDL.h>

#include <cstdint>

// SDL_Init(SDL_INIT_VIDEO), asked again when the display refuses the connection for a
// moment. Tests that run the real start-up call it first (start-up's own SDL_Init then only
// adds the controller subsystem).
int test_init_video();

struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool open(int width = 320, int height = 240);  // also renderer_gl_setup
    void close();
};

// The drawing fixtures' frame: a hidden window with a 3.3 core context, the renderer brought
// up the way start-up does (GL setup, "text.shader" from the loose tree beside the build's
// executables, FreeType, renderer_init), and an offscreen colour buffer of the given size
// that every draw goes into (a hidden window's own buffers may not be drawn to). Failures
// are reported to the running test; close() is safe after a failed open().
struct GlFrame {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    uint32_t framebuffer = 0, colour_buffer = 0;
    char* saved_base_path = nullptr;

    bool open(const char* title, int window_w, int window_h, int buffer_w, int buffer_h);
    // Releases the asset cache (textures and shaders die with the context), the renderer,
    // FreeType, the buffer, the context and the window. SDL stays up: under Xvfb a second
    // SDL_Init after SDL_Quit in one process fails with "x11 not available".
    void close();
    void bind(int buffer_w, int buffer_h) const;  // draws go to the offscreen buffer again
};
