// The field camera: its step from the player's input, its maps between world and window, and
// the pointer through the last drawn frame.
//
// Sections: constants · state · helpers · pointer · camera.
#include "screens/field_camera.h"

#include <cmath>
#include <utility>

#include "game/level.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/settings.h"
#include "screens/ui.h"

// ---- constants ----

static const float CAMERA_PAN_SPEED = 2560.0f;  // window pixels per second: faster when zoomed out
static const float CAMERA_EASE = 12.0f;         // per second, for both centre and zoom
static const float WHEEL_ZOOM_STEP = 0.15f;     // of the zoom target per wheel notch
static const float KEY_ZOOM_STEP = 0.07f;       // of the zoom target per step while Q or E is held
static const float ZOOM_MIN = 0.25f, ZOOM_MAX = 1.0f;

// ---- state ----

FieldView field_view;  // written by the field drawing each frame; lives until shut-down

// ---- helpers ----

static float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Gauss-Jordan with partial pivoting; false for a singular matrix (the zeroed matrices
// before the first field frame).
static bool mat4_invert(const float m[16], float out[16]) {
    double a[4][8];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; col++) {
        int pivot = col;
        for (int r = col + 1; r < 4; r++)
            if (fabs(a[r][col]) > fabs(a[pivot][col])) pivot = r;
        if (fabs(a[pivot][col]) < 1e-12) return false;
        if (pivot != col)
            for (int c = 0; c < 8; c++) std::swap(a[pivot][c], a[col][c]);
        double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; c++) a[col][c] *= inv;
        for (int r = 0; r < 4; r++) {
            if (r == col || a[r][col] == 0.0) continue;
            double f = a[r][col];
            for (int c = 0; c < 8; c++) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) out[c * 4 + r] = (float)a[r][c + 4];
    return true;
}

// ---- pointer ----

Vec2 pointer_to_world_ex(float mx, float my, float window_w, float window_h) {
    if (field_view.kept && window_w > 0 && window_h > 0) {
        float pv[16], inverse[16];
        mat4_multiply(field_view.projection, field_view.view, pv);
        if (mat4_invert(pv, inverse)) {
            // Window y grows downwards, clip y upwards.
            float clip[4] = {2.0f * mx / window_w - 1.0f, 2.0f * fabsf(my - window_h) / window_h - 1.0f, 0.0f, 1.0f};
            float p[4];
            for (int r = 0; r < 4; r++)
                p[r] = inverse[r] * clip[0] + inverse[4 + r] * clip[1] + inverse[8 + r] * clip[2] + inverse[12 + r] * clip[3];
            if (p[3] != 0.0f) return Vec2{p[0] / p[3], p[1] / p[3]};
        }
    }
    // Nothing drawn yet: the camera as it stands is the frame the player is about to see.
    return camera_window_to_world(game.camera, Vec2{mx, my}, window_w, window_h);
}

Vec2 pointer_to_world(float mx, float my) {
    float w, h;
    ui_window_size(&w, &h);
    return pointer_to_world_ex(mx, my, w, h);
}

// ---- camera ----

void camera_matrices(const Camera& cam, float window_w, float window_h, float projection[16], float view[16]) {
    // Orthographic around the window's centre; the view scales by zoom and brings the
    // camera's centre to the origin.
    mat4_ortho(projection, -window_w / 2, window_w / 2, -window_h / 2, window_h / 2);
    mat4_identity(view);
    view[0] = cam.zoom;
    view[5] = cam.zoom;
    view[12] = -cam.zoom * cam.centre.x;
    view[13] = -cam.zoom * cam.centre.y;
}

Vec2 camera_world_to_window(const Camera& cam, Vec2 world, float window_w, float window_h) {
    return Vec2{(world.x - cam.centre.x) * cam.zoom + window_w / 2, (world.y - cam.centre.y) * cam.zoom + window_h / 2};
}

Vec2 camera_window_to_world(const Camera& cam, Vec2 window, float window_w, float window_h) {
    float zoom = cam.zoom > 0.0f ? cam.zoom : 1.0f;
    return Vec2{cam.centre.x + (window.x - window_w / 2) / zoom, cam.centre.y + (window.y - window_h / 2) / zoom};
}

void camera_step(float dt) {
    Camera* cam = &game.camera;
    float zoom = cam->zoom;  // this step's movement uses the zoom before this step's change
    bool moved = false;

    if (mouse_down(MOUSE_MIDDLE)) {  // dragging carries the field along with the pointer
        cam->centre_target.x -= Input.mouse_dx / zoom;
        cam->centre_target.y -= Input.mouse_dy / zoom;
        moved = true;
    }
    float pan = CAMERA_PAN_SPEED / zoom * dt;
    if (action_down(ACTION_PAN_UP)) cam->centre_target.y -= pan, moved = true;
    if (action_down(ACTION_PAN_RIGHT)) cam->centre_target.x += pan, moved = true;
    if (action_down(ACTION_PAN_DOWN)) cam->centre_target.y += pan, moved = true;
    if (action_down(ACTION_PAN_LEFT)) cam->centre_target.x -= pan, moved = true;
    PadVec stick = pad_right_stick();  // zero without a pad in hand
    if (stick.x != 0.0f || stick.y != 0.0f) {
        cam->centre_target.x += stick.x * pad_tuning.pan_speed / zoom * dt;
        cam->centre_target.y += stick.y * pad_tuning.pan_speed / zoom * dt;
        moved = true;
    }
    if (moved) {
        cam->centre_target.x = clampf(cam->centre_target.x, 0.0f, (float)(TILE_UNITS * level.width));
        cam->centre_target.y = clampf(cam->centre_target.y, 0.0f, (float)(TILE_UNITS * level.height));
    }
    cam->centre.x += (cam->centre_target.x - cam->centre.x) * CAMERA_EASE * dt;
    cam->centre.y += (cam->centre_target.y - cam->centre.y) * CAMERA_EASE * dt;

    if (Input.wheel_y != 0.0f) cam->zoom_target += Input.wheel_y * WHEEL_ZOOM_STEP * cam->zoom_target;
    if (action_down(ACTION_ZOOM_OUT)) cam->zoom_target -= KEY_ZOOM_STEP * cam->zoom_target;
    if (action_down(ACTION_ZOOM_IN)) cam->zoom_target += KEY_ZOOM_STEP * cam->zoom_target;
    float pull = pad_zoom_input();  // right trigger in, left out
    if (pull != 0.0f) cam->zoom_target += pull * pad_tuning.zoom_rate * dt * cam->zoom_target;
    cam->zoom_target = clampf(cam->zoom_target, ZOOM_MIN, ZOOM_MAX);
    cam->zoom += (cam->zoom_target - cam->zoom) * CAMERA_EASE * dt;
}
