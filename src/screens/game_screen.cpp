// Game screen. Each step of a running game reads the player's input (the HUD's), runs the
// run's step (game/run.h) unless paused, and turns what the step reports into banners, music
// and records; pausing and the game-over test come last and run while paused too.
//
// Sections: constants · state · asset loading · hooks · banner · update · draw.
#include "screens/game_screen.h"

#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/anim.h"
#include "anim/effects.h"
#include "core/process.h"
#include "platform/audio.h"
#include "platform/best_waves.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/settings.h"
#include "platform/window_state.h"
#include "assets/assets.h"
#include "core/random.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/replay.h"
#include "game/run.h"
#include "game/tools.h"
#include "game/waves.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"
#include "screens/field_draw.h"
#include "screens/hud.h"
#include "screens/options_page.h"
#include "screens/prompts.h"
#include "game/replay_file.h"
#include "screens/replay_view.h"
#include "screens/run_summary.h"
#include "screens/saved_run.h"
#include "screens/ui.h"

// ---- constants ----

static const float BANNER_HOLD_SECONDS = 3.5f;
static const float BANNER_FADE_PER_SECOND = 0.5f;  // two seconds from full to nothing
static const float BANNER_Y = 180.0f;              // baseline of the first line, window pixels
static const float BATTLE_MUSIC_FADE = 8.0f;       // the garden track fades out over half of it
static const float GARDEN_MUSIC_FADE = 8.0f;       // a won battle's piece gives way to the garden's
static const char* const BATTLE_TRACKS[RUN_BATTLE_TRACKS] = {"battle_01.ogg", "battle_02.ogg"};
static const char* const GET_READY_TEXT = "GET READY! THEY HAVE ARRIVED...";
static const char* const WAVE_WON_TEXT = "WAVE COMPLETE!";
static const char* const WAVE_WON_UNLOCK_TEXT = "WAVE COMPLETE!\nNEW PLANT/ITEM UNLOCKED!";
static const Color BANNER_YELLOW = {1, 1, 0, 1};

static const Rect WAVE_COUNTER_CELL = {128, 256, 128, 128};
static const Rect KILL_COUNTER_CELL = {0, 256, 128, 128};
static const char* const NEW_BEST_TEXT = "New best!";  // under the counters when this game beat the record
static const uint32_t NEW_BEST_FONT_SIZE = 40;
static const float NEW_BEST_Y = 0.62f;                  // baseline, fraction of the window height
static const Color NEW_BEST_COLOUR = {1, 1, 0, 1};

// Loaded at start-up so the first battle, bite or coin never stalls on a disk read.
static const char* const GAME_MUSIC[] = {"battle_01.ogg", "battle_02.ogg", "garden.ogg"};
static const char* const GAME_SOUNDS[] = {
    "coin_collect.wav", "coin_drop.wav", "fanfare_normal.wav", "fanfare_unlock.wav", "gulp.wav",
    "cough.wav",        "squish.wav",    "rocket.wav",         "explosion.wav",
};
static const char* const ITEM_SOUNDS[] = {"fertilized.wav", "instagrown.wav", "bell.wav"};
static const char* const SHADOW_TEXTURE = "shadow.png";
static const char* const HUD_TEXTURE = "hud.png";

// ---- state ----

GameScreenState game_screen;  // flags and banner cleared by game_start
GameAssets game_assets;       // filled once at start-up

// ---- asset loading ----

// "munch_%03d.wav" and its kin: count numbered sounds into a table.
static void load_numbered_sounds(const char* pattern, Sound__Type** table, int32_t count) {
    char name[64];
    for (int32_t i = 0; i < count; i++) {
        snprintf(name, sizeof name, pattern, i);
        table[i] = load_sound(name, nullptr, nullptr);
    }
}

