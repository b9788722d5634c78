// The run summary's four charts. Lines are drawn as runs of thin rectangles (the renderer has
// no line primitive, and a pixel-stepped line suits the game's pixel art); every label is at
// least 20 px, the smallest size the interface font is baked at.
//
// Sections: constants · state · helpers · charts · opening and leaving · update and draw.
#include "screens/run_summary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "assets/assets.h"
#include "core/difficulty.h"
#include "game/tools.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"
#include "screens/replay_view.h"
#include "screens/ui.h"

// ---- constants ----

static const uint32_t TITLE_SIZE = 50;
static const uint32_t HEADING_SIZE = 30;
static const uint32_t LABEL_SIZE = 20;
static const float PAD = 14.0f;          // inside a panel
static const float GAP = 24.0f;          // between panels
static const float TOP = 150.0f;         // where the panels begin, under the title and heading
static const Color PANEL = {0, 0, 0, 0.55f};
static const Color AXIS = {1, 1, 1, 0.6f};
static const Color GRID = {1, 1, 1, 0.12f};
static const Color WAVE_LINE = {1, 1, 0, 0.35f};
static const Color WAVE_LABEL = {1, 1, 0, 0.8f};
static const Color MONEY_COLOUR = {1.0f, 0.85f, 0.3f, 1};   // the coins' gold
static const Color HEALTH_COLOUR = {0.95f, 0.3f, 0.3f, 1};  // the tree's heart
static const Color KILLS_COLOUR = {0.55f, 0.45f, 0.85f, 1}; // the tar creatures' purple
static const Color PLANT_COLOUR = {0.3f, 0.85f, 0.3f, 1};   // leaf green
static const HudCell CELL_BACK = {1408.0f, 0.0f};

// ---- state ----

RunSummaryState run_summary;

// ---- helpers ----

// A length in window pixels at the game's own size, at the interface size in use.
static float px(float v) { return v * ui_size; }

// Every label at a size of its own, with a shadow 2 pixels at the game's own size.
static void text_at(const char* s, float x, float y, uint32_t size, const Color& colour) {
    ui_set_text_size(size);
    ui_text_shadowed(s, x, y, px(2), colour);
}

static float text_w(const char* s, uint32_t size) {
    ui_set_text_size(size);
    return ui_text_width(s);
}

static float ascent(uint32_t size) {
    if (!ui.font) return 0;
    ui_set_text_size(size);
    return font_metrics(ui.font).ascender;
}

static void centred(const char* s, float cx, float y, uint32_t size, const Color& colour) {
    text_at(s, cx - text_w(s, size) / 2, y, size, colour);
}

// A tidy top for an axis: 1, 2 or 5 times a power of ten at or above v.
static int32_t nice_top(int32_t v) {
    if (v <= 0) return 1;
    int64_t p = 1;
    while (p * 10 <= v) p *= 10;
    for (int64_t m : {1, 2, 5, 10})
        if (m * p >= v) return (int32_t)(m * p);
    return v;
}

static void back_centre(float* x, float* y) {
    *x = 0.6f * ui_icon_size();
    *y = 0.6f * ui_icon_size();
}

// ---- charts ----

int32_t run_summary_kills_per_wave(const ReplayRecord& r, int32_t* out, int32_t max) {
    int32_t n = 0;
    for (u64 k = 1; k < r.lines.count && n < max; k++) out[n++] = r.lines.items[k].kills - r.lines.items[k - 1].kills;
    return n;
}

Rect run_summary_chart_rect(int32_t i) {
    float w, h;
    ui_window_size(&w, &h);
    float cw = (w - 3 * px(GAP)) / 2, ch = (h - px(TOP) - 2 * px(GAP)) / 2;
    float x = px(GAP) + (float)(i % 2) * (cw + px(GAP)), y = px(TOP) + (float)(i / 2) * (ch + px(GAP));
    return Rect{x, y, cw, ch};
}

