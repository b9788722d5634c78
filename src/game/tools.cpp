// Player tools and the field camera. The HUD draws the shop with the same slot squares and
// pause square computed here, and the placement marker asks the same can_* tests, so what
// the player sees highlighted is exactly what a click would do.
//
// Sections: constants and tables · state · helpers · camera · tools · the step.
#include "game/tools.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "core/process.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/settings.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/run.h"
#include "render/frame.h"

// ---- constants ----

static const float CAMERA_PAN_SPEED = 2560.0f;  // window pixels per second: faster when zoomed out
static const float CAMERA_EASE = 12.0f;         // per second, for both centre and zoom
static const float WHEEL_ZOOM_STEP = 0.15f;     // of the zoom target per wheel notch
static const float KEY_ZOOM_STEP = 0.07f;       // of the zoom target per step while Q or E is held
static const float ZOOM_MIN = 0.25f, ZOOM_MAX = 1.0f;

static const float FERTILIZER_SECONDS = 210.0f;
static const float FERTILIZER_POP = 0.1f;
static const float INSTA_GROW_TIMER = 9999.0f;  // the entity step then gains one stage per step
static const float INSTA_GROW_POP = 0.6f;
static const int32_t SHOVEL_SOUND_COUNT = 5;    // "shovel_000.wav" to "shovel_004.wav"

static const int32_t MONEY_COUNT_DIVISOR = 20;  // the counter closes 1/20 of the gap per step
static const int32_t MONEY_COUNT_MIN_STEP = 15;

// Shop slot i: left 102.4 - 64 + 166.4 i, top 102.4 - 64, side 128, all times s = ui_scale / 4.
static const float SLOT_ORIGIN = 102.4f - 64.0f, SLOT_PITCH = 166.4f, SLOT_SIDE = 128.0f;
static const float PAUSE_INSET = 0.6f * 128.0f;  // pause icon centre from the top-right corner, times s

// ---- tables ----

const Tool tool_table[TOOL_COUNT] = {
    // name             description                                                   cost unlock kind
    {"DAISY",          "Fires shots at nearby enemies.",                               100, 0,  ENTITY_DAISY},
    {"BRAMBLE",        "Damages enemies that walk over it.\nDamage increases as it grows.", 75, 1, ENTITY_BRAMBLE},
    {"HEDGE WALL",     "A defensive wall-like plant.\nDoes not attack.\nGets stronger as it grows.", 250, 5,
     ENTITY_HEDGE_WALL},
    {"MISSILE BELL",   "Fires anti-air homing projectiles at flying enemies.\nCannot attack ground enemies.", 150, 10,
     ENTITY_BELL_PLANT},
    {"ROCKET PLANT",   "Fires itself at the enemy in an explosive blast.\nCauses splash damage on surrounding enemies.",
     300, 15, ENTITY_ROCKET_PLANT},
    {"FERTILIZER",     "Increase a plant's stats for a limited time.",                 225, 12, 0},
    {"INSTA-GROW",     "Instantly grow a plant to its maximum growth stage.",          400, 17, 0},
    {"Shovel",         "Dig up a plant and get some of your money back.",              0,   0,  0},
    {"Summoning Bell", "Spawn the forces of evil straight away.",                      0,   0,  0},
};
static_assert(std::size(tool_table) == TOOL_COUNT);
static_assert(ACTION_SLOT_9 - ACTION_SLOT_1 + 1 == TOOL_COUNT, "a key for every shop slot");

// Fertilizer on a shooter only pays off once it shoots, so it must be fully grown first;
// the bramble, hedge and rocket plant benefit at any stage.
static const bool FERTILIZE_NEEDS_FULL_GROWTH[ENTITY_ROCKET_PLANT + 1] = {
    false,  // ENTITY_NONE
    true,   // ENTITY_DAISY
    false,  // ENTITY_BRAMBLE
    false,  // ENTITY_HEDGE_WALL
    true,   // ENTITY_BELL_PLANT
    false,  // ENTITY_ROCKET_PLANT
};
static_assert(std::size(FERTILIZE_NEEDS_FULL_GROWTH) == ENTITY_ROCKET_PLANT + 1);