void game_load_assets() {
    game_screen_install_hooks();

    for (const char* name : GAME_MUSIC) load_music(name, nullptr, nullptr);
    for (const char* name : GAME_SOUNDS) load_sound(name, nullptr, nullptr);

    load_numbered_sounds("munch_%03d.wav", game_assets.munch_sounds, MUNCH_SOUND_COUNT);
    load_numbered_sounds("splat_%03d.wav", game_assets.splat_sounds, SPLAT_SOUND_COUNT);
    game_assets.pause_sound = load_sound("pause.wav", nullptr, nullptr);
    game_assets.shadow_texture = load_texture(SHADOW_TEXTURE, nullptr, nullptr);

    for (const EntityType& row : entity_type_table) {
        if (row.texture_path) load_texture(row.texture_path, nullptr, nullptr);
        if (row.anim_path) load_anim_group(row.anim_path, nullptr, nullptr);
        for (const char* sound : row.death_sounds)
            if (sound) load_sound(sound, nullptr, nullptr);
    }

    load_numbered_sounds("shovel_%03d.wav", game_assets.shovel_sounds, SHOVEL_SOUND_COUNT);
    for (const char* name : ITEM_SOUNDS) load_sound(name, nullptr, nullptr);
    load_texture(HUD_TEXTURE, nullptr, nullptr);

    // The shop's nine tools are a compiled-in table (game/tools.cpp): nothing to fill here.

    particles_init();
    decals_init();
}

void game_startup_textures(Array<const char*>* out) {
    out->push(SHADOW_TEXTURE);
    for (const EntityType& row : entity_type_table)
        if (row.texture_path) out->push(row.texture_path);
    out->push(HUD_TEXTURE);
}

void game_unload() {
    effects_free();
    entities_free();
    level_free();
    waves_free();
    game_screen.banner.text.free();
    // The asset cache goes right after: no handle into it may outlive this point.
    particle_sheet = decal_sheet = nullptr;
    particle_group = decal_group = nullptr;
    level.border_texture = nullptr;
    game_assets = GameAssets{};
}

// ---- hooks ----

// The one way into and out of the pause: Escape, P, the HUD's button, "Resume" and focus loss.
static void set_paused(bool on) {
    game_screen.paused = on;
    game_screen.options_open = false;
    if (on) Mix_PauseMusic();
    else Mix_ResumeMusic();
    play_sound_named("pause.wav");
}

static void game_screen_reset() {
    plant_panel.plant = -1;  // the panel belonged to the last game's plant
    field_tiles_changed();  // a new field: its tile sheets are looked at again
    game_screen.paused = false;
    game_screen.options_open = false;
    game_screen.game_over = false;
    game_screen.speed = 1;  // every new game, Retry's too, starts at 1x
    game_screen.saved_phase = -1;  // its garden is saved as it begins
    game_screen.restore_music = false;
    game_screen.paused_since_step = false;
    if (game_screen.record_replays && !game_screen.watching) replay_record_begin();
    else replay_record_stop();
    game_screen.banner.text.free();
    game_screen.banner.hold_timer = 0.0f;
    game_screen.banner.alpha = 1.0f;
    int32_t index = difficulty_index(difficulty);
    game_screen.best_before = index < 0 ? UINT32_MAX : best_waves.wave[index];
}

static AnimGroup* anim_group_by_name(const char* name) { return load_anim_group(name, nullptr, nullptr); }

void run_hooks_install() {
    run_hooks.play_sound = play_sound_named;
    run_hooks.anim_group = anim_group_by_name;
}

void game_screen_install_hooks() {
    run_hooks_install();
    game_screen_hooks.reset = game_screen_reset;
}

// ---- banner ----

void show_banner(const char* text, Color colour, const char* sound) {
    if (sound) play_sound_named(sound);
    Banner* b = &game_screen.banner;
    b->text.free();
    if (text) b->text.append(text);
    b->hold_timer = BANNER_HOLD_SECONDS;
    b->alpha = 1.0f;
    b->colour[0] = colour.r;
    b->colour[1] = colour.g;
    b->colour[2] = colour.b;
}

static void banner_update(float dt) {
    Banner* b = &game_screen.banner;
    if (b->text.length == 0) return;
    b->hold_timer -= dt;
    if (b->hold_timer > 0.0f) return;
    b->alpha -= BANNER_FADE_PER_SECOND * dt;
    if (b->alpha <= 0.0f) b->text.free();
}

// ---- update ----

Vec2 game_toggle_centre(int32_t k) {
    Vec2 row = ui_overlay_toggles_at();
    return ui_settings_toggle_centre(row.x, row.y, k);
}

int32_t game_steps_per_tick() {
    if (active_screen != ScreenGame || game_screen.paused || game_screen.game_over) return 1;
    return game_screen.speed < 1 ? 1 : game_screen.speed > GAME_MAX_SPEED ? GAME_MAX_SPEED : game_screen.speed;
}