// The plotting area inside a panel: room for the title above and the axis labels left and below.
static Rect plot_area(Rect panel, int32_t label_rows = 1) {
    float left = px(PAD) + text_w("00,000", LABEL_SIZE) + px(8);
    float top = px(PAD) + ascent(HEADING_SIZE) + px(12) + ascent(LABEL_SIZE);  // room for a value over the tallest bar
    float bottom = px(PAD) + (ascent(LABEL_SIZE) + px(6)) * (float)label_rows + px(4);
    return Rect{panel.x + left, panel.y + top, panel.w - left - px(PAD), panel.h - top - bottom};
}

static void panel_frame(Rect panel, const char* title, Rect plot, int32_t top_value) {
    draw_rect(panel.x, panel.y, panel.w, panel.h, &PANEL);
    text_at(title, panel.x + px(PAD), panel.y + px(PAD) + ascent(HEADING_SIZE), HEADING_SIZE, ui_white);
    // Three grid lines with their values, the axis itself at 0.
    String label = {};
    for (int32_t g = 0; g <= 2; g++) {
        float y = plot.y + plot.h - plot.h * (float)g / 2.0f;
        draw_rect(plot.x, y, plot.w, 1, g == 0 ? &AXIS : &GRID);
        label.free();
        string_append_grouped(&label, top_value * g / 2);
        float a = ascent(LABEL_SIZE);
        text_at(label.c_str(), plot.x - px(8) - text_w(label.c_str(), LABEL_SIZE), y + a / 2, LABEL_SIZE, AXIS);
    }
    label.free();
    draw_rect(plot.x, plot.y, 1, plot.h, &AXIS);
}

// Money or health over the run: the samples as a stepped line over a faint fill, the waves'
// starts as upright lines with their numbers under the axis, and the run's length at its end.
static void line_chart(int32_t which) {
    const ReplayRecord& r = *run_summary.record;
    Rect panel = run_summary_chart_rect(which);
    bool money = which == 0;
    int32_t most = 1;
    for (u64 i = 0; i < r.samples.count; i++)
        most = std::max(most, money ? r.samples.items[i].money : r.samples.items[i].tree_health);
    int32_t top = nice_top(most);
    Rect plot = plot_area(panel);
    panel_frame(panel, money ? "Money" : "Tree health", plot, top);

    double steps = r.steps > 0 ? (double)r.steps : 1.0;
    float label_y = plot.y + plot.h + px(6) + ascent(LABEL_SIZE);
    float last_label = -1e9f;
    // The run's length closes the axis; a wave's number never runs into it.
    char length[32];
    replay_length_text(r.steps, length, sizeof length);
    float length_x = plot.x + plot.w - text_w(length, LABEL_SIZE);
    for (u64 k = 1; k + 1 < r.lines.count; k++) {
        float x = plot.x + plot.w * (float)((double)r.lines.items[k].step / steps);
        draw_rect(x, plot.y, 1, plot.h, &WAVE_LINE);
        char n[16];
        snprintf(n, sizeof n, "%d", (int)r.lines.items[k].wave + 1);
        float tw = text_w(n, LABEL_SIZE);
        if (x - tw / 2 > last_label + px(6) && x + tw / 2 < length_x - px(6)) {
            centred(n, x, label_y, LABEL_SIZE, WAVE_LABEL);
            last_label = x + tw / 2;
        }
    }
    text_at(length, length_x, label_y, LABEL_SIZE, AXIS);

    const Color& colour = money ? MONEY_COLOUR : HEALTH_COLOUR;
    Color fill = colour;
    fill.a = 0.2f;
    u64 n = r.samples.count;
    if (n == 0) return;
    float prev_y = 0;
    for (u64 i = 0; i < n; i++) {
        int32_t v = money ? r.samples.items[i].money : r.samples.items[i].tree_health;
        double at = (double)(i * REPLAY_SAMPLE_STEPS);
        float x0 = plot.x + plot.w * (float)std::min(at / steps, 1.0);
        float x1 = plot.x + plot.w * (float)std::min((at + (double)REPLAY_SAMPLE_STEPS) / steps, 1.0);
        float y = plot.y + plot.h - plot.h * (float)std::max(v, 0) / (float)top;
        if (x1 - x0 < 1) x1 = x0 + 1;
        draw_rect(x0, y, x1 - x0, plot.y + plot.h - y, &fill);
        if (i > 0) draw_rect(x0 - 1, std::min(prev_y, y), 3, std::abs(prev_y - y) + 3, &colour);  // the step between
        draw_rect(x0, y, x1 - x0, 3, &colour);
        prev_y = y;
    }
}

