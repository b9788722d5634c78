// The field camera driven through the input snapshot, and the pointer through the last drawn
// frame.
#include <gtest/gtest.h>

#include "game/test_level_fixture.h"
#include "screens/field_camera.h"

namespace {

using FieldCamera = SmallGardenTest;

TEST_F(FieldCamera, CameraKeysPanAtTheSpeedOfTheZoomAndStopAtTheEdge) {
    struct Case {
        Key key;
        float dx, dy;
    };
    const Case cases[] = {{KEY_W, 0, -1}, {KEY_UP, 0, -1}, {KEY_S, 0, 1},    {KEY_DOWN, 0, 1},
                          {KEY_A, -1, 0}, {KEY_LEFT, -1, 0}, {KEY_D, 1, 0}, {KEY_RIGHT, 1, 0}};
    const float start = 768;  // the 6 x 6 field's centre
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        game.camera = Camera{{start, start}, {start, start}, 0.5f, 0.5f};
        input_step({.keys = {c.key}});
        // 2560 / 0.5 = 5120 units per second.
        EXPECT_FLOAT_EQ(game.camera.centre_target.x, start + c.dx * 5120 * DT);
        EXPECT_FLOAT_EQ(game.camera.centre_target.y, start + c.dy * 5120 * DT);
        // The centre eases 12 per second towards the target.
        EXPECT_FLOAT_EQ(game.camera.centre.x, start + c.dx * 5120 * DT * 12 * DT);
        for (int i = 0; i < 60; i++) input_step({.keys = {c.key}});
        EXPECT_EQ(game.camera.centre_target.x, c.dx < 0 ? 0.0f : c.dx > 0 ? 1536.0f : start);
        EXPECT_EQ(game.camera.centre_target.y, c.dy < 0 ? 0.0f : c.dy > 0 ? 1536.0f : start);
    }
    // Zoomed in fully the same key covers half the distance.
    game.camera = Camera{{start, start}, {start, start}, 1.0f, 1.0f};
    input_step({.keys = {KEY_D}});
    EXPECT_FLOAT_EQ(game.camera.centre_target.x, start + 2560 * DT);
}

TEST_F(FieldCamera, MiddleDragMovesTheFieldWithThePointer) {
    input_step({.buttons = BUTTON_MIDDLE, .dx = 10, .dy = -4});
    EXPECT_FLOAT_EQ(game.camera.centre_target.x, 768 - 20);
    EXPECT_FLOAT_EQ(game.camera.centre_target.y, 768 + 8);
    input_step({.dx = 10, .dy = -4});  // motion without the button does not drag
    EXPECT_FLOAT_EQ(game.camera.centre_target.x, 768 - 20);
}

TEST_F(FieldCamera, WheelAndQEZoomWithEasingAndClamps) {
    input_step({.wheel_y = 1});
    EXPECT_FLOAT_EQ(game.camera.zoom_target, 0.575f);
    EXPECT_FLOAT_EQ(game.camera.zoom, 0.5f + 0.075f * 12 * DT);
    input_step();
    EXPECT_FLOAT_EQ(game.camera.zoom_target, 0.575f);  // the wheel is cleared after each step

    game.camera.zoom_target = 0.5f;
    input_step({.keys = {KEY_Q}});
    EXPECT_FLOAT_EQ(game.camera.zoom_target, 0.465f);
    for (int i = 0; i < 100; i++) input_step({.keys = {KEY_Q}});
    EXPECT_EQ(game.camera.zoom_target, 0.25f);
    for (int i = 0; i < 100; i++) input_step({.keys = {KEY_E}});
    EXPECT_EQ(game.camera.zoom_target, 1.0f);
    input_step({.wheel_y = -20});
    EXPECT_EQ(game.camera.zoom_target, 0.25f);
    for (int i = 0; i < 300; i++) input_step();
    EXPECT_NEAR(game.camera.zoom, 0.25f, 1e-3f);
}

// The matrices the field drawing keeps: projection centred on the window, y down; view
// scale(zoom) x translate(-centre).
void keep_field_matrices(Vec2 centre, float zoom, float w, float h) {
    FieldView v = {};
    v.projection[0] = 2 / w;
    v.projection[5] = 2 / -h;
    v.projection[10] = -2;
    v.projection[14] = -1;
    v.projection[15] = 1;
    v.view[0] = zoom;
    v.view[5] = zoom;
    v.view[10] = 1;
    v.view[12] = -zoom * centre.x;
    v.view[13] = -zoom * centre.y;
    v.view[15] = 1;
    v.kept = true;
    field_view = v;
}

TEST_F(FieldCamera, PointerToWorldUsesTheLastDrawnFrame) {
    // Before any frame: the camera itself.
    Vec2 p = pointer_to_world_ex(740, 310, 1280, 720);
    EXPECT_FLOAT_EQ(p.x, 768 + 100 / 0.5f);
    EXPECT_FLOAT_EQ(p.y, 768 - 50 / 0.5f);

    keep_field_matrices(Vec2{1000, 500}, 0.25f, 1600, 900);
    game.camera.centre = Vec2{0, 0};  // moved since: the click lands where the player saw it
    struct Case {
        float mx, my;
    };
    for (Case c : {Case{800, 450}, Case{0, 0}, Case{1600, 900}, Case{123, 777}}) {
        Vec2 w = pointer_to_world_ex(c.mx, c.my, 1600, 900);
        EXPECT_NEAR(w.x, 1000 + (c.mx - 800) / 0.25f, 0.05f);
        EXPECT_NEAR(w.y, 500 + (c.my - 450) / 0.25f, 0.05f);
    }
}

}  // namespace
