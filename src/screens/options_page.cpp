// The Options page. Laid out on the 1280 × 720 page (positions scale with menu_frame, text
// keeps its pixel size at the interface size, as the other pages do); update and draw compute
// every rectangle from the same layout calls, so they cannot drift apart.
//
// Sections: constants · state · layout · helpers · main view · keys view · public calls ·
// entries.
#include "screens/options_page.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/process.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/settings.h"
#include "platform/window_state.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "screens/replays_page.h"

// ---- constants ----

static const char* const ENTRY_LABEL = "Options";
static const char* const SAMPLE_EFFECT = "coin_collect.wav";  // heard when the effects slider is let go
enum : uint32_t { ENTRY_FONT_SIZE = 30, TITLE_FONT_SIZE = 70, ROW_FONT_SIZE = 35, KEY_FONT_SIZE = 30, NOTE_FONT_SIZE = 30 };

// Main view, page units: labels left-aligned at LABEL_X, controls from CONTROL_X.
static const float TITLE_Y = 120.0f;
static const float ROW_Y[OPTIONS_ROW_COUNT] = {220.0f, 285.0f, 350.0f, 415.0f, 480.0f, 565.0f, 630.0f};  // baselines
static const char* const ROW_LABELS[OPTIONS_ROW_COUNT] = {"Music volume", "Effects volume", "Fullscreen",
                                                          "Fast-forward top speed", "Interface size", "Key bindings",
                                                          "Reset to defaults"};
static const float LABEL_X = 250.0f, CONTROL_X = 680.0f;
static const float STEP_W = 36.0f, BAR_W = 300.0f, BAR_H = 14.0f, BAR_GAP = 14.0f, SLIDER_HIT = 34.0f;
static const float VOLUME_STEPS = 20.0f;  // 5 % each

// Keys view: two columns of ten rows.
static const float KEYS_TOP = 200.0f, KEYS_ROW = 44.0f, KEYS_COLUMN_X[2] = {170.0f, 690.0f}, KEYS_BOX_X = 250.0f,
                   KEYS_BOX_W = 150.0f, KEYS_NOTE_Y = 655.0f;
enum { KEYS_PER_COLUMN = 10 };

static const HudCell CELL_BACK = {1408.0f, 0.0f};
static const Color TRACK = {0.0f, 0.0f, 0.0f, 0.55f};
static const Color FILL = {1.0f, 0.85f, 0.3f, 1.0f};
static const Color KNOB = {1.0f, 1.0f, 1.0f, 1.0f};
static const Color BOX = {0.0f, 0.0f, 0.0f, 0.45f};
static const Color NOTE = {1.0f, 0.6f, 0.3f, 1.0f};
static const Color GREY = {0.7f, 0.7f, 0.7f, 1.0f};

// ---- state ----

OptionsPage options_page = {OPTIONS_MAIN, -1, -1, -1, {}};

// ---- layout ----

static float px(float x) { return menu_frame.x + x * menu_frame.scale; }
static float py(float y) { return menu_frame.y + y * menu_frame.scale; }

// A text's box hanging above its baseline at (x, baseline), at the current size.
static Rect text_rect(const char* text, float x, float baseline) {
    float h = ui_text_height(text);
    return Rect{x, baseline - h, ui_text_width(text), h};
}

// A text's drop shadow, given in pixels at the game's own size: it grows with the text.
static float shadow(float pixels) { return pixels * ui_size; }

Rect options_slider_rect(int32_t row) {
    float x = px(CONTROL_X + STEP_W + BAR_GAP);
    return Rect{x, py(ROW_Y[row] - 14.0f - BAR_H / 2), BAR_W * menu_frame.scale, BAR_H * menu_frame.scale};
}

Rect options_step_rect(int32_t row, int32_t dir) {
    float x = dir < 0 ? CONTROL_X : CONTROL_X + STEP_W + 2 * BAR_GAP + BAR_W;
    return Rect{px(x), py(ROW_Y[row] - 32.0f), STEP_W * menu_frame.scale, 36.0f * menu_frame.scale};
}

// The size asked for, and the one in use when the window is too small for it ("150 % (using
// 100 %)"), so a choice that changes nothing says why.
static void size_label(char* out, size_t bytes) {
    int32_t asked = settings.interface_size;
    if (asked <= 0) {
        snprintf(out, bytes, "Automatic");
        return;
    }
    int32_t used = (int32_t)std::lround(ui_size * 100.0f);
    if (used < asked) snprintf(out, bytes, "%d %% (using %d %%)", (int)asked, (int)used);
    else snprintf(out, bytes, "%d %%", (int)asked);
}

