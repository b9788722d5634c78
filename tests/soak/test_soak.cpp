// A scripted player plays the real game (real start-up, assets and mixer; no frames drawn)
// on every difficulty from fixed seeds, while every step checks the invariants a long game
// must keep. The same seed must give the same end state twice.
//
// The suite plays a few simulated minutes per difficulty; for the long soak run
//   VW_SOAK_MINUTES=60 build/bin/velderwick_tests --gtest_filter='Soak.*'
// (under an X display, SDL_AUDIODRIVER=dummy).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "anim/effects.h"
#include "app/app.h"
#include "app/input.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/tools.h"
#include "game/waves.h"
#include "screens/game_screen.h"
#include "soak/scripted_player.h"
#include "support/test_support.h"

namespace {

struct Outcome {
    uint64_t hash;
    int32_t wave_number;
    int32_t kills;
    int32_t games_lost;
    int32_t best_wave;
    double minutes;
};

uint64_t fnv(uint64_t h, const void* data, size_t n) {
    const uint8_t* b = (const uint8_t*)data;
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

uint64_t state_hash() {
    uint64_t h = 1469598103934665603ull;
    h = fnv(h, &game.money, sizeof game.money);
    h = fnv(h, &game.kill_count, sizeof game.kill_count);
    h = fnv(h, &game.wave_number, sizeof game.wave_number);
    h = fnv(h, &game.home_tree_health, sizeof game.home_tree_health);
    for (u64 i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        if (!e.alive) continue;
        h = fnv(h, &i, sizeof i);
        h = fnv(h, &e.kind, sizeof e.kind);
        h = fnv(h, &e.position, sizeof e.position);
        h = fnv(h, &e.health, sizeof e.health);
    }
    return h;
}

bool finite(float v) { return std::isfinite(v); }

// Checks every invariant after a step; returns a description of the first broken one.
std::string check_invariants(int32_t previous_wave) {
    if (game.money < 0) return "money below zero: " + std::to_string(game.money);
    if (game.wave_number < previous_wave) return "wave number went down";
    if (entity_pool.items.count > 20000) return "entity pool grew without bound";
    if (particle_pool.items.count > EFFECTS_MAX_RECORDS) return "particle pool past its cap";
    if (decal_pool.items.count > EFFECTS_MAX_RECORDS) return "decal pool past its cap";
    for (u64 i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        if (!e.alive) continue;
        if (!finite(e.position.x) || !finite(e.position.y) || !finite(e.health) || !finite(e.altitude))
            return "entity " + std::to_string(i) + " has a non-finite value";
        if (e.target >= 0) {
            if ((u64)e.target >= entity_pool.items.count || !entity_pool.items[(u64)e.target].alive)
                return "entity " + std::to_string(i) + " targets a released record";
        }
    }
    for (const Particle& p : particle_pool.items)
        if (p.alive && (!finite(p.x) || !finite(p.y) || !finite(p.z))) return "particle not finite";
    return "";
}

void fixed_reseed() { rng::srand(20261216u); }

Outcome play(const Difficulty& chosen, uint32_t player_seed, double minutes) {
    difficulty = chosen;
    level_reseed_hook = fixed_reseed;
    rng::srand(1);
    memset(&Input, 0, sizeof Input);
    App.step_count = 0;
    game_start();
    active_screen = requested_screen = ScreenGame;
    ScriptedPlayer player;
    player.rng.state = player_seed;

    const float dt = 1.0f / 60.0f;
    const uint64_t steps = (uint64_t)(minutes * 60.0 * 60.0);
    int32_t previous_wave = game.wave_number;
    Outcome out = {};
    for (uint64_t s = 0; s < steps; s++) {
        player.script_step();
        input_sample(player.keys, SDL_NUM_SCANCODES, player.mouse_x, player.mouse_y, 0, 0, player.buttons);
        game_update(dt);
        input_end_step();
        App.step_count++;
        std::string broken = check_invariants(previous_wave);
        if (!broken.empty()) {
            ADD_FAILURE() << broken << " at step " << s;
            break;
        }
        previous_wave = game.wave_number;
        if (game_screen.game_over) {
            EXPECT_LT(game.home_tree_health, 1) << "the game may only end by the home tree's death";
            out.games_lost++;
            out.best_wave = std::max(out.best_wave, game.wave_number);
            game_start();  // what "Retry" does; the soak plays on
            previous_wave = game.wave_number;
        }
        out.minutes = (double)s / 3600.0;
    }
    out.hash = state_hash();
    out.wave_number = game.wave_number;
    out.best_wave = std::max(out.best_wave, game.wave_number);
    out.kills = game.kill_count;
    return out;
}

struct SoakGame : ::testing::Test {
    static void SetUpTestSuite() {
        install_test_fatal_box();
        app_configure();
        startup();  // real window (hidden), GL, mixer, assets
    }
    static void TearDownTestSuite() { shutdown(); }
};

double soak_minutes() {
    const char* env = getenv("VW_SOAK_MINUTES");
    double m = env ? atof(env) : 0.0;
    return m > 0 ? m : 10.0;
}

}  // namespace

TEST_F(SoakGame, EveryDifficultyKeepsInvariantsAndReplaysExactly) {
    struct { const char* name; const Difficulty* d; uint32_t seed; } runs[] = {
        {"Easy", &difficulty_easy, 11}, {"Normal", &difficulty_normal, 22}, {"Hard", &difficulty_hard, 33},
    };
    double minutes = soak_minutes();
    for (auto& r : runs) {
        Outcome first = play(*r.d, r.seed, minutes);
        if (HasFailure()) return;
        printf("[soak] %s: %.1f min, best wave %d, %d games lost, last game %d kills\n", r.name, first.minutes,
               first.best_wave, first.games_lost, first.kills);
        EXPECT_GE(first.best_wave, 1) << r.name << ": battles were fought";
        Outcome second = play(*r.d, r.seed, minutes);
        EXPECT_EQ(first.hash, second.hash) << r.name << ": same seed, same end state";
        EXPECT_EQ(first.wave_number, second.wave_number) << r.name;
    }
}
