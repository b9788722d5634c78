// The replay viewer. Each of its steps hands the recorded actions to the game's own step in
// the checker's order (the count's gap, the actions, the simulation), so what plays is the run
// as it was, bit for bit; the camera is the viewer's and steps with the view, not the run.
//
// Sections: constants · state · helpers · the run's steps · opening and leaving · update ·
// draw · the replays folder.
#include "screens/replay_view.h"

#include <SDL_mixer.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "core/files.h"
#include "core/step.h"
#include "game/level.h"
#include "game/run.h"
#include "game/run_state.h"
#include "game/tools.h"
#include "game/waves.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"
#include "screens/field_camera.h"
#include "screens/field_draw.h"
#include "screens/game_screen.h"
#include "screens/hud.h"
#include "screens/run_summary.h"
#include "screens/ui.h"

// ---- constants ----

const int32_t replay_view_speeds[REPLAY_VIEW_SPEEDS] = {1, 2, 4, 8};
static const char* const SPEED_LABELS[REPLAY_VIEW_SPEEDS] = {"1x", "2x", "4x", "8x"};

static const float BAR_HEIGHT = 72.0f;
static const float BAR_MARGIN = 16.0f;
static const float BUTTON_HEIGHT = 48.0f;
static const float PLAY_WIDTH = 110.0f;
static const float SPEED_WIDTH = 56.0f;
static const float SPEED_PITCH = 60.0f;
static const float SUMMARY_WIDTH = 150.0f;
static const float CLOCK_WIDTH = 290.0f;   // "Wave 16   1:23:45 / 1:23:45"
static const float MARK_WIDTH = 12.0f;     // hit width of a wave's mark
static const uint32_t BAR_FONT_SIZE = 30;
static const uint32_t MARK_FONT_SIZE = 20;
static const Color BAR_BACKING = {0, 0, 0, 0.75f};
static const Color TRACK_COLOUR = {0.35f, 0.35f, 0.35f, 1};
static const Color PLAYED_COLOUR = {0.3f, 0.85f, 0.3f, 1};
static const Color CHOSEN_COLOUR = {1.0f, 0.85f, 0.3f, 1};  // the speed playing, as the best-wave captions
static const char* const JUST_PLAYED = "the run just played";

// ---- state ----

ReplayViewState replay_view;

// ---- helpers ----

static void window(float* w, float* h) { ui_window_size(w, h); }
// A length in window pixels at the game's own size, at the interface size in use.
static float px(float v) { return v * ui_size; }

static void text_at(const char* s, float x, float y, uint32_t size, const Color& colour) {
    ui_set_text_size(size);
    ui_text_shadowed(s, x, y, px(3), colour);
}

static float text_w(const char* s, uint32_t size) {
    ui_set_text_size(size);
    return ui_text_width(s);
}

// A label centred in its rectangle, yellow under the mouse.
static void button_draw(const char* label, Rect r, const Color* chosen) {
    if (!ui.font) return;
    font_set_size(ui.font, ui_text_size(BAR_FONT_SIZE));
    SizeMetrics m = font_metrics(ui.font);
    float x = r.x + (r.w - text_w(label, BAR_FONT_SIZE)) / 2;
    float y = r.y + (r.h + m.ascender + m.descender) / 2;
    bool hover = ui_mouse_in(r.x, r.y, r.x + r.w, r.y + r.h);
    text_at(label, x, y, BAR_FONT_SIZE, hover ? ui_yellow : chosen ? *chosen : ui_white);
}

static bool rect_clicked(Rect r) { return ui_mouse_clicked_in(r.x, r.y, r.x + r.w, r.y + r.h); }

// Lines that have a keyframe: every line but the end's.
static uint32_t jump_lines() {
    const ReplayRecord* r = replay_view.record;
    if (!r) return 0;
    uint32_t n = (uint32_t)std::min(r->lines.count, r->keyframes.count);
    return n;
}

// ---- the run's steps ----