// Bars with their value above and their name below; names that would touch the one before
// drop to a second row.
static void bar_chart(int32_t which, const char* title, const int32_t* values, const char* const* names, int32_t n,
                      const Color& colour) {
    Rect panel = run_summary_chart_rect(which);
    int32_t most = 1;
    for (int32_t i = 0; i < n; i++) most = std::max(most, values[i]);
    int32_t top = nice_top(most);
    Rect plot = plot_area(panel, 2);
    panel_frame(panel, title, plot, top);
    if (n == 0) {
        centred("Nothing yet", plot.x + plot.w / 2, plot.y + plot.h / 2, LABEL_SIZE, AXIS);
        return;
    }
    float pitch = plot.w / (float)n, bar = std::max(2.0f, pitch * 0.7f);
    float label_y = plot.y + plot.h + px(6) + ascent(LABEL_SIZE);
    float last_label = -1e9f, last_second = -1e9f;
    for (int32_t i = 0; i < n; i++) {
        float cx = plot.x + pitch * ((float)i + 0.5f);
        float bh = plot.h * (float)std::max(values[i], 0) / (float)top;
        draw_rect(cx - bar / 2, plot.y + plot.h - bh, bar, bh, &colour);
        char v[16];
        snprintf(v, sizeof v, "%d", (int)values[i]);
        if (text_w(v, LABEL_SIZE) < pitch) centred(v, cx, plot.y + plot.h - bh - 4, LABEL_SIZE, ui_white);
        float tw = text_w(names[i], LABEL_SIZE);
        if (cx - tw / 2 > last_label + px(6)) {
            centred(names[i], cx, label_y, LABEL_SIZE, AXIS);
            last_label = cx + tw / 2;
        } else if (cx - tw / 2 > last_second + px(6)) {
            centred(names[i], cx, label_y + ascent(LABEL_SIZE) + px(6), LABEL_SIZE, AXIS);
            last_second = cx + tw / 2;
        }
    }
}

static void kills_per_wave_chart() {
    const ReplayRecord& r = *run_summary.record;
    enum { MAX_WAVES = 512 };
    int32_t kills[MAX_WAVES];  // a run of 512 waves is hours past the sixteenth
    char names[MAX_WAVES][12];
    const char* name_ptrs[MAX_WAVES];
    int32_t n = run_summary_kills_per_wave(r, kills, MAX_WAVES);
    for (int32_t i = 0; i < n; i++) {
        snprintf(names[i], sizeof names[i], "%d", (int)r.lines.items[i].wave + 1);
        name_ptrs[i] = names[i];
    }
    bar_chart(2, "Kills per wave", kills, name_ptrs, n, KILLS_COLOUR);
}

// One bar per plant kind, named as the shop names it.
static void plant_kills_chart() {
    const ReplayRecord& r = *run_summary.record;
    const WaveLine& last = r.lines.items[r.lines.count - 1];
    int32_t values[PLANT_KIND_SLOTS - 1];
    const char* names[PLANT_KIND_SLOTS - 1];
    int32_t n = 0;
    for (int32_t kind = 1; kind < PLANT_KIND_SLOTS; kind++) {
        const char* name = "?";
        for (const Tool& t : tool_table)
            if (t.kind == kind) name = t.name;
        names[n] = name;
        values[n++] = last.plant_kills[kind];
    }
    bar_chart(3, "Kills by plant", values, names, n, PLANT_COLOUR);
}