// A row's value text; `buffer` holds one that is built (the size's).
static const char* value_label(int32_t row, char (&buffer)[48]) {
    switch (row) {
    case OPTIONS_ROW_FULLSCREEN: return App.fullscreen ? "On" : "Off";
    case OPTIONS_ROW_SPEED: return settings.top_speed == SETTINGS_SPEED_FAST ? "5x" : "3x";
    case OPTIONS_ROW_SIZE: size_label(buffer, sizeof buffer); return buffer;
    default: return ROW_LABELS[row];
    }
}

// The two last rows are buttons of their own, in the label column.
static bool row_is_button(int32_t row) { return row == OPTIONS_ROW_KEYS || row == OPTIONS_ROW_RESET; }

Rect options_value_rect(int32_t row) {
    ui_set_text_size(ROW_FONT_SIZE);
    char buffer[48];
    return text_rect(value_label(row, buffer), row_is_button(row) ? px(LABEL_X) : px(CONTROL_X), py(ROW_Y[row]));
}

// A row's label at the left (the two last rows have theirs as their value).
Rect options_label_rect(int32_t row) {
    ui_set_text_size(ROW_FONT_SIZE);
    return text_rect(ROW_LABELS[row], px(LABEL_X), py(ROW_Y[row]));
}

Rect options_key_rect(int32_t action) {
    int32_t column = action / KEYS_PER_COLUMN, row = action % KEYS_PER_COLUMN;
    float top = KEYS_TOP + KEYS_ROW * (float)row - KEYS_ROW + 8.0f;
    return Rect{px(KEYS_COLUMN_X[column] + KEYS_BOX_X), py(top), KEYS_BOX_W * menu_frame.scale,
                (KEYS_ROW - 6.0f) * menu_frame.scale};
}

Rect options_back_rect() {
    float icon = ui_icon_size(), x = menu_frame.x + 0.6f * icon, y = menu_frame.y + 0.6f * icon;
    return Rect{x - icon / 2, y - icon / 2, icon, icon};
}

float options_slider_level(int32_t row, float x) {
    Rect bar = options_slider_rect(row);
    float t = bar.w > 0.0f ? (x - bar.x) / bar.w : 0.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return std::round(t * VOLUME_STEPS) / VOLUME_STEPS;
}

// ---- helpers ----

static bool rect_hovered(const Rect& r) { return ui_mouse_in(r.x, r.y, r.x + r.w, r.y + r.h); }
static bool rect_clicked(const Rect& r) {
    if (!ui_mouse_clicked_in(r.x, r.y, r.x + r.w, r.y + r.h)) return false;
    ui_play_click();
    return true;
}

static float volume_of(int32_t row) { return row == OPTIONS_ROW_MUSIC ? Audio.music_volume : Audio.sound_volume; }

// Sets a volume from its slider: heard at once, kept in state.dat at exit, and remembered as
// the level the title toggles restore (a slider at 0 mutes, as the toggle does, and keeps the
// level to come back to).
static void set_volume(int32_t row, float v) {
    v = std::round(v * VOLUME_STEPS) / VOLUME_STEPS;
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    if (row == OPTIONS_ROW_MUSIC) {
        set_music_volume(v);
        if (v > 0.0f) settings.music_level = v;
    } else {
        set_sound_volume(v);
        if (v > 0.0f) settings.sound_level = v;
    }
}

static void volume_let_go(int32_t row) {
    settings_save();
    if (row == OPTIONS_ROW_SOUND) play_sound_named(SAMPLE_EFFECT);
}

static void step_volume(int32_t row, int32_t dir) {
    set_volume(row, volume_of(row) + (float)dir / VOLUME_STEPS);
    volume_let_go(row);
}

static void reset_to_defaults() {
    settings_defaults(&settings);
    set_music_volume(settings.music_level);
    set_sound_volume(settings.sound_level);
    settings_save();
}

