// Game screen: runs each step of a game (the HUD's input, the run's step, the banner, music and
// records it reports, pausing, game over) and draws the field, the HUD, the banner and the pause
// or game-over overlay. It also loads every game asset at start-up and frees the game's
// arrays at shut-down.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "render/renderer.h"
#include "screens/ui.h"

struct Sound__Type;
struct Texture__Type;

// ---- state (the flags and the banner are cleared by game_start through its reset hook) ----

// The message across the top of the field: shown at full strength for its hold time, then
// faded out at half an alpha unit per second.
struct Banner {
    String text;       // empty: no banner
    float hold_timer;  // seconds left at full strength
    float alpha;       // 0..1
    float colour[3];   // r, g, b
};

struct GameScreenState {
    bool paused;     // the simulation stands still; the pause overlay is up
    bool options_open;  // the pause overlay shows the Options page instead of its own buttons
    bool game_over;  // the home tree fell; only "Retry" and "Menu" answer
    Banner banner;
    uint32_t best_before;  // this difficulty's best wave when the game began (UINT32_MAX: no records kept)
    int32_t speed;         // fast-forward: simulation steps per step of real time, 1..GAME_MAX_SPEED (0 reads as 1)
    int32_t battle_track;  // which battle piece this battle plays (index into the two)
    // Saving the run: on only in the real game (set at start-up), so tests and tools that
    // drive the screen write nothing unless they ask. saved_phase is the wave and phase last
    // saved (wave * 2 + phase; -1 for none): a new one is saved as it begins.
    bool autosave;
    int32_t saved_phase;
    bool restore_music;    // a run just continued: its piece starts, held, in the next step
    // Replays: every run is recorded (on only in the real game, like autosave) and written to
    // the replays folder when it ends. `watching`: a replay plays, so nothing is recorded or
    // saved and no best wave is kept. `paused_since_step`: the player paused since the last
    // step the simulation ran (a mark in the record).
    bool record_replays;
    bool watching;
    bool paused_since_step;
};

enum { GAME_MAX_SPEED = 5 };  // the fastest top speed the Options page offers
extern GameScreenState game_screen;

enum { MUNCH_SOUND_COUNT = 12, SPLAT_SOUND_COUNT = 3, SHOVEL_SOUND_COUNT = 5 };

// Filled by game_load_assets; the asset cache owns every handle (lives until shut-down).
struct GameAssets {
    Sound__Type* munch_sounds[MUNCH_SOUND_COUNT];    // "munch_000.wav" ..
    Sound__Type* splat_sounds[SPLAT_SOUND_COUNT];    // "splat_000.wav" ..
    Sound__Type* shovel_sounds[SHOVEL_SOUND_COUNT];  // "shovel_000.wav" ..
    Sound__Type* pause_sound;                        // "pause.wav"
    Texture__Type* shadow_texture;                   // "shadow.png", under enemies, projectiles and coins
};
extern GameAssets game_assets;

// ---- lifecycle ----

void game_load_assets();          // end of menu_load_assets: music, sounds, entity sets, hud, effects
void game_startup_textures(Array<const char*>* out);  // the big pictures of game_load_assets, in its order
void game_unload();               // first step of shut-down: pools, effect tables, level tiles
void game_screen_install_hooks(); // hands the simulation the reset hook and the run's hooks (also for tests)
// Hands the run's step the engine's sounds and clips by name (a part of the above, for
// programs and tests that run the simulation without the game screen).
void run_hooks_install();

// ---- each step and each frame ----

void game_update(float dt);  // the fixed order of one step while ScreenGame is active
// What the screen makes of one step of the run: the battle's or the garden's banner and music,
// the best wave reached (not while watching), then the banner's fade. The replay viewer calls
// it after each step it plays.
struct RunEvents;
void game_step_react(const RunEvents& events, float dt);
void game_pause_update();    // Escape / P and the pause overlay's buttons and toggles
void game_draw();            // field, HUD, banner, overlays
void game_banner_draw();      // the banner across the top (hidden while paused); the replay viewer draws it too
// The game-over picture without its buttons: the dimming, "GAME OVER!", the wave and kill
// badges and "New best!" when the run beat the record. Also the end of a replay.
void game_over_picture_draw();
// Fixed steps to run for each step of real time: the chosen speed while a game runs (not paused,
// not over), else 1. Every step is the same 1/60 s step, so a game at 3x is the 1x game sooner.
int32_t game_steps_per_tick();
void game_speed_reset();  // back to 1x (leaving the game; every game_start does the same)
// The window lost input focus: a game that is running (not paused, not over) pauses exactly as
// Escape pauses it, and stays paused when the focus comes back.
void game_focus_lost();

// ---- saved runs ----

const char* game_music_track();  // the piece the running game plays: its battle's, or "garden.ogg"
// A continued run's screen: everything as it was, but paused, with its music ready to start.
void game_screen_restore(int32_t speed, const char* banner, float hold, float alpha, const float colour[3],
                         uint32_t best_before, const char* track);
void game_save_on_exit();  // the window is closing: a running game is saved

// Replaces the banner: text (null or "" for none), colour, full strength for 3.5 s. Plays the
// sound once when one is named.
void show_banner(const char* text, Color colour, const char* sound);

// ---- layout shared by update and draw ----

Vec2 game_toggle_centre(int32_t k);  // pause overlay toggles: k = 0 music, 1 sound, 2 fullscreen

// "Watch replay" and "Summary" on the game-over overlay: offered when the run that just ended
// has a record; their text boxes (baseline y), side by side under "Retry" and "Menu".
enum { GAME_OVER_REPLAY_BUTTONS = 2 };
bool game_over_replay_offered();
UiTextBox game_over_replay_box(int32_t i);  // 0 "Watch replay", 1 "Summary"
