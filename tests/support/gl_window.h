// A hidden 3.3 core window with the renderer's GL objects, for tests that need OpenGL.
#pragma once

#include <SDL.h>

struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool open(int width = 320, int height = 240);  // also renderer_gl_setup
    void close();
};
