// Level building: auto-tile rules, plain variants, colours, lanes and game start.
#include <gtest/gtest.h>

#include <ctime>

#include "test_level_fixture.h"

namespace {

struct Cell {
    int32_t column, row;
};

Cell cell_of(const Tile* tile) {
    return Cell{(int32_t)(tile->source.x / TILE_UNITS), (int32_t)(tile->source.y / TILE_UNITS)};
}

class LevelBuild : public ::testing::Test {
protected:
    void SetUp() override { level_reseed_hook = nullptr; }
    void TearDown() override { level_reseed_hook = clock_reseed; }
};

TEST_F(LevelBuild, SingleGrassTileSeesAllEightNeighboursOutside) {
    // Outside the level counts as the same colour, so a 1 x 1 field is an interior cell.
    for (uint32_t seed = 0; seed < 200; seed++) {
        LevelPicture picture({"g"});
        level_build(picture.bitmap, seed, AUTO_SHEETS);
        ASSERT_EQ(level.width, 1);
        const Tile* tile = level_tile(0, 0);
        EXPECT_EQ(tile->neighbours, 0xFF);
        Cell cell = cell_of(tile);
        EXPECT_EQ(cell.row, 2);
        EXPECT_GE(cell.column, 10);
        EXPECT_LE(cell.column, 14);
    }
}

TEST_F(LevelBuild, AutoTileShapesOfNeighbourhoods) {
    LevelPicture picture({
        "ddddddd",
        "dgddddd",  // (1, 1): grass with no grass around it
        "ddddddd",
        "dgggggd",  // a strip one tile high: inner tiles see only E and W
        "ddddddd",
    });
    level_build(picture.bitmap, 7, AUTO_SHEETS);

    const Tile* isolated = level_tile(1, 1);
    EXPECT_EQ(isolated->type, TILE_GRASS);
    EXPECT_EQ(isolated->neighbours, 0);
    EXPECT_EQ(cell_of(isolated).column, 4);
    EXPECT_EQ(cell_of(isolated).row, 1);

    for (int32_t col = 2; col <= 4; col++) {
        const Tile* inner = level_tile(col, 3);
        EXPECT_EQ(inner->neighbours, NB_E | NB_W) << col;
        EXPECT_EQ(cell_of(inner).column, 8) << col;
        EXPECT_EQ(cell_of(inner).row, 2) << col;
    }

    // Dirt is auto-tiled too: the top-left corner dirt tile sees outside on three sides and
    // dirt on E, S and SE, but grass to its SE diagonal at (1, 1).
    EXPECT_EQ(level_tile(0, 0)->neighbours, 0xFF & ~NB_SE);
}

// Every rule with a neighbour set that must select it; several carry extra bits that the
// rule ignores, so an earlier rule that wrongly matched would show.
TEST_F(LevelBuild, EachAutoTileRuleIsSelectedInOrder) {
    struct Case {
        int rule;
        int32_t neighbours;
        Cell cell;
    };
    const Case cases[] = {
        {2, 0xF7, {7, 0}},   {3, 0xDF, {8, 0}},   {4, 0xFD, {7, 1}},   {5, 0x7F, {8, 1}},
        {6, 0x77, {9, 0}},   {7, 0xDD, {10, 0}},  {8, 0xD7, {11, 0}},  {9, 0x5F, {12, 0}},
        {10, 0xF5, {11, 1}}, {11, 0x7D, {12, 1}}, {12, 0xD5, {13, 0}}, {13, 0x57, {14, 0}},
        {14, 0x5D, {13, 1}}, {15, 0x75, {14, 1}}, {16, 0x7C, {4, 0}},  {17, 0x1F, {3, 1}},
        {18, 0xF1, {5, 1}},  {19, 0xC7, {4, 2}},  {20, 0x55, {1, 1}},  {21, 0x1C, {3, 0}},
        {22, 0x70, {5, 0}},  {23, 0x07, {3, 2}},  {24, 0xC1, {5, 2}},  {25, 0x54, {1, 0}},
        {26, 0x15, {0, 1}},  {27, 0x51, {2, 1}},  {28, 0x45, {1, 2}},  {29, 0x14, {0, 0}},
        {30, 0x50, {2, 0}},  {31, 0x05, {0, 2}},  {32, 0x41, {2, 2}},  {33, 0x11, {6, 1}},
        {34, 0x44, {8, 2}},  {35, 0x10, {6, 0}},  {36, 0x01, {6, 2}},  {37, 0x04, {7, 2}},
        {38, 0x40, {9, 2}},  {39, 0x00, {4, 1}},
        // The same shapes with diagonals that do not complete a fuller rule.
        {21, 0x1C | 0x80, {3, 0}}, {29, 0x14 | 0x22, {0, 0}}, {33, 0x11 | 0xAA, {6, 1}},
        {34, 0x44 | 0xAA, {8, 2}}, {35, 0x10 | 0xAA, {6, 0}}, {36, 0x01 | 0xAA, {6, 2}},
        {37, 0x04 | 0xAA, {7, 2}}, {38, 0x40 | 0xAA, {9, 2}}, {39, 0xAA, {4, 1}},
    };
    for (const Case& c : cases) {
        Cell got{-1, -1};
        auto_tile_cell(c.neighbours, &got.column, &got.row);
        EXPECT_EQ(got.column, c.cell.column) << "rule " << c.rule;
        EXPECT_EQ(got.row, c.cell.row) << "rule " << c.rule;
    }

    // Rule 1: (10, 2) when rand() % 101 <= 70, otherwise 11 + rand() % 4.
    int plain = 0, seen[15] = {};
    rng::srand(99);
    for (int i = 0; i < 10100; i++) {
        Cell got{-1, -1};
        auto_tile_cell(0xFF, &got.column, &got.row);
        ASSERT_EQ(got.row, 2);
        ASSERT_GE(got.column, 10);
        ASSERT_LE(got.column, 14);
        seen[got.column]++;
        plain += got.column == 10;
    }
    EXPECT_NEAR(plain / 10100.0, 71.0 / 101.0, 0.02);
    for (int col = 11; col <= 14; col++) EXPECT_GT(seen[col], 0) << col;
}

TEST_F(LevelBuild, SamePictureAndSeedGiveTheSameTiles) {
    LevelPicture picture({
        "ggggdd",
        "ggkkdd",
        "gwgggg",
        "dddggg",
    });
    level_build(picture.bitmap, 573273, AUTO_SHEETS);
    std::vector<Tile> first(level.tiles.begin(), level.tiles.end());
    level_build(picture.bitmap, 573273, AUTO_SHEETS);
    ASSERT_EQ(level.tiles.count, first.size());
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(level.tiles[i].type, first[i].type) << i;
        EXPECT_EQ(level.tiles[i].neighbours, first[i].neighbours) << i;
        EXPECT_EQ(memcmp(&level.tiles[i].source, &first[i].source, sizeof(Rect)), 0) << i;
    }
}