// ---- opening and leaving ----

bool run_summary_open(const ReplayRecord* record, const ReplayInfo* info, ScreenId back) {
    if (!record || record->lines.count == 0) return false;
    if (run_summary.open && run_summary.record != record) run_summary_leave();
    RunSummaryState* s = &run_summary;
    s->open = true;
    s->record = record;
    s->back = back;
    const WaveLine& last = record->lines.items[record->lines.count - 1];
    char length[32];
    replay_length_text(record->steps, length, sizeof length);
    int n = snprintf(s->heading, sizeof s->heading, "Wave %d, %d kills, %s", (int)last.wave, (int)last.kills, length);
    if (info && info->valid && n > 0 && (size_t)n < sizeof s->heading) {
        time_t t = (time_t)info->finished;
        struct tm local = {};
        char date[32] = "";
        if (localtime_r(&t, &local)) strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
        int d = info->difficulty >= 0 && info->difficulty < DIFFICULTY_COUNT ? info->difficulty : DIFFICULTY_NORMAL;
        snprintf(s->heading + n, sizeof s->heading - (size_t)n, "   %s   %s", difficulty_name(d), date);
    }
    requested_screen = ScreenSummary;
    return true;
}

bool run_summary_open_file(const char* path, ScreenId back) {
    if (run_summary.open) run_summary_leave();
    ReplayRecord record = {};
    ReplayInfo info = {};
    if (!replay_file_load(path, &record, &info)) {
        printf("[Replay]: %s: %s\n", path, info.why);
        record.free();
        return false;
    }
    run_summary.owned = record;
    if (!run_summary_open(&run_summary.owned, &info, back)) {
        run_summary.owned.free();
        return false;
    }
    return true;
}

void run_summary_leave() {
    if (!run_summary.open) return;
    requested_screen = run_summary.back;
    run_summary.owned.free();
    run_summary = RunSummaryState{};
}

// ---- update and draw ----

void run_summary_update(float) {
    if (!run_summary.open) {
        requested_screen = ScreenMenu;
        return;
    }
    float bx, by;
    back_centre(&bx, &by);
    if (ui_icon_button(bx, by) || ui_back_pressed()) run_summary_leave();
}

void run_summary_draw() {
    if (!run_summary.open) return;
    float w, h;
    ui_window_size(&w, &h);
    // The menu's backdrop, dimmed as the menu dims it.
    Texture__Type* title = load_texture("title.png", nullptr, nullptr);
    float s = std::max(w / PAGE_WIDTH, h / PAGE_HEIGHT);
    for (int layer = 0; layer < 3; layer++) {
        Rect row = {0, PAGE_HEIGHT * (float)layer, PAGE_WIDTH, PAGE_HEIGHT};
        draw_texture_ex(title, w / 2, h / 2, s, s, 0, nullptr, &row, &ui_white);
    }
    const Color dim = {0, 0, 0, 0.6f};
    draw_rect(0, 0, w, h, &dim);

    centred("Run Summary", w / 2, px(24) + ascent(TITLE_SIZE), TITLE_SIZE, ui_white);
    centred(run_summary.heading, w / 2, px(24) + ascent(TITLE_SIZE) + px(16) + ascent(HEADING_SIZE), HEADING_SIZE,
            Color{1.0f, 0.85f, 0.3f, 1});
    line_chart(0);
    line_chart(1);
    kills_per_wave_chart();
    plant_kills_chart();
    float bx, by;
    back_centre(&bx, &by);
    ui_icon_button_draw(CELL_BACK, bx, by);
}
