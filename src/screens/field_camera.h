// The field camera as the player drives and sees it: each running step moves it by the
// mouse, the keys and the pad (with easing), it maps world units to window pixels and back,
// and it keeps the last drawn field frame's matrices so a click lands where the player saw it.
// The Camera record itself is part of the game's state (game/level.h); only the view moves it.
#pragma once

#include "game/level.h"
#include "render/renderer.h"

// ---- the kept matrices ----

// Copies of the projection and view of the last drawn field frame, written by the field
// drawing; pointer_to_world inverts them, so a click lands where the player saw it.
struct FieldView {
    float projection[16];  // column-major
    float view[16];
    bool kept;             // false until the field has been drawn once
};
extern FieldView field_view;

// ---- operations ----

void camera_step(float dt);  // pan, keys, drag, wheel and Q/E zoom with easing
// The camera's one map between world units and window pixels (window w × h): the camera's
// centre at the window's centre, `zoom` pixels to a world unit, y downwards in both. The
// field drawing's matrices, the pointer before the first frame and the HUD's lane arrows all
// come from here.
void camera_matrices(const Camera& cam, float window_w, float window_h, float projection[16], float view[16]);
Vec2 camera_world_to_window(const Camera& cam, Vec2 world, float window_w, float window_h);
Vec2 camera_window_to_world(const Camera& cam, Vec2 window, float window_w, float window_h);
// The world point under window point (mx, my) as the last drawn frame showed it. Before the
// first field frame, the camera's own centre and zoom stand in for the kept matrices.
Vec2 pointer_to_world(float mx, float my);
Vec2 pointer_to_world_ex(float mx, float my, float window_w, float window_h);
