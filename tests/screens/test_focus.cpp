// The pad's focus over a page's controls, learnt from their click tests: screen order,
// moving and wrapping, A as a click on the focused control only, the first press only
// showing the focus, a new page starting at its first control, and the mouse taking over.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/step.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "render/frame.h"
#include "screens/focus.h"

namespace {
constexpr float DT = STEP_SECONDS;

// A page's controls as their click tests see them: left, top, right, bottom.
struct Control {
    float l, t, r, b;
};

struct FocusFixture : ::testing::Test {
    uint8_t scancodes[SDL_NUM_SCANCODES] = {};
    void SetUp() override {
        memset(&Input, 0, sizeof Input);
        Pad = PadState{};
        focus = FocusState{};
        focus_install();
    }
    void TearDown() override {
        Pad = PadState{};
        focus = FocusState{};
        ui_focus_hover_hook = nullptr;
        ui_focus_click_hook = nullptr;
    }
    // One step of a page: returns which controls clicked; `hovered` gets which look hovered.
    std::vector<bool> step(const std::vector<Control>& page, std::initializer_list<PadButton> held = {}, float mouse_dx = 0,
                           std::vector<bool>* hovered = nullptr) {
        input_sample(scancodes, SDL_NUM_SCANCODES, 5, 5, mouse_dx, 0, 0);
        memcpy(Input.pad_buttons_prev, Input.pad_buttons, sizeof Input.pad_buttons);
        memset(Input.pad_buttons, 0, sizeof Input.pad_buttons);
        for (PadButton b : held) Input.pad_buttons[b] = true;
        pad_step(DT);
        focus_begin_step(true, DT);
        std::vector<bool> clicked;
        for (const Control& c : page) clicked.push_back(ui_mouse_clicked_in(c.l, c.t, c.r, c.b));
        if (hovered) {
            hovered->clear();
            for (const Control& c : page) hovered->push_back(ui_mouse_in(c.l, c.t, c.r, c.b));
        }
        focus_end_step();
        return clicked;
    }
    void tap(const std::vector<Control>& page, PadButton b) {
        step(page, {b});
        step(page);
    }
    int focused_index(const std::vector<Control>& page) {
        for (size_t i = 0; i < page.size(); i++) {
            const Control& c = page[i];
            if (focus.has_focus && focus.focused.x == c.l && focus.focused.y == c.t) return (int)i;
        }
        return -1;
    }
};

// Called in this order (as a page might), laid out as: [back] top-left, two buttons in a
// column, a toggle right of the second button.
const std::vector<Control> PAGE = {
    {100, 300, 300, 340},  // 0 "Play"
    {100, 360, 300, 400},  // 1 "Credits"
    {0, 0, 64, 64},        // 2 back icon
    {400, 365, 464, 395},  // 3 toggle on the Credits row
};
}  // namespace

TEST(Focus, ScreenOrderIsRowsFromTheTopThenLeftToRight) {
    Rect rects[] = {{400, 365, 64, 30}, {100, 360, 200, 40}, {0, 0, 64, 64}, {100, 300, 200, 40}};
    focus_sort_screen_order(rects, 4);
    EXPECT_EQ(rects[0].x, 0.0f);
    EXPECT_EQ(rects[1].y, 300.0f);
    EXPECT_EQ(rects[2].x, 100.0f) << "the row's left control first";
    EXPECT_EQ(rects[3].x, 400.0f);

    // A tall corner area beside a column (the title page's store link) goes by its middle:
    // it never splits the column's buttons.
    Rect column[] = {{800, 480, 400, 280}, {550, 560, 180, 40}, {550, 500, 180, 40}, {550, 700, 180, 40}};
    focus_sort_screen_order(column, 4);
    EXPECT_EQ(column[0].y, 500.0f);
    EXPECT_EQ(column[1].y, 560.0f);
    EXPECT_EQ(column[2].x, 800.0f);
    EXPECT_EQ(column[3].y, 700.0f);
}

TEST_F(FocusFixture, PadMovesTheFocusInScreenOrderAndAClicksOnlyTheFocusedControl) {
    step(PAGE);
    EXPECT_EQ(focused_index(PAGE), 0) << "a page starts at its first control in call order";
    EXPECT_FALSE(focus.leads) << "no focus shown before the pad is used";

    std::vector<bool> hovered;
    auto clicked = step(PAGE, {PAD_A}, 0, &hovered);
    EXPECT_EQ(clicked, std::vector<bool>(4, false)) << "the press that shows the focus does not click";
    EXPECT_EQ(hovered, (std::vector<bool>{true, false, false, false}));
    step(PAGE);

    const int order[] = {1, 3, 2, 0, 1};  // down from Play: Credits, its row's toggle, wrap to back, Play
    for (int expected : order) {
        tap(PAGE, PAD_DPAD_DOWN);
        EXPECT_EQ(focused_index(PAGE), expected);
    }
    tap(PAGE, PAD_DPAD_UP);
    EXPECT_EQ(focused_index(PAGE), 0);
    clicked = step(PAGE, {PAD_A});
    EXPECT_EQ(clicked, (std::vector<bool>{true, false, false, false}));
    clicked = step(PAGE, {PAD_A});
    EXPECT_EQ(clicked, std::vector<bool>(4, false)) << "a held A clicks once";
}

TEST_F(FocusFixture, StickMovesWithRepeatsAndANewPageStartsAtItsFirstControl) {
    step(PAGE, {PAD_B});
    step(PAGE);
    ASSERT_TRUE(focus.leads);
    for (int i = 0; i < 2; i++) step(PAGE, {}, 0);
    // The stick held down: one move at once, more only after the repeat delay.
    Input.pad_axes[AXIS_LEFT_Y] = 32767;
    step(PAGE);
    EXPECT_EQ(focused_index(PAGE), 1);
    step(PAGE);
    EXPECT_EQ(focused_index(PAGE), 1);
    for (int i = 0; i < (int)(pad_tuning.repeat_delay * STEPS_PER_SECOND) + 2; i++) step(PAGE);
    EXPECT_NE(focused_index(PAGE), 1);
    Input.pad_axes[AXIS_LEFT_Y] = 0;

    const std::vector<Control> other = {{10, 10, 20, 20}, {10, 50, 20, 60}};
    step(other);
    step(other);
    EXPECT_EQ(focused_index(other), 0);
}

TEST_F(FocusFixture, TheMouseTakesOverAndClicksAsBefore) {
    tap(PAGE, PAD_DPAD_DOWN);
    ASSERT_TRUE(focus.leads);
    std::vector<bool> hovered;
    step(PAGE, {}, 4.0f, &hovered);  // the mouse at (5, 5): over the back icon
    EXPECT_FALSE(focus.leads);
    EXPECT_EQ(hovered, (std::vector<bool>{false, false, true, false}));
    auto clicked = step(PAGE, {PAD_A}, 0);
    EXPECT_EQ(clicked, std::vector<bool>(4, false)) << "A after the mouse only shows the focus again";
}
