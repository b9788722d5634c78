// The HUD read back from the offscreen frame: slot pictures cover exactly the squares that
// take the clicks, icons show locked, greyed and normal looks with prices only where they
// belong, the tooltip's box follows its lines, and the pause button lights where it clicks.
#include "screens/test_field_fixture.h"

namespace {

bool is_slot_picture(Pixel p) { return p == HUD_SLOT || p == HUD_GREYED || p == HUD_LOCKED; }

class Hud : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        use_screen_space();
    }
    // Moves the window-pixel view left by dx, so slots past the test frame's right edge show.
    static void shift_view(float dx) { renderer.view[12] = -dx; }
    bool hovers_a_slot(float x, float y) {
        sample_input({.mouse_x = x, .mouse_y = y});
        player_input_step(DT);
        return game.hovered_tool != -1;
    }
};

TEST_F(Hud, SlotPicturesCoverExactlyTheSquaresThatTakeTheClicks) {
    draw_shop_bar();
    std::vector<Pixel> frame = read_frame();
    // Along a row through the slots, and down a column through slot 0 clear of its price.
    for (int x = 0; x < W; x++)
        EXPECT_EQ(is_slot_picture(frame[50 * W + x]), hovers_a_slot(x + 0.5f, 50.5f)) << "x = " << x;
    for (int y = 0; y < 120; y++)
        EXPECT_EQ(is_slot_picture(frame[y * W + 70]), hovers_a_slot(70.5f, y + 0.5f)) << "y = " << y;
}

TEST_F(Hud, SlotIconsShowLockedGreyedOrNormalWithPricesOnlyWhereTheyBelong) {
    struct Case {
        const char* what;
        int32_t slot, money, waves_completed, phase;
        Pixel icon;
        bool price;
    };
    const Case cases[] = {
        {"daisy, affordable", TOOL_DAISY, 750, 0, PHASE_GARDEN, HUD_SLOT, true},
        {"daisy, too dear", TOOL_DAISY, 50, 0, PHASE_GARDEN, HUD_GREYED, true},
        {"bramble before wave 1 is won", TOOL_BRAMBLE, 750, 0, PHASE_GARDEN, HUD_LOCKED, false},
        {"bramble after wave 1", TOOL_BRAMBLE, 750, 1, PHASE_GARDEN, HUD_SLOT, true},
        {"insta-grow locked even when affordable", TOOL_INSTA_GROW, 5000, 16, PHASE_GARDEN, HUD_LOCKED, false},
        {"shovel: free, no price", TOOL_SHOVEL, 0, 0, PHASE_GARDEN, HUD_SLOT, false},
        {"bell in the garden", TOOL_SUMMONING_BELL, 750, 0, PHASE_GARDEN, HUD_SLOT, false},
        {"bell during a battle, money to spare", TOOL_SUMMONING_BELL, 750, 0, PHASE_BATTLE, HUD_GREYED, false},
    };
    for (const Case& c : cases) {
        clear_frame();
        game.money = c.money;
        game.waves_completed = c.waves_completed;
        game.phase = c.phase;
        Rect square = shop_slot_rect(c.slot);
        float shift = square.x > 300 ? square.x - 300 : 0;
        shift_view(shift);
        draw_shop_bar();
        std::vector<Pixel> frame = read_frame();
        int cx = (int)(square.x + 32 - shift), cy = (int)(square.y + 32);
        EXPECT_EQ(frame[cy * W + cx], c.icon) << c.what;
        // The price's lowest rows lie under the square, at its baseline 87.2.
        int lit = 0;
        for (int y = 84; y < 88; y++)
            for (int x = cx - 32; x < cx + 24; x++) lit += frame[y * W + x].r > 60;
        EXPECT_EQ(lit > 0, c.price) << c.what;
    }
}

TEST_F(Hud, TooltipBoxGrowsWithTheLinesItShows) {
    game.waves_completed = 5;  // the hedge wall is unlocked, the missile bell not
    Vec2 daisy = shop_tooltip_size(TOOL_DAISY);
    Vec2 hedge = shop_tooltip_size(TOOL_HEDGE_WALL);  // a description with two line breaks
    Vec2 shovel = shop_tooltip_size(TOOL_SHOVEL);     // costs nothing
    Vec2 locked = shop_tooltip_size(TOOL_MISSILE_BELL);

    font_set_size(ui.font, 20);
    SizeMetrics m = font_metrics(ui.font);
    float lh = m.ascender - m.descender, line = text_height(ui.font, "X", -1), margin = 10;
    EXPECT_FLOAT_EQ(hedge.y - daisy.y, 2 * line);     // three description lines instead of one
    EXPECT_FLOAT_EQ(daisy.y - shovel.y, lh + margin);  // no cost line for a free tool
    EXPECT_FLOAT_EQ(locked.y, line + margin + lh + 2 * margin);

    WideText unlock = text_to_wide("Unlocks After Wave 10");
    EXPECT_FLOAT_EQ(locked.x, text_width(ui.font, unlock, -1) + 2 * margin);
    free(unlock);
}

TEST_F(Hud, TooltipShowsForTheHoveredSlotOnlyWhileNothingIsHeld) {
    Input.mouse_x = 51;
    Input.mouse_y = 51;
    game.hovered_tool = TOOL_DAISY;
    Vec2 size = shop_tooltip_size(TOOL_DAISY);
    ASSERT_GT(size.x, 64);
    ASSERT_GT(size.y, 64);
    // The filled middle of the frame: anchored 32 right and below the mouse, inside its corners.
    auto dark_in_middle = [&] {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        hud_draw();
        std::vector<Pixel> frame = read_frame();
        int dark = 0, total = 0;
        for (int y = 51 + 64; y < 51 + 32 + (int)size.y - 32; y++)
            for (int x = 51 + 64; x < 51 + 32 + (int)size.x - 32; x++, total++) {
                const Pixel& p = frame[y * W + x];
                dark += p.r < 100 && p.g < 100 && p.b < 100;
            }
        return (float)dark / (float)total;
    };
    EXPECT_GT(dark_in_middle(), 0.5f);
    game.selected_tool = TOOL_HEDGE_WALL;
    game.waves_completed = 5;
    EXPECT_LT(dark_in_middle(), 0.05f);
}

TEST_F(Hud, PauseButtonLightsAndClicksOnTheSameSquare) {
    // The pause square: centre (640 - 38.4, 38.4), 64 wide, half-open.
    struct Case {
        float x;
        bool inside;
    };
    const Case cases[] = {{569.5f, false}, {569.6f, true}, {633.5f, true}, {633.7f, false}};
    for (const Case& c : cases) {
        game_screen.paused = false;
        step({.mouse_x = c.x, .mouse_y = 38.4f});
        clear_frame();
        hud_draw();
        EXPECT_EQ(pixel(601, 38), c.inside ? HUD_ICON_ALT : HUD_ICON) << "x = " << c.x;
        step({.mouse_x = c.x, .mouse_y = 38.4f, .buttons = BUTTON_LEFT});
        EXPECT_EQ(game_screen.paused, c.inside) << "x = " << c.x;
    }
}

}  // namespace
