// Frame composition.
#include "render/frame.h"

#include <GL/glew.h>
#include <SDL.h>

#include "app/app.h"
#include "screens/game_screen.h"
#include "screens/menu.h"

CursorState cursor;

void cursor_reset() { cursor = CursorState{}; }

void draw_frame() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(App.window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (active_screen == ScreenMenu) menu_draw();
    else game_draw();
}
