#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/input.h"

namespace {
struct KeyboardFixture : ::testing::Test {
    uint8_t scancodes[SDL_NUM_SCANCODES] = {};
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
}

namespace {
// Taps arrive as SDL events pushed onto the real queue and drained as the main loop drains it;
// the state arrays given to the snapshot say what is still held when the step samples.
struct TapFixture : KeyboardFixture {
    void SetUp() override {
        KeyboardFixture::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    }
    void TearDown() override { SDL_Quit(); }
    static void push_key(Uint32 type) {
        SDL_Event e = {};
        e.type = type;
        e.key.keysym.scancode = SDL_SCANCODE_P;
        SDL_PushEvent(&e);
    }
    static void push_button(Uint32 type) {
        SDL_Event e = {};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&e);
    }
    static void drain() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) input_handle_event(e);
    }
};
}  // namespace

TEST_F(TapFixture, KeyTapInsideOneStepIsPressedOnceThenReleased) {
    struct { const char* name; int taps; } cases[] = {{"one tap", 1}, {"two taps", 2}};
    for (auto& c : cases) {
        memset(&Input, 0, sizeof Input);
        for (int i = 0; i < c.taps; i++) {
            push_key(SDL_KEYDOWN);
            push_key(SDL_KEYUP);
        }
        drain();
        step();  // already released when the step samples the keyboard
        EXPECT_TRUE(key_pressed(KEY_P)) << c.name;
        step();
        EXPECT_FALSE(key_down(KEY_P)) << c.name << ": the release is seen the step after";
        EXPECT_FALSE(key_pressed(KEY_P)) << c.name;
    }
}

TEST_F(TapFixture, HeldKeyIsPressedOnceThenDown) {
    push_key(SDL_KEYDOWN);
    drain();
    scancodes[SDL_SCANCODE_P] = 1;
    step();
    EXPECT_TRUE(key_pressed(KEY_P));
    for (int i = 0; i < 3; i++) {
        step();
        EXPECT_TRUE(key_down(KEY_P));
        EXPECT_FALSE(key_pressed(KEY_P));
    }
    push_key(SDL_KEYUP);
    drain();
    scancodes[SDL_SCANCODE_P] = 0;
    step();
    EXPECT_FALSE(key_down(KEY_P));
}

TEST_F(TapFixture, MouseClickInsideOneStepIsPressedOnceAndHeldClickDrags) {
    push_button(SDL_MOUSEBUTTONDOWN);
    push_button(SDL_MOUSEBUTTONUP);
    drain();
    step(0);
    EXPECT_TRUE(mouse_pressed(MOUSE_LEFT));
    EXPECT_FALSE(mouse_down(MOUSE_RIGHT));
    step(0);
    EXPECT_FALSE(mouse_down(MOUSE_LEFT));

    // A held button (a sweep) is pressed once and down for as long as the state says.
    push_button(SDL_MOUSEBUTTONDOWN);
    drain();
    step(SDL_BUTTON_LMASK);
    EXPECT_TRUE(mouse_pressed(MOUSE_LEFT));
    step(SDL_BUTTON_LMASK);
    EXPECT_TRUE(mouse_down(MOUSE_LEFT));
    EXPECT_FALSE(mouse_pressed(MOUSE_LEFT));
    step(0);
    EXPECT_FALSE(mouse_down(MOUSE_LEFT));
}

// Between two steps a player may let go and press again (a sweep that ends in a click on a
// button), or tap several times: every press is seen as a press, in order, one step each, and
// a mouse press is seen where it happened.
TEST_F(TapFixture, EveryPressBetweenTwoStepsIsSeenInOrder) {
    auto push_click = [](Uint32 type, int x, int y) {
        SDL_Event e = {};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    };
    // Held, then released and pressed again elsewhere before the next step.
    push_click(SDL_MOUSEBUTTONDOWN, 10, 20);
    drain();
    step(SDL_BUTTON_LMASK);
    ASSERT_TRUE(mouse_pressed(MOUSE_LEFT));
    step(SDL_BUTTON_LMASK);
    push_click(SDL_MOUSEBUTTONUP, 15, 20);
    push_click(SDL_MOUSEBUTTONDOWN, 300, 200);
    drain();
    step(SDL_BUTTON_LMASK);  // held again when the step samples
    EXPECT_FALSE(mouse_down(MOUSE_LEFT)) << "the release is seen";
    step(SDL_BUTTON_LMASK);
    EXPECT_TRUE(mouse_pressed(MOUSE_LEFT)) << "and then the new press";
    EXPECT_EQ(Input.mouse_x, 300.0f);
    EXPECT_EQ(Input.mouse_y, 200.0f);
    step(SDL_BUTTON_LMASK);
    EXPECT_TRUE(mouse_down(MOUSE_LEFT));
    EXPECT_EQ(Input.mouse_x, 10.0f) << "the live pointer once the queue is drained";
    step(0);

    // Three quick taps of a key and of the button, all between two steps.
    for (int i = 0; i < 3; i++) {
        push_key(SDL_KEYDOWN);
        push_key(SDL_KEYUP);
        push_click(SDL_MOUSEBUTTONDOWN, 50 + i, 60);
        push_click(SDL_MOUSEBUTTONUP, 50 + i, 60);
    }
    drain();
    int key_presses = 0, clicks = 0;
    std::vector<float> click_x;
    for (int i = 0; i < 8; i++) {
        step(0);
        key_presses += key_pressed(KEY_P);
        if (mouse_pressed(MOUSE_LEFT)) clicks++, click_x.push_back(Input.mouse_x);
    }
    EXPECT_EQ(key_presses, 3);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(click_x, (std::vector<float>{50, 51, 52})) << "in order";
    EXPECT_FALSE(key_down(KEY_P));
    EXPECT_EQ(Input.pending_count, 0);
}

TEST_F(KeyboardFixture, KeysFollowPhysicalPositionsAndNoneNeverDown) {
    struct { SDL_Scancode sc; Key key; } cases[] = {
        {SDL_SCANCODE_F1, KEY_F1}, {SDL_SCANCODE_F12, KEY_F12}, {SDL_SCANCODE_0, KEY_0},
        {SDL_SCANCODE_9, KEY_9},   {SDL_SCANCODE_Q, KEY_Q},     {SDL_SCANCODE_L, KEY_L},
        {SDL_SCANCODE_M, KEY_M},   {SDL_SCANCODE_GRAVE, KEY_GRAVE}, {SDL_SCANCODE_LEFT, KEY_LEFT},
        {SDL_SCANCODE_RALT, KEY_RALT},
    };
    for (auto& c : cases) {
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
    step(SDL_BUTTON_MMASK);
    EXPECT_FALSE(mouse_down(MOUSE_LEFT));
    EXPECT_TRUE(mouse_pressed(MOUSE_MIDDLE));
}

TEST(InputText, WholeEventDroppedWhenBufferWouldOverflow) {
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
