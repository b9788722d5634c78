// Pad shaping above the raw snapshot: the radial dead zone and curve, who owns the pointer,
// which device prompts follow, the cursor's speed-up, tile snap and d-pad repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/step.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "support/pad_snapshot.h"

namespace {
// Checks the pad layer by feeding it made-up stick, button, key and mouse states. The stick,
// trigger and family functions are called directly, and the shaping results are worked out from
// pad_tuning, so retuning moves the expected values too. The fixture tests share the globals Input
// and Pad: step() samples keys and mouse and then the pad, after which a test reads Pad or calls
// pad_cursor_step(), which moves the cursor by what was sampled last. A change of stick or d-pad
// therefore needs its step() before the cursor call.
constexpr float DT = STEP_SECONDS;

// Input and Pad outlive a test, so both are cleared before each one. The scancode array keeps its
// values from step to step: a key set to 1 is held until the test sets it back to 0.
struct PadFixture : ::testing::Test {
    uint8_t scancodes[SDL_NUM_SCANCODES] = {};
    void SetUp() override {
        memset(&Input, 0, sizeof Input);
        Pad = PadState{};
    }
    void TearDown() override { Pad = PadState{}; }  // later tests start with the mouse leading
    // One step's snapshot: the pad as given, the mouse at (100, 200) moved by (dx, dy).
    void step(std::initializer_list<PadButton> held = {}, int16_t lx = 0, int16_t ly = 0, float dx = 0,
              uint32_t mouse_buttons = 0) {
        // The mouse's position is the same in every step and only its motion varies, so
        // pointer_x() reads 100 whenever the mouse leads.
        input_sample(scancodes, SDL_NUM_SCANCODES, 100, 200, dx, 0, mouse_buttons);
        pad_snapshot_step(held, lx, ly, DT);
    }
};

float length(PadVec v) { return sqrtf(v.x * v.x + v.y * v.y); }
}  // namespace

TEST(PadShaping, RadialDeadZoneThenCurve) {
    struct Case {
        int16_t x, y;
        float expected_length;
        const char* why;
    };
    const float dz = pad_tuning.stick_dead_zone;
    const int16_t inside = (int16_t)(32767 * dz * 0.9f);
    // The length here is 0.95 * 1.414 = 1.34 dead zones. With a dead zone of 0.2, say, that is
    // 0.269, and (0.269 - 0.2) / 0.8 = 0.086 goes into the curve.
    const int16_t diagonal = (int16_t)(32767 * dz * 0.95f);  // each axis inside, the length outside
    const float diagonal_length = (float)diagonal / 32767.0f * sqrtf(2.0f);
    // What lies beyond the dead zone is stretched to 0..1 before the exponent, so the output grows
    // from 0 at the zone's edge instead of jumping. 16384 / 32767 is a hair over 0.5, which the
    // tolerance takes in.
    const Case cases[] = {
        {0, 0, 0.0f, "rest"},
        {inside, 0, 0.0f, "inside the dead zone"},
        {32767, 0, 1.0f, "full right"},
        {-32768, 0, 1.0f, "full left"},
        {32767, 32767, 1.0f, "a corner is clamped to full, not sqrt 2"},
        {16384, 0, powf((0.5f - dz) / (1 - dz), pad_tuning.response_exponent), "half way, curved"},
        {diagonal, diagonal, powf((diagonal_length - dz) / (1 - dz), pad_tuning.response_exponent),
         "diagonal past a radial zone that axis zones would cut"},
    };
    for (const Case& c : cases) {
        PadVec v = pad_shape_stick(c.x, c.y);
        EXPECT_NEAR(length(v), c.expected_length, 1e-3f) << c.why;
        // The curve can bring a small push close to the tolerance, so a result of exactly 0 is
        // ruled out separately.
        if (c.expected_length > 0) {
            EXPECT_GT(length(v), 0.0f) << c.why;
        }
        if (c.expected_length > 0 && c.x == c.y) {
            EXPECT_NEAR(v.x, v.y, 1e-5f) << c.why << ": direction kept";
        }
    }
    EXPECT_EQ(pad_shape_trigger(0), 0.0f);
    EXPECT_EQ(pad_shape_trigger((int16_t)(32767 * pad_tuning.trigger_dead_zone * 0.5f)), 0.0f);
    EXPECT_NEAR(pad_shape_trigger(32767), 1.0f, 1e-5f);
}

TEST(PadShaping, FamiliesFromTheControllerType) {
    EXPECT_EQ(pad_family_of(SDL_CONTROLLER_TYPE_PS4), PAD_FAMILY_PLAYSTATION);
    EXPECT_EQ(pad_family_of(SDL_CONTROLLER_TYPE_PS5), PAD_FAMILY_PLAYSTATION);
    EXPECT_EQ(pad_family_of(SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO), PAD_FAMILY_NINTENDO);
    EXPECT_EQ(pad_family_of(SDL_CONTROLLER_TYPE_XBOXONE), PAD_FAMILY_XBOX);
    EXPECT_EQ(pad_family_of(SDL_CONTROLLER_TYPE_UNKNOWN), PAD_FAMILY_XBOX);
}