// Fullscreen, the speed, the size, the keys view and the reset: what a click, A or Return does.
static void activate(int32_t row, int32_t dir) {
    switch (row) {
    case OPTIONS_ROW_MUSIC:
    case OPTIONS_ROW_SOUND: step_volume(row, dir); break;
    case OPTIONS_ROW_FULLSCREEN: set_fullscreen(!App.fullscreen); break;
    case OPTIONS_ROW_SPEED:
        settings.top_speed = settings.top_speed == SETTINGS_SPEED_FAST ? SETTINGS_SPEED_DEFAULT : SETTINGS_SPEED_FAST;
        settings_save();
        break;
    case OPTIONS_ROW_SIZE: {
        // Round the sizes either way, automatic first; an unknown size counts as the last.
        int32_t i = 0;
        while (i < SETTINGS_INTERFACE_SIZES - 1 && settings_interface_sizes[i] != settings.interface_size) i++;
        i = (i + SETTINGS_INTERFACE_SIZES + (dir < 0 ? -1 : 1)) % SETTINGS_INTERFACE_SIZES;
        settings.interface_size = settings_interface_sizes[i];
        settings_save();
        break;
    }
    case OPTIONS_ROW_KEYS:
        options_page.view = OPTIONS_KEYS;
        options_page.selected = -1;
        options_page.message[0] = 0;
        break;
    case OPTIONS_ROW_RESET: reset_to_defaults(); break;
    default: break;
    }
}

// Up and Down walk `count` entries from wherever the keyboard was (the first press lands on
// the first one).
static void keyboard_walk(int32_t count) {
    int32_t& s = options_page.selected;
    if (key_pressed(KEY_DOWN)) s = s < 0 ? 0 : (s + 1) % count;
    if (key_pressed(KEY_UP)) s = s < 0 ? 0 : (s + count - 1) % count;
}

// ---- main view ----

static void main_update() {
    for (int32_t row : {OPTIONS_ROW_MUSIC, OPTIONS_ROW_SOUND}) {
        for (int32_t dir : {-1, 1})
            if (rect_clicked(options_step_rect(row, dir))) step_volume(row, dir);
        // The bar answers the mouse only: the pad and the keys move it with "-" and "+".
        Rect bar = options_slider_rect(row);
        float slack = (SLIDER_HIT * menu_frame.scale - bar.h) / 2;
        if (mouse_pressed(MOUSE_LEFT) && ui_point_in(Input.mouse_x, Input.mouse_y, bar.x - 8, bar.y - slack,
                                                       bar.x + bar.w + 8, bar.y + bar.h + slack)) {
            options_page.dragging = row;
            mouse_consume_press(MOUSE_LEFT);
        }
    }
    if (options_page.dragging >= 0) {
        int32_t row = options_page.dragging;
        float level = options_slider_level(row, Input.mouse_x);
        if (level != volume_of(row)) set_volume(row, level);
        if (!mouse_down(MOUSE_LEFT)) {
            options_page.dragging = -1;
            volume_let_go(row);
        }
    }
    for (int32_t row = OPTIONS_ROW_FULLSCREEN; row < OPTIONS_ROW_COUNT; row++)
        if (rect_clicked(options_value_rect(row))) activate(row, 1);

    keyboard_walk(OPTIONS_ROW_COUNT);
    int32_t s = options_page.selected;
    if (s >= 0) {
        bool slider = s == OPTIONS_ROW_MUSIC || s == OPTIONS_ROW_SOUND;
        bool steps = slider || s == OPTIONS_ROW_SPEED || s == OPTIONS_ROW_SIZE;
        if (key_pressed(KEY_LEFT) && steps) activate(s, -1);
        if (key_pressed(KEY_RIGHT) && steps) activate(s, 1);
        if (key_pressed(KEY_RETURN) && !slider) activate(s, 1);
    }
}

static void draw_button(const char* label, const Rect& r, float baseline, bool lit) {
    ui_text_shadowed(label, r.x, baseline, shadow(4.0f), lit || rect_hovered(r) ? ui_yellow : ui_white);
}

static void draw_slider(int32_t row) {
    Rect bar = options_slider_rect(row);
    float v = volume_of(row);
    draw_rect(bar.x, bar.y, bar.w, bar.h, &TRACK);
    draw_rect(bar.x, bar.y, bar.w * v, bar.h, &FILL);
    float knob = 8.0f * menu_frame.scale;
    draw_rect(bar.x + bar.w * v - knob / 2, bar.y - knob / 2, knob, bar.h + knob, &KNOB);
    ui_set_text_size(ROW_FONT_SIZE);
    for (int32_t dir : {-1, 1}) {
        Rect r = options_step_rect(row, dir);
        const char* sign = dir < 0 ? "-" : "+";
        float baseline = py(ROW_Y[row]);
        ui_text_shadowed(sign, r.x + (r.w - ui_text_width(sign)) / 2, baseline, shadow(3.0f), rect_hovered(r) ? ui_yellow : ui_white);
    }
    char percent[16];
    snprintf(percent, sizeof percent, "%d %%", (int)std::lround(v * 100.0f));
    Rect plus = options_step_rect(row, 1);
    ui_text_shadowed(percent, plus.x + plus.w + BAR_GAP * menu_frame.scale, py(ROW_Y[row]), shadow(4.0f), ui_white);
}