void game_speed_reset() { game_screen.speed = 1; }

// The speed button next to the pause button, and F, step through 1x, 2x, the top speed and back. A click
// on the button is the button's alone: the field behind it never sees it.
static void speed_update() {
    Vec2 button = hud_speed_button_centre();
    bool clicked = ui_icon_hit(button.x, button.y);
    if (!clicked && !action_pressed(ACTION_FAST_FORWARD) && !pad_pressed(PAD_Y)) return;
    if (clicked) {
        ui_play_click();
        pointer_consume_press();
    }
    // 1x, 2x, then the top speed the Options page chose (3x unless changed), and round again.
    int32_t speed = game_screen.speed < 1 ? 1 : game_screen.speed;
    game_screen.speed = speed == 1 ? 2 : speed == 2 ? settings.top_speed : 1;
}

void game_focus_lost() {
    if (active_screen == ScreenGame && !game_screen.paused && !game_screen.game_over) set_paused(true);
}

void game_pause_update() {
    if (game_screen.options_open) {  // the page answers Escape and B itself: back to the overlay
        if (options_page_update()) game_screen.options_open = false;
        return;
    }
    if (key_pressed(KEY_ESCAPE) || action_pressed(ACTION_PAUSE) || pad_pressed(PAD_START)) set_paused(!game_screen.paused);
    else if (game_screen.paused && pad_pressed(PAD_B)) set_paused(false);  // B backs out of the overlay
    if (!game_screen.paused) return;

    if (ui_text_button_window("Resume", 0.65f, 40, true)) set_paused(false);
    if (ui_text_button_window("Menu", -1.0f, 35, true)) {
        if (game_screen.autosave) saved_run_save();  // left, not lost: "Continue" brings it back
        requested_screen = ScreenMenu;
    }

    Vec2 toggles = ui_overlay_toggles_at();
    ui_settings_toggles(toggles.x, toggles.y);  // the title page's row, in the overlay's corner
    if (options_pause_entry_clicked()) {
        options_page_open();
        game_screen.options_open = true;
    }
}

// ---- saved runs ----

const char* game_music_track() {
    return game.phase == PHASE_BATTLE ? BATTLE_TRACKS[game_screen.battle_track % 2] : "garden.ogg";
}

void game_screen_restore(int32_t speed, const char* banner, float hold, float alpha, const float colour[3],
                         uint32_t best_before, const char* track) {
    field_tiles_changed();  // the field was built again
    game_screen.paused = true;  // the player looks before the run goes on
    game_screen.game_over = false;
    game_screen.speed = speed;
    game_screen.banner.text.free();
    game_screen.banner.text.append(banner);
    game_screen.banner.hold_timer = hold;
    game_screen.banner.alpha = alpha;
    memcpy(game_screen.banner.colour, colour, sizeof game_screen.banner.colour);
    game_screen.best_before = best_before;
    game_screen.battle_track = strcmp(track, BATTLE_TRACKS[1]) == 0 ? 1 : 0;
    game_screen.saved_phase = run_phase_key();  // this phase is the one on file
    game_screen.restore_music = true;
    requested_screen = ScreenGame;
}

void game_save_on_exit() {
    if (active_screen == ScreenGame && game_screen.autosave && !game_screen.game_over) saved_run_save();
}

// A phase saved as it begins costs a crash at most the phase being played.
static void autosave_update() {
    if (!game_screen.autosave) return;
    if (game_screen.game_over) return;
    int32_t phase = run_phase_key();
    if (phase == game_screen.saved_phase) return;
    game_screen.saved_phase = phase;
    saved_run_save();
}

static bool game_over_replay_clicked(int32_t i);  // with the overlay's drawing, which shares its boxes