// Runs up to n of the record's steps, each as the checker runs it (run_step with the recorded
// actions and marks), then what the game screen makes of it. The money counter catches up on
// the first of each tick's steps, as the live game's does.
static void run_steps(int32_t n) {
    ReplayViewState* v = &replay_view;
    for (int32_t i = 0; i < n; i++) {
        StepActions actions;
        StepMarks marks;
        if (!replay_next(&v->player, &actions, &marks)) {
            if (!v->player.failed) {
                v->ended = true;
                v->playing = false;
                stop_music();  // as the game falls silent at its end
            }
            break;
        }
        audio_tick_step(i, n);  // the viewer's speed thins the effects as fast-forward's does
        RunEvents events = run_step(actions, marks, STEP_SECONDS, i == 0);
        game_step_react(events, STEP_SECONDS);
        if (marks.speed > 0) game_screen.speed = marks.speed;  // the HUD's speed button as the player saw it
    }
    audio_tick_step(0, 1);  // the rest of the viewer's own step is a tick of its own
}

static bool seek(uint32_t k, bool keep_camera) {
    ReplayViewState* v = &replay_view;
    Camera camera = game.camera;
    char why[REPLAY_WHY_BYTES] = "";
    bool ok = replay_seek(&v->player, v->record, k, why, sizeof why);
    if (!ok) {
        printf("[Replay]: %s: %s\n", v->name, why);
        return false;
    }
    field_tiles_changed();
    if (keep_camera) game.camera = camera;
    game_screen.banner.text.free();
    game_screen.speed = 1;
    game.hovered_tool = -1;
    v->ended = false;
    play_music_looping(load_music(game_music_track(), nullptr, nullptr));
    if (!v->playing) Mix_PauseMusic();
    return true;
}

// ---- opening and leaving ----

// Gives back what watching borrowed and closes the viewer (without asking for a screen).
static void close_view() {
    ReplayViewState* v = &replay_view;
    if (v->saved_state.count) {  // the count moves on to the game's blink beat, as a continued run's does
        ByteReader r = ByteReader::over(v->saved_state.items, v->saved_state.count);
        char why[REPLAY_WHY_BYTES];
        if (run_state_read(&r, why, sizeof why)) field_tiles_changed();
        else printf("[Replay]: the game could not be put back: %s\n", why);
    }
    game_screen.watching = v->saved_watching;
    game_screen.paused = v->saved_paused;
    game_screen.game_over = v->saved_game_over;
    game_screen.best_before = v->saved_best_before;
    game_screen.speed = v->saved_speed;
    game_screen.battle_track = v->saved_battle_track;
    game_screen.banner.text.free();
    game_screen.banner.text.append(v->saved_banner.c_str());
    game_screen.banner.hold_timer = v->saved_banner_hold;
    game_screen.banner.alpha = v->saved_banner_alpha;
    memcpy(game_screen.banner.colour, v->saved_banner_colour, sizeof v->saved_banner_colour);
    v->saved_banner.free();
    v->saved_state.free();
    v->owned.free();
    *v = ReplayViewState{};
}

static bool open_record(ScreenId back) {
    ReplayViewState* v = &replay_view;
    v->back = back;
    // A game on the screen (one that just ended) comes back exactly; from the menu there is
    // nothing to keep.
    if (back == ScreenGame) {
        ByteWriter w = {};
        run_state_write(&w);
        v->saved_state = w.bytes;
    }
    v->saved_watching = game_screen.watching;
    v->saved_paused = game_screen.paused;
    v->saved_game_over = game_screen.game_over;
    v->saved_best_before = game_screen.best_before;
    v->saved_speed = game_screen.speed;
    v->saved_battle_track = game_screen.battle_track;
    v->saved_banner = String::from(game_screen.banner.text.c_str());
    v->saved_banner_hold = game_screen.banner.hold_timer;
    v->saved_banner_alpha = game_screen.banner.alpha;
    memcpy(v->saved_banner_colour, game_screen.banner.colour, sizeof v->saved_banner_colour);
    v->open = true;
    v->playing = true;

    game_screen.watching = true;  // no records, saves or replays of its own
    game_screen.paused = false;
    game_screen.game_over = false;
    game_screen.best_before = UINT32_MAX;  // a replay beats no record
    replay_record_stop();
    if (!seek(0, false)) {
        close_view();
        requested_screen = back;
        return false;
    }
    requested_screen = ScreenReplay;
    return true;
}