static void main_draw() {
    ui_set_text_size(ROW_FONT_SIZE);
    for (int32_t row = 0; row < OPTIONS_ROW_COUNT; row++) {
        bool chosen = row == options_page.selected;
        if (row_is_button(row)) {
            draw_button(ROW_LABELS[row], options_value_rect(row), py(ROW_Y[row]), chosen);
            continue;
        }
        ui_set_text_size(ROW_FONT_SIZE);
        ui_text_shadowed(ROW_LABELS[row], px(LABEL_X), py(ROW_Y[row]), shadow(4.0f), chosen ? ui_yellow : ui_white);
        if (row == OPTIONS_ROW_MUSIC || row == OPTIONS_ROW_SOUND) {
            draw_slider(row);
            continue;
        }
        char buffer[48];
        draw_button(value_label(row, buffer), options_value_rect(row), py(ROW_Y[row]), false);
    }
}

// ---- keys view ----

// Waiting for the key: Escape (or B) cancels; a key another action uses, or one the game keeps
// for itself, is refused with a word and the wait goes on.
static void capture_update() {
    int32_t action = options_page.capturing;
    if (key_pressed(KEY_ESCAPE) || pad_pressed(PAD_B)) {
        options_page.capturing = -1;
        options_page.message[0] = 0;
        return;
    }
    for (int32_t k = KEY_NONE + 1; k < KEY_COUNT; k++) {
        if (!key_pressed((Key)k)) continue;
        int32_t owner = settings_key_owner((Key)k);
        if (owner == action || owner < 0) {
            settings.keys[action] = (Key)k;
            settings_save();
            options_page.capturing = -1;
            options_page.message[0] = 0;
        } else if (owner == ACTION_COUNT) {
            snprintf(options_page.message, sizeof options_page.message, "%s is kept by the game: choose another",
                     key_name((Key)k));
        } else {
            snprintf(options_page.message, sizeof options_page.message, "%s is taken by %s: choose another",
                     key_name((Key)k), action_table[owner].name);
        }
        return;
    }
}

static void keys_update() {
    for (int32_t a = 0; a < ACTION_COUNT; a++)
        if (rect_clicked(options_key_rect(a))) options_page.capturing = a;
    keyboard_walk(ACTION_COUNT);
    int32_t& s = options_page.selected;
    if (s >= 0 && (key_pressed(KEY_LEFT) || key_pressed(KEY_RIGHT)))
        s = s < KEYS_PER_COLUMN ? (s + KEYS_PER_COLUMN < ACTION_COUNT ? s + KEYS_PER_COLUMN : ACTION_COUNT - 1)
                                : s - KEYS_PER_COLUMN;
    if (s >= 0 && key_pressed(KEY_RETURN)) options_page.capturing = s;
    if (options_page.capturing >= 0) {
        options_page.message[0] = 0;
        snprintf(options_page.message, sizeof options_page.message, "Press a key for %s (Escape cancels)",
                 action_table[options_page.capturing].name);
    }
}

static void keys_draw() {
    for (int32_t a = 0; a < ACTION_COUNT; a++) {
        Rect box = options_key_rect(a);
        int32_t column = a / KEYS_PER_COLUMN;
        float baseline = box.y + box.h - 10.0f * menu_frame.scale;
        bool waiting = a == options_page.capturing;
        bool lit = waiting || a == options_page.selected || rect_hovered(box);
        ui_set_text_size(KEY_FONT_SIZE);
        ui_text_shadowed(action_table[a].name, px(KEYS_COLUMN_X[column]), baseline, shadow(3.0f), a == options_page.selected ? ui_yellow : ui_white);
        draw_rect(box.x, box.y, box.w, box.h, &BOX);
        const char* key = waiting ? "..." : key_name(settings.keys[a]);
        ui_text_shadowed(key, box.x + (box.w - ui_text_width(key)) / 2, baseline, shadow(3.0f), lit ? ui_yellow : ui_white);
    }
    if (options_page.message[0]) {
        ui_set_text_size(NOTE_FONT_SIZE);
        float x = menu_frame.x + (menu_frame.w - ui_text_width(options_page.message)) / 2;
        bool refused = options_page.capturing >= 0 && strncmp(options_page.message, "Press", 5) != 0;
        ui_text_shadowed(options_page.message, x, py(KEYS_NOTE_Y), shadow(3.0f), refused ? NOTE : GREY);
    }
}

