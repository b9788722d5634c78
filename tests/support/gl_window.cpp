#include "support/gl_window.h"

#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdio>

#include "app/app.h"
#include "assets/assets.h"
#include "render/font.h"
#include "render/renderer.h"
#include "support/test_support.h"

// An Xvfb started without -noreset resets itself whenever its last client leaves and refuses a
// connection that arrives during the reset (about one in a thousand when clients come and go);
// SDL reports it as "x11 not available". test.sh starts its Xvfb with -noreset; for a display
// started by hand, a failed SDL_Init leaves nothing behind, so the connection is asked for again.
int test_init_video() {
    for (int attempt = 1;; attempt++) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return 0;
        if (attempt == 3) return -1;
        fprintf(stderr, "SDL_Init: %s; asking the display again\n", SDL_GetError());
        SDL_Delay(200);
    }
}

bool GlWindow::open(int width, int height) {
    install_test_fatal_box();
    if (test_init_video() != 0) return false;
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

bool GlFrame::open(const char* title, int window_w, int window_h, int buffer_w, int buffer_h) {
    install_test_fatal_box();
    if (test_init_video() != 0) {
        ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow(title, 0, 0, window_w, window_h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        ADD_FAILURE() << "SDL_CreateWindow: " << SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        ADD_FAILURE() << "SDL_GL_CreateContext: " << SDL_GetError();
        return false;
    }
    glewExperimental = GL_TRUE;
    glewInit();

    // Assets come from the loose tree, found two levels above <build>/bin like the game's.
    saved_base_path = App.base_path;
    App.base_path = (char*)VW_BINARY_DIR "/bin/";
    renderer = RendererState{};
    renderer_gl_setup();
    renderer.text_shader = load_shader("text.shader", nullptr, nullptr);
    FT_Init_FreeType(&freetype_library);
    renderer_init();
    if (!renderer.basic_shader || !renderer.text_shader) {
        ADD_FAILURE() << "the renderer's shaders";
        return false;
    }

    glGenTextures(1, &colour_buffer);
    glBindTexture(GL_TEXTURE_2D, colour_buffer);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, buffer_w, buffer_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_buffer, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        ADD_FAILURE() << "the offscreen frame buffer is incomplete";
        return false;
    }
    return true;
}

void GlFrame::bind(int buffer_w, int buffer_h) const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, buffer_w, buffer_h);
}

void GlFrame::close() {
    // A set-up that failed before the context existed (no X display, the server's client
    // limit reached) has nothing of GL to release, and no GL entry points to call.
    if (!context) {
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        return;
    }
    release_assets();
    renderer_shutdown();
    FT_Done_FreeType(freetype_library);
    freetype_library = nullptr;
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour_buffer);
    framebuffer = colour_buffer = 0;
    renderer_gl_shutdown();
    renderer = RendererState{};
    SDL_GL_DeleteContext(context);
    context = nullptr;
    SDL_DestroyWindow(window);
    window = nullptr;
    App.base_path = saved_base_path;
}