bool replay_view_open(const ReplayRecord* record, ScreenId back) {
    if (replay_view.open) close_view();
    replay_view.record = record;
    snprintf(replay_view.name, sizeof replay_view.name, "%s", JUST_PLAYED);
    return open_record(back);
}

bool replay_view_open_file(const char* path, ScreenId back) {
    if (replay_view.open) close_view();
    ReplayViewState* v = &replay_view;
    if (!replay_file_load(path, &v->owned, &v->info)) {
        printf("[Replay]: %s: %s\n", path, v->info.why);
        v->owned.free();
        *v = ReplayViewState{};
        requested_screen = back;
        return false;
    }
    v->record = &v->owned;
    snprintf(v->name, sizeof v->name, "%s", path);
    return open_record(back);
}

void replay_view_leave() {
    if (!replay_view.open) return;
    ScreenId back = replay_view.back;
    if (back == ScreenGame && replay_view.saved_game_over) stop_music();
    close_view();
    requested_screen = back;
}

bool replay_view_jump(uint32_t k) {
    if (!replay_view.open) return false;
    if (!seek(k, true)) {
        replay_view_leave();
        return false;
    }
    return true;
}

int32_t replay_view_wave_line() {
    const ReplayRecord* r = replay_view.record;
    int32_t line = 0;
    for (uint32_t k = 0; r && k < jump_lines(); k++)
        if (r->lines.items[k].step <= replay_view.player.step) line = (int32_t)k;
    return line;
}

uint64_t replay_view_simulation_hash() { return run_state_simulation_hash(); }

// ---- layout ----

static float bar_centre_y() {
    float w, h;
    window(&w, &h);
    return h - px(BAR_HEIGHT) / 2;
}

Rect replay_view_bar_rect() {
    float w, h;
    window(&w, &h);
    return Rect{0, h - px(BAR_HEIGHT), w, px(BAR_HEIGHT)};
}

Rect replay_view_play_rect() {
    return Rect{px(BAR_MARGIN), bar_centre_y() - px(BUTTON_HEIGHT) / 2, px(PLAY_WIDTH), px(BUTTON_HEIGHT)};
}

Rect replay_view_speed_rect(int32_t i) {
    float x = px(BAR_MARGIN) + px(PLAY_WIDTH) + px(8) + px(SPEED_PITCH) * (float)i;
    return Rect{x, bar_centre_y() - px(BUTTON_HEIGHT) / 2, px(SPEED_WIDTH), px(BUTTON_HEIGHT)};
}

Rect replay_view_summary_rect() {
    float w, h;
    window(&w, &h);
    float bw = px(SUMMARY_WIDTH), bh = px(BUTTON_HEIGHT);
    return Rect{w - px(BAR_MARGIN) - bw, bar_centre_y() - bh / 2, bw, bh};
}

static Rect clock_rect() {
    Rect s = replay_view_summary_rect();
    return Rect{s.x - px(BAR_MARGIN) - px(CLOCK_WIDTH), s.y, px(CLOCK_WIDTH), px(BUTTON_HEIGHT)};
}

// The timeline between the speeds and the clock, one pixel per step scaled to fit.
static Rect track_rect() {
    Rect last = replay_view_speed_rect(REPLAY_VIEW_SPEEDS - 1);
    float x0 = last.x + last.w + 2 * px(BAR_MARGIN), x1 = clock_rect().x - 2 * px(BAR_MARGIN);
    return Rect{x0, bar_centre_y() - px(3), x1 > x0 ? x1 - x0 : 0, px(6)};
}

static float track_x(uint64_t step) {
    Rect t = track_rect();
    uint64_t steps = replay_view.record && replay_view.record->steps ? replay_view.record->steps : 1;
    return t.x + t.w * (float)((double)std::min(step, steps) / (double)steps);
}

