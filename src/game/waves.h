// Waves, phases and difficulty: the garden phase counts down while the player builds, the
// battle phase releases the current wave's groups of enemies into the active spawn lanes,
// and a won wave pays its bonus and prepares the next. Waves 1 to 16 come from the wave
// table; after that the last row repeats with counts and bonus a fifth of the base higher.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/difficulty.h"
#include "core/geometry.h"

// ---- phases and groups ----

enum Phase : int32_t { PHASE_GARDEN = 0, PHASE_BATTLE = 1 };

enum GroupState : int32_t { GROUP_WAITING = 0, GROUP_SPAWNING = 1, GROUP_DONE = 2 };

// Enemy mask bits of a wave group; each enabled kind enters the group's bag by its weight.
enum EnemyMask : int32_t {
    ENEMY_MASK_GRUNT = 1,
    ENEMY_MASK_SOLDIER = 2,
    ENEMY_MASK_BARBARIAN = 4,
    ENEMY_MASK_DRIPPER = 8,
    ENEMY_MASK_GOLIATH = 16,
};

enum { WAVE_MAX_GROUPS = 8, WAVE_TABLE_ROWS = 16, WAVE_BAG_RESERVE = 200 };

struct WaveGroupDef {
    float delay;        // seconds; -1: after the previous group, once the field is clear
    int32_t rate;       // spawn chance per step, out of 1001
    int32_t enemy_mask; // EnemyMask bits
    int32_t min_count;
    int32_t max_count;
};

struct WaveDef {
    int32_t wave;         // the wave number this row serves
    int32_t group_count;  // groups used, 1..8
    int32_t lane_count;   // lanes to activate, 1..8
    float garden_time;    // seconds before the garden time factor
    int32_t bonus;        // money when won, before scaling
    WaveGroupDef groups[WAVE_MAX_GROUPS];  // entries past group_count are zero
};

// Runtime state of one group of the current wave; cleared by every wave_prepare.
struct WaveGroup {
    int32_t state;       // GroupState
    float delay;         // seconds still to wait (see battle_step)
    int32_t rate;        // doubles while low, see battle_step
    int32_t remaining;   // enemies still to spawn
    Array<int32_t> bag;  // EntityKind values, each kind as often as its weight
};

struct EnemyBagWeight {
    int32_t mask_bit;  // EnemyMask
    int32_t kind;      // EntityKind
    int32_t weight;    // entries in the bag
};

extern const WaveDef wave_table[WAVE_TABLE_ROWS];
extern const EnemyBagWeight enemy_bag_weights[5];

// ---- difficulty (set by the difficulty page before game_start, kept across retries) ----

struct Difficulty {
    float enemy_count_factor;  // group sizes
    float drop_chance_factor;  // coin drop chance
    float wave_bonus_factor;   // wave bonus
    float garden_time_factor;  // garden timer
};

extern Difficulty difficulty;                    // Normal until the difficulty page chooses
extern const Difficulty difficulty_table[];      // DIFFICULTY_COUNT rows, in DifficultyIndex order
extern const Difficulty& difficulty_easy;        // 0.5, 1.5, 2.0, 1.5
extern const Difficulty& difficulty_normal;      // 1.0, 1.0, 1.0, 1.0
extern const Difficulty& difficulty_hard;        // 2.0, 1.5, 2.0, 0.5
// The table's row whose factors are exactly these (a DifficultyIndex); -1 for none.
int32_t difficulty_index(const Difficulty& d);

// ---- operations ----

void wave_prepare();          // chooses wave wave_number + 1, activates its lanes, sets the garden timer
void battle_step(float dt);   // once per step in the battle phase, before the entity step
void wave_end();              // pays the bonus, prepares the next wave, plays the fanfare (run_step reports it)
void waves_free();            // releases the groups' bags (shut-down)
bool enemy_alive_on_field();  // an enemy that is alive and not playing its death