void game_update(float dt) {
    if (game_screen.restore_music) {  // after the switch to this screen started the garden piece
        game_screen.restore_music = false;
        play_music_looping(load_music(game_music_track(), nullptr, nullptr));
        if (game_screen.paused) Mix_PauseMusic();
    }
    if (game_screen.game_over) {
        if (ui_text_button_window("Retry", 0.7f, 40, true)) {
            game_start();  // the difficulty factors stay as chosen
            play_music_looping(load_music("garden.ogg", nullptr, nullptr));
        }
        if (ui_text_button_window("Menu", -1.0f, 35, true)) requested_screen = ScreenMenu;
        if (game_over_replay_offered()) {
            if (game_over_replay_clicked(0)) replay_view_open(&replay_record, ScreenGame);
            else if (game_over_replay_clicked(1)) run_summary_open(&replay_record, nullptr, ScreenGame);
        }
        return;
    }

    StepActions actions = {};
    if (!game_screen.paused) {
        speed_update();
        if (!hud_input_step(dt, &actions)) set_paused(true);  // the HUD's pause button
    } else {
        game.hovered_tool = -1;
    }

    if (!game_screen.paused) {
        StepMarks marks = {game_screen.speed, game_screen.paused_since_step, 0};
        RunEvents events = run_step(actions, marks, dt, App.step_in_tick == 0);
        hud_cursor_update(actions);
        game_step_react(events, dt);
        replay_record_step(actions, marks, events.garden_began);
        game_screen.paused_since_step = false;
    } else {
        run_idle_step();
        game_screen.paused_since_step = true;
    }

    game_pause_update();

    if (run_over()) {
        game_screen.game_over = true;
        stop_music();
        if (game_screen.autosave) saved_run_delete();  // the run has ended; its best wave is kept
        if (replay_record.recording) {
            replay_record_end();
            replay_file_save_run();
        }
        return;
    }
    autosave_update();
}

void game_step_react(const RunEvents& e, float dt) {
    if (e.battle_began) {
        show_banner(GET_READY_TEXT, BANNER_YELLOW, nullptr);
        if (!game_screen.watching)  // a replay reaches its waves again: not the player's records
            best_waves_offer(difficulty_index(difficulty), (uint32_t)game.wave_number);  // reached, so recorded now
        game_screen.battle_track = e.battle_track;
        play_music_faded(load_music(BATTLE_TRACKS[e.battle_track], nullptr, nullptr), -1, BATTLE_MUSIC_FADE);
    }
    if (e.garden_began) {  // the fanfare was the step's own
        show_banner(e.tool_unlocked ? WAVE_WON_UNLOCK_TEXT : WAVE_WON_TEXT, BANNER_YELLOW, nullptr);
        play_music_faded(load_music("garden.ogg", nullptr, nullptr), -1, GARDEN_MUSIC_FADE);
    }
    banner_update(dt);
}

// ---- draw ----

void game_banner_draw() {
    const Banner& b = game_screen.banner;
    if (b.text.length == 0 || game_screen.paused || !ui.font) return;
    font_set_size(ui.font, (uint32_t)(ui_scale * 20.0f));
    WideText text = text_to_wide(b.text.c_str());
    float w, h;
    ui_window_size(&w, &h);
    float x = (w - text_width(ui.font, text, -1)) / 2;
    Color shadow = {0, 0, 0, b.alpha};
    Color colour = {b.colour[0], b.colour[1], b.colour[2], b.alpha};
    text_draw(ui.font, x + 2 * ui_scale, BANNER_Y + 2 * ui_scale, text, &shadow, true);
    text_draw(ui.font, x, BANNER_Y, text, &colour, true);
    free(text);
}

static void draw_pause_overlay() {
    ui_dim_overlay_draw();
    if (game_screen.options_open) {
        options_page_draw();
        return;
    }
    ui_text_button_draw_window("PAUSED!", 0.4f, 100, false);
    ui_text_button_draw_window("Resume", 0.65f, 40, true);
    ui_text_button_draw_window("Menu", -1.0f, 35, true);
    Vec2 toggles = ui_overlay_toggles_at();
    ui_settings_toggles_draw(toggles.x, toggles.y);
    options_pause_entry_draw();
    prompts_overlay_draw();
}