// ---- state ----

FieldView field_view;  // written by the field drawing each frame; lives until shut-down
StepActions step_actions;  // set by every player step; zero until the first

// ---- helpers ----

static float hud_scale() { return ui_scale * 0.25f; }

static void window_size(float* w, float* h) {
    int iw = App.window_width, ih = App.window_height;  // headless: the configured size
    if (App.window) SDL_GetWindowSize(App.window, &iw, &ih);
    *w = (float)iw;
    *h = (float)ih;
}

static float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

static void play_shovel_sound() {
    char name[32];
    snprintf(name, sizeof name, "shovel_%03d.wav", rng::rand() % SHOVEL_SOUND_COUNT);
    run_sound(name);
}

// The plant under world point (x, y), the way every item finds its target: a 1 x 1 box query.
static int64_t plant_under(float x, float y) { return entity_query_box(x, y, 1.0f, 1.0f, CAT_PLANT); }

static void pay(const Tool& tool) {
    game.money -= tool.cost;
    if (game.money < tool.cost) game.selected_tool = -1;  // another use is no longer covered
}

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

// ---- geometry shared with the HUD ----

Rect shop_slot_rect(int32_t i) {
    float s = hud_scale();
    return Rect{s * SLOT_ORIGIN + (float)i * s * SLOT_PITCH, s * SLOT_ORIGIN, s * SLOT_SIDE, s * SLOT_SIDE};
}