TEST_F(PadFixture, PadTakesThePointerWhereTheMouseLeftItAndTheMouseTakesItBack) {
    step();
    EXPECT_FALSE(Pad.owns_pointer);
    EXPECT_EQ(pointer_x(), 100.0f);
    step({}, 20000, 0);  // the stick alone takes it
    ASSERT_TRUE(Pad.owns_pointer);
    // The stick is pushed, yet the cursor still stands where the mouse was: step() hands the
    // pointer over without moving it.
    EXPECT_EQ(Pad.cursor_x, 100.0f);
    EXPECT_EQ(Pad.cursor_y, 200.0f);
    Pad.cursor_x = 300;
    EXPECT_EQ(pointer_x(), 300.0f);
    step();
    EXPECT_TRUE(Pad.owns_pointer) << "a still mouse leaves the pointer with the pad";
    step({}, 0, 0, 3.0f);
    EXPECT_FALSE(Pad.owns_pointer);
    EXPECT_EQ(pointer_x(), 100.0f);

    step({PAD_A});
    EXPECT_TRUE(pointer_pressed()) << "A is the pad's left press";
    // A is still down from the step before, so the click has to win against a held button.
    step({PAD_A}, 0, 0, 0, SDL_BUTTON_LMASK);
    EXPECT_FALSE(Pad.owns_pointer) << "a click hands the pointer back";
}

TEST_F(PadFixture, PromptsFollowPressesNotMouseMotion) {
    step({PAD_X});
    EXPECT_TRUE(Pad.last_input_pad);
    step({}, 0, 0, 5.0f);
    EXPECT_TRUE(Pad.last_input_pad) << "moving the mouse alone never switches the prompts";
    scancodes[SDL_SCANCODE_SPACE] = 1;
    step();
    EXPECT_FALSE(Pad.last_input_pad);
    // Released before the pad's turn, since the array would otherwise keep the key down in the
    // next step.
    scancodes[SDL_SCANCODE_SPACE] = 0;
    step({PAD_B});
    EXPECT_TRUE(Pad.last_input_pad);
    step({}, 0, 0, 0, SDL_BUTTON_LMASK);
    EXPECT_FALSE(Pad.last_input_pad) << "a click switches back";
}

TEST_F(PadFixture, CursorSpeedsUpWhenHeldAndSnapsToTheTileWhenReleased) {
    PadCursorHooks hooks = {[](PadVec) { return PadVec{400, 300}; }, nullptr};
    step({}, 32767, 0);
    Pad.cursor_x = 0;
    float first = 0, later = 0;
    for (int i = 0; i < 120; i++) {
        float before = Pad.cursor_x;
        // The bounds are far away so that the window's edge cannot cut the last, fastest move
        // short. The snap hook is set as well, but must not hold the cursor back while the stick
        // is pushed.
        pad_cursor_step(DT, 100000, 100000, hooks);
        if (i == 0) first = Pad.cursor_x - before;
        if (i == 119) later = Pad.cursor_x - before;
        step({}, 32767, 0);
    }
    EXPECT_NEAR(first, pad_tuning.cursor_speed * DT, 1.0f);
    EXPECT_NEAR(later, pad_tuning.cursor_fast_speed * DT, 1.0f);

    step();  // released: drifts to the snap point, never past it
    Pad.cursor_x = 380;
    Pad.cursor_y = 290;
    pad_cursor_step(DT, 2000, 2000, hooks);
    EXPECT_GT(Pad.cursor_x, 380.0f);
    EXPECT_LT(Pad.cursor_x, 400.0f);
    // No step() is needed in between: the last snapshot, with the stick at rest, serves all 120
    // calls.
    for (int i = 0; i < 120; i++) pad_cursor_step(DT, 2000, 2000, hooks);
    EXPECT_NEAR(Pad.cursor_x, 400.0f, 0.5f);
    EXPECT_NEAR(Pad.cursor_y, 300.0f, 0.5f);

    Pad.cursor_x = 5;  // and stays in the window
    step({}, -32767, 0);
    // Empty hooks must be accepted: there is then nothing to snap to.
    pad_cursor_step(DT, 2000, 2000, PadCursorHooks{});
    EXPECT_EQ(Pad.cursor_x, 0.0f);
}

TEST_F(PadFixture, HeldDpadStepsOnceThenRepeatsAfterTheDelay) {
    // Static so that the lambda can count without a capture; set to 0 here because a static keeps
    // its value if the test is repeated.
    static int steps;
    steps = 0;
    PadCursorHooks hooks = {nullptr, [](PadVec p, int32_t dx, int32_t) {
                                steps++;
                                return PadVec{p.x + 10.0f * (float)dx, p.y};
                            }};
    step({PAD_DPAD_RIGHT});
    Pad.cursor_x = 50;
    pad_cursor_step(DT, 2000, 2000, hooks);
    EXPECT_EQ(steps, 1);
    // Rounded down, and the loop runs two steps fewer: with the first press that makes delay_steps
    // - 1 held steps, one short of the delay.
    int delay_steps = (int)(pad_tuning.repeat_delay * STEPS_PER_SECOND);
    for (int i = 0; i < delay_steps - 2; i++) {
        step({PAD_DPAD_RIGHT});
        pad_cursor_step(DT, 2000, 2000, hooks);
    }
    EXPECT_EQ(steps, 1) << "no repeat before the delay";
    int interval_steps = (int)ceilf(pad_tuning.repeat_interval * STEPS_PER_SECOND);
    // Room for the first repeat and about three intervals. With a delay of 24 steps and an
    // interval of 6, 23 steps have passed and 20 more follow: repeats at 24, 30, 36 and 42 make 5
    // with the first press. Rounding may cost one, hence 4 or 5.
    for (int i = 0; i < 2 + 3 * interval_steps; i++) {
        step({PAD_DPAD_RIGHT});
        pad_cursor_step(DT, 2000, 2000, hooks);
    }
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 5);
    EXPECT_EQ(Pad.cursor_x, 50.0f + 10.0f * (float)steps);
}
