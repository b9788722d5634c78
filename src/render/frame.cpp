// Frame composition. There is no virtual resolution here: one unit is one window pixel,
// origin top-left, y down. Screens that lay out on the page (PAGE_WIDTH × PAGE_HEIGHT) compute
// their own fit scale.
#include "render/frame.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstring>

#include "core/process.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/settings.h"
#include "assets/assets.h"

// Cursor cells of "hud.png" (128-pixel squares in the row at y 256).
static const Rect cursor_cells[] = {
    {384.0f, 256.0f, 128.0f, 128.0f},  // CURSOR_POINTER
    {512.0f, 256.0f, 128.0f, 128.0f},  // CURSOR_POINTER_ALT
};

CursorState cursor;
FrameScreenDrawFn frame_draw_screen;
FrameScreenDrawFn frame_draw_overlay;
// Set again by the menu's start-up; starting at 2.0 keeps the cursor visible before that.
float ui_scale = 2.0f;
float ui_size = 1.0f;
const float ui_size_steps[UI_SIZE_STEPS] = {1.0f, 1.25f, 1.5f, 2.0f};

// The interface scale of the game's own size.
static const float UI_SCALE_BASE = 2.0f;

void cursor_reset() { cursor = CursorState{}; }

static void cursor_draw() {
    if (cursor.kind < CURSOR_POINTER || cursor.kind > CURSOR_CUSTOM) return;
    float k = ui_scale * 0.25f;
    Texture__Type* sheet = cursor.texture ? cursor.texture : load_texture("hud.png", nullptr, nullptr);
    if (!sheet) return;
    Rect source;
    float cx, cy;
    if (cursor.kind == CURSOR_CUSTOM) {
        source = cursor.source;
        if (source.w == 0.0f) source.w = (float)(int32_t)sheet->width;
        if (source.h == 0.0f) source.h = (float)(int32_t)sheet->height;
        cx = pointer_x() + source.w * cursor.offset.x;
        cy = pointer_y() + source.h * cursor.offset.y;
    } else {
        // The pointer's tip sits 4 scaled pixels into the cell, so the picture's top-left
        // corner goes that far above and left of the mouse point.
        source = cursor_cells[cursor.kind];
        cx = pointer_x() + 64.0f * k - 4.0f * ui_scale;
        cy = pointer_y() + 64.0f * k - 4.0f * ui_scale;
    }
    const Color white = {1, 1, 1, 1};
    draw_texture_ex(sheet, cx, cy, k, k, 0.0f, nullptr, &source, &white);
}

void draw_frame() {
    int w = 0, h = 0;
    SDL_GetWindowSize(App.window, &w, &h);
    // A window caught mid-minimise can report 0: keep the projection finite.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    renderer_begin_counts();
    ui_size_update();  // the window may have changed since the last step
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Blending again every frame: a screen may have changed it for an effect.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_BLEND);
    glViewport(0, 0, w, h);

    mat4_ortho(renderer.projection, 0.0f, (float)w, 0.0f, (float)h);  // window pixels, y down
    mat4_identity(renderer.view);

    if (frame_draw_screen) frame_draw_screen();
    cursor_draw();
    if (frame_draw_overlay) frame_draw_overlay();
}

// ---- hit rules ----

bool ui_point_in(float px, float py, float left, float top, float right, float bottom) {
    return px >= left && px < right && py >= top && py < bottom;
}

UiFocusHitFn ui_focus_hover_hook;
UiFocusHitFn ui_focus_click_hook;

bool ui_mouse_in(float left, float top, float right, float bottom) {
    int32_t focused = ui_focus_hover_hook ? ui_focus_hover_hook(left, top, right, bottom) : -1;
    if (focused >= 0) return focused != 0;
    return ui_point_in(pointer_x(), pointer_y(), left, top, right, bottom);
}

float ui_icon_size() { return 128.0f * ui_scale * 0.25f; }  // a "hud.png" cell at the interface scale

bool ui_mouse_in_icon(float cx, float cy) {
    float half = ui_icon_size() / 2.0f;
    return ui_mouse_in(cx - half, cy - half, cx + half, cy + half);
}

bool ui_mouse_clicked_in(float left, float top, float right, float bottom) {
    int32_t activated = ui_focus_click_hook ? ui_focus_click_hook(left, top, right, bottom) : -1;
    if (activated >= 0) return activated != 0;
    return pointer_pressed() && ui_mouse_in(left, top, right, bottom);
}

bool ui_icon_hit(float x, float y) {
    float half = ui_icon_size() / 2.0f;
    return ui_mouse_clicked_in(x - half, y - half, x + half, y + half);
}

// ---- interface size ----

float ui_size_for(int32_t percent, float window_w, float window_h) {
    // A hair of slack: 1600 × 900 is exactly 1.25 pages and must count as fitting it.
    const float slack = 1e-4f;
    float asked = percent > 0 ? (float)percent / 100.0f : 1.0f;
    float room = window_w / PAGE_WIDTH < window_h / PAGE_HEIGHT ? window_w / PAGE_WIDTH : window_h / PAGE_HEIGHT;
    float chosen = ui_size_steps[0];
    for (float step : ui_size_steps)
        if (step <= asked + slack && step <= room + slack) chosen = step;
    return chosen;
}

void ui_size_update() {
    int w = App.window_width, h = App.window_height;  // headless: the configured size
    if (App.window) SDL_GetWindowSize(App.window, &w, &h);
    ui_size = ui_size_for(settings.interface_size, (float)w, (float)h);
    ui_scale = UI_SCALE_BASE * ui_size;
}

uint32_t ui_text_size(uint32_t size) {
    if (ui_size == 1.0f) return size;
    return (uint32_t)((float)size * ui_size + 0.5f);
}
