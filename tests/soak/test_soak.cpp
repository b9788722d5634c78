// A scripted player plays the real game (real start-up, assets and mixer; no frames drawn)
// on every difficulty from fixed seeds, while every step checks the invariants a long game
// must keep and the game's books (money, kills, deaths, waves). The same seed must give the
// same end state twice, and on Easy the player must win wave after wave past the tenth.
//
// The suite plays a few simulated minutes per difficulty; for the long soak run
//   VW_SOAK_MINUTES=60 build/bin/velderwick_tests --gtest_filter='SoakGame.*'
// (under an X display, SDL_AUDIODRIVER=dummy).
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/anim.h"
#include "anim/effects.h"
#include "app/app.h"
#include "app/main_loop.h"
#include "core/step.h"
#include "platform/input.h"
#include "core/hash.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/entity_routines.h"
#include "game/replay.h"
#include "game/run_state.h"
#include "game/gardens.h"
#include "game/level.h"
#include "game/replay_file.h"
#include "game/tools.h"
#include "game/waves.h"
#include "platform/kept_file.h"
#include "screens/game_screen.h"
#include "soak/scripted_player.h"
#include "support/gl_window.h"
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

uint64_t state_hash() {
    uint64_t h = FNV1A_SHORT_BASIS;
    h = fnv1a_bytes(h, &game.money, sizeof game.money);
    h = fnv1a_bytes(h, &game.kill_count, sizeof game.kill_count);
    h = fnv1a_bytes(h, &game.wave_number, sizeof game.wave_number);
    h = fnv1a_bytes(h, &game.home_tree_health, sizeof game.home_tree_health);
    for (u64 i = 0; i < entity_pool.items.count; i++) {
        const Entity& e = entity_pool.items[i];
        if (!e.alive) continue;
        h = fnv1a_bytes(h, &i, sizeof i);
        h = fnv1a_bytes(h, &e.kind, sizeof e.kind);
        h = fnv1a_bytes(h, &e.position, sizeof e.position);
        h = fnv1a_bytes(h, &e.health, sizeof e.health);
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

// What the game's books must show from one step to the next, read from outside: every change
// of money is a purchase, a refund, a collected coin or a wave bonus; every enemy death is one
// kill; a dead entity is gone within a second of its death clip's end; waves go one by one.
struct Books {
    struct Record {
        bool alive, killed;
        int32_t kind, category, state;
        float cooldown;  // a coin's age
    };
    std::vector<Record> before;
    std::vector<uint64_t> dead_since;  // step at which the record at this index entered its death
    int32_t money = 0, kill_count = 0, waves_completed = 0, wave_number = 0, selected_tool = -1;
    const WaveDef* wave = nullptr;
    float bonus_scale = 1;

    static int32_t tool_cost_of_kind(int32_t kind) {
        for (const Tool& t : tool_table)
            if (t.kind == kind) return t.cost;
        return -1;
    }
    static bool same_record(const Record& r, const Entity& e) { return r.alive && e.alive && r.kind == e.kind; }

    void take() {
        before.resize(entity_pool.items.count);
        for (u64 i = 0; i < entity_pool.items.count; i++) {
            const Entity& e = entity_pool.items[i];
            before[i] = {e.alive, e.killed, e.kind, e.category, e.state, e.cooldown};
        }
        money = game.money;
        kill_count = game.kill_count;
        waves_completed = game.waves_completed;
        wave_number = game.wave_number;
        selected_tool = game.selected_tool;
        wave = game.wave;
        bonus_scale = game.bonus_scale;
    }

    // Compares the step just run against the records taken before it; "" when the books hold.
    std::string check(uint64_t step, float dt) {
        const float COIN_LIFETIME = 30;
        if (game.waves_completed != waves_completed && game.waves_completed != waves_completed + 1)
            return "waves completed jumped from " + std::to_string(waves_completed);
        if (game.wave_number != wave_number && game.wave_number != wave_number + 1)
            return "wave number jumped from " + std::to_string(wave_number);

        int32_t bonus = 0, coins = 0, new_plant_cost = 0, enemy_deaths = 0;
        std::vector<int32_t> plants_lost;  // kinds of plants that died this step
        if (game.waves_completed == waves_completed + 1 && wave)
            bonus = (int32_t)((float)wave->bonus * bonus_scale * difficulty.wave_bonus_factor);
        // Released records past the new end read as empty ones.
        const Entity none = {};
        for (u64 i = 0; i < std::max((u64)before.size(), entity_pool.items.count); i++) {
            const Entity& e = i < entity_pool.items.count ? entity_pool.items[i] : none;
            bool existed = i < before.size() && same_record(before[i], e);
            const Record* was = i < before.size() ? &before[i] : nullptr;
            bool was_living = was && was->alive && !was->killed;
            bool gone = was_living && (!existed || e.killed);
            if (gone && was->category == CAT_COIN && was->cooldown + dt < COIN_LIFETIME)
                coins += coin_kinds[was->kind - ENTITY_COIN_COPPER].value;
            if (gone && was->category == CAT_ENEMY) enemy_deaths++;
            if (gone && was->category == CAT_PLANT) plants_lost.push_back(was->kind);
            bool fresh = e.alive && !existed;
            if (fresh && e.category == CAT_PLANT) new_plant_cost += tool_cost_of_kind(e.kind);
            // Spawned into a freed slot ahead of the step's cursor, a record is stepped at once:
            // an enemy may die and a coin be swept up in the step that made it.
            if (fresh && e.category == CAT_ENEMY && e.killed) enemy_deaths++;
            if (fresh && e.category == CAT_COIN && e.killed) coins += coin_kinds[e.kind - ENTITY_COIN_COPPER].value;
        }
        if (game.kill_count - kill_count != enemy_deaths)
            return "kill count rose by " + std::to_string(game.kill_count - kill_count) + " for " +
                   std::to_string(enemy_deaths) + " enemy deaths";

        int32_t residual = game.money - money - bonus - coins + new_plant_cost;
        bool explained = residual == 0;
        if (!explained && new_plant_cost == 0 && selected_tool >= 0 && tool_table[selected_tool].kind == 0) {
            const Tool& item = tool_table[selected_tool];
            explained = residual == -item.cost;
            if (selected_tool == TOOL_SHOVEL)
                for (int32_t kind : plants_lost) explained = explained || residual == tool_cost_of_kind(kind) / 2 - item.cost;
        }
        if (!explained)
            return "money changed by " + std::to_string(game.money - money) + ": bonus " + std::to_string(bonus) +
                   ", coins " + std::to_string(coins) + ", plants bought " + std::to_string(new_plant_cost) +
                   ", tool in hand " + std::to_string(selected_tool) + ", plants lost " + std::to_string(plants_lost.size());

        dead_since.resize(entity_pool.items.count, 0);
        for (u64 i = 0; i < entity_pool.items.count; i++) {
            const Entity& e = entity_pool.items[i];
            if (!e.alive || e.state != STATE_DEAD) continue;
            bool was_dead = i < before.size() && same_record(before[i], e) && before[i].state == STATE_DEAD;
            if (!was_dead) dead_since[i] = step;
            float dead_for = (float)(step - dead_since[i]) * dt;
            float clip = e.anim.clip ? anim_clip_length(e.anim.clip) : 0.0f;
            if (dead_for > clip + 1.0f)
                return "entity " + std::to_string(i) + " (kind " + std::to_string(e.kind) + ") dead for " +
                       std::to_string(dead_for) + " s after a " + std::to_string(clip) + " s clip";
        }
        return "";
    }
};

void fixed_reseed() { rng::srand(20261216u); }

// A new game on the difficulty from the fixed seeds, inputs and step count cleared.
void start_seeded_game(const Difficulty& chosen) {
    difficulty = chosen;
    level_reseed_hook = fixed_reseed;
    rng::srand(1);
    memset(&Input, 0, sizeof Input);
    App.step_count = 0;
    game_start();
    active_screen = requested_screen = ScreenGame;
}

// Plays for `minutes`, or until a game reaches wave `until_wave` when that is above 0.
Outcome play(const Difficulty& chosen, uint32_t player_seed, double minutes, int32_t until_wave = 0,
             bool seek_grass = false) {
    start_seeded_game(chosen);
    ScriptedPlayer player;
    player.rng.state = player_seed;
    player.seek_grass = seek_grass;

    const float dt = STEP_SECONDS;
    const uint64_t steps = (uint64_t)(minutes * 60.0 * STEPS_PER_SECOND);
    int32_t previous_wave = game.wave_number;
    Outcome out = {};
    Books books;
    for (uint64_t s = 0; s < steps; s++) {
        player.script_step();
        input_sample(player.keys, SDL_NUM_SCANCODES, player.mouse_x, player.mouse_y, 0, 0, player.buttons);
        books.take();
        game_update(dt);
        input_end_step();
        App.step_count++;
        std::string broken = check_invariants(previous_wave);
        if (broken.empty()) broken = books.check(s, dt);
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
        if (until_wave > 0 && game.wave_number >= until_wave) break;
    }
    out.hash = state_hash();
    out.wave_number = game.wave_number;
    out.best_wave = std::max(out.best_wave, game.wave_number);
    out.kills = game.kill_count;
    return out;
}

// The scripted game stepped through the main loop's own step scheduler, for fast-forward: a
// tick is one step of real time, and the scheduler runs as many game steps in it as the speed
// says. The player's inputs follow the step number, so they land on the same steps at any speed;
// the camera stands still, as the player's own view it moves with real time.
struct TickedGame {
    ScriptedPlayer player;
    uint64_t steps = 0, hash_at = 0, hash = 0;
};
TickedGame* ticked;

void ticked_step(float dt) {
    TickedGame& t = *ticked;
    t.player.script_step();
    input_sample(t.player.keys, SDL_NUM_SCANCODES, t.player.mouse_x, t.player.mouse_y, 0, 0, t.player.buttons);
    game_update(dt);
    input_end_step();
    App.step_count++;
    if (game_screen.game_over) game_start();
    if (++t.steps == t.hash_at) t.hash = state_hash();
}

struct Ticked {
    uint64_t hash;   // after step hash_at
    uint64_t ticks;  // of real time taken
};

// Plays `total` steps with the speed set before each tick by `speed_at(tick)`.
Ticked play_ticked(uint64_t total, uint64_t hash_at, int32_t (*speed_at)(uint64_t tick)) {
    start_seeded_game(difficulty_normal);
    TickedGame t;
    t.player.rng.state = 22;
    // The view is settled before play: the camera follows real time, not the game's steps, so
    // a view still zooming would show the player another field at each speed.
    t.player.zoom_outs = 4;
    game.camera.zoom = game.camera.zoom_target = 0.25f;
    t.hash_at = hash_at;
    ticked = &t;
    const float dt = STEP_SECONDS;
    uint64_t tick = 0;
    for (; t.steps < total; tick++) {
        game_screen.speed = speed_at(tick);
        float accumulator = dt;  // one step of real time has passed
        run_due_steps(&accumulator, dt, ticked_step);
    }
    ticked = nullptr;
    game_speed_reset();
    return Ticked{t.hash, tick};
}

struct SoakGame : ::testing::Test {
    static void SetUpTestSuite() {
        install_test_fatal_box();
        ASSERT_EQ(test_init_video(), 0);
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

// The real game's checker on a replay file: its exit status, its output in `out`.
int verify_replay(const std::string& path, std::string* out) {
    std::string command = VW_BINARY_DIR "/bin/velderwick --verify '" + path + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    char buffer[512];
    while (p && fgets(buffer, sizeof buffer, p)) *out += buffer;
    int status = p ? pclose(p) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
        printf("[soak] %s: %.1f min, best wave %d, %d games lost, last game %d kills, state %016llx\n", r.name, first.minutes,
               first.best_wave, first.games_lost, first.kills, (unsigned long long)first.hash);
        EXPECT_GE(first.best_wave, 1) << r.name << ": battles were fought";
        Outcome second = play(*r.d, r.seed, minutes);
        EXPECT_EQ(first.hash, second.hash) << r.name << ": same seed, same end state";
        EXPECT_EQ(first.wave_number, second.wave_number) << r.name;
    }
}

// Fast-forward is more of the same steps per tick: five minutes of a scripted game reach the
// same state at 1x, at 3x, at 5x and with the speed changing every few seconds.
TEST_F(SoakGame, FastForwardReachesTheSameStateAtEverySpeed) {
    const uint64_t total = 5 * 3600 + 2, hash_at = 5 * 3600;
    Ticked at_1x = play_ticked(total, hash_at, [](uint64_t) { return 1; });
    Ticked at_3x = play_ticked(total, hash_at, [](uint64_t) { return 3; });
    Ticked mixed = play_ticked(total, hash_at, [](uint64_t tick) { return (int32_t)(tick / 200 % 3) + 1; });
    Ticked at_5x = play_ticked(total, hash_at, [](uint64_t) { return 5; });  // the Options page's top speed
    EXPECT_NE(at_1x.hash, 0u);
    EXPECT_EQ(at_3x.hash, at_1x.hash);
    EXPECT_EQ(mixed.hash, at_1x.hash);
    EXPECT_EQ(at_5x.hash, at_1x.hash);
    EXPECT_LE(at_5x.ticks, total / 5 + 1) << "five steps for every tick";
    EXPECT_EQ(at_1x.ticks, total);
    EXPECT_LE(at_3x.ticks, total / 3 + 1) << "three steps for every tick";
    EXPECT_LT(mixed.ticks, at_1x.ticks * 2 / 3);
}

// The scripted player is good enough to hold Easy: the waves are won one after another (the
// books check that each win is one wave and pays its bonus) well past the tenth.
TEST_F(SoakGame, EasyWavesAreWonInSequencePastTheTenth) {
    Outcome o = play(difficulty_easy, 11, 120.0, 11);
    if (HasFailure()) return;
    printf("[soak] Easy: wave %d after %.1f min, %d games lost\n", o.wave_number, o.minutes, o.games_lost);
    EXPECT_GE(o.wave_number, 11) << "passed the tenth wave";
    EXPECT_GE(game.waves_completed, 10) << "in one game, every wave before it won";
}

// Every other built-in garden plays differently but stays winnable: the scripted player, aiming
// its plants at free grass (most of these fields is bare), reaches the tenth wave on Easy in
// its first game on each.
TEST_F(SoakGame, EveryBuiltInGardenIsWonToTheTenthWaveOnEasy) {
    gardens_list(nullptr);
    for (int32_t i = 1; i < GARDEN_BUILTIN_COUNT; i++) {
        SCOPED_TRACE(garden_builtins[i].name);
        ASSERT_TRUE(gardens_choose(i));
        Outcome o = play(difficulty_easy, 11, 60.0, 10, true);
        printf("[soak] %s on Easy: wave %d after %.1f min, best wave %d, %d games lost\n", garden_builtins[i].name,
               o.wave_number, o.minutes, o.best_wave, o.games_lost);
        EXPECT_GT(level.width, 0) << "the garden's picture was found";
        EXPECT_GE(o.wave_number, 10);
        EXPECT_EQ(o.games_lost, 0);
        if (HasFailure()) break;
    }
    gardens_list(nullptr);
}

// Saving and reading back at many points of scripted games changes nothing: the state read back
// hashes as it was written (over every byte of it), and the game goes on to the very state of
// the same game never stopped (every byte but the splats', which are kept as they look and
// which the step never reads: the end shows they changed nothing). Between writing and reading, a fresh game replaces the run, as
// when the player comes back from the title page. The points are counted by what was going on,
// so the test shows it read back the hard cases.
TEST_F(SoakGame, ARunReadBackGoesOnAsIfItHadNeverStopped) {
    struct { const char* name; const Difficulty* d; uint32_t seed; double minutes; } runs[] = {
        {"Easy", &difficulty_easy, 11, 26}, {"Normal", &difficulty_normal, 22, 10}, {"Hard", &difficulty_hard, 33, 6},
    };
    struct Seen {
        int garden, battle, rockets, missiles, tarballs, dying_plants, goliaths, coins_in_the_air, fertilizer;
    } seen = {};
    auto count_what_is_going_on = [&] {
        bool rocket = false, missile = false, tarball = false, dying = false, goliath = false, coin = false, fertilized = false;
        for (const Entity& e : entity_pool.items) {
            if (!e.alive) continue;
            rocket |= e.kind == ENTITY_ROCKET;
            missile |= e.kind == ENTITY_BELL_MISSILE;
            tarball |= e.kind == ENTITY_TARBALL;
            dying |= e.category == CAT_PLANT && e.state == STATE_DEAD;
            goliath |= e.kind == ENTITY_GOLIATH;
            coin |= e.category == CAT_COIN && e.altitude > 0;
            fertilized |= e.category == CAT_PLANT && e.fertilizer_timer > 0;
        }
        seen.garden += game.phase == PHASE_GARDEN, seen.battle += game.phase == PHASE_BATTLE;
        seen.rockets += rocket, seen.missiles += missile, seen.tarballs += tarball, seen.dying_plants += dying;
        seen.goliaths += goliath, seen.coins_in_the_air += coin, seen.fertilizer += fertilized;
    };
    const float dt = STEP_SECONDS;
    for (auto& r : runs) {
        const uint64_t steps = (uint64_t)(r.minutes * 3600.0);
        auto play_through = [&](bool interrupted) {
            start_seeded_game(*r.d);
            ScriptedPlayer player;
            player.rng.state = r.seed;
            for (uint64_t s = 0; s < steps && !HasFailure(); s++) {
                if (interrupted && s % 613 == 300) {
                    count_what_is_going_on();
                    uint64_t written = run_state_hash();
                    ByteWriter bytes = {};
                    run_state_write(&bytes);
                    game_start();
                    ByteReader reader = ByteReader::over(bytes.bytes.items, bytes.bytes.count);
                    char why[200] = "";
                    EXPECT_TRUE(run_state_read(&reader, why, sizeof why)) << r.name << " at step " << s << ": " << why;
                    EXPECT_EQ(run_state_hash(), written) << r.name << " at step " << s;
                    bytes.bytes.free();
                }
                player.script_step();
                input_sample(player.keys, SDL_NUM_SCANCODES, player.mouse_x, player.mouse_y, 0, 0, player.buttons);
                game_update(dt);
                input_end_step();
                App.step_count++;
                if (game_screen.game_over) game_start();
            }
            return run_state_simulation_hash();
        };
        uint64_t straight = play_through(false);
        uint64_t interrupted = play_through(true);
        EXPECT_EQ(interrupted, straight) << r.name << ": read back " << steps / 613 << " times";
    }
    printf("[soak] read back in the garden %d, in battle %d; with rockets %d, bell missiles %d, tarballs %d, dying plants %d, "
           "goliaths %d, coins in the air %d, fertilizer %d\n",
           seen.garden, seen.battle, seen.rockets, seen.missiles, seen.tarballs, seen.dying_plants, seen.goliaths,
           seen.coins_in_the_air, seen.fertilizer);
    EXPECT_GT(seen.garden, 0);
    EXPECT_GT(seen.battle, 0);
    EXPECT_GT(seen.tarballs, 0);
    EXPECT_GT(seen.dying_plants, 0);
    EXPECT_GT(seen.coins_in_the_air, 0);
}

// The cases the scripted player seldom reaches, staged: every plant kind grown and firing (bell
// missiles, rockets), fertilizer running, goliaths crushing their way in, soldiers' tarballs,
// drippers, coins and particles everywhere. Read back every 53 steps, the battle ends where the
// same battle never stopped ends.
TEST_F(SoakGame, AStagedBattleReadBackGoesOnAsIfItHadNeverStopped) {
    const int32_t enemy_kinds[] = {ENTITY_GRUNT, ENTITY_SOLDIER, ENTITY_BARBARIAN, ENTITY_DRIPPER, ENTITY_GOLIATH};
    const int32_t plant_kinds[] = {ENTITY_DAISY, ENTITY_BRAMBLE, ENTITY_HEDGE_WALL, ENTITY_BELL_PLANT, ENTITY_ROCKET_PLANT};
    auto stage = [&] {
        start_seeded_game(difficulty_hard);
        entity_get(entity_find_kind(ENTITY_HOME_TREE))->health = 1e6f;  // no game over
        float cx = (float)(TILE_UNITS * level.width) / 2, cy = (float)(TILE_UNITS * level.height) / 2;
        for (int i = 0; i < 40; i++) {
            float a = (float)i * 6.2831853f / 40.0f, r = TILE_UNITS * (2.5f + (float)(i % 3));
            Entity* plant = entity_get((int64_t)entity_spawn(plant_kinds[i % 5], cx + r * cosf(a), cy + r * sinf(a), 0));
            plant->growth_timer = 9999.0f;  // as insta-grow does: a stage every step
            if (i % 4 == 0) plant->fertilizer_timer = 20.0f;
        }
        for (int i = 0; i < 120; i++) {
            float a = (float)(rng::rand() % 6284) / 1000.0f, r = TILE_UNITS * (5.0f + (float)(rng::rand() % 60) / 10.0f);
            entity_spawn(enemy_kinds[i % 5], cx + r * cosf(a), cy + r * sinf(a), 0);
        }
        game.phase = PHASE_BATTLE;
        game.wave_number = 16;
        wave_prepare();
    };
    struct Seen {
        int rockets, missiles, tarballs, goliaths, dying_plants, coins_in_the_air, fertilizer, particles;
    } seen = {};
    const float dt = STEP_SECONDS;
    const uint64_t steps = 3600;
    auto play_through = [&](bool interrupted) {
        stage();
        ScriptedPlayer player;
        player.rng.state = 44;
        for (uint64_t s = 0; s < steps && !HasFailure(); s++) {
            if (interrupted && s % 53 == 26) {
                for (const Entity& e : entity_pool.items) {
                    if (!e.alive) continue;
                    seen.rockets += e.kind == ENTITY_ROCKET, seen.missiles += e.kind == ENTITY_BELL_MISSILE;
                    seen.tarballs += e.kind == ENTITY_TARBALL, seen.goliaths += e.kind == ENTITY_GOLIATH;
                    seen.dying_plants += e.category == CAT_PLANT && e.state == STATE_DEAD;
                    seen.coins_in_the_air += e.category == CAT_COIN && e.altitude > 0;
                    seen.fertilizer += e.category == CAT_PLANT && e.fertilizer_timer > 0;
                }
                seen.particles += (int)(particle_pool.items.count - particle_pool.free_set.count);
                uint64_t written = run_state_hash();
                ByteWriter bytes = {};
                run_state_write(&bytes);
                game_start();
                ByteReader reader = ByteReader::over(bytes.bytes.items, bytes.bytes.count);
                char why[200] = "";
                EXPECT_TRUE(run_state_read(&reader, why, sizeof why)) << "at step " << s << ": " << why;
                EXPECT_EQ(run_state_hash(), written) << "at step " << s;
                bytes.bytes.free();
            }
            player.script_step();
            input_sample(player.keys, SDL_NUM_SCANCODES, player.mouse_x, player.mouse_y, 0, 0, player.buttons);
            game_update(dt);
            input_end_step();
            App.step_count++;
        }
        EXPECT_FALSE(game_screen.game_over);
        return run_state_simulation_hash();
    };
    uint64_t straight = play_through(false);
    uint64_t interrupted = play_through(true);
    EXPECT_EQ(interrupted, straight);
    printf("[soak] staged battle read back with rockets %d, bell missiles %d, tarballs %d, goliaths %d, dying plants %d, "
           "coins in the air %d, fertilized plants %d, particles %d\n",
           seen.rockets, seen.missiles, seen.tarballs, seen.goliaths, seen.dying_plants, seen.coins_in_the_air,
           seen.fertilizer, seen.particles);
    for (int n : {seen.rockets, seen.missiles, seen.tarballs, seen.goliaths, seen.dying_plants, seen.coins_in_the_air,
                  seen.fertilizer, seen.particles})
        EXPECT_GT(n, 0);
}

// Every run the scripted player plays is recorded (with pauses now and then, which move the
// step count the coins blink by), and the game's own checker plays each
// recording again headless (`velderwick --verify`, the real program): every wave's state
// comes out as it was. The games lost along the way were written by the game itself at their
// game over; the last one, still running, is ended here. A recording with one action changed
// diverges, and a damaged file is refused.
TEST_F(SoakGame, RecordedRunsPlayAgainExactlyInTheChecker) {
    std::string folder = make_temp_dir();
    char* saved_base = App.base_path;
    App.base_path = &folder[0];  // the game writes its replays into <state folder>/replays/
    game_screen.record_replays = true;
    struct { const Difficulty* d; uint32_t seed; double minutes; } runs[] = {
        {&difficulty_easy, 11, 8}, {&difficulty_normal, 22, 8}, {&difficulty_hard, 33, 4},
    };
    const float dt = STEP_SECONDS;
    uint64_t steps_played = 0;
    for (auto& r : runs) {
        start_seeded_game(*r.d);
        ScriptedPlayer player;
        player.rng.state = r.seed;
        const uint64_t steps = (uint64_t)(r.minutes * 3600.0);
        for (uint64_t s = 0; s < steps; s++) {
            // Now and then the player pauses for a few frames: the count runs on, the game not.
            for (uint64_t k = 0; s % 997 == 500 && k < 1 + s % 5; k++) {
                game_screen.paused = true;
                input_sample(nullptr, 0, player.mouse_x, player.mouse_y, 0, 0, 0);
                game_update(dt);
                input_end_step();
                App.step_count++;
            }
            game_screen.paused = false;
            player.script_step();
            input_sample(player.keys, SDL_NUM_SCANCODES, player.mouse_x, player.mouse_y, 0, 0, player.buttons);
            game_update(dt);
            input_end_step();
            App.step_count++;
            if (game_screen.game_over) game_start();
        }
        steps_played += steps;
        replay_record_end();
        ByteWriter w = {};
        replay_file_encode(&w, replay_record, difficulty_index(*r.d), 0);
        write_file(folder + "replays/running_" + std::to_string(r.seed) + ".vwr", w.bytes.items, w.bytes.count);
        w.bytes.free();
    }
    game_screen.record_replays = false;
    replay_record.free();
    kept_file_flush();
    App.base_path = saved_base;

    auto verify = verify_replay;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "replays"))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 4u) << "games lost on the way, and the three still running";
    uint64_t bytes = 0;
    for (const std::string& f : files) {
        std::string out;
        EXPECT_EQ(verify(f, &out), 0) << out;
        EXPECT_NE(out.find(": ok\n"), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line: " << out;
        bytes += std::filesystem::file_size(f);
    }
    printf("[soak] %zu replays, %.1f KB per simulated minute\n", files.size(),
           (double)bytes / 1024.0 / ((double)steps_played / 3600.0));

    // One sweep moved by a hair in the longest recording: the run goes another way.
    std::string longest = folder + "replays/running_11.vwr";
    std::string bytes_of = read_file(longest);
    ReplayRecord record = {};
    ReplayInfo info = {};
    ASSERT_TRUE(replay_file_decode((const uint8_t*)bytes_of.data(), bytes_of.size(), &record, &info)) << info.why;
    ReplayPlayer player = {};
    char why[200] = "";
    ASSERT_TRUE(replay_seek(&player, &record, 0, why, sizeof why)) << why;
    StepActions a;
    StepMarks m;
    uint64_t use_at = 0;
    while (replay_next(&player, &a, &m) && !a.use) {}
    ASSERT_TRUE(a.use) << "the player placed something";
    use_at = player.step;
    // The token of that step holds the use point: find the float and move it a tile.
    float x = a.use_at.x;
    uint8_t raw[4];
    memcpy(raw, &x, 4);
    auto it = std::search(record.actions.items, record.actions.items + record.actions.count, raw, raw + 4);
    ASSERT_NE(it, record.actions.items + record.actions.count);
    float moved = x + TILE_UNITS * 3;
    memcpy(it, &moved, 4);
    ByteWriter w = {};
    replay_file_encode(&w, record, info.difficulty, 0);
    std::string changed = folder + "changed.vwr";
    write_file(changed, w.bytes.items, w.bytes.count);
    std::string out;
    EXPECT_EQ(verify(changed, &out), 1) << out;
    EXPECT_NE(out.find("diverges in wave"), std::string::npos) << out << " (the use at step " << use_at << ")";

    w.bytes[w.bytes.count / 2] ^= 0x10;
    std::string damaged = folder + "damaged.vwr";
    write_file(damaged, w.bytes.items, w.bytes.count);
    out.clear();
    EXPECT_EQ(verify(damaged, &out), 2) << out;
    EXPECT_NE(out.find("[Replay]:"), std::string::npos) << out;
    w.bytes.free();
    record.free();
}

// A run on a player's own garden names its picture in the record: the checker plays it again
// while the picture is there and the same, and refuses it in one line once it has changed or
// gone (a replay on another field would tell nothing true).
TEST_F(SoakGame, ARecordedRunOnACustomGardenPlaysAgainOnlyOnItsOwnPicture) {
    std::string folder = make_temp_dir();
    const int w = 24, h = 20;
    auto png = [&](bool changed) {
        // Grass with a band of dark dirt across the middle rows, the tree's plate on it.
        std::vector<uint8_t> px((size_t)w * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int tile = y >= 8 && y < 12 ? TILE_DARK_DIRT : TILE_GRASS;
                if (changed && x == 0 && y == 0) tile = TILE_DIRT;
                memcpy(&px[((size_t)y * w + x) * 4], tile_colours[tile].rgba, 4);
            }
        std::string out;
        stbi_write_png_to_func([](void* o, void* d, int n) { ((std::string*)o)->append((char*)d, n); }, &out, w, h, 4,
                               px.data(), w * 4);
        return out;
    };
    std::string picture = folder + "my garden.png";  // players name files with spaces
    write_file(picture, png(false));
    gardens_list(nullptr);
    ASSERT_GE(gardens_add_file(picture.c_str()), 0);

    char* saved_base = App.base_path;
    App.base_path = &folder[0];
    game_screen.record_replays = true;
    start_seeded_game(difficulty_easy);
    EXPECT_EQ(level.width, w);
    ScriptedPlayer player;
    player.rng.state = 44;
    player.seek_grass = true;
    const float dt = STEP_SECONDS;
    for (uint64_t s = 0; s < 3 * 3600 && !game_screen.game_over; s++) {
        player.script_step();
        input_sample(player.keys, SDL_NUM_SCANCODES, player.mouse_x, player.mouse_y, 0, 0, player.buttons);
        game_update(dt);
        input_end_step();
        App.step_count++;
    }
    EXPECT_GE(game.wave_number, 2) << "battles were fought on it";
    replay_record_end();
    ByteWriter bytes = {};
    replay_file_encode(&bytes, replay_record, difficulty_index(difficulty_easy), 0);
    std::string file = folder + "custom.vwr";
    write_file(file, bytes.bytes.items, bytes.bytes.count);
    bytes.bytes.free();
    game_screen.record_replays = false;
    replay_record.free();
    kept_file_flush();
    App.base_path = saved_base;
    gardens_list(nullptr);

    std::string out;
    EXPECT_EQ(verify_replay(file, &out), 0) << out;
    EXPECT_NE(out.find(": ok\n"), std::string::npos) << out;

    struct {
        const char* what;
        bool remove;
        const char* why;
    } cases[] = {{"changed", false, "\" has changed since"}, {"gone", true, "\" is missing or unreadable"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.remove) remove(picture.c_str());
        else write_file(picture, png(true));
        out.clear();
        EXPECT_EQ(verify_replay(file, &out), 2) << out;
        EXPECT_NE(out.find("the garden \"" + picture + c.why), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line: " << out;
    }
}