void game_over_picture_draw() {
    ui_dim_overlay_draw();
    ui_text_button_draw_window("GAME OVER!", 0.4f, 100, false);
    float w, h;
    ui_window_size(&w, &h);
    Texture__Type* hud = load_texture("hud.png", nullptr, nullptr);
    float scale = ui_scale * 0.25f * 0.8f;
    ui_counter_badge_draw(hud, w / 2 - 96 * ui_scale, 0.52f * h, scale, ui_scale, WAVE_COUNTER_CELL, game.wave_number);
    ui_counter_badge_draw(hud, w / 2 + 96 * ui_scale, 0.52f * h, scale, ui_scale, KILL_COUNTER_CELL, game.kill_count);
    if ((uint32_t)game.wave_number > game_screen.best_before && ui.font) {
        font_set_size(ui.font, ui_text_size(NEW_BEST_FONT_SIZE));
        WideText text = text_to_wide(NEW_BEST_TEXT);
        float x = (w - text_width(ui.font, text, -1)) / 2, y = NEW_BEST_Y * h;
        Color shadow = {0, 0, 0, 1};
        text_draw(ui.font, x + 2 * ui_scale, y + 2 * ui_scale, text, &shadow, false);
        text_draw(ui.font, x, y, text, &NEW_BEST_COLOUR, false);
        free(text);
    }
}

// "Watch replay" and "Summary" side by side in the bottom band, under "Retry" and "Menu",
// which keep their places. Offered only for a run whose record has ended (the real game
// records every run; tests and runs continued without a record have none).
static const char* const GAME_OVER_REPLAY_LABELS[GAME_OVER_REPLAY_BUTTONS] = {"Watch replay", "Summary"};
static const uint32_t GAME_OVER_REPLAY_FONT_SIZE = 30;
static const float GAME_OVER_REPLAY_Y = 0.93f;  // baseline, fraction of the window height
static const float GAME_OVER_REPLAY_GAP = 64.0f;

bool game_over_replay_offered() {
    return game_screen.record_replays && !replay_record.recording && replay_record.lines.count >= 2 &&
           replay_record.keyframes.count > 0;
}

UiTextBox game_over_replay_box(int32_t i) {
    float w, h;
    ui_window_size(&w, &h);
    if (!ui.font) return UiTextBox{};
    font_set_size(ui.font, ui_text_size(GAME_OVER_REPLAY_FONT_SIZE));
    UiTextBox boxes[GAME_OVER_REPLAY_BUTTONS];
    float gap = GAME_OVER_REPLAY_GAP * ui_size, total = gap * (GAME_OVER_REPLAY_BUTTONS - 1);
    for (int32_t k = 0; k < GAME_OVER_REPLAY_BUTTONS; k++) {
        WideText text = text_to_wide(GAME_OVER_REPLAY_LABELS[k]);
        boxes[k].w = text_width(ui.font, text, -1);
        boxes[k].h = text_height(ui.font, GAME_OVER_REPLAY_LABELS[k], -1);
        free(text);
        total += boxes[k].w;
    }
    float x = (w - total) / 2;
    for (int32_t k = 0; k < i; k++) x += boxes[k].w + gap;
    return UiTextBox{x, GAME_OVER_REPLAY_Y * h, boxes[i].w, boxes[i].h};
}

static bool game_over_replay_clicked(int32_t i) {
    UiTextBox b = game_over_replay_box(i);
    if (!ui_mouse_clicked_in(b.x, b.y - b.h, b.x + b.w, b.y)) return false;
    ui_play_click();
    return true;
}

static void draw_game_over_overlay() {
    game_over_picture_draw();
    ui_text_button_draw_window("Retry", 0.7f, 40, true);
    ui_text_button_draw_window("Menu", -1.0f, 35, true);
    prompts_overlay_draw();
    if (!game_over_replay_offered() || !ui.font) return;
    for (int32_t i = 0; i < GAME_OVER_REPLAY_BUTTONS; i++) {
        UiTextBox b = game_over_replay_box(i);
        bool hover = ui_mouse_in(b.x, b.y - b.h, b.x + b.w, b.y);
        font_set_size(ui.font, ui_text_size(GAME_OVER_REPLAY_FONT_SIZE));
        WideText text = text_to_wide(GAME_OVER_REPLAY_LABELS[i]);
        text_draw(ui.font, b.x + 4 * ui_size, b.y + 4 * ui_size, text, &ui_black, false);
        text_draw(ui.font, b.x, b.y, text, hover ? &ui_yellow : &ui_white, false);
        free(text);
    }
}

void game_draw() {
    field_draw();
    hud_draw();
    game_banner_draw();
    if (game_screen.paused) draw_pause_overlay();
    if (game_screen.game_over) draw_game_over_overlay();
}