TEST_F(LevelBuild, BuildEndsByReseedingFromTheClock) {
    static int reseeds;
    reseeds = 0;
    level_reseed_hook = [] { reseeds++; };
    LevelPicture picture(3, 3, 'g');
    level_build(picture.bitmap, 1, PLAIN_SHEETS);
    EXPECT_EQ(reseeds, 1);

    // The game's own reseed takes the time in seconds, so play after loading differs
    // between runs even though the field does not.
    level_reseed_hook = clock_reseed;
    uint32_t before = (uint32_t)time(nullptr);
    level_build(picture.bitmap, 1, PLAIN_SHEETS);
    uint32_t after = (uint32_t)time(nullptr);
    EXPECT_GE(rng::state(), before);
    EXPECT_LE(rng::state(), after);
}

TEST_F(LevelBuild, PlainTilesetUsesVariantZeroSeventyOneTimesInAHundredAndOne) {
    LevelPicture picture(101, 100, 'g');
    level_build(picture.bitmap, 573273, PLAIN_SHEETS);
    int counts[5] = {};
    for (const Tile& tile : level.tiles) {
        ASSERT_EQ(tile.neighbours, 0);  // plain tiles are not auto-tiled
        ASSERT_EQ(tile.source.y, 0.0f);
        ASSERT_EQ(tile.source.w, 256.0f);
        int variant = (int)(tile.source.x / 256);
        ASSERT_GE(variant, 0);
        ASSERT_LE(variant, 4);
        counts[variant]++;
    }
    EXPECT_NEAR(counts[0] / 10100.0, 71.0 / 101.0, 0.02);
    for (int v = 1; v <= 4; v++) EXPECT_NEAR(counts[v] / 10100.0, 30.0 / 101.0 / 4, 0.02) << v;
}

TEST_F(LevelBuild, WhiteAndUnknownPixelsGiveTilesWithoutPicture) {
    LevelPicture picture({"wgx", "kdg"});
    level_build(picture.bitmap, 1, AUTO_SHEETS);
    const int32_t expected[] = {TILE_NONE, TILE_GRASS, TILE_NONE, TILE_DARK_DIRT, TILE_DIRT, TILE_GRASS};
    for (int i = 0; i < 6; i++) EXPECT_EQ(level.tiles[i].type, expected[i]) << i;
    for (int i : {0, 2}) {
        EXPECT_EQ(level.tiles[i].neighbours, 0);
        EXPECT_EQ(level.tiles[i].source.w, 0.0f);
    }
    // A grass tile whose neighbour is white does not count it as the same colour.
    EXPECT_EQ(level_tile(1, 0)->neighbours & NB_W, 0);
    EXPECT_EQ(level_tile(1, 0)->neighbours & NB_N, NB_N);  // outside
}

TEST_F(LevelBuild, MissingPictureGivesAnEmptyField) {
    level_build(LevelBMP{}, 1, AUTO_SHEETS);
    EXPECT_EQ(level.width, 0);
    EXPECT_EQ(level.height, 0);
    EXPECT_EQ(level.tiles.count, 0u);
    EXPECT_EQ(level_tile(0, 0), nullptr);
    // Through the asset lookup as well: an unknown name reads as no picture.
    level_load("no_such_level.png", 1);
    EXPECT_EQ(level.width, 0);
    EXPECT_EQ(level_tile(0, 0), nullptr);
}

