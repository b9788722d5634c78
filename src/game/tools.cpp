// Player tools. The placement marker asks the same can_* tests a use does, so what the
// player sees highlighted is exactly what a click would do.
//
// Sections: constants and tables · state · helpers · tools · the step.
#include "game/tools.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/run.h"

// ---- constants ----

static const float FERTILIZER_SECONDS = 210.0f;
static const float FERTILIZER_POP = 0.1f;
static const float INSTA_GROW_TIMER = 9999.0f;  // the entity step then gains one stage per step
static const float INSTA_GROW_POP = 0.6f;
static const int32_t SHOVEL_SOUND_COUNT = 5;    // "shovel_000.wav" to "shovel_004.wav"

static const int32_t MONEY_COUNT_DIVISOR = 20;  // the counter closes 1/20 of the gap per step
static const int32_t MONEY_COUNT_MIN_STEP = 15;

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

StepActions step_actions;  // set by every player step; zero until the first

// ---- helpers ----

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
