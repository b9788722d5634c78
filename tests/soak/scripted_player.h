// The scripted player of the headless runs: buys and places plants near the home tree, uses
// items on them, sweeps up the coins it can see and rings the summoning bell once its money is
// spent. It writes only its own input record, so the same seed plays the same game.
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/input.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/tools.h"
#include "screens/game_screen.h"
#include "screens/hud.h"

// The player's own generator, so its choices never disturb the game's.
struct PlayerRng {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return (int)(next() % (uint32_t)n); }
};

enum Action { ACT_IDLE, ACT_BUY, ACT_PLACE, ACT_DROP, ACT_SWEEP };

struct ScriptedPlayer {
    PlayerRng rng;
    uint8_t keys[SDL_NUM_SCANCODES];
    float mouse_x = 640, mouse_y = 400;
    uint32_t buttons = 0;
    Action action = ACT_IDLE;
    int timer = 0;     // steps left in the current action
    int tool = -1;     // tool being bought
    Vec2 target = {};  // world point to act on
    int zoom_outs = 0;
    // For gardens with little grass: each plant is aimed, over up to 40 draws, at a tile near
    // the tree that is grass and free. Off by default, so the soak's games draw as they always have.
    bool seek_grass = false;

    Vec2 to_screen(Vec2 w) const {
        const Camera& c = game.camera;
        return {(w.x - c.centre.x) * c.zoom + 640.0f, (w.y - c.centre.y) * c.zoom + 360.0f};
    }
    bool on_field_view(Vec2 s) const {
        if (s.x < 8 || s.y < 8 || s.x > 1272 || s.y > 712) return false;
        for (int i = 0; i < TOOL_COUNT; i++) {
            Rect r = shop_slot_rect(i);
            if (s.x >= r.x - 16 && s.x < r.x + r.w + 16 && s.y >= r.y - 16 && s.y < r.y + r.h + 16) return false;
        }
        Vec2 p = pause_button_centre();
        return fabsf(s.x - p.x) > 80 || fabsf(s.y - p.y) > 80;
    }
    int64_t random_own_plant() {
        int64_t found = -1;
        int seen = 0;
        for (u64 i = 0; i < entity_pool.items.count; i++) {
            const Entity& e = entity_pool.items[i];
            if (!e.alive || e.category != CAT_PLANT || e.state == STATE_DEAD) continue;
            if (rng.below(++seen) == 0) found = (int64_t)i;
        }
        return found;
    }

    static bool free_grass(int col, int row) {
        const Tile* tile = level_tile(col, row);
        return tile && tile->type == TILE_GRASS &&
               entity_query_box((float)(TILE_UNITS * col), (float)(TILE_UNITS * row), TILE_UNITS, TILE_UNITS,
                                CAT_PLANT | CAT_HOME_TREE) == -1;
    }

    static bool all_plants_grown() {
        for (const Entity& e : entity_pool.items)
            if (e.alive && e.category == CAT_PLANT && !plant_fully_grown(&e)) return false;
        return true;
    }

    void choose_action() {
        // Coins first: sweep over the nearest visible one with empty hands.
        for (u64 i = 0; i < entity_pool.items.count; i++) {
            const Entity& e = entity_pool.items[i];
            if (!e.alive || e.category != CAT_COIN || e.state == STATE_DEAD) continue;
            Vec2 s = to_screen(e.position);
            if (!on_field_view(s)) continue;
            action = game.selected_tool == -1 ? ACT_SWEEP : ACT_DROP;
            target = e.position;
            timer = 12;
            return;
        }
        int roll = rng.below(100);
        if (roll < 80) {
            // Buy something affordable and unlocked: mostly plants, sometimes an item; the
            // summoning bell only once the money is spent.
            int plants = 0;
            for (const Entity& e : entity_pool.items) plants += e.alive && e.category == CAT_PLANT;
            int choice = roll < 35 ? TOOL_DAISY : roll < 68 || plants < 6 ? rng.below(5) : 5 + rng.below(3);
            if (choice == TOOL_SHOVEL && rng.below(5) != 0) choice = TOOL_FERTILIZER;
            if (game.phase == PHASE_GARDEN && game.money < 100 && all_plants_grown()) choice = TOOL_SUMMONING_BELL;
            const Tool& t = tool_table[choice];
            if (t.cost > game.money || t.unlock_wave > game.waves_completed) {
                action = ACT_IDLE;
                timer = 5;
                return;
            }
            tool = choice;
            if (choice == TOOL_FERTILIZER || choice == TOOL_INSTA_GROW || choice == TOOL_SHOVEL) {
                int64_t plant = random_own_plant();
                if (plant < 0) {
                    action = ACT_IDLE;
                    timer = 10;
                    return;
                }
                target = entity_pool.items[(u64)plant].position;
            } else {
                // A tile near the tree, in view.
                Entity* tree = entity_get(entity_find_kind(ENTITY_HOME_TREE));
                Vec2 centre = tree ? tree->position : game.camera.centre;
                int col = (int)(centre.x / TILE_UNITS) + rng.below(13) - 6;
                int row = (int)(centre.y / TILE_UNITS) + rng.below(9) - 4;
                for (int tries = 0; seek_grass && tries < 40 && !free_grass(col, row); tries++) {
                    col = (int)(centre.x / TILE_UNITS) + rng.below(13) - 6;
                    row = (int)(centre.y / TILE_UNITS) + rng.below(9) - 4;
                }
                target = {(col + 0.5f) * TILE_UNITS, (row + 0.5f) * TILE_UNITS};
            }
            action = ACT_BUY;
            timer = 2;
            return;
        }
        action = ACT_IDLE;
        timer = 5 + rng.below(20);
    }

    // Fills this step's input from the current action.
    void script_step() {
        memset(keys, 0, sizeof keys);
        buttons = 0;
        if (zoom_outs < 4) {  // zoom out first so the whole garden is in view
            input_set_wheel(0, -1);
            zoom_outs++;
        }
        if (--timer <= 0) {
            switch (action) {
            case ACT_BUY:
                action = ACT_PLACE;
                timer = 3;
                break;
            case ACT_PLACE:
                action = ACT_DROP;
                timer = 2;
                break;
            default: choose_action(); break;
            }
        }
        switch (action) {
        case ACT_BUY:
            if (timer == 2) keys[SDL_SCANCODE_1 + tool] = 1;  // keys 1..9 pick the shop slot
            break;
        case ACT_PLACE: {
            Vec2 s = to_screen(target);
            if (!on_field_view(s)) break;
            mouse_x = s.x;
            mouse_y = s.y;
            if (timer == 2) buttons = SDL_BUTTON_LMASK;
            break;
        }
        case ACT_DROP:
            if (timer == 2) buttons = SDL_BUTTON_RMASK;
            break;
        case ACT_SWEEP: {
            Vec2 s = to_screen(target);
            mouse_x = s.x + (float)(timer % 3 - 1) * 6;  // wiggle across the coin
            mouse_y = s.y;
            buttons = SDL_BUTTON_LMASK;
            break;
        }
        default: break;
        }
    }
};