Rect replay_view_mark_rect(uint32_t k) {
    const ReplayRecord* r = replay_view.record;
    float x = track_x(r && k < r->lines.count ? r->lines.items[k].step : 0);
    return Rect{x - px(MARK_WIDTH) / 2, bar_centre_y() - px(BUTTON_HEIGHT) / 2, px(MARK_WIDTH), px(BUTTON_HEIGHT)};
}

// ---- update ----

static void set_playing(bool on) {
    replay_view.playing = on;
    if (on) Mix_ResumeMusic();
    else Mix_PauseMusic();
}

// The bar's controls; true when the click was the bar's (the field never sees it).
static bool bar_update() {
    ReplayViewState* v = &replay_view;
    if (rect_clicked(replay_view_play_rect()) || key_pressed(KEY_SPACE)) {
        if (v->ended) {
            if (seek(0, true)) set_playing(true);
            else replay_view_leave();
        } else {
            set_playing(!v->playing);
        }
    }
    for (int32_t i = 0; i < REPLAY_VIEW_SPEEDS; i++)
        if (rect_clicked(replay_view_speed_rect(i)) || key_pressed((Key)(KEY_1 + i))) v->speed_index = i;
    // Marks may crowd on a long run: the last one under the pointer wins, the later wave.
    int32_t hit = -1;
    for (uint32_t k = 0; k < jump_lines(); k++)
        if (rect_clicked(replay_view_mark_rect(k))) hit = (int32_t)k;
    if (hit >= 0) {
        ui_play_click();
        if (!replay_view_jump((uint32_t)hit)) return true;
    }
    if (rect_clicked(replay_view_summary_rect())) {
        ui_play_click();
        run_summary_open(v->record, v->owned.lines.count ? &v->info : nullptr, ScreenReplay);
    }
    Rect bar = replay_view_bar_rect();
    return ui_mouse_in(bar.x, bar.y, bar.x + bar.w, bar.y + bar.h);
}

// The free camera: the game's own keys, wheel and middle-button drag, and a left-button drag
// too (the left button has nothing else to do on a field that is only watched).
static void camera_update(float dt, bool on_bar) {
    ReplayViewState* v = &replay_view;
    if (mouse_pressed(MOUSE_LEFT)) v->dragging = !on_bar;
    if (!mouse_down(MOUSE_LEFT)) v->dragging = false;
    Camera* cam = &game.camera;
    if (v->dragging && cam->zoom > 0.0f) {
        cam->centre_target.x -= Input.mouse_dx / cam->zoom;
        cam->centre_target.y -= Input.mouse_dy / cam->zoom;
    }
    camera_step(dt);
}

void replay_view_update(float dt) {
    ReplayViewState* v = &replay_view;
    if (!v->open) {
        requested_screen = ScreenMenu;
        return;
    }
    if (ui_back_pressed()) {
        replay_view_leave();
        return;
    }
    bool on_bar = bar_update();
    if (!v->open || requested_screen != ScreenReplay) return;  // left, or the summary asked
    camera_update(dt, on_bar);
    if (v->playing && !v->ended) run_steps(replay_view_speeds[v->speed_index]);
    if (v->player.failed) {
        printf("[Replay]: %s: damaged (its actions)\n", v->name);
        replay_view_leave();
        return;
    }
    game.hovered_tool = -1;
    cursor_reset();  // the recorded tool's cursor is the player's, not the viewer's
}

// ---- draw ----