// ---- lanes and game start ----

TEST_F(GardenTest, LanesSurroundTheFieldOutsideItsEdges) {
    restart_on({"gggggggggg", "gggggggggg", "gggggggggg", "gggggggggg", "gggggggggg", "gggggggggg"});
    const float W = 2560, H = 1536;
    struct Expected {
        float mx, my, x, y, w, h;
    };
    const Expected lanes[LANE_COUNT] = {
        {W / 4, -320, 0, -960, W / 2, 640},           {3 * W / 4, -320, W / 2, -960, W / 2, 640},
        {-320, H / 4, -960, 0, 640, H / 2},           {-320, 3 * H / 4, -960, H / 2, 640, H / 2},
        {W + 320, H / 4, W + 320, 0, 640, H / 2},     {W + 320, 3 * H / 4, W + 320, H / 2, 640, H / 2},
        {W / 4, H + 320, 0, H + 320, W / 2, 640},     {3 * W / 4, H + 320, W / 2, H + 320, W / 2, 640},
    };
    for (int i = 0; i < LANE_COUNT; i++) {
        const SpawnLane& lane = game.lanes[i];
        EXPECT_EQ(lane.marker.x, lanes[i].mx) << i;
        EXPECT_EQ(lane.marker.y, lanes[i].my) << i;
        EXPECT_EQ(lane.area.x, lanes[i].x) << i;
        EXPECT_EQ(lane.area.y, lanes[i].y) << i;
        EXPECT_EQ(lane.area.w, lanes[i].w) << i;
        EXPECT_EQ(lane.area.h, lanes[i].h) << i;
    }
}

TEST_F(GardenTest, GameStartResetsEveryPieceOfState) {
    // Dirty everything a game changes, then start again.
    game.money = 3;
    game.money_display = 4;
    game.money_colour = Color{1, 0, 0, 1};
    game.selected_tool = 2;
    game.kill_count = 9;
    game.home_tree_health = 7;
    game.waves_completed = 5;
    game.wave_number = 6;
    game.phase = PHASE_BATTLE;
    game.count_scale = 2;
    game.camera = Camera{{1, 2}, {3, 4}, 1, 1};
    entity_spawn(ENTITY_GRUNT, 10, 10, 0);
    static int resets;
    resets = 0;
    game_screen_hooks.reset = [] { resets++; };
    requested_screen = ScreenMenu;

    home_tree = game_start();

    EXPECT_EQ(game.money, 750);
    EXPECT_EQ(game.money_display, 750);
    EXPECT_EQ(game.money_colour.g, 1.0f);
    EXPECT_EQ(game.selected_tool, -1);
    EXPECT_EQ(game.kill_count, 0);
    EXPECT_EQ(game.home_tree_health, 100);
    EXPECT_EQ(game.waves_completed, 0);
    EXPECT_EQ(game.wave_number, 0);
    EXPECT_EQ(game.phase, PHASE_GARDEN);
    EXPECT_EQ(game.count_scale, 1.0f);
    EXPECT_EQ(game.wave, &wave_table[0]);
    EXPECT_EQ(game.garden_timer, 90.0f);
    int active = 0;
    for (const SpawnLane& lane : game.lanes) active += lane.active;
    EXPECT_EQ(active, 1);  // wave 1 is prepared: its lane is shown during the garden phase
    const float centre = 12 * 256 / 2.0f;
    EXPECT_EQ(game.camera.centre.x, centre);
    EXPECT_EQ(game.camera.centre_target.y, centre);
    EXPECT_EQ(game.camera.zoom, 0.5f);
    EXPECT_EQ(game.camera.zoom_target, 0.5f);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(requested_screen, ScreenGame);

    // The pool holds the home tree alone, at the field centre.
    EXPECT_EQ(home_tree, 0);
    EXPECT_EQ(count_category(~0), 1);
    const Entity* tree = entity_get(home_tree);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->kind, ENTITY_HOME_TREE);
    EXPECT_EQ(tree->position.x, centre);
    EXPECT_EQ(tree->position.y, centre);
}

TEST_F(GardenTest, GameStartOnAMissingLevelGivesAnEmptyFieldWithTheTreeAtTheOrigin) {
    level_load_hook = level_load;
    home_tree = game_start();  // "level00.png" is asset data that a test run does not have
    if (level.width != 0) GTEST_SKIP() << "a level picture is installed";
    const Entity* tree = entity_get(home_tree);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->position.x, 0.0f);
    EXPECT_EQ(tree->position.y, 0.0f);
    for (const SpawnLane& lane : game.lanes) EXPECT_TRUE(lane.area.w == 0 || lane.area.h == 0);
    // Placing and the camera cope with the empty field.
    game.selected_tool = TOOL_DAISY;
    EXPECT_FALSE(can_place(0, 0));
    input_step({.keys = {KEY_W, KEY_D}});
    EXPECT_EQ(game.camera.centre_target.x, 0.0f);
    EXPECT_EQ(game.camera.centre_target.y, 0.0f);
}

}  // namespace
