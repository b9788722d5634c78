// The HUD read back from the offscreen frame: slot pictures cover exactly the squares that
// take the clicks, icons show locked, greyed and normal looks with prices only where they
// belong, the tooltip's box follows its lines, the pause button lights where it clicks, and
// the next wave's row fits its band for every wave a game is likely to reach.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "screens/test_field_fixture.h"
#include "screens/field_marks.h"
#include "render/draw.h"
#include "screens/hud.h"
#include "support/gl_window.h"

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
        player_input(DT);
        return game.hovered_tool != -1;
    }
};

TEST_F(Hud, ShopSlotsSitAlongTheTopLeft) {
    for (int32_t i = 0; i < TOOL_COUNT; i++) {
        Rect r = shop_slot_rect(i);
        EXPECT_FLOAT_EQ(r.x, 19.2f + 83.2f * i);
        EXPECT_FLOAT_EQ(r.y, 19.2f);
        EXPECT_FLOAT_EQ(r.w, 64.0f);
        EXPECT_FLOAT_EQ(r.h, 64.0f);
    }
}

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
        bool cross;  // "cannot afford" said by a shape in the corner as well as by the grey
    };
    const Case cases[] = {
        {"daisy, affordable", TOOL_DAISY, 750, 0, PHASE_GARDEN, HUD_SLOT, true, false},
        {"daisy, too dear", TOOL_DAISY, 50, 0, PHASE_GARDEN, HUD_GREYED, true, true},
        {"bramble before wave 1 is won", TOOL_BRAMBLE, 750, 0, PHASE_GARDEN, HUD_LOCKED, false, false},
        {"bramble after wave 1", TOOL_BRAMBLE, 750, 1, PHASE_GARDEN, HUD_SLOT, true, false},
        {"insta-grow locked even when affordable", TOOL_INSTA_GROW, 5000, 16, PHASE_GARDEN, HUD_LOCKED, false, false},
        {"shovel: free, no price", TOOL_SHOVEL, 0, 0, PHASE_GARDEN, HUD_SLOT, false, false},
        {"bell in the garden", TOOL_SUMMONING_BELL, 750, 0, PHASE_GARDEN, HUD_SLOT, false, false},
        {"bell during a battle, money to spare", TOOL_SUMMONING_BELL, 750, 0, PHASE_BATTLE, HUD_GREYED, false, false},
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
        // The cross sits 18 pixels in from the top-right corner; 4 right of its middle is its dark rim.
        int kx = (int)(square.x + square.w - 18 - shift), ky = (int)(square.y + 18);
        Pixel middle = frame[ky * W + kx], rim = frame[ky * W + kx + 4];
        bool cross = middle.r > 200 && middle.g < 60 && rim.r < 60 && rim.g < 60 && rim.b < 60;
        EXPECT_EQ(cross, c.cross) << c.what;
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

TEST(HudCountdown, WholeSecondsRoundedUpAndTheLastTenWarn) {
    struct Case {
        float seconds;
        const char* text;
        bool warning;
    };
    const Case cases[] = {{90.0f, "1:30", false}, {89.01f, "1:30", false}, {60.0f, "1:00", false},
                          {59.5f, "1:00", false}, {10.01f, "0:11", false}, {10.0f, "0:10", true},
                          {0.2f, "0:01", true},   {0.0f, "0:00", true},    {-1.0f, "0:00", true},
                          {754.0f, "12:34", false}};
    String text = {};
    for (const Case& c : cases) {
        hud_countdown_text(c.seconds, &text);
        EXPECT_STREQ(text.c_str(), c.text) << c.seconds;
        EXPECT_EQ(hud_countdown_warning(c.seconds), c.warning) << c.seconds;
    }
    text.free();
}

// The preview is what the battle will send: every group's exact size and the kinds its bag
// holds, for the difficulty chosen. The battle is then run out and counted.
TEST_F(Hud, WavePreviewCountsEveryEnemyTheBattleThenSends) {
    const Difficulty* difficulties[] = {&difficulty_easy, &difficulty_normal, &difficulty_hard};
    for (const Difficulty* d : difficulties)
        for (int32_t wave = 0; wave < 16; wave += 5) {
            SCOPED_TRACE(testing::Message() << "factor " << d->enemy_count_factor << ", wave " << wave + 1);
            difficulty = *d;
            rng::srand(100 + (uint32_t)wave);
            entities_clear();
            for (SpawnLane& lane : game.lanes) lane.active = false;
            game.wave_number = wave;
            wave_prepare();
            PreviewGroup preview[WAVE_MAX_GROUPS];
            int32_t groups = hud_wave_preview(preview);
            ASSERT_GT(groups, 0);
            int32_t expected = 0, kinds_mask = 0;
            for (int32_t g = 0; g < groups; g++) {
                expected += preview[g].count;
                for (int32_t k = 0; k < preview[g].kind_count; k++) kinds_mask |= 1 << preview[g].kinds[k];
            }
            game.phase = PHASE_BATTLE;
            game.wave_number = wave + 1;
            int32_t sent = 0;
            for (int step = 0; step < 60 * 600 && game.phase == PHASE_BATTLE; step++) {
                battle_step(DT);
                for (u64 i = 0; i < entity_pool.items.count; i++) {
                    const Entity& e = entity_pool.items[i];
                    if (!e.alive || e.category != CAT_ENEMY) continue;
                    sent++;
                    EXPECT_TRUE(kinds_mask & (1 << e.kind)) << "kind " << e.kind << " was not previewed";
                    entity_release((int64_t)i);  // cleared at once, so groups waiting for a clear field go on
                }
            }
            EXPECT_EQ(sent, expected);
        }
    difficulty = difficulty_normal;
}

static bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

static bool inside(const Rect& a, const Rect& area) {
    return a.x >= area.x && a.y >= area.y && a.x + a.w <= area.x + area.w && a.y + a.h <= area.y + area.h;
}

// Waves 1 to 40 of every difficulty, each group at the largest size its row can draw: the next
// wave's row shows every group whole inside its band, nothing overlapping, and the band keeps
// clear of the countdown, the buttons and the shop bar, at the smallest window and wider.
TEST_F(Hud, WavePreviewFitsEveryWaveToFortyOnEveryDifficulty) {
    const Difficulty* difficulties[] = {&difficulty_easy, &difficulty_normal, &difficulty_hard};
    const float widths[] = {(float)App.min_window_width, 1280.0f, 1920.0f};
    for (float width : widths) {
        Rect area = hud_preview_area(width);
        game.wave_number = 39;
        Rect countdown = hud_countdown_area();
        EXPECT_LE(countdown.y + countdown.h, area.y) << "under the countdown";
        EXPECT_LE(pause_button_centre().y + ui_icon_size() / 2, area.y) << "under the pause and speed buttons";
        Rect last_slot = shop_slot_rect(TOOL_COUNT - 1);
        EXPECT_LE(last_slot.x + last_slot.w, area.x) << "right of the shop bar";
        EXPECT_LE(area.x + area.w, width);
    }
    for (const Difficulty* d : difficulties) {
        difficulty = *d;
        rng::srand(1);
        game.count_scale = 1.0f;
        for (int32_t wave = 1; wave <= 40; wave++) {
            game.wave_number = wave - 1;
            wave_prepare();  // in order: past wave 16 each wave's counts grow on the last one's
            float factor = game.count_scale * difficulty.enemy_count_factor;
            for (int32_t g = 0; g < game.wave->group_count; g++) {
                const WaveGroupDef& def = game.wave->groups[g];
                game.groups[g].remaining = std::max((int32_t)((float)def.min_count * factor), (int32_t)((float)def.max_count * factor));
            }
            PreviewGroup groups[WAVE_MAX_GROUPS];
            int32_t n = hud_wave_preview(groups), expected_items = 0;
            for (int32_t g = 0; g < n; g++) expected_items += groups[g].kind_count + 1;
            for (float width : widths) {
                SCOPED_TRACE(testing::Message() << "factor " << d->enemy_count_factor << ", wave " << wave << ", width " << width);
                Rect area = hud_preview_area(width);
                PreviewLayout layout;
                hud_wave_preview_layout(groups, n, area, &layout);
                ASSERT_EQ(layout.item_count, expected_items) << "every group shown";
                for (int32_t i = 0; i < layout.item_count; i++) {
                    const Rect& box = layout.items[i].box;
                    EXPECT_TRUE(inside(box, area)) << i << ": " << box.x << ", " << box.y << ", " << box.w << ", " << box.h;
                    for (int32_t j = 0; j < i; j++) EXPECT_FALSE(overlap(box, layout.items[j].box)) << i << " and " << j;
                }
                EXPECT_GE(layout.icon, 28.0f) << "still readable";
            }
        }
    }
    difficulty = difficulty_normal;
    // Laying the row out and drawing it leave the game's random numbers alone.
    game.phase = PHASE_GARDEN;
    uint32_t before = rng::state();
    hud_draw();
    EXPECT_EQ(rng::state(), before);
}

// Each lane's arrow sits on the band's side facing its marker and points out towards it; a
// marker in view has none, and an arrow on the left never covers the counters.
TEST_F(Hud, LaneArrowsSitOnTheSideFacingTheirLaneAndGoWhenItIsInView) {
    const float ww = 1280, wh = 720;
    float fw = (float)(TILE_UNITS * level.width), fh = (float)(TILE_UNITS * level.height);
    game.camera.centre = {fw / 2, fh / 2};
    game.camera.zoom = 0.25f;  // the whole small field in view, the lanes beyond it
    enum Side { TOP, LEFT, RIGHT, BOTTOM };
    const Side sides[LANE_COUNT] = {TOP, TOP, LEFT, LEFT, RIGHT, RIGHT, BOTTOM, BOTTOM};
    auto screen = [&](Vec2 w) {
        return Vec2{(w.x - game.camera.centre.x) * game.camera.zoom + ww / 2, (w.y - game.camera.centre.y) * game.camera.zoom + wh / 2};
    };
    for (int32_t i = 0; i < LANE_COUNT; i++) {
        SCOPED_TRACE(testing::Message() << "lane " << i);
        Vec2 marker = game.lanes[i].marker;
        EdgeArrow arrow;
        game.camera.zoom = 0.05f;  // far out: every marker in view
        EXPECT_FALSE(hud_lane_arrow(marker, ww, wh, &arrow));
        game.camera.zoom = 2.0f;   // close in on the middle: every marker out of view
        ASSERT_TRUE(hud_lane_arrow(marker, ww, wh, &arrow));
        Vec2 m = screen(marker);
        float dx = m.x - arrow.at.x, dy = m.y - arrow.at.y;
        EXPECT_GT(cosf(arrow.angle) * dx + sinf(arrow.angle) * dy, 0.9f * sqrtf(dx * dx + dy * dy)) << "points at it";
        switch (sides[i]) {
        case TOP: EXPECT_NEAR(arrow.at.y, 188, 0.5f); break;
        case LEFT: EXPECT_NEAR(arrow.at.x, 40, 0.5f); break;
        case RIGHT: EXPECT_NEAR(arrow.at.x, ww - 40, 0.5f); break;
        case BOTTOM: EXPECT_NEAR(arrow.at.y, wh - 40, 0.5f); break;
        }
        EXPECT_FALSE(arrow.at.x < 150 && arrow.at.y < 330) << "over the counters";
        Rect preview = hud_preview_area(ww);
        EXPECT_GE(arrow.at.y - 38.4f, preview.y + preview.h) << "its sign under the next wave's row";
    }
    // Zoomed out so the field is smaller than the band, the arrow keeps to the field's edge.
    game.camera.zoom = 0.2f;
    game.camera.centre = {fw / 2, fh / 2 + 12000};  // looking far below: the top lanes are out of view
    EdgeArrow arrow;
    ASSERT_TRUE(hud_lane_arrow(game.lanes[0].marker, ww, wh, &arrow));
    Vec2 top_left = screen({0, 0}), bottom_right = screen({fw, fh});
    EXPECT_GE(arrow.at.x, fmaxf(40, top_left.x) - 0.5f);
    EXPECT_LE(arrow.at.x, fminf(ww - 40, bottom_right.x) + 0.5f);
}

// The reach of the plant in hand around the hovered tile's centre, or of the plant under the
// pointer; none for plants without a reaching attack. Its rim lands range x zoom pixels out.
TEST_F(Hud, ReachCircleShowsThePlantsRangeAroundTheTileAtEveryZoom) {
    game.money = 10000;
    game.waves_completed = 20;
    entity_release(home_tree);  // the small field is the tree's otherwise
    struct Case {
        float zoom;
        Vec2 centre;  // world point at the window centre
    };
    const Case zooms[] = {{0.1f, {384, 256}}, {0.2f, {384, 256}}};
    for (const Case& z : zooms) {
        SCOPED_TRACE(testing::Message() << "zoom " << z.zoom);
        game.camera.zoom = game.camera.zoom_target = z.zoom;
        game.camera.centre = game.camera.centre_target = z.centre;
        field_set_camera();
        // The pointer over tile (1, 0): its centre is world (384, 128).
        float mx = W / 2.0f + (384 - z.centre.x) * z.zoom, my = H / 2.0f + (128 - z.centre.y) * z.zoom;
        game.selected_tool = 0;  // daisy: range 5 tiles
        sample_input({.mouse_x = mx, .mouse_y = my});
        ReachCircle r = reach_circle();
        ASSERT_TRUE(r.shown);
        EXPECT_FLOAT_EQ(r.centre.x, 384);
        EXPECT_FLOAT_EQ(r.centre.y, 128);
        EXPECT_FLOAT_EQ(r.radius, 5 * ENTITY_TILE);
        EXPECT_TRUE(r.placeable);
        clear_frame();
        field_set_camera();
        draw_reach_circle();
        float rim_x = mx + r.radius * z.zoom;  // rightmost point of the rim, window pixels
        Pixel on = pixel((int)(rim_x - 1.5f), (int)my), past = pixel((int)(rim_x + 1.5f), (int)my);
        EXPECT_GT(on.r, 150) << "the rim, yellow";
        EXPECT_GT(on.g, 150);
        EXPECT_EQ(past, (Pixel{0, 0, 0, 255})) << "nothing past it";
        Pixel inside = pixel((int)mx + 5, (int)my);
        EXPECT_GT(inside.r, 10) << "a translucent fill";
        EXPECT_LT(inside.r, 80);
    }
    struct ToolCase {
        int32_t tool;
        bool shown;
    };
    const ToolCase tools[] = {{1, false} /* bramble */, {2, false} /* hedge wall */, {3, true}, {4, true}, {7, false} /* shovel */};
    for (const ToolCase& t : tools) {
        game.selected_tool = t.tool;
        EXPECT_EQ(reach_circle().shown, t.shown) << "tool " << t.tool;
    }
    // Nothing in hand: a placed daisy under the pointer shows its reach; bare ground none.
    game.selected_tool = -1;
    entity_spawn(ENTITY_DAISY, 384, 128, 0);
    ReachCircle placed = reach_circle();
    ASSERT_TRUE(placed.shown);
    EXPECT_TRUE(placed.placeable);
    EXPECT_FLOAT_EQ(placed.radius, 5 * ENTITY_TILE);
    game.selected_tool = 0;
    EXPECT_FALSE(reach_circle().placeable) << "the tile is taken: red";
    // Red, and broken: round the rim, about half the points are dashes and half are gaps, where
    // a placeable circle's rim is whole.
    auto rim_lit = [&](bool expect_whole) {
        clear_frame();
        field_set_camera();
        draw_reach_circle();
        ReachCircle r = reach_circle();
        float cx = W / 2.0f + (r.centre.x - game.camera.centre.x) * game.camera.zoom;
        float cy = H / 2.0f + (r.centre.y - game.camera.centre.y) * game.camera.zoom;
        float radius = r.radius * game.camera.zoom - 1.5f;
        int seen = 0, lit = 0;
        for (int i = 0; i < 96; i++) {
            float a = 6.2831853f * ((float)i + 0.5f) / 96;
            int x = (int)(cx + radius * cosf(a)), y = (int)(cy + radius * sinf(a));
            if (x < 0 || y < 0 || x >= W || y >= H) continue;
            seen++;
            lit += pixel(x, y).r > 150;
        }
        EXPECT_GT(seen, 20);
        if (expect_whole) EXPECT_EQ(lit, seen);
        else EXPECT_NEAR((float)lit / (float)seen, 0.5f, 0.2f);
    };
    rim_lit(false);
    entity_release(entity_query_box(384, 128, 1, 1, CAT_PLANT));
    ASSERT_TRUE(reach_circle().placeable);
    rim_lit(true);
    entity_spawn(ENTITY_DAISY, 384, 128, 0);
    game.selected_tool = -1;
    float far_x = W / 2.0f + (640 - game.camera.centre.x) * game.camera.zoom;
    sample_input({.mouse_x = far_x, .mouse_y = H / 2.0f + (400 - game.camera.centre.y) * game.camera.zoom});
    EXPECT_FALSE(reach_circle().shown);
}

// The garden drawn with the game's own pictures and font, for waves whose groups mix many
// kinds, at the smallest window and a wider one: the next wave's row draws nothing outside its
// band. The frames are saved in the build folder for a person to look at.
class GardenPictures : public ::testing::Test {
  public:
    static constexpr int BUFFER_W = 1600, BUFFER_H = 1000;
    static GlFrame frame;
    static UiState saved_ui;

    static void SetUpTestSuite() {
        ASSERT_TRUE(frame.open("garden pictures", 320, 200, BUFFER_W, BUFFER_H));
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
        FontConfig config = {};
        for (uint32_t size : {20u, 30u, 35u, 40u, 50u, 100u}) config.sizes.push(size);
        config.ranges.push(GlyphRange{32, 126});
        saved_ui = ui;
        ui = UiState{};
        ui.font = load_font("helsinki.ttf", &config, nullptr);
        config.sizes.free();
        config.ranges.free();
        ASSERT_NE(ui.font, nullptr);
        ui_scale = 2.0f;
        game_load_assets();
        frame.bind(BUFFER_W, BUFFER_H);
    }

    static void TearDownTestSuite() {
        fixture_garden_end();
        entities_clear();  // the records point into the animation sets released below
        effects_clear();
        level_free();
        particle_sheet = decal_sheet = nullptr;
        particle_group = decal_group = nullptr;
        game_assets = GameAssets{};
        field_view = FieldView{};  // the last drawn frame's matrices: later games must not aim through them
        ui = saved_ui;
        frame.close();
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // One frame of the game screen at w × h, read back top row first.
    static std::vector<Pixel> draw(int w, int h) {
        glBindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
        glViewport(0, 0, BUFFER_W, BUFFER_H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, w, h);
        mat4_ortho(renderer.projection, 0.0f, (float)w, 0.0f, (float)h);
        mat4_identity(renderer.view);
        mat4_identity(renderer.model);
        game_draw();
        std::vector<Pixel> bottom_up((size_t)w * h), out((size_t)w * h);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        for (int y = 0; y < h; y++) memcpy(&out[(size_t)y * w], &bottom_up[(size_t)(h - 1 - y) * w], (size_t)w * sizeof(Pixel));
        return out;
    }
};
GlFrame GardenPictures::frame;
UiState GardenPictures::saved_ui;

TEST_F(GardenPictures, NextWaveRowDrawsOnlyInsideItsBand) {
    App.window = nullptr;  // the configured size stands in for the window's
    const int saved_w = App.window_width, saved_h = App.window_height;
    memset(&Input, 0, sizeof Input);
    fixture_garden_end();
    level_reseed_hook = [] { rng::srand(12345); };
    difficulty = difficulty_hard;  // the largest counts
    game_start();
    struct Size {
        int w, h;
    };
    for (int32_t wave : {12, 14, 15})
        for (Size s : {Size{App.min_window_width, App.min_window_height}, Size{BUFFER_W, 900}}) {
            SCOPED_TRACE(testing::Message() << "wave " << wave << ", " << s.w << " x " << s.h);
            App.window_width = s.w;
            App.window_height = s.h;
            rng::srand((uint32_t)wave);
            game.wave_number = wave - 1;
            wave_prepare();
            game.phase = PHASE_GARDEN;
            std::vector<Pixel> shown = draw(s.w, s.h);
            std::string name = VW_BINARY_DIR "/garden_wave" + std::to_string(wave) + "_" + std::to_string(s.w) + "x" +
                               std::to_string(s.h) + ".png";
            stbi_write_png(name.c_str(), s.w, s.h, 4, shown.data(), s.w * 4);

            int32_t remaining[WAVE_MAX_GROUPS];
            for (int32_t g = 0; g < WAVE_MAX_GROUPS; g++) remaining[g] = std::exchange(game.groups[g].remaining, 0);
            std::vector<Pixel> empty = draw(s.w, s.h);  // no group to preview
            for (int32_t g = 0; g < WAVE_MAX_GROUPS; g++) game.groups[g].remaining = remaining[g];

            Rect band = hud_preview_area((float)s.w);
            int outside = 0, drawn = 0;
            for (int y = 0; y < s.h; y++)
                for (int x = 0; x < s.w; x++) {
                    bool differs = !(shown[(size_t)y * s.w + x] == empty[(size_t)y * s.w + x]);
                    bool in_band = x >= band.x - 1 && x < band.x + band.w + 1 && y >= band.y - 1 && y < band.y + band.h + 1;
                    (in_band ? drawn : outside) += differs;
                }
            EXPECT_EQ(outside, 0);
            EXPECT_GT(drawn, 2000) << "the icons and counts";
        }
    game.wave_number = 0;
    difficulty = difficulty_normal;
    App.window_width = saved_w;
    App.window_height = saved_h;
}

}  // namespace

namespace {

// A new game on Normal from a fixed seed in the smallest window (WINDOW_WIDTH × WINDOW_HEIGHT),
// given as the configured size; the size before comes back at the end of the scope.
struct SmallestWindowGame {
    int saved_w = App.window_width, saved_h = App.window_height;
    SmallestWindowGame() {
        App.window = nullptr;
        App.window_width = WINDOW_WIDTH;
        App.window_height = WINDOW_HEIGHT;
        memset(&Input, 0, sizeof Input);
        fixture_garden_end();
        level_reseed_hook = [] { rng::srand(12345); };
        difficulty = difficulty_normal;
        game_start();
    }
    ~SmallestWindowGame() {
        App.window_width = saved_w;
        App.window_height = saved_h;
    }
};

}  // namespace

// The HUD's steady part is drawn straight while it changes, then once into its layer, and laid
// over the frames after. Laid over, its colours are the same bytes as drawn straight, but where
// two of its translucent pixels stack over the field (the edge of a text over its shadow's):
// there the roundings fall in another order, two steps apart at most. A handful of pixels.
TEST_F(GardenPictures, TheHudLaidOverFromItsLayerIsTheHudDrawnStraight) {
    SmallestWindowGame game_at_1280x720;
    game.money = game.money_display = 60;  // greyed slots with their crosses, and the daisy's price
    cached_layer_forget(&hud.layer);
    const uint32_t fills = hud.layer.fills, composites = hud.layer.composites;

    std::vector<Pixel> straight = draw(1280, 720);
    EXPECT_EQ(hud.layer.fills, fills);
    EXPECT_EQ(hud.layer.composites, composites);
    std::vector<Pixel> filled = draw(1280, 720);  // unchanged: drawn into the layer and laid over
    EXPECT_EQ(hud.layer.fills, fills + 1);
    std::vector<Pixel> laid = draw(1280, 720);    // only laid over
    EXPECT_EQ(hud.layer.fills, fills + 1);
    EXPECT_EQ(hud.layer.composites, composites + 2);
    EXPECT_TRUE(filled == laid);

    int differing = 0, worst = 0;
    for (size_t i = 0; i < straight.size(); i++) {
        const Pixel &a = straight[i], &b = laid[i];
        int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        differing += d > 0;
        worst = std::max(worst, d);
    }
    EXPECT_LE(worst, 2);
    EXPECT_LE(differing, 20);

    game.money_display = 61;  // a change is drawn straight again
    draw(1280, 720);
    EXPECT_EQ(hud.layer.fills, fills + 1);
    EXPECT_EQ(hud.layer.composites, composites + 2);
}

// The plant panel and the "no" cues with the game's own pictures at 1280 x 720, saved to be
// looked at: the panel stays in the window beside its plant, and it is what the open panel adds.
TEST_F(GardenPictures, ThePlantPanelAndTheNoCuesAtTheSmallestWindow) {
    SmallestWindowGame game_at_1280x720;
    game.money = game.money_display = 60;  // the daisy only: the others show their cross
    Vec2 tree = entity_get(entity_find_kind(ENTITY_HOME_TREE))->position;
    uint64_t daisy = entity_spawn(ENTITY_DAISY, tree.x + 2 * 256, tree.y, 0);
    entity_get(daisy)->growth_stage = entity_stage_count(ENTITY_DAISY);
    entity_get(daisy)->target_priority = TARGET_FIRST;
    // A daisy held over the placed one: the tile is taken, so the marker says no.
    game.selected_tool = TOOL_DAISY;
    Vec2 at = camera_world_to_window(game.camera, entity_get(daisy)->position, 1280, 720);
    Input.mouse_x = at.x, Input.mouse_y = at.y;
    std::vector<Pixel> closed = draw(1280, 720);
    plant_panel.plant = (int64_t)daisy;
    std::vector<Pixel> open = draw(1280, 720);
    stbi_write_png(VW_BINARY_DIR "/plant_panel_1280x720.png", 1280, 720, 4, open.data(), 1280 * 4);
    Rect panel = plant_panel_rect();
    EXPECT_GE(panel.x, 0);
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.x + panel.w, 1280);
    EXPECT_LE(panel.y + panel.h, 720);
    int inside = 0;
    for (int y = (int)panel.y; y < (int)(panel.y + panel.h); y++)
        for (int x = (int)panel.x; x < (int)(panel.x + panel.w); x++) inside += !(open[(size_t)y * 1280 + x] == closed[(size_t)y * 1280 + x]);
    EXPECT_GT(inside, (int)(panel.w * panel.h / 2)) << "the panel's box and its lines";
    plant_panel.plant = -1;
    game.selected_tool = -1;
}