// ---- public calls ----

void options_page_open() {
    options_page = OptionsPage{OPTIONS_MAIN, -1, -1, -1, {}};
}

bool options_page_update() {
    ui_update_menu_frame();  // the pause overlay lays the page out on the same letterboxed page
    if (options_page.view == OPTIONS_KEYS && options_page.capturing >= 0) {
        capture_update();
        return false;
    }
    Rect back = options_back_rect();
    bool back_clicked = rect_clicked(back);
    if (back_clicked || ui_back_pressed()) {
        if (options_page.dragging >= 0) volume_let_go(options_page.dragging);
        options_page.dragging = -1;
        if (options_page.view == OPTIONS_KEYS) {
            options_page.view = OPTIONS_MAIN;
            options_page.selected = OPTIONS_ROW_KEYS;
            options_page.message[0] = 0;
            return false;
        }
        return true;
    }
    if (options_page.view == OPTIONS_KEYS) keys_update();
    else main_update();
    return false;
}

void options_page_draw() {
    ui_update_menu_frame();
    ui_set_text_size(TITLE_FONT_SIZE);
    const char* title = options_page.view == OPTIONS_KEYS ? "Key bindings" : "Options";
    ui_text_shadowed(title, menu_frame.x + (menu_frame.w - ui_text_width(title)) / 2, py(TITLE_Y), shadow(5.0f), ui_white);
    if (options_page.view == OPTIONS_KEYS) keys_draw();
    else main_draw();
    Rect back = options_back_rect();
    ui_icon_button_draw(CELL_BACK, back.x + back.w / 2, back.y + back.h / 2);
}

// ---- entries ----

static bool entry_clicked(const UiTextBox& b) {
    if (!ui_mouse_clicked_in(b.x, b.y - b.h, b.x + b.w, b.y)) return false;
    ui_play_click();
    return true;
}

static void entry_draw(const UiTextBox& b) {
    if (!ui.font) return;
    bool hover = ui_mouse_in(b.x, b.y - b.h, b.x + b.w, b.y);
    ui_set_text_size(ENTRY_FONT_SIZE);
    ui_text_draw(ENTRY_LABEL, b.x, b.y, hover ? ui_yellow : ui_white);
}

UiTextBox options_title_entry_box() {
    if (!ui.font) return UiTextBox{};
    UiTextBox replays = replays_entry_box();  // selects the entries' size
    ui_set_text_size(ENTRY_FONT_SIZE);
    SizeMetrics m = font_metrics(ui.font);
    float h = m.ascender - m.descender;
    return UiTextBox{replays.x, replays.y + 1.3f * h, ui_text_width(ENTRY_LABEL), h};
}

bool options_title_entry_clicked() { return entry_clicked(options_title_entry_box()); }
void options_title_entry_draw() { entry_draw(options_title_entry_box()); }

UiTextBox options_pause_entry_box() {
    if (!ui.font) return UiTextBox{};
    ui_set_text_size(ENTRY_FONT_SIZE);
    SizeMetrics m = font_metrics(ui.font);
    float line = m.ascender - m.descender;
    float icon = ui_icon_size();
    float centre_y = ui_overlay_toggles_at().y;  // level with the toggles
    return UiTextBox{0.6f * icon - icon / 2, centre_y + m.ascender / 2, ui_text_width(ENTRY_LABEL), line};
}

bool options_pause_entry_clicked() { return entry_clicked(options_pause_entry_box()); }

void options_pause_entry_draw() {
    UiTextBox b = options_pause_entry_box();
    if (!ui.font) return;
    bool hover = ui_mouse_in(b.x, b.y - b.h, b.x + b.w, b.y);
    ui_set_text_size(ENTRY_FONT_SIZE);
    ui_text_shadowed(ENTRY_LABEL, b.x, b.y, shadow(3.0f), hover ? ui_yellow : ui_white);
}
