// Frame statistics overlay. The figures are gathered over whole seconds rather than shown
// per frame: a number that changes sixty times a second cannot be read, and the worst frame
// of a second is what a player notices as a hitch.
#include "app/frame_stats.h"

#include <cstdlib>

#include "anim/effects.h"
#include "core/hash.h"
#include "game/entity.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/text.h"
#include "screens/ui.h"

// Gathers timing totals pass by pass and turns them into rates, means and worst cases about once a
// second, then formats and draws them with live counts. frame_stats_pass fills the running totals
// and replaces the published figures when a second is up; the digest, text and drawing only read
// what was published. Collection goes on while the overlay is hidden, so toggling it shows figures
// at once.
FrameStatsState frame_stats;

static const uint32_t OVERLAY_FONT_SIZE = 20;  // the smallest size the game bakes
static const float OVERLAY_MARGIN = 8.0f;      // window pixels around the panel and the text
static const Color PANEL_TINT = {0.0f, 0.0f, 0.0f, 0.6f};
static const Color TEXT_COLOUR = {1.0f, 1.0f, 1.0f, 1.0f};

static String overlay_text;
static FreeAtExit<String> overlay_text_at_exit{&overlay_text};

template <typename T> static uint32_t pool_alive(const Pool<T>& pool) {
    return (uint32_t)(pool.items.count - pool.free_set.count);
}

static float ms(uint64_t ticks, uint64_t frequency) { return 1000.0f * (float)ticks / (float)frequency; }

void frame_stats_pass(FrameStatsState* s, uint64_t now, uint64_t frequency, uint32_t steps, bool drew,
                      uint64_t busy) {
    // Stored ahead of the early returns, so it is current even on the first pass or with no usable
    // frequency.
    s->last_busy = busy;
    if (frequency == 0) return;
    if (s->second_start == 0) {  // the first pass only starts the clock
        s->second_start = now;
        if (drew) s->last_frame = now;
        return;
    }
    s->steps += steps;
    if (drew) {
        // last_frame survives the turn of the second, so an interval that spans it counts in the
        // second where it ends.
        if (s->last_frame != 0) {
            uint64_t interval = now - s->last_frame;
            s->intervals++;
            s->interval_sum += interval;
            if (interval > s->interval_worst) s->interval_worst = interval;
        }
        s->last_frame = now;
        s->frames++;
        s->busy_sum += busy;
        if (busy > s->busy_worst) s->busy_worst = busy;
    }
    // The true elapsed time is the divisor below, since a pass rarely ends exactly on the second:
    // 60 frames in 1.25 s give 48 per second.
    uint64_t elapsed = now - s->second_start;
    if (elapsed < frequency) return;
    FrameSecond& p = s->published;
    float seconds = (float)elapsed / (float)frequency;
    p.frames_per_second = (float)s->frames / seconds;
    p.steps_per_second = (float)s->steps / seconds;
    // A second may pass with nothing drawn, for its steps are counted regardless; the mean is then
    // 0 instead of a division by zero.
    p.frame_ms_mean = s->intervals ? ms(s->interval_sum, frequency) / (float)s->intervals : 0.0f;
    p.frame_ms_worst = ms(s->interval_worst, frequency);
    p.busy_ms_mean = s->frames ? ms(s->busy_sum, frequency) / (float)s->frames : 0.0f;
    p.busy_ms_worst = ms(s->busy_worst, frequency);
    s->second_start = now;
    s->frames = s->steps = s->intervals = 0;
    s->interval_sum = s->interval_worst = s->busy_sum = s->busy_worst = 0;
}

void frame_stats_toggle() { frame_stats.shown = !frame_stats.shown; }

uint64_t frame_stats_digest(const FrameStatsState* stats) {
    if (!stats->shown) return 0;
    float figures[6] = {stats->published.frames_per_second, stats->published.frame_ms_mean,
                        stats->published.frame_ms_worst,    stats->published.busy_ms_mean,
                        stats->published.busy_ms_worst,     stats->published.steps_per_second};
    // Setting the lowest bit rules out 0. Only published figures are hashed, so a change in the
    // live counts alone does not alter the digest.
    return fnv1a_bytes(FNV1A_SHORT_BASIS, figures, sizeof figures) | 1;  // never 0: 0 is "not shown"
}

void frame_stats_text(const FrameStatsState* s, String* out) {
    const FrameSecond& p = s->published;
    string_format(out,
                  "%.0f fps   frame %.1f ms (worst %.1f)\n"
                  "busy %.1f ms (worst %.1f)   %.0f steps/s\n"
                  "entities %u   particles %u   decals %u\n"
                  "draw calls %u   quads %u",
                  p.frames_per_second, p.frame_ms_mean, p.frame_ms_worst, p.busy_ms_mean, p.busy_ms_worst,
                  p.steps_per_second, pool_alive(entity_pool), pool_alive(particle_pool), pool_alive(decal_pool),
                  renderer.last_frame.draw_calls, renderer.last_frame.quads);
}

void frame_stats_draw() {
    if (!frame_stats.shown || !ui.font) return;
    frame_stats_text(&frame_stats, &overlay_text);
    // The font is shared with the rest of the interface, so its size is put back after drawing.
    uint32_t kept_size = ui.font->current_size;
    font_set_size(ui.font, OVERLAY_FONT_SIZE);
    WideText wide = text_to_wide(overlay_text.c_str());
    float w = text_width(ui.font, wide, -1);
    float h = text_height(ui.font, overlay_text.c_str(), -1);
    float ascender = font_metrics(ui.font).ascender;
    float window_w, window_h;
    ui_window_size(&window_w, &window_h);
    // Three margins: two are the panel's padding, one the gap below it. In a 720-pixel window with
    // text 80 high, top is 616 and the 96-pixel panel ends at 712.
    float left = OVERLAY_MARGIN, top = window_h - 3 * OVERLAY_MARGIN - h;
    draw_rect(left, top, w + 2 * OVERLAY_MARGIN, h + 2 * OVERLAY_MARGIN, &PANEL_TINT);
    text_draw(ui.font, left + OVERLAY_MARGIN, top + OVERLAY_MARGIN + ascender, wide, &TEXT_COLOUR, false);  // first baseline
    free(wide);
    if (kept_size) font_set_size(ui.font, kept_size);
}
