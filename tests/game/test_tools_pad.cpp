// The field by pad: the same actions mouse play makes (so a run played by pad replays the
// same), shoulders through the slots that can be chosen, B to drop, X for the bell in the
// garden only, held A sweeping, and the cursor moving and snapping on the field.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/pad.h"
#include "support/pad_snapshot.h"
#include "test_level_fixture.h"

namespace {

class PadField : public GardenTest {
protected:
    void SetUp() override {
        GardenTest::SetUp();
        Pad = PadState{};
    }
    void TearDown() override {
        Pad = PadState{};
        GardenTest::TearDown();
    }
    // One input step with the pad as given; the mouse rests at the window's centre.
    void pad_step_with(std::initializer_list<PadButton> held, int16_t lx = 0, int16_t ly = 0) {
        sample_input({});
        pad_snapshot_step(held, lx, ly, DT);
        cursor_reset();
        player_input(DT);
    }
    void pad_tap(PadButton b) {
        pad_step_with({b});
        pad_step_with({});
    }
    void put_cursor(Vec2 p) {
        pad_step_with({PAD_LEFT_STICK});  // takes the pointer
        pad_step_with({});
        Pad.cursor_x = p.x;
        Pad.cursor_y = p.y;
    }
};

bool same_actions(const StepActions& a, const StepActions& b) {
    return a.slots == b.slots && a.use == b.use && a.drop == b.drop && a.sweep == b.sweep && a.use_at.x == b.use_at.x &&
           a.use_at.y == b.use_at.y && a.sweep_at.x == b.sweep_at.x && a.sweep_at.y == b.sweep_at.y;
}

}  // namespace

TEST_F(PadField, PadPlacesWithTheSameActionsAsTheMouse) {
    Vec2 p = window_point_of_tile(3, 8);  // below the home tree, clear of the HUD
    input_step({.keys = {KEY_1}});
    input_step();
    input_step({.mouse_x = p.x, .mouse_y = p.y, .buttons = BUTTON_LEFT});
    StepActions by_mouse = step_actions;
    ASSERT_TRUE(by_mouse.use);
    input_step({.mouse_x = p.x, .mouse_y = p.y});
    ASSERT_EQ(count_category(CAT_PLANT), 1);

    restart_on({"gggggggggggg", "gggggggggggg", "gggggggggggg", "gggggggggggg", "gggggggggggg", "gggggggggggg",
                "gggggggggggg", "gggggggggggg", "gggggggggggg", "gggggggggggg", "gggggggggggg", "gggggggggggg"});
    pad_tap(PAD_RIGHT_SHOULDER);
    ASSERT_EQ(game.selected_tool, TOOL_DAISY) << "RB from nothing: the first slot";
    put_cursor(p);
    pad_step_with({PAD_A});
    EXPECT_TRUE(same_actions(step_actions, by_mouse));
    pad_step_with({PAD_A});
    EXPECT_TRUE(step_actions.sweep && !step_actions.use) << "held A sweeps, one use per press";
    EXPECT_EQ(count_category(CAT_PLANT), 1);
}

TEST_F(PadField, ShouldersPickTheSlotsThatCanBeChosenAndBDrops) {
    game.money = 200;  // daisy, bramble, missile bell's price; hedge wall too dear
    game.waves_completed = 10;
    struct Case {
        PadButton button;
        int32_t expected;
    };
    const Case cases[] = {
        {PAD_RIGHT_SHOULDER, TOOL_DAISY},          {PAD_RIGHT_SHOULDER, TOOL_BRAMBLE},
        {PAD_RIGHT_SHOULDER, TOOL_MISSILE_BELL},   // the hedge wall costs 250: skipped
        {PAD_RIGHT_SHOULDER, TOOL_SHOVEL},         // rocket, fertilizer, insta-grow locked or dear
        {PAD_RIGHT_SHOULDER, TOOL_SUMMONING_BELL}, {PAD_RIGHT_SHOULDER, TOOL_DAISY},  // round again
        {PAD_LEFT_SHOULDER, TOOL_SUMMONING_BELL},
    };
    for (const Case& c : cases) {
        pad_tap(c.button);
        EXPECT_EQ(game.selected_tool, c.expected);
    }
    pad_tap(PAD_B);
    EXPECT_EQ(game.selected_tool, -1);
    pad_tap(PAD_LEFT_SHOULDER);
    EXPECT_EQ(game.selected_tool, TOOL_SUMMONING_BELL) << "LB from nothing: the last slot";
}

TEST_F(PadField, XRingsTheBellInTheGardenOnly) {
    pad_tap(PAD_RIGHT_SHOULDER);  // a daisy in hand: X still rings
    pad_step_with({PAD_X});
    EXPECT_LE(game.garden_timer, 0.0f);
    EXPECT_EQ(game.selected_tool, TOOL_SUMMONING_BELL);
    StepActions rung = step_actions;
    EXPECT_TRUE(rung.use && (rung.slots & (1u << TOOL_SUMMONING_BELL)));

    game.phase = PHASE_BATTLE;
    game.garden_timer = 50;
    pad_step_with({});
    pad_step_with({PAD_X});
    EXPECT_EQ(step_actions.slots, 0u);
    EXPECT_FALSE(step_actions.use) << "in battle X does nothing";
}

TEST_F(PadField, StickMovesTheCursorAndItSettlesOnATileCentre) {
    Vec2 start = window_point_of_tile(3, 8);
    put_cursor(Vec2{start.x + 7, start.y - 5});
    for (int i = 0; i < 20; i++) pad_step_with({}, 32767, 0);
    EXPECT_GT(Pad.cursor_x, start.x + 100) << "the stick moved it right";
    for (int i = 0; i < 180; i++) pad_step_with({});
    Vec2 world = pointer_to_world(Pad.cursor_x, Pad.cursor_y);
    float fx = world.x / TILE_UNITS - floorf(world.x / TILE_UNITS), fy = world.y / TILE_UNITS - floorf(world.y / TILE_UNITS);
    EXPECT_NEAR(fx, 0.5f, 0.01f) << "at rest the cursor sits on a tile's centre";
    EXPECT_NEAR(fy, 0.5f, 0.01f);

    Vec2 before = pointer_to_world(Pad.cursor_x, Pad.cursor_y);
    pad_tap(PAD_DPAD_UP);
    Vec2 after = pointer_to_world(Pad.cursor_x, Pad.cursor_y);
    EXPECT_NEAR(before.y - after.y, TILE_UNITS, 1.0f) << "the d-pad moves one tile";
    EXPECT_NEAR(after.x, before.x, 1.0f);
}
