// Button prompts: the pad's pictures and a label each, in rows, only after a pad press.
#include "screens/prompts.h"

#include <cstdio>
#include <cstdlib>

#include "assets/assets.h"
#include "game/level.h"
#include "platform/pad.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/text.h"
#include "screens/game_screen.h"
#include "screens/ui.h"

// ---- constants ----

static constexpr float CELL = 64.0f;          // texture pixels per cell of the sheet
static constexpr float ICON_GAP = 4.0f;        // between a pair's pictures
static constexpr float LABEL_GAP = 8.0f;       // picture to label
static constexpr float ITEM_GAP = 28.0f;       // label to the next picture
static const Color LABEL_COLOUR = {1, 1, 1, 1};
static const Color SHADOW_COLOUR = {0, 0, 0, 0.8f};
static const char* const SHEET = "pad_buttons.png";

// What a button is called when its picture is missing, in PadButton order.
static const char* const BUTTON_NAMES[PAD_COUNT] = {
    "", "Up", "Right", "Down", "Left", "A", "B", "X", "Y", "LS", "RS", "LB", "RB", "Back", "Start",
};

// ---- state ----

PromptState prompts;

// ---- helpers ----

static Texture__Type* sheet() {
    if (prompts.sheet_missing) return nullptr;
    Texture__Type* t = load_texture(SHEET, nullptr, nullptr);
    if (!t) prompts.sheet_missing = true;
    return t;
}

// A length in window pixels at the game's own size, at the interface size in use.
static float px(float v) { return v * ui_size; }

static float text_w(const char* s) { return ui_text_width(s); }

static void text_at(const char* s, float x, float baseline) {
    ui_text_shadowed(s, x, baseline, px(2.0f), LABEL_COLOUR, SHADOW_COLOUR);
}

// One button: its picture, or its name in brackets without the sheet. Returns its width.
static float button_width(PadButton b) {
    return sheet() ? px(PROMPT_ICON) : text_w("[") + text_w(BUTTON_NAMES[b]) + text_w("]");
}

static void button_draw(PadButton b, float x, float y, float baseline) {
    if (Texture__Type* t = sheet()) {
        Rect source = prompt_cell(Pad.family, b);
        float k = px(PROMPT_ICON) / CELL;
        draw_texture_ex(t, x + px(PROMPT_ICON) / 2.0f, y, k, k, 0.0f, nullptr, &source, &ui_white);
        return;
    }
    char name[16];
    snprintf(name, sizeof name, "[%s]", BUTTON_NAMES[b]);
    text_at(name, x, baseline);
}

static float item_width(const PromptItem& item) {
    float w = button_width(item.button);
    if (item.second != PAD_NONE) w += px(ICON_GAP) + button_width(item.second);
    return w + px(LABEL_GAP) + text_w(item.label);
}

// ---- public calls ----

bool prompts_shown() { return Pad.last_input_pad && Input.controller != nullptr; }

Rect prompt_cell(int32_t family, PadButton b) {
    int32_t row = family >= 0 && family < PAD_FAMILY_COUNT ? family : PAD_FAMILY_XBOX;
    return Rect{CELL * (float)(b - PAD_DPAD_UP), CELL * (float)row, CELL, CELL};
}

float prompts_row_width(const PromptItem* items, int32_t count) {
    if (!ui.font || count <= 0) return 0.0f;
    font_set_size(ui.font, ui_text_size(PROMPT_FONT_SIZE));
    float total = px(ITEM_GAP) * (float)(count - 1);
    for (int32_t i = 0; i < count; i++) total += item_width(items[i]);
    return total;
}

void prompts_row_draw(const PromptItem* items, int32_t count, float centre_x, float y) {
    if (!prompts_shown() || !ui.font || count <= 0) return;
    float total = prompts_row_width(items, count);
    SizeMetrics m = font_metrics(ui.font);
    float baseline = y + (m.ascender + m.descender) / 2.0f;  // the label's middle on the pictures' middle
    float x = centre_x - total / 2.0f;
    for (int32_t i = 0; i < count; i++) {
        const PromptItem& item = items[i];
        button_draw(item.button, x, y, baseline);
        x += button_width(item.button);
        if (item.second != PAD_NONE) {
            x += px(ICON_GAP);
            button_draw(item.second, x, y, baseline);
            x += button_width(item.second);
        }
        x += px(LABEL_GAP);
        text_at(item.label, x, baseline);
        x += text_w(item.label) + px(ITEM_GAP);
    }
}

void prompts_field_draw() {
    static const PromptItem garden[] = {
        {PAD_A, PAD_NONE, "Place / buy"}, {PAD_B, PAD_NONE, "Drop"},  {PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER, "Shop"},
        {PAD_X, PAD_NONE, "Ring the bell"}, {PAD_Y, PAD_NONE, "Speed"}, {PAD_START, PAD_NONE, "Pause"},
    };
    float w, h;
    ui_window_size(&w, &h);
    // The bell rings only in the garden: in battle the row ends without it.
    int32_t count = game.phase == PHASE_GARDEN ? 6 : 5;
    if (count == 5) {
        static const PromptItem battle[] = {
            {PAD_A, PAD_NONE, "Place / buy"}, {PAD_B, PAD_NONE, "Drop"}, {PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER, "Shop"},
            {PAD_Y, PAD_NONE, "Speed"},       {PAD_START, PAD_NONE, "Pause"},
        };
        prompts_row_draw(battle, count, w / 2.0f, h - 0.6f * px(PROMPT_ICON));
        return;
    }
    prompts_row_draw(garden, count, w / 2.0f, h - 0.6f * px(PROMPT_ICON));
}

void prompts_overlay_draw() {
    static const PromptItem paused[] = {{PAD_A, PAD_NONE, "Select"}, {PAD_B, PAD_NONE, "Resume"}};
    static const PromptItem over[] = {{PAD_A, PAD_NONE, "Select"}};
    float w, h;
    ui_window_size(&w, &h);
    // The middle of the bottom band the overlay keeps black (its lowest 15 %).
    float y = 0.925f * h;
    if (game_screen.game_over) {
        // "Watch replay" and "Summary" sit in the band when offered: the prompt goes above them.
        if (game_over_replay_offered()) y = 0.85f * h - 0.6f * px(PROMPT_ICON);
        prompts_row_draw(over, 1, w / 2.0f, y);
    } else {
        prompts_row_draw(paused, 2, w / 2.0f, y);
    }
}

void prompts_menu_draw(bool can_go_back, bool book) {
    static const PromptItem items[] = {{PAD_A, PAD_NONE, "Select"}, {PAD_B, PAD_NONE, "Back"}};
    static const PromptItem book_items[] = {
        {PAD_LEFT_SHOULDER, PAD_RIGHT_SHOULDER, "Pages"}, {PAD_A, PAD_NONE, "Select"}, {PAD_B, PAD_NONE, "Back"}};
    const MenuFrame& f = menu_frame;
    float y = f.y + f.h - 0.6f * px(PROMPT_ICON);
    if (book) {
        float w = prompts_row_width(book_items, 3);
        prompts_row_draw(book_items, 3, f.x + f.w - 0.5f * px(PROMPT_ICON) - w / 2.0f, y);
        return;
    }
    prompts_row_draw(items, can_go_back ? 2 : 1, f.x + f.w / 2.0f, y);
}