Vec2 pause_button_centre() {
    float w, h;
    window_size(&w, &h);
    float s = hud_scale();
    return Vec2{w - PAUSE_INSET * s, PAUSE_INSET * s};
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
    window_size(&w, &h);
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

// ---- tools ----

bool can_place(int32_t col, int32_t row) {
    const Tile* tile = level_tile(col, row);
    if (!tile || game.selected_tool < 0 || tile->type != TILE_GRASS) return false;
    int32_t kind = tool_table[game.selected_tool].kind;
    if (kind == 0) return false;
    // Only the tile at (col, row) is tested for grass; the footprint is tested for bodies.
    Vec2 size = entity_type_table[kind].size;
    return entity_query_box((float)(TILE_UNITS * col), (float)(TILE_UNITS * row), TILE_UNITS * size.x,
                            TILE_UNITS * size.y, CAT_PLANT | CAT_HOME_TREE) == -1;
}

bool can_fertilize(float x, float y) {
    if (game.selected_tool != TOOL_FERTILIZER) return false;
    Entity* plant = entity_get(plant_under(x, y));
    if (!plant || plant->fertilizer_timer > 0.0f) return false;
    if (plant->kind <= ENTITY_NONE || plant->kind > ENTITY_ROCKET_PLANT) return false;
    return !FERTILIZE_NEEDS_FULL_GROWTH[plant->kind] || plant_fully_grown(plant);
}

bool can_insta_grow(float x, float y) {
    if (game.selected_tool != TOOL_INSTA_GROW) return false;
    Entity* plant = entity_get(plant_under(x, y));
    return plant && !plant_fully_grown(plant);
}

bool tool_selectable(int32_t i) {
    if (i < 0 || i >= TOOL_COUNT) return false;
    const Tool& tool = tool_table[i];
    if (game.money < tool.cost || game.waves_completed < tool.unlock_wave) return false;
    return i != TOOL_SUMMONING_BELL || game.phase == PHASE_GARDEN;
}

void tool_try_select(int32_t i) {
    if (!tool_selectable(i)) return;
    game.selected_tool = game.selected_tool == i ? -1 : i;
    run_sound("click.wav");
}

void tool_use(Vec2 p) {
    if (game.selected_tool < 0) return;
    const Tool& tool = tool_table[game.selected_tool];
    if (game.money < tool.cost) return;

    switch (game.selected_tool) {
    case TOOL_FERTILIZER: {
        if (!can_fertilize(p.x, p.y)) return;
        Entity* plant = entity_get(plant_under(p.x, p.y));
        plant->fertilizer_timer = FERTILIZER_SECONDS;
        plant->pop = FERTILIZER_POP;
        run_sound("fertilized.wav");
        pay(tool);
        return;
    }
    case TOOL_INSTA_GROW: {
        Entity* plant = entity_get(plant_under(p.x, p.y));
        if (!plant || plant_fully_grown(plant)) return;
        plant->growth_timer = INSTA_GROW_TIMER;
        plant->pop = INSTA_GROW_POP;
        run_sound("instagrown.wav");
        pay(tool);
        return;
    }
    case TOOL_SHOVEL: {
        int64_t index = plant_under(p.x, p.y);
        Entity* plant = entity_get(index);
        // A plant already playing its death has been paid for once (or eaten): digging it
        // again must not refund a second time.
        if (!plant || plant->state == STATE_DEAD) return;
        int32_t kind = plant->kind;
        play_shovel_sound();
        entity_kill(index);
        for (const Tool& t : tool_table) {
            if (t.kind != kind) continue;
            game.money += t.cost / 2;
            break;
        }
        pay(tool);
        return;
    }
    case TOOL_SUMMONING_BELL:
        // The selection stays; it is dropped in the next step, once the battle has begun.
        run_sound("bell.wav");
        if (game.phase == PHASE_GARDEN) game.garden_timer = 0.0f;
        return;
    default: {
        int32_t col = (int32_t)floorf(p.x / TILE_UNITS), row = (int32_t)floorf(p.y / TILE_UNITS);
        if (!can_place(col, row) || tool.kind == 0) return;
        play_shovel_sound();
        Vec2 size = entity_type_table[tool.kind].size;  // in tiles: spawn at the footprint's centre
        entity_spawn(tool.kind, (float)(TILE_UNITS * col) + TILE_UNITS / 2 * size.x,
                     (float)(TILE_UNITS * row) + TILE_UNITS / 2 * size.y, 0.0f);
        pay(tool);
        return;
    }
    }
}

// ---- the step ----

static void update_money_counter(float dt) {
    Color c = game.money_colour;
    if (game.money_display > game.money) {
        game.money_display = game.money;  // spending shows at once
        c = Color{1, 0, 0, 1};
    } else if (game.money_display < game.money) {
        int32_t gap = game.money - game.money_display;
        int32_t step = gap / MONEY_COUNT_DIVISOR;
        if (step < MONEY_COUNT_MIN_STEP) step = MONEY_COUNT_MIN_STEP;
        game.money_display = step < gap ? game.money_display + step : game.money;
        c = Color{0, 1, 0, 1};
    }
    // Each channel fades back to white over about a second.
    game.money_colour = Color{c.r + (1 - c.r) * dt, c.g + (1 - c.g) * dt, c.b + (1 - c.b) * dt, c.a + (1 - c.a) * dt};
}

void player_actions_step(const StepActions& a, float dt, bool counter_moves) {
    step_actions = a;
    if (a.set_priority) {  // only a shooting plant has a priority to set
        Entity* plant = entity_get(a.priority_plant);
        if (plant && plant->category == CAT_PLANT && plant_shoots(plant->kind) && a.priority < TARGET_PRIORITY_COUNT)
            plant->target_priority = a.priority;
    }
    for (int32_t i = 0; i < TOOL_COUNT; i++)
        if (a.slots & (1u << i)) tool_try_select(i);
    if (a.use) tool_use(a.use_at);

    if (a.drop) game.selected_tool = -1;

    Entity* tree = entity_get(entity_find_kind(ENTITY_HOME_TREE));
    game.home_tree_health = tree ? (int32_t)ceilf(tree->health) : 0;

    if (counter_moves) update_money_counter(dt);

    if (game.selected_tool == TOOL_SUMMONING_BELL && game.phase == PHASE_BATTLE) game.selected_tool = -1;
}
