// Tools and the shop, driven through the input snapshot.
#include <gtest/gtest.h>

#include "game/replay.h"
#include "game/run_state.h"
#include "render/frame.h"
#include "test_level_fixture.h"

namespace {

// Drives the tools as a player would, through keys and clicks fed to input_step, and reads the
// outcome from game and the entity pool. Tests that set selected_tool, money or waves_completed
// directly do so to skip the shop and reach the rule they are about.
class Tools : public SmallGardenTest {
protected:
    // The second, empty step lets the key go, so a later press_key of the same key counts as a new
    // press.
    void press_key(Key k) {
        input_step({.keys = {k}});
        input_step();
    }
    // Asks for a plant in a tiny box at the tile's centre, so a plant on a neighbouring tile is
    // not found. Callers pass the result to entity_get, which gives null when the tile is empty.
    int64_t plant_at(int32_t col, int32_t row) {
        return entity_query_box(TILE_UNITS * col + 128.0f, TILE_UNITS * row + 128.0f, 1, 1, CAT_PLANT);
    }
    // Puts the plant there without a tool, money or any placement check. Stage, timers and tile
    // are then the test's own business.
    int64_t spawn_plant(int32_t kind, int32_t col, int32_t row) {
        return (int64_t)entity_spawn(kind, TILE_UNITS * col + 128.0f, TILE_UNITS * row + 128.0f, 0);
    }
    void unlock_everything() { game.waves_completed = 20; }
};

TEST_F(Tools, HedgeWallIsPlantedWhileTheMoneyCoversAnother) {
    struct Case {
        int32_t money;
        int planted;
        int32_t money_after;
    };
    // A hedge wall costs 250. 750 pays for exactly three, and 260 for one, leaving 10; in both
    // cases the tool is dropped as soon as the rest no longer covers another.
    const Case cases[] = {{750, 3, 0}, {260, 1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        // A fresh run for each case removes the walls of the one before. It also makes a new home
        // tree, so home_tree has to be taken again, and the waves and money must be set after it.
        home_tree = game_start();
        game.waves_completed = 5;
        game.money = game.money_display = c.money;
        press_key(KEY_3);
        ASSERT_EQ(game.selected_tool, TOOL_HEDGE_WALL);
        for (int32_t col = 1; col <= 4; col++) click_tile(col, 5);  // a fourth click finds no tool
        int planted = 0;
        for (int32_t col = 1; col <= 4; col++) {
            const Entity* plant = entity_get(plant_at(col, 5));
            // Empty tiles are expected here, since more tiles are clicked than the money covers.
            // The count after the loop is what must match.
            if (!plant) continue;
            planted++;
            EXPECT_EQ(plant->kind, ENTITY_HEDGE_WALL);
            EXPECT_EQ(plant->position.x, TILE_UNITS * col + 128.0f);  // the tile's centre
            EXPECT_EQ(plant->position.y, TILE_UNITS * 5 + 128.0f);
        }
        EXPECT_EQ(planted, c.planted);
        EXPECT_EQ(game.money, c.money_after);
        EXPECT_EQ(game.selected_tool, -1);
    }
}

TEST_F(Tools, RefusedPlacementsCostNothing) {
    // Occupies the tile for the first case. It is spawned before the plants are counted, so the
    // count includes it.
    spawn_plant(ENTITY_DAISY, 0, 3);
    game.selected_tool = TOOL_DAISY;
    struct Case {
        const char* what;
        int32_t col, row;
    };
    const Case cases[] = {
        {"covered by a plant", 0, 3}, {"dirt", 5, 1},          {"no picture", 5, 2},
        {"home tree", 2, 2},          {"tree's box edge", 4, 4}, {"left of the field", -1, 3},
        {"below the field", 2, 6},
    };
    int plants = count_category(CAT_PLANT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asks the rule and then makes the real click, so that the preview and the placement are
        // held to the same answer.
        EXPECT_FALSE(can_place(c.col, c.row));
        click_tile(c.col, c.row);
        EXPECT_EQ(game.money, 750);
        EXPECT_EQ(count_category(CAT_PLANT), plants);
        EXPECT_EQ(game.selected_tool, TOOL_DAISY);
    }
    // The tile is free and accepts a daisy, so the two refusals that follow come from what is in
    // hand and not from the place.
    EXPECT_TRUE(can_place(0, 4));
    game.selected_tool = TOOL_SHOVEL;  // items place nothing
    EXPECT_FALSE(can_place(0, 4));
    game.selected_tool = -1;
    EXPECT_FALSE(can_place(0, 4));
}

TEST_F(Tools, ShovelRefundsHalfThePlantsPrice) {
    struct Case {
        int32_t kind;
        int32_t refund;
    };
    // For example, a hedge wall bought for 250 gives back 125.
    const Case cases[] = {{ENTITY_DAISY, 50},       {ENTITY_BRAMBLE, 37},      {ENTITY_HEDGE_WALL, 125},
                          {ENTITY_BELL_PLANT, 75},  {ENTITY_ROCKET_PLANT, 150}};
    press_key(KEY_8);
    ASSERT_EQ(game.selected_tool, TOOL_SHOVEL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int64_t plant = spawn_plant(c.kind, 0, 4);
        entity_get(plant)->growth_stage = entity_stage_count(c.kind);  // fully grown
        // Refunds add up over the cases, so each one is measured against the money just before its
        // own click.
        int32_t money = game.money;
        click_tile(0, 4);
        EXPECT_EQ(game.money - money, c.refund);
        const Entity* left = entity_get(plant);
        // Whether the plant is already gone or still dying depends on its having a dead clip, so
        // both are accepted.
        EXPECT_TRUE(!left || left->state == STATE_DEAD);
        // A plant still playing its death is not paid for twice.
        if (left) {
            click_tile(0, 4);
            EXPECT_EQ(game.money - money, c.refund);
            // Frees the tile, which the next case uses for its own plant.
            entity_release(plant);
        }
        EXPECT_EQ(game.selected_tool, TOOL_SHOVEL);  // the shovel costs nothing and stays
    }
    // Nothing under the shovel: nothing happens.
    int32_t money = game.money;
    // The last case left this tile empty, either by the click itself or by the release above.
    click_tile(0, 4);
    EXPECT_EQ(game.money, money);
}

TEST_F(Tools, FertilizerByKindAndStage) {
    game.waves_completed = 12;
    struct Case {
        const char* what;
        int32_t kind;
        bool fully_grown;
        int32_t stage;  // when not fully grown
        float fertilizer_timer;
        bool takes;
    };
    // Daisies and bell plants take fertilizer only when fully grown; brambles, hedge walls and
    // rocket plants take it at the stages tried here. A timer above 0 refuses a second dose, while
    // one that ran out slightly below 0 counts as empty.
    const Case cases[] = {
        {"daisy at stage 1", ENTITY_DAISY, false, 1, 0, false},
        {"grown daisy", ENTITY_DAISY, true, 0, 0, true},
        {"bramble at stage 0", ENTITY_BRAMBLE, false, 0, 0, true},
        {"hedge at stage 0", ENTITY_HEDGE_WALL, false, 0, 0, true},
        {"rocket plant at stage 2", ENTITY_ROCKET_PLANT, false, 2, 0, true},
        {"bell plant at stage 0", ENTITY_BELL_PLANT, false, 0, 0, false},
        {"grown bell plant", ENTITY_BELL_PLANT, true, 0, 0, true},
        {"bramble still fertilized", ENTITY_BRAMBLE, false, 0, 5, false},
        {"bramble whose fertilizer ran out", ENTITY_BRAMBLE, false, 0, -0.01f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case plants on the same tile, so the previous plant has to go first.
        entities_clear();
        game.money = 750;
        game.selected_tool = TOOL_FERTILIZER;
        int64_t index = spawn_plant(c.kind, 0, 4);
        Entity* plant = entity_get(index);
        // A growth_stage equal to the stage count means fully grown; the table's stage is used
        // only when fully_grown is false.
        plant->growth_stage = c.fully_grown ? entity_stage_count(c.kind) : c.stage;
        plant->fertilizer_timer = c.fertilizer_timer;
        // The centre of tile (0, 4) in world units, the same point that click_tile aims at below.
        float x = 128, y = 4 * 256 + 128;
        EXPECT_EQ(can_fertilize(x, y), c.takes);
        click_tile(0, 4);
        // Fetched again by index, so the checks do not rest on a pointer taken before the step.
        plant = entity_get(index);
        if (c.takes) {
            EXPECT_EQ(plant->fertilizer_timer, 210.0f);
            EXPECT_FLOAT_EQ(plant->pop, 0.1f);
            EXPECT_EQ(game.money, 750 - 225);
            EXPECT_EQ(game.selected_tool, TOOL_FERTILIZER);  // 525 still covers another
        } else {
            // The old timer must survive a refused click: the bramble with 5 s left keeps exactly
            // those 5 s.
            EXPECT_EQ(plant->fertilizer_timer, c.fertilizer_timer);
            EXPECT_EQ(game.money, 750);
        }
    }
    // Only with the fertilizer in hand.
    game.selected_tool = TOOL_SHOVEL;
    EXPECT_FALSE(can_fertilize(128, 4 * 256 + 128));
}

TEST_F(Tools, InstaGrowOnlyOnAPlantStillGrowing) {
    game.waves_completed = 17;
    // Enough for two at 400 each: 600 remains after the first, which is why the tool stays in hand
    // at the end.
    game.money = 1000;
    int64_t young = spawn_plant(ENTITY_ROCKET_PLANT, 0, 4);
    int64_t grown = spawn_plant(ENTITY_DAISY, 0, 3);
    entity_get(grown)->growth_stage = entity_stage_count(ENTITY_DAISY);
    press_key(KEY_7);
    ASSERT_EQ(game.selected_tool, TOOL_INSTA_GROW);
    // The grown daisy is tried first. Its refusal must leave the money and the tool untouched for
    // the valid click that follows.
    EXPECT_FALSE(can_insta_grow(128, 3 * 256 + 128));
    click_tile(0, 3);
    EXPECT_EQ(game.money, 1000);
    EXPECT_TRUE(can_insta_grow(128, 4 * 256 + 128));
    click_tile(0, 4);
    // The tool does not set the stage itself. It pushes the timer past every stage's time and
    // leaves the growing to the entity step, so a rocket plant at stage 0 needs four steps.
    EXPECT_EQ(entity_get(young)->growth_timer, 9999.0f);
    EXPECT_FLOAT_EQ(entity_get(young)->pop, 0.6f);
    EXPECT_EQ(game.money, 600);
    EXPECT_EQ(game.selected_tool, TOOL_INSTA_GROW);
    // The entity step then raises it one stage per step until fully grown.
    for (int i = 0; i < 4; i++) entity_step_all(DT);
    EXPECT_TRUE(plant_fully_grown(entity_get(young)));
}

TEST_F(Tools, SummoningBellStartsTheBattleInTheSameStepAndCannotBeHeldInBattle) {
    press_key(KEY_9);
    ASSERT_EQ(game.selected_tool, TOOL_SUMMONING_BELL);
    Vec2 p = window_point_of_tile(0, 4);
    // A whole game_step and not just input_step, because the phase change is made after the input
    // and must be visible within this same step. The bell is free, so the money stays at 750.
    game_step({.mouse_x = p.x, .mouse_y = p.y, .buttons = BUTTON_LEFT});
    EXPECT_EQ(game.phase, PHASE_BATTLE);
    EXPECT_EQ(game.wave_number, 1);
    EXPECT_EQ(game.money, 750);
    EXPECT_EQ(game.selected_tool, TOOL_SUMMONING_BELL);  // dropped by the next step
    game_step({.mouse_x = p.x, .mouse_y = p.y});
    EXPECT_EQ(game.selected_tool, -1);

    press_key(KEY_9);
    EXPECT_EQ(game.selected_tool, -1);
    Rect slot = shop_slot_rect(TOOL_SUMMONING_BELL);
    // One unit inside the slot's corner. The slot must refuse the bell during battle just as the
    // key did.
    input_step({.mouse_x = slot.x + 1, .mouse_y = slot.y + 1, .buttons = BUTTON_LEFT});
    EXPECT_EQ(game.selected_tool, -1);
}

TEST_F(Tools, KeysOneToNineChooseTheSlotsLikeClicks) {
    // Locks and prices are both out of the way for the loop; the checks after it bring them back
    // one at a time.
    unlock_everything();
    game.money = 10000;
    for (int32_t i = 0; i < TOOL_COUNT; i++) {
        SCOPED_TRACE(i);
        // Relies on the number keys and the tools running in the same order, so that KEY_1 + i
        // chooses tool i.
        press_key((Key)(KEY_1 + i));
        EXPECT_EQ(game.selected_tool, i);
        input_step();  // held tools set the cursor every step
        EXPECT_EQ(cursor.kind, i >= TOOL_FERTILIZER ? CURSOR_CUSTOM : CURSOR_POINTER_ALT);
        if (i >= TOOL_FERTILIZER) {
            // The cursor pictures lie side by side, 128 apart and in tool order: the insta-grow
            // tool, index 6, starts at 128 + 128 * 6 = 896.
            EXPECT_EQ(cursor.source.x, 128.0f + 128.0f * i);
        }
        // Pressing the key of the tool already in hand puts it back.
        press_key((Key)(KEY_1 + i));
        EXPECT_EQ(game.selected_tool, -1);

        Rect slot = shop_slot_rect(i);
        // The left edge belongs to the slot, and half a unit above the bottom is still inside.
        // This step also releases nothing, so the next one, without buttons, ends the click.
        input_step({.mouse_x = slot.x, .mouse_y = slot.y + slot.h - 0.5f, .buttons = BUTTON_LEFT});
        EXPECT_EQ(game.hovered_tool, i);
        EXPECT_EQ(game.selected_tool, i);
        input_step({.mouse_x = slot.x + slot.w, .mouse_y = slot.y});  // right edge is outside
        EXPECT_EQ(game.hovered_tool, -1);
        // The click left tool i in hand, so it is cleared before the next round starts with its
        // key.
        game.selected_tool = -1;
    }
    // A tool the player cannot pay for, or not yet unlocked, cannot be chosen.
    game.money = 99;
    press_key(KEY_1);
    EXPECT_EQ(game.selected_tool, -1);
    game.money = 10000;
    // The money is ample again, so only the missing waves can refuse the tool on key 5.
    game.waves_completed = 14;
    press_key(KEY_5);
    EXPECT_EQ(game.selected_tool, -1);
}

TEST_F(Tools, ClickOnASlotNeverActsOnTheFieldBehindIt) {
    unlock_everything();
    game.selected_tool = TOOL_DAISY;
    // Move the view so that slot 1 lies over free grass at tile (1, 0).
    Rect slot = shop_slot_rect(1);
    Vec2 slot_centre = {slot.x + slot.w / 2, slot.y + slot.h / 2};
    // Solves the view for its centre: a window point shows centre + (point - (640, 360)) * 2, and
    // the slot's centre must show (384, 128), the middle of tile (1, 0). Centre and target are set
    // together so that the camera does not glide away during the step.
    game.camera.centre = game.camera.centre_target = Vec2{384 - (slot_centre.x - 640) * 2, 128 - (slot_centre.y - 360) * 2};
    Vec2 behind = pointer_to_world(slot_centre.x, slot_centre.y);
    // These three make sure the tile behind the slot really would take a plant. Otherwise the test
    // could pass merely because the place was refused.
    ASSERT_EQ((int)(behind.x / 256), 1);
    ASSERT_EQ((int)(behind.y / 256), 0);
    ASSERT_TRUE(can_place(1, 0));

    input_step({.mouse_x = slot_centre.x, .mouse_y = slot_centre.y, .buttons = BUTTON_LEFT});
    // The click chose the bramble in place of the daisy, and neither was planted behind the slot.
    EXPECT_EQ(game.selected_tool, TOOL_BRAMBLE);
    EXPECT_EQ(count_category(CAT_PLANT), 0);
    EXPECT_EQ(game.money, 750);
}

TEST_F(Tools, RightClickDropsTheToolAndDoesNothingElse) {
    press_key(KEY_1);
    ASSERT_EQ(game.selected_tool, TOOL_DAISY);
    Vec2 p = window_point_of_tile(0, 4);
    input_step({.mouse_x = p.x, .mouse_y = p.y, .buttons = BUTTON_RIGHT});
    EXPECT_EQ(game.selected_tool, -1);
    EXPECT_EQ(cursor.kind, CURSOR_POINTER);  // not set again once nothing is held
    // The same free tile with the left button: with the tool dropped, there is nothing to plant.
    input_step({.mouse_x = p.x, .mouse_y = p.y, .buttons = BUTTON_LEFT});
    EXPECT_EQ(count_category(CAT_PLANT), 0);
    EXPECT_EQ(game.money, 750);
}

TEST_F(Tools, HomeTreeHealthIsMirroredRoundedUp) {
    entity_get(home_tree)->health = 37.2f;
    input_step();
    EXPECT_EQ(game.home_tree_health, 38);
    // Rounding up keeps a tree with a sliver of health from being shown as 0. Zero appears here
    // only once the tree is gone.
    entity_get(home_tree)->health = 0.4f;
    input_step();
    EXPECT_EQ(game.home_tree_health, 1);
    entity_release(home_tree);
    input_step();
    EXPECT_EQ(game.home_tree_health, 0);
}

TEST_F(Tools, MoneyCounterCatchesUpGreenAndDropsRed) {
    game.money = 1500;
    std::vector<int32_t> increments;
    int32_t shown = game.money_display;
    // The limit of 200 steps ends the loop even if the counter stalls; the assertion after it then
    // fails.
    for (int i = 0; i < 200 && game.money_display != game.money; i++) {
        input_step();
        increments.push_back(game.money_display - shown);
        shown = game.money_display;
        // Red is set to 0 on a change and has faded back by one step's DT when it is read. Every
        // step that moves the counter starts the fade again.
        EXPECT_EQ(game.money_colour.r, DT);  // green, fading back to white
        EXPECT_EQ(game.money_colour.g, 1.0f);
    }
    ASSERT_EQ(game.money_display, 1500);
    ASSERT_GE(increments.size(), 2u);
    // Each step adds a twentieth of the remaining gap, cut to a whole number, but at least 15: 750
    // gives 37, then 713 gives 35. The last step adds only what is left, so it alone may be
    // smaller than 15.
    EXPECT_EQ(increments.front(), 37);  // 750 / 20
    for (size_t i = 0; i + 1 < increments.size(); i++) {
        EXPECT_GE(increments[i], 15) << i;
        EXPECT_GE(increments[i], increments[i + 1]) << i;  // the steps shrink with the gap
    }
    EXPECT_GT(increments.back(), 0);
    EXPECT_LE(increments.back(), 15);

    // Three seconds without a change, enough for the green to fade almost to white before the drop
    // is tested.
    for (int i = 0; i < 180; i++) input_step();
    EXPECT_GT(game.money_colour.r, 0.95f);

    game.money = 1400;
    input_step();
    EXPECT_EQ(game.money_display, 1400);  // spending shows at once
    EXPECT_EQ(game.money_colour.r, 1.0f);
    EXPECT_EQ(game.money_colour.g, DT);
}

TEST_F(Tools, PauseButtonEndsTheStepBeforeAnythingActs) {
    Vec2 c = pause_button_centre();
    EXPECT_FLOAT_EQ(c.x, 1280 - 38.4f);
    EXPECT_FLOAT_EQ(c.y, 38.4f);
    StepActions a;
    // The sample is given to hud_input_step directly, since its return value is what reports the
    // pause. The point is just within the icon's right edge and exactly on its top edge, which
    // counts as inside. W is held too, so a camera that moved before the pause check would show in
    // centre_target.
    sample_input({.keys = {KEY_W}, .mouse_x = c.x + 31, .mouse_y = c.y - 32, .buttons = BUTTON_LEFT});
    EXPECT_FALSE(hud_input_step(DT, &a)) << "the game screen pauses";
    EXPECT_EQ(game.camera.centre_target.y, 768.0f);  // the pause click ends the step
    EXPECT_EQ(a.use, false);

    // Outside the icon square (its right edge is exclusive) the click is not a pause.
    input_step();
    // The empty step before this released the button, so this is a new press. It lies exactly on
    // the right edge and goes through as a normal use.
    sample_input({.mouse_x = c.x + 32, .mouse_y = c.y, .buttons = BUTTON_LEFT});
    EXPECT_TRUE(hud_input_step(DT, &a));
    EXPECT_TRUE(a.use);
}

// Clicking a placed shooting plant with nothing in hand opens its panel; a row or Tab sets
// the priority through the step's actions (no tool is used under the panel), a right click
// closes it, and a hedge wall has no panel. The choice is kept by the run's state and played
// back by its replay.
TEST_F(Tools, ThePlantPanelSetsTheTargetPriorityAndTheRunKeepsIt) {
    int64_t hedge = spawn_plant(ENTITY_HEDGE_WALL, 5, 4);
    int64_t daisy = spawn_plant(ENTITY_DAISY, 5, 3);
    // Begins after both plants are spawned, so the recording's starting state holds the daisy with
    // its first priority.
    replay_record_begin();
    // Does by hand what the test needs of a run's step: handle the input, move the clock, then
    // record the actions that the input produced.
    auto recorded_step = [&](const StepInput& in) {
        input_step(in);
        game.step_count++;  // as run_step moves the run's clock
        replay_record_step(step_actions, StepMarks{1, false, 0}, false);
    };
    auto click = [&](Vec2 p) {
        recorded_step({.mouse_x = p.x, .mouse_y = p.y, .buttons = BUTTON_LEFT});
        recorded_step({.mouse_x = p.x, .mouse_y = p.y});
    };
    click(window_point_of_tile(5, 4));
    EXPECT_EQ(plant_panel.plant, -1) << "a hedge wall does not shoot";
    click(window_point_of_tile(5, 3));
    ASSERT_EQ(plant_panel.plant, daisy);
    Rect strongest = plant_panel_choice_rect(TARGET_STRONGEST);
    // The panel must have laid out this row before its centre is worth clicking.
    ASSERT_GT(strongest.w, 0.0f);
    int32_t money = game.money;
    click(Vec2{strongest.x + strongest.w / 2, strongest.y + strongest.h / 2});
    EXPECT_EQ(entity_get(daisy)->target_priority, TARGET_STRONGEST);
    EXPECT_EQ(plant_panel.plant, daisy) << "still open";
    // Tab moves to the next priority, here from strongest to weakest. The empty step afterwards
    // lets the key go.
    recorded_step({.keys = {KEY_TAB}});
    recorded_step({});
    EXPECT_EQ(entity_get(daisy)->target_priority, TARGET_WEAKEST);
    EXPECT_EQ(game.money, money);
    EXPECT_EQ(entity_get(hedge)->target_priority, TARGET_NEAREST);
    recorded_step({.buttons = BUTTON_RIGHT});
    EXPECT_EQ(plant_panel.plant, -1);
    replay_record_end();

    ByteWriter w = {};
    run_state_write(&w);
    // Changed on purpose after saving, so the weakest found below can only have come from the
    // saved bytes.
    entity_get(daisy)->target_priority = TARGET_NEAREST;
    char why[200] = {};
    ByteReader r = ByteReader::over(w.bytes.items, w.bytes.count);
    ASSERT_TRUE(run_state_read(&r, why, sizeof why)) << why;
    EXPECT_EQ(entity_get(daisy)->target_priority, TARGET_WEAKEST) << "the saved run keeps it";
    // The reader works on the writer's own buffer, so it is freed only after the read.
    w.bytes.free();

    ReplayPlayer player = {};
    // Seeking to 0 brings back the state from the start of the recording and discards the priority
    // that was just loaded.
    ASSERT_TRUE(replay_seek(&player, &replay_record, 0, why, sizeof why)) << why;
    EXPECT_EQ(entity_get(daisy)->target_priority, TARGET_NEAREST) << "the run began with today's rule";
    // Playback runs the recorded actions alone, with no mouse or keys. The priority therefore has
    // to travel inside the actions and not in the panel.
    StepActions a;
    StepMarks m;
    while (replay_next(&player, &a, &m)) player_actions_step(a, DT, true);
    EXPECT_FALSE(player.failed);
    EXPECT_EQ(entity_get(daisy)->target_priority, TARGET_WEAKEST) << "the replay sets it as the player did";
    // The player was given a pointer to this recording, so it must outlive the playback loop.
    replay_record.free();
}

}  // namespace
