#include "support/gl_window.h"

#include <GL/glew.h>

#include <cstdio>

#include "app/app.h"
#include "render/renderer.h"
#include "support/test_support.h"

bool GlWindow::open(int width, int height) {
    install_test_fatal_box();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    glewExperimental = GL_TRUE;
    glewInit();
    renderer_gl_setup();
    App.window = window;
    return true;
}

void GlWindow::close() {
    renderer_gl_shutdown();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    App.window = nullptr;
    context = nullptr;
    window = nullptr;
    SDL_Quit();
}
