/*
 * Checks how raw keyboard, mouse, text and wheel input becomes per-step state in the global Input.
 * The key and mouse tests edit a scancode array or pass a button mask, take a sample through
 * step(), then query the result. A press is judged against the sample before it, so the order of
 * the steps matters. Text and wheel events bypass sampling and last until input_end_step().
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/input.h"

namespace {
struct KeyboardFixture : ::testing::Test {
    // Kept between steps: a key set here stays held in each later sample until the test clears its
    // entry.
    uint8_t scancodes[SDL_NUM_SCANCODES] = {};
    // Input outlives each test, so a key left down by an earlier one could hide the first press
    // here.
    void SetUp() override { memset(&Input, 0, sizeof Input); }
    void step(uint32_t buttons = 0, float dx = 0) { input_sample(scancodes, SDL_NUM_SCANCODES, 10, 20, dx, 0, buttons); }
};
}  // namespace

TEST_F(KeyboardFixture, PressedOnlyOnFirstStepHeld) {
    scancodes[SDL_SCANCODE_P] = 1;
    step();
    EXPECT_TRUE(key_pressed(KEY_P));
    EXPECT_TRUE(key_down(KEY_P));
    for (int i = 0; i < 5; i++) {
        step();
        EXPECT_FALSE(key_pressed(KEY_P));
        EXPECT_TRUE(key_down(KEY_P));
    }
    scancodes[SDL_SCANCODE_P] = 0;
    step();
    EXPECT_FALSE(key_down(KEY_P));
    // A press and release between two steps is never seen: the state array is what counts.
    scancodes[SDL_SCANCODE_P] = 1;
    scancodes[SDL_SCANCODE_P] = 0;
    step();
    EXPECT_FALSE(key_pressed(KEY_P));
}

TEST_F(KeyboardFixture, KeysFollowPhysicalPositionsAndNoneNeverDown) {
    struct { SDL_Scancode sc; Key key; } cases[] = {
        {SDL_SCANCODE_F1, KEY_F1}, {SDL_SCANCODE_F12, KEY_F12}, {SDL_SCANCODE_0, KEY_0},
        {SDL_SCANCODE_9, KEY_9},   {SDL_SCANCODE_Q, KEY_Q},     {SDL_SCANCODE_L, KEY_L},
        {SDL_SCANCODE_M, KEY_M},   {SDL_SCANCODE_GRAVE, KEY_GRAVE}, {SDL_SCANCODE_LEFT, KEY_LEFT},
        {SDL_SCANCODE_RALT, KEY_RALT},
    };
    for (auto& c : cases) {
        // Releases the previous case's key, which would otherwise still read as down and fail the
        // comparison for its k.
        memset(scancodes, 0, sizeof scancodes);
        scancodes[0] = 1;  // scancode 0 held must not show up as KEY_NONE
        scancodes[c.sc] = 1;
        step();
        for (int k = 0; k < KEY_COUNT; k++) EXPECT_EQ(key_down((Key)k), k == c.key) << "scancode " << c.sc << " key " << k;
    }
}

TEST_F(KeyboardFixture, MouseButtonsMapSdlMaskBits) {
    step(SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, 3.0f);
    EXPECT_TRUE(mouse_pressed(MOUSE_LEFT));
    EXPECT_FALSE(mouse_down(MOUSE_MIDDLE));
    EXPECT_TRUE(mouse_pressed(MOUSE_RIGHT));
    EXPECT_FALSE(mouse_down(MOUSE_NONE));
    EXPECT_EQ(Input.mouse_dx, 3.0f);
    EXPECT_EQ(Input.mouse_x, 10.0f);
    // The mask is the whole button state, not a change: leaving out the left bit releases that
    // button.
    step(SDL_BUTTON_MMASK);
    EXPECT_FALSE(mouse_down(MOUSE_LEFT));
    EXPECT_TRUE(mouse_pressed(MOUSE_MIDDLE));
}

TEST(InputText, WholeEventDroppedWhenBufferWouldOverflow) {
    // No fixture here, so the test must empty the text buffer itself for the lengths below to
    // hold.
    memset(&Input, 0, sizeof Input);
    std::string head(250, 'a');
    input_add_text(head.c_str());
    input_add_text("0123456789");  // 260 would not fit: dropped whole
    EXPECT_EQ(strlen(Input.text), 250u);
    input_add_text("bcdef");  // 255 fits with the terminator
    EXPECT_EQ(strlen(Input.text), 255u);
    EXPECT_STREQ(Input.text + 250, "bcdef");
    input_set_wheel(1, 2);
    input_set_wheel(0, -3);  // a later wheel event replaces, never sums
    EXPECT_EQ(Input.wheel_x, 0.0f);
    EXPECT_EQ(Input.wheel_y, -3.0f);
    input_end_step();
    EXPECT_EQ(Input.text[0], 0);
    EXPECT_EQ(Input.wheel_y, 0.0f);
}