namespace {

// The slot frame drawn as its ring over the real "hud.png": the same pixels as the whole cell,
// at every quarter turn and at the interface sizes, but for a lone pixel where the two quads'
// roundings put a texel boundary either side of a pixel centre. A ring cut into its picture,
// a seam drawn twice or a gap would change lines of pixels.
// Minified (the 150 % interface size draws the 256-pixel cell at 0.75), the rounding can put a
// texel boundary that close to a whole row or column of pixel centres; then that line takes
// the texel beside it. Anything else that differs is a fault.
class SlotFrame : public RenderTest {
  protected:
    static bool lone_pixels_or_one_line(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
        if (differing_pixels(a, b) <= 3 && differing_neighbours(a, b) == 0) return true;
        int row = -1, column = -1;
        bool one_row = true, one_column = true;
        for (int i = 0; i < W * H; i++) {
            if (a[i] == b[i]) continue;
            if (row == -1) row = i / W, column = i % W;
            one_row = one_row && i / W == row;
            one_column = one_column && i % W == column;
        }
        return one_row || one_column;
    }
};

TEST_F(SlotFrame, TheRingDrawsTheSamePixelsAsTheWholeCell) {
    int w = 0, h = 0, channels = 0;
    unsigned char* png = stbi_load(VW_SOURCE_DIR "/assets/textures/hud.png", &w, &h, &channels, 4);
    ASSERT_NE(png, nullptr);
    std::vector<Pixel> pixels((size_t)w * h);
    memcpy(pixels.data(), png, pixels.size() * 4);
    stbi_image_free(png);
    Texture__Type* hud = make_texture(1, 1, [](int, int) { return Pixel{}; });
    upload_texture(hud, w, h, pixels);
    const Rect cell = {256, 0, 256, 256};
    const Color tints[] = {{0, 0, 0, 1}, {1, 1, 0, 1}};
    for (float scale : {0.5f, 0.625f, 0.75f, 1.0f})
        for (int turn = 0; turn < 4; turn++) {
            float angle = (float)((90 * turn) % 360) * 3.14159265358979f / 180.0f;
            const Color& tint = tints[turn % 2];
            // Backed by grey, as the slot's backing is, so a clear texel drawn shows nothing.
            clear_frame();
            const Color grey = {0.4f, 0.4f, 0.4f, 1};
            draw_rect(0, 0, (float)W, (float)H, &grey);
            draw_texture_ex(hud, 200.3f + 7 * turn, 170.6f, scale, scale, angle, nullptr, &cell, &tint);
            std::vector<Pixel> whole = read_frame();
            clear_frame();
            draw_rect(0, 0, (float)W, (float)H, &grey);
            draw_slot_frame(hud, 200.3f + 7 * turn, 170.6f, scale, angle, &tint);
            std::vector<Pixel> ring = read_frame();
            EXPECT_GT(differing_pixels(whole, std::vector<Pixel>(whole.size(), whole[0])), 1000) << "the frame shows";
            EXPECT_TRUE(lone_pixels_or_one_line(whole, ring)) << "scale " << scale << ", turn " << turn << ": "
                                                             << differing_pixels(whole, ring) << " pixels differ";
        }
}

}  // namespace