static void bar_draw() {
    const ReplayViewState* v = &replay_view;
    Rect bar = replay_view_bar_rect();
    draw_rect(bar.x, bar.y, bar.w, bar.h, &BAR_BACKING);
    button_draw(v->playing ? "Pause" : "Play", replay_view_play_rect(), nullptr);
    for (int32_t i = 0; i < REPLAY_VIEW_SPEEDS; i++)
        button_draw(SPEED_LABELS[i], replay_view_speed_rect(i), i == v->speed_index ? &CHOSEN_COLOUR : nullptr);

    Rect t = track_rect();
    draw_rect(t.x, t.y, t.w, t.h, &TRACK_COLOUR);
    float played = track_x(v->player.step);
    draw_rect(t.x, t.y, played - t.x, t.h, &PLAYED_COLOUR);
    // A mark per wave, its number above it while the marks have room for one.
    uint32_t n = jump_lines();
    float room = n > 1 ? t.w / (float)(n - 1) : t.w;
    int32_t current = replay_view_wave_line();
    for (uint32_t k = 0; k < n; k++) {
        Rect m = replay_view_mark_rect(k);
        bool hover = ui_mouse_in(m.x, m.y, m.x + m.w, m.y + m.h);
        const Color& c = hover ? ui_yellow : (int32_t)k == current ? CHOSEN_COLOUR : ui_white;
        draw_rect(m.x + m.w / 2 - 2, t.y - 10, 4, t.h + 20, &c);
        if (room >= 28.0f || hover) {
            char label[16];
            snprintf(label, sizeof label, "%d", (int)v->record->lines.items[k].wave + 1);
            text_at(label, m.x + m.w / 2 - text_w(label, MARK_FONT_SIZE) / 2, t.y - 14, MARK_FONT_SIZE, c);
        }
    }

    char now[32], total[32], clock[96];
    replay_length_text(v->player.step, now, sizeof now);
    replay_length_text(v->record ? v->record->steps : 0, total, sizeof total);
    int32_t wave = game.phase == PHASE_GARDEN ? game.wave_number + 1 : game.wave_number;
    snprintf(clock, sizeof clock, "Wave %d   %s / %s", (int)wave, now, total);
    Rect c = clock_rect();
    if (ui.font) {
        font_set_size(ui.font, ui_text_size(BAR_FONT_SIZE));
        SizeMetrics m = font_metrics(ui.font);
        text_at(clock, c.x + c.w - text_w(clock, BAR_FONT_SIZE), c.y + (c.h + m.ascender + m.descender) / 2,
                BAR_FONT_SIZE, ui_white);
    }
    button_draw("Summary", replay_view_summary_rect(), nullptr);
}

void replay_view_draw() {
    if (!replay_view.open) return;
    field_draw();
    hud_draw();
    game_banner_draw();
    if (replay_view.ended) game_over_picture_draw();
    bar_draw();
}

// ---- the replays folder ----

void replay_length_text(uint64_t steps, char* out, size_t size) {
    uint64_t s = steps / 60;
    if (s >= 3600) snprintf(out, size, "%llu:%02llu:%02llu", (unsigned long long)(s / 3600), (unsigned long long)(s / 60 % 60), (unsigned long long)(s % 60));
    else snprintf(out, size, "%llu:%02llu", (unsigned long long)(s / 60), (unsigned long long)(s % 60));
}

static bool is_replay_name(const char* name) {
    size_t len = strlen(name);
    return len >= 5 && strcmp(name + len - 4, ".vwr") == 0;
}

void replay_list_read(const char* folder, Array<ReplayListEntry>* out) {
    out->count = 0;
    FolderNames names = {};
    if (!folder_list(folder, is_replay_name, &names)) return;  // no replays yet
    for (const char* name : names.names) {
        ReplayListEntry entry = {};
        if (snprintf(entry.path, sizeof entry.path, "%s%s", folder, name) >= (int)sizeof entry.path) continue;
        snprintf(entry.name, sizeof entry.name, "%s", name);
        replay_file_peek_path(entry.path, &entry.info);
        entry.sort_key = entry.info.finished;
        if (!entry.info.valid) {
            struct stat st;
            entry.sort_key = stat(entry.path, &st) == 0 ? (int64_t)st.st_mtime : 0;
        }
        out->push(entry);
    }
    names.free();
    std::sort(out->begin(), out->end(), [](const ReplayListEntry& a, const ReplayListEntry& b) {
        return a.sort_key != b.sort_key ? a.sort_key > b.sort_key : strcmp(a.name, b.name) > 0;
    });
}
