// Field drawing read back from the offscreen frame: tiles by type, entities in depth order
// over them, pop-in and the home tree's plate, shadows, the border's inclusive corners, lane
// markers and the placement marker. Needs the X display of the drawing tests.
#include <cmath>

#include "screens/field_marks.h"
#include "screens/test_field_fixture.h"

namespace {

const Pixel GRASS = {0, 200, 0, 255};
const Pixel DIRT = {200, 0, 0, 255};
const Pixel DARK_DIRT = {0, 0, 200, 255};
const Pixel WHITE = {255, 255, 255, 255};
const Pixel YELLOW = {255, 255, 0, 255};
const Pixel RED = {255, 0, 0, 255};
const Pixel MAGENTA = {255, 0, 255, 255};

// One looping 64 x 64 frame at the sheet's top-left, under each clip name.
std::string big_frames(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* n : names) text += std::string("BEGINANIM\nNAME ") + n + "\nLOOP\nCLIP 0 0 64 64 1\nENDANIM\n";
    return text;
}

// The bounding box of the pixels of exactly one colour.
Box colour_box(const std::vector<Pixel>& frame, Pixel colour) {
    Box b = {RenderTest::W, RenderTest::H, 0, 0};
    for (int y = 0; y < RenderTest::H; y++)
        for (int x = 0; x < RenderTest::W; x++)
            if (frame[y * RenderTest::W + x] == colour) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b.x1 == 0 ? Box{0, 0, 0, 0} : b;
}

// "hud.png" as the fixture files it: white placement marker, magenta lane marker.
class FieldDraw : public ScreenTest {
  protected:
    // Window pixel of a world point under the current camera.
    static Vec2 to_window(float x, float y) {
        const Camera& c = game.camera;
        return Vec2{W / 2.0f + c.zoom * (x - c.centre.x), H / 2.0f + c.zoom * (y - c.centre.y)};
    }
    static Pixel pixel_at_world(float x, float y) {
        Vec2 p = to_window(x, y);
        return pixel((int)p.x, (int)p.y);
    }
};

TEST_F(FieldDraw, TilesGoOutOneBatchPerTypeWithGrassOverDirt) {
    rebuild({"dgk"});
    // Widen the two dirt pictures so each overlaps the grass tile between them.
    level_tile(0, 0)->source.w = 512;  // dirt: world x -128 .. 384
    level_tile(2, 0)->source.w = 512;  // dark dirt: world x 384 .. 896
    field_set_camera();
    draw_field_tiles();

    // The last batch holds every grass tile and nothing else.
    EXPECT_EQ(renderer.current_texture, asset_get<Texture__Type*>("tileset/grass.png"));
    EXPECT_EQ(renderer.vertices.count, 6u);
    EXPECT_EQ(pixel(200, 100), DIRT);
    EXPECT_EQ(pixel(300, 100), GRASS);  // dirt under it
    EXPECT_EQ(pixel(450, 100), GRASS);  // dark dirt under it
    EXPECT_EQ(pixel(600, 100), DARK_DIRT);
    EXPECT_EQ(pixel(300, 300), (Pixel{0, 0, 0, 255}));  // below the one-row field: nothing
}

TEST(FieldDrawOrder, GroundLayerFirstThenFeetThenRightEdge) {
    auto make = [](float x, float y, int32_t flags) {
        Entity e = {};
        e.position = {x, y};
        e.sprite_offset = {0, -64};
        e.size = {256, 256};
        e.flags = flags;
        return e;
    };
    struct Case {
        const char* what;
        Entity a, b;
        int expected;
    };
    const Case cases[] = {
        {"bramble under an enemy standing lower", make(0, 0, FLAG_GROUND_LAYER), make(0, 500, 0), -1},
        {"bramble under an enemy standing higher", make(0, 500, FLAG_GROUND_LAYER), make(0, 0, 0), -1},
        {"enemy over a bramble either way round", make(0, 0, 0), make(0, 500, FLAG_GROUND_LAYER), 1},
        {"higher feet first", make(0, 10, 0), make(0, 20, 0), -1},
        {"lower feet last", make(0, 20, 0), make(0, 10, 0), 1},
        {"same feet: left one first", make(10, 20, 0), make(30, 20, 0), -1},
        {"same feet: right one last", make(30, 20, 0), make(10, 20, 0), 1},
        {"same box", make(10, 20, 0), make(10, 20, 0), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(entity_draw_order(&c.a, &c.b), c.expected) << c.what;

    // The feet are the box's bottom edge: a taller box can reach lower from a higher position.
    Entity tall = make(0, 0, 0), short_one = make(0, 100, 0);
    tall.size.y = 600;  // bottom edge 0 - 64 + 300 = 236
    EXPECT_EQ(entity_draw_order(&short_one, &tall), -1);  // 100 - 64 + 128 = 164
}

TEST_F(FieldDraw, EntitiesDrawOverTilesSortedByTheirFeet) {
    install_anim_set("entity/grunt.anm", big_frames({"move"}));
    install_anim_set("entity/soldier.anm", big_frames({"move"}));
    install_anim_set("entity/bramble.anm", big_frames({"phase0_idle"}));
    cache_flat_texture("entity/grunt.png", 64, 64, {255, 0, 0, 255});
    cache_flat_texture("entity/soldier.png", 64, 64, {0, 0, 255, 255});
    cache_flat_texture("entity/bramble.png", 64, 64, {255, 255, 0, 255});
    // Spawned bottom-most first so pool order is the reverse of the drawing order.
    entity_spawn(ENTITY_BRAMBLE, 210, 150, 0);  // ground layer: feet at 278, drawn first anyway
    entity_spawn(ENTITY_SOLDIER, 220, 210, 0);  // feet at 274: over the grunt
    entity_spawn(ENTITY_GRUNT, 200, 200, 0);    // feet at 264

    field_draw();
    std::vector<Pixel> frame = read_frame();
    auto at = [&](int x, int y) { return frame[y * W + x]; };
    // Every sprite is 64 pixels drawn at 0.75 (pop 0): grunt [176, 224) x [112, 160),
    // soldier [196, 244) x [122, 170), bramble [186, 234) x [126, 174).
    EXPECT_EQ(at(210, 140), (Pixel{0, 0, 255, 255}));   // all three: the soldier on top
    EXPECT_EQ(at(190, 130), (Pixel{255, 0, 0, 255}));   // grunt over the bramble
    EXPECT_EQ(at(230, 172), (Pixel{255, 255, 0, 255})); // the bramble alone
    EXPECT_EQ(colour_box(frame, Pixel{255, 0, 0, 255}), (Box{176, 112, 224, 160}));  // 48 x 48
    EXPECT_EQ(at(600, 20), GRASS);
}

TEST(FieldPopIn, ElasticEaseNeverBelowThreeQuarters) {
    struct Case {
        float t, factor;
    };
    const Case cases[] = {
        {-1.0f, 0.75f}, {0.0f, 0.75f},  // enemies, coins, projectiles: pop stays 0
        {0.05f, 0.75f},                 // the ease dips below 0.75 here; the floor holds
        {0.1f, 1.25f},                  // overshoot
        {1.0f, 1.0f},   {3.0f, 1.0f},   // settled
    };
    for (const Case& c : cases) EXPECT_NEAR(pop_in_factor(c.t), c.factor, 1e-4f) << "t = " << c.t;
    EXPECT_NEAR(pop_in_factor(0.999f), 1.0f, 0.01f);  // continuous into the settled scale
}

TEST_F(FieldDraw, HomeTreeBodyAtThreeQuartersAndItsPlateAtFullScale) {
    // Body cell brown; the plate column from x 1280: healthy magenta, wilting yellow, hurt cyan.
    const Pixel body = {128, 64, 0, 255}, healthy = MAGENTA, wilting = YELLOW, hurt = {0, 255, 255, 255};
    cache_texture("entity/home_tree.png", 1700, 384, [&](int x, int y) {
        if (x < 1280) return body;
        return y < 128 ? healthy : (y < 256 ? wilting : hurt);
    });
    install_anim_set("entity/home_tree.anm", "BEGINANIM\nNAME idle\nLOOP\nCLIP 0 0 128 128 1\nENDANIM\n"
                                             "BEGINANIM\nNAME hurt\nCLIP 0 0 128 128 1\nENDANIM\n");
    rebuild({"ggg", "ggg", "ggg", "ggg"});  // tall enough to hold the plate clear of the border
    for (SpawnLane& lane : game.lanes) lane.active = false;
    entity_release(home_tree);
    Entity* tree = entity_get((int64_t)entity_spawn(ENTITY_HOME_TREE, 384, 400, 0));
    ASSERT_NE(tree, nullptr);
    game.camera.centre = {384, 400};
    game.camera.zoom = 0.5f;

    field_draw();
    std::vector<Pixel> frame = read_frame();
    // Body: 128 x 0.75 x 0.5 = 48 pixels around (320, 180 - 204.8 / 2).
    Box b = colour_box(frame, body);
    EXPECT_EQ(b.x1 - b.x0, 48);
    EXPECT_EQ(b.y1 - b.y0, 48);
    EXPECT_NEAR((b.y0 + b.y1) / 2.0f, 180 - 102.4f, 1.0f);
    // Plate: 420 x 128 at scale 1 (zoom 0.5), 12 right of the sprite centre and 366 below it.
    Box p = colour_box(frame, healthy);
    EXPECT_EQ(p.x1 - p.x0, 210);
    EXPECT_EQ(p.y1 - p.y0, 64);
    EXPECT_NEAR((p.x0 + p.x1) / 2.0f, 320 + 6, 1.0f);
    EXPECT_NEAR((p.y0 + p.y1) / 2.0f, 180 + (366 - 204.8f) / 2, 1.0f);

    tree->health = 50;  // not above 50: wilting
    field_draw();
    frame = read_frame();
    EXPECT_EQ(colour_box(frame, wilting), p);
    tree->state = STATE_HURT;  // flinching beats health
    tree->health = 90;
    field_draw();
    frame = read_frame();
    EXPECT_EQ(colour_box(frame, hurt), p);
    EXPECT_EQ(colour_box(frame, healthy), (Box{0, 0, 0, 0}));
}

TEST(FieldShadows, WhoCastsThemAndHowSmallTheyGet) {
    auto make = [](int32_t category, int32_t state, float altitude) {
        Entity e = {};
        e.category = category;
        e.state = state;
        e.altitude = altitude;
        e.size = {256, 256};
        return e;
    };
    struct Case {
        const char* what;
        Entity e;
        float scale;
    };
    const float base = 256.0f / 64.0f;  // box width over the shadow picture's width
    const Case cases[] = {
        {"walking enemy", make(CAT_ENEMY, STATE_MOVE, 0), base},
        {"coin", make(CAT_COIN, STATE_IDLE, 0), base},
        {"projectile: narrower", make(CAT_PROJECTILE, STATE_IDLE, 0), base * 0.65f},
        {"low flyer: full size below 341 units", make(CAT_ENEMY, STATE_MOVE, 300), base},
        {"high flyer: shrinks with height", make(CAT_ENEMY, STATE_MOVE, 1024), base / 3.0f},
        {"very high flyer: never below 0.05", make(CAT_ENEMY, STATE_MOVE, 1e7f), 0.05f},
        {"dead enemy: none", make(CAT_ENEMY, STATE_DEAD, 0), 0},
        {"plant: none", make(CAT_PLANT, STATE_IDLE, 0), 0},
        {"home tree: none", make(CAT_HOME_TREE, STATE_IDLE, 0), 0},
        {"explosion: none", make(CAT_EXPLOSION, STATE_IDLE, 0), 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(shadow_scale(&c.e, 64), c.scale, 1e-5f) << c.what;
}

TEST_F(FieldDraw, ShadowsDarkenTheGroundUnderLivingEnemiesOnly) {
    // No sheet for the barbarian: only the shadows show.
    install_anim_set("entity/barbarian.anm", big_frames({"move", "dead"}));
    entity_spawn(ENTITY_BARBARIAN, 200, 200, 0);
    Entity* dead = entity_get((int64_t)entity_spawn(ENTITY_BARBARIAN, 500, 200, 0));
    dead->state = STATE_DEAD;

    field_draw();
    // White at alpha 0.25 over grass, 256 x 192 centred 0.4 box heights below the sprite centre.
    Pixel lit = pixel(200, 238);
    EXPECT_NEAR(lit.r, 64, 2);
    EXPECT_NEAR(lit.g, 214, 2);
    EXPECT_EQ(pixel(500, 238), GRASS);
}

// A bar over each hurt, living enemy, its green part the share of health left, all bars in
// one draw; none at full health, none for the dead, none for plants.
TEST_F(FieldDraw, HealthBarsShowOverHurtLivingEnemiesOnlyInOneDraw) {
    install_anim_set("entity/barbarian.anm", big_frames({"move", "dead"}));
    install_anim_set("entity/daisy.anm", big_frames({"phase0_idle"}));
    float full = entity_type_table[ENTITY_BARBARIAN].health;
    auto enemy = [](float x, float y) { return entity_get((int64_t)entity_spawn(ENTITY_BARBARIAN, x, y, 0)); };
    Entity* whole = enemy(100, 250);
    Entity* half = enemy(300, 250);
    half->health = full / 2;
    Entity* quarter = enemy(500, 250);
    quarter->health = full / 4;
    Entity* dead = enemy(200, 150);
    dead->health = full / 2;
    dead->state = STATE_DEAD;
    Entity* plant = entity_get((int64_t)entity_spawn(ENTITY_DAISY, 400, 150, 0));
    plant->health = 1;

    Rect bar;
    float filled = 0;
    EXPECT_FALSE(health_bar(whole, &bar, &filled));
    EXPECT_FALSE(health_bar(dead, &bar, &filled));
    EXPECT_FALSE(health_bar(plant, &bar, &filled));
    ASSERT_TRUE(health_bar(quarter, &bar, &filled));
    EXPECT_FLOAT_EQ(filled, 0.25f);
    EXPECT_NEAR(bar.w, 0.55f * quarter->size.x, 0.01f) << "tied to the box's width";
    EXPECT_LT(bar.y + bar.h, quarter->position.y) << "above the creature";

    field_set_camera();
    renderer_begin_counts();
    draw_health_bars();
    EXPECT_EQ(renderer.counts.draw_calls, 1u);
    EXPECT_EQ(renderer.counts.quads, 2u * 3u) << "frame, red and green for each of two bars";
    // Along each bar's middle row: green for the share left, then red.
    auto count_along = [&](const Entity* e, bool green) {
        Rect b;
        float f;
        health_bar(e, &b, &f);
        int n = 0, y = (int)(b.y + b.h / 2);
        for (int x = (int)b.x; x < (int)(b.x + b.w); x++) {
            Pixel p = pixel(x, y);
            n += green ? (p.g > 150 && p.r < 150) : (p.r > 100 && p.g < 60);
        }
        return n;
    };
    EXPECT_NEAR(count_along(half, true), 0.5f * 0.55f * half->size.x, 2);
    EXPECT_NEAR(count_along(quarter, true), 0.25f * 0.55f * quarter->size.x, 2);
    EXPECT_NEAR(count_along(quarter, false), 0.75f * 0.55f * quarter->size.x, 2);
}

TEST_F(FieldDraw, BorderPiecesReachTheFarCornersInclusively) {
    // Field 3 x 2 tiles = 768 x 512; border piece 64 x 32: 13 along the top and bottom,
    // 17 down each side, all in one batch.
    field_set_camera();
    draw_field_border();
    EXPECT_EQ(renderer.vertices.count, 6u * (13 + 17 + 13 + 17));

    struct Case {
        const char* what;
        Vec2 look_at, probe;
    };
    const Case cases[] = {
        // Top row's last piece at (768, 0), turned half round: x 736..800, y -16..16. The
        // right column's piece there is only 16 wide, so x 792 is the top row's alone.
        {"top row's piece on the top-right corner", {768, 0}, {792, -12}},
        // Right column's last piece at (768, 512), turned three quarters: y 480..544; the
        // bottom row's corner piece ends at y 528.
        {"right column's piece on the bottom-right corner", {768, 512}, {770, 540}},
    };
    for (const Case& c : cases) {
        clear_frame();
        game.camera.centre = c.look_at;
        field_draw();
        EXPECT_EQ(pixel_at_world(c.probe.x, c.probe.y), WHITE) << c.what;
    }
    // Beyond the border: the level's background colour.
    game.camera.centre = {768, 256};
    field_draw();
    Pixel bg = pixel_at_world(900, 300);
    EXPECT_NEAR(bg.r, 4, 1);
    EXPECT_NEAR(bg.g, 73, 1);
    EXPECT_NEAR(bg.b, 36, 1);

    // A border picture without size must not stall the frame.
    Texture__Type empty = {};
    level.border_texture = &empty;
    draw_field_border();
    level.border_texture = nullptr;
    draw_field_border();
}

TEST_F(FieldDraw, BorderSheetClosesEachCornerWithItsCornerPiece) {
    // A sheet twice as high as wide: edge piece white above, corner piece magenta below, 64 x 64
    // each. Field 768 x 512: 13 pieces along the top and bottom, 9 down each side, then 4 corners.
    cache_texture("border.png", 64, 128, [](int, int y) { return y < 64 ? WHITE : MAGENTA; });
    field_set_camera();
    draw_field_border();
    EXPECT_EQ(renderer.vertices.count, 6u * (13 + 9 + 13 + 9 + 4));

    struct Case {
        const char* what;
        Vec2 probe;
        Pixel expected;
    };
    const Case cases[] = {
        {"top-left corner, outside the field", {-20, -20}, MAGENTA},
        {"top-right corner, where the top row's last piece stuck out", {790, -10}, MAGENTA},
        {"bottom-right corner", {790, 530}, MAGENTA},
        {"bottom-left corner, inside the field", {20, 490}, MAGENTA},
        {"the middle of the bottom edge", {384, 520}, WHITE},
        {"the middle of the left edge", {-20, 256}, WHITE},
    };
    for (const Case& c : cases) {
        clear_frame();
        game.camera.centre = c.probe;
        field_draw();
        EXPECT_EQ(pixel_at_world(c.probe.x, c.probe.y), c.expected) << c.what;
    }
}

TEST_F(FieldDraw, ActiveLanesShowThreeMarkersAlongTheirSide) {
    // Lane 2, the left side's upper half: marker (-320, 128), area 640 x 256 (wider than
    // high), so the signs stand 0.33 x 640 apart along x.
    game.camera.centre = {-320, 128};
    game.camera.zoom = 0.5f;
    const float xs[] = {-320 - 211.2f, -320, -320 + 211.2f};
    for (SpawnLane& lane : game.lanes) lane.active = false;

    field_draw();
    for (float x : xs) EXPECT_NE(pixel_at_world(x, 128), MAGENTA) << "inactive lanes show nothing";

    game.lanes[2].active = true;
    field_draw();
    for (float x : xs) EXPECT_EQ(pixel_at_world(x, 128), MAGENTA) << x;
    EXPECT_NE(pixel_at_world(-320, 128 + 140), MAGENTA);  // not spread across the lane
}

TEST_F(FieldDraw, PlacementMarkerIsYellowWhereTheToolWouldActElseRedWithACross) {
    rebuild({"dgg", "ggg"});  // tile (0, 0) is dirt
    entity_release(home_tree);  // its 3 x 3 footprint would cover the whole field
    game.camera.centre = {384, 256};  // the whole field in view
    game.camera.zoom = 0.5f;
    install_anim_set("entity/daisy.anm", big_frames({"phase0_idle"}));
    entity_spawn(ENTITY_DAISY, 640, 128, 0);  // on tile (2, 0)
    enum Expect { MARKER_NONE, MARKER_YELLOW, MARKER_RED };
    struct Case {
        const char* what;
        int32_t selected, hovered;
        Vec2 mouse;  // world point
        Expect expect;
    };
    const Case cases[] = {
        {"daisy over free grass", TOOL_DAISY, -1, {300, 100}, MARKER_YELLOW},
        {"daisy over dirt", TOOL_DAISY, -1, {100, 100}, MARKER_RED},
        {"daisy over a daisy", TOOL_DAISY, -1, {640, 128}, MARKER_RED},
        {"shovel over a plant", TOOL_SHOVEL, -1, {640, 128}, MARKER_YELLOW},
        {"shovel over bare grass", TOOL_SHOVEL, -1, {300, 100}, MARKER_RED},
        {"summoning bell: no marker", TOOL_SUMMONING_BELL, -1, {300, 100}, MARKER_NONE},
        {"nothing held", -1, -1, {300, 100}, MARKER_NONE},
        {"over the shop", TOOL_DAISY, 3, {300, 100}, MARKER_NONE},
    };
    for (const Case& c : cases) {
        clear_frame();
        game.selected_tool = c.selected;
        game.hovered_tool = c.hovered;
        Vec2 m = to_window(c.mouse.x, c.mouse.y);
        Input.mouse_x = m.x;
        Input.mouse_y = m.y;
        field_set_camera();
        draw_placement_preview();
        // The marker is the tile's picture, centred on the tile under the mouse.
        Pixel p = pixel_at_world(256 * floorf(c.mouse.x / 256) + 128, 256 * floorf(c.mouse.y / 256) + 128);
        Pixel expected = c.expect == MARKER_YELLOW ? YELLOW : c.expect == MARKER_RED ? RED : Pixel{0, 0, 0, 255};
        EXPECT_EQ(p, expected) << c.what;
        // "No" is a shape as well: the cross's dark outline 18 units right of the centre, where a
        // "yes" marker is its plain yellow as ever.
        Pixel beside = pixel_at_world(256 * floorf(c.mouse.x / 256) + 128 + 18, 256 * floorf(c.mouse.y / 256) + 128);
        if (c.expect == MARKER_RED) {
            EXPECT_LT(beside.r, 60) << c.what << ": the cross";
        }
        if (c.expect == MARKER_YELLOW) {
            EXPECT_EQ(beside, YELLOW) << c.what;
        }
    }
}

}  // namespace

// ---- the same pixels as the plain way of drawing ----

namespace {

// A picture with something in every texel, so a sample one texel off shows: colours from a
// hash of the position; `clear` pictures also get see-through and half-see-through texels.
Pixel busy_texel(int x, int y, bool clear) {
    uint32_t h = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    Pixel p = {(uint8_t)h, (uint8_t)(h >> 8), (uint8_t)(h >> 16), 255};
    if (clear) p.a = (h >> 24) % 3 == 0 ? 0 : (h >> 24) % 3 == 1 ? 128 : 255;
    return p;
}

// Every tile of a type in one blended batch, over the whole field: the tiles as they were
// drawn before the window and the sheets' opacity were looked at.
void draw_every_tile_blended() {
    static const int32_t order[] = {TILE_DIRT, TILE_DARK_DIRT, TILE_GRASS};
    const Color white = {1, 1, 1, 1};
    for (int32_t type : order) {
        begin_batch(asset_get<Texture__Type*>(tile_colours[type].tileset));
        for (int32_t row = 0; row < level.height; row++)
            for (int32_t col = 0; col < level.width; col++) {
                const Tile* tile = level_tile(col, row);
                if (tile->type == type) batch_texture(256.0f * col + 128, 256.0f * row + 128, &tile->source, &white);
            }
        flush_batch();
    }
}

// Shadows in one batch, then every sprite (and the home tree's plate) in its own draw.
void draw_each_sprite_alone() {
    std::vector<Entity*> list;
    for (Entity& e : entity_pool.items)
        if (e.alive && e.kind != ENTITY_NONE && !(e.flags & FLAG_HIDDEN)) list.push_back(&e);
    qsort(list.data(), list.size(), sizeof(Entity*), [](const void* a, const void* b) {
        return entity_draw_order(*(Entity* const*)a, *(Entity* const*)b);
    });
    Texture__Type* shadow = game_assets.shadow_texture;
    const Color shadow_tint = {1, 1, 1, 0.25f}, hurt = {1, 0, 0, 1};
    begin_batch(shadow);
    for (Entity* e : list) {
        float sx = shadow_scale(e, shadow->width);
        if (sx > 0.0f)
            batch_texture_ex(e->position.x + e->sprite_offset.x, e->position.y + e->sprite_offset.y + 0.4f * e->size.y,
                             sx, 0.75f * sx, 0.0f, nullptr, nullptr, &shadow_tint);
    }
    flush_batch();
    for (Entity* e : list) {
        Texture__Type* sheet = asset_get<Texture__Type*>(entity_type_table[e->kind].texture_path);
        const AnimFrame* f = anim_current_frame(&e->anim);
        if (!sheet || !f) continue;
        Rect source = {f->x, f->y, f->w, f->h};
        const Color* tint = e->hurt_timer > 0.0f ? &hurt : &e->tint;
        float pop = pop_in_factor(e->pop), x = e->position.x + e->sprite_offset.x;
        draw_texture_ex(sheet, x, e->position.y + e->sprite_offset.y - e->altitude, e->scale_x * pop, e->scale_y * pop,
                        e->angle, nullptr, &source, tint);
        if (e->kind != ENTITY_HOME_TREE) continue;
        Rect plate = {1280, e->state == STATE_HURT ? 256.0f : e->health > 50 ? 0.0f : 128.0f, 420, 128};
        draw_texture_ex(sheet, x + 12, e->position.y + e->sprite_offset.y + 366 - e->altitude, e->scale_x, e->scale_y,
                        0.0f, nullptr, &plate, tint);
    }
}

struct View {
    const char* what;
    Vec2 centre;
    float zoom;
};

}  // namespace

TEST_F(FieldDraw, TilesDrawTheSamePixelsAsBlendedBatchesOfEveryTile) {
    // Busy opaque sheets; the dirt one stored at a quarter of the size it reports, as art-size
    // tilesets are. Some pictures reach over their neighbours.
    auto dirt = cache_texture("tileset/dirt.png", 320, 64, [](int x, int y) { return busy_texel(x, y, false); });
    dirt->width = 1280;
    dirt->height = 256;
    cache_texture("tileset/dirt_dark.png", 1280, 256, [](int x, int y) { return busy_texel(x + 7, y, false); });
    cache_texture("tileset/grass.png", 1280, 256, [](int x, int y) { return busy_texel(x, y + 5, false); });
    rebuild({"gdkgggdd", "ggdgkkgg", "dgggdgkg", "kkgdggdg", "gdgggkgd", "ggkdgggg"});  // 2048 x 1536
    level_tile(1, 0)->source.w = 512;
    level_tile(3, 3)->source.h = 400;
    field_tiles_changed();

    const View views[] = {
        {"the whole field and beyond", {1024, 768}, 0.2f},
        {"the starting zoom, inside the field", {1000.3f, 700.6f}, 0.5f},
        {"close by the top-left corner", {90.25f, 40.75f}, 1.37f},
        {"the bottom-right edge at the starting zoom", {2000.5f, 1500.2f}, 0.5f},
    };
    auto compare = [&](const char* sheets) {
        for (const View& v : views) {
            game.camera.centre = v.centre;
            game.camera.zoom = v.zoom;
            field_set_camera();
            clear_frame();
            draw_every_tile_blended();
            std::vector<Pixel> plain = read_frame();
            clear_frame();
            draw_field_tiles();
            EXPECT_EQ(differing_pixels(plain, read_frame()), 0) << v.what << ", " << sheets;
            EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending is on again for the layers above";
        }
    };
    compare("opaque sheets");

    // A grass sheet with see-through texels must still blend over the dirt it overlaps.
    cache_texture("tileset/grass.png", 1280, 256, [](int x, int y) { return busy_texel(x, y + 5, true); });
    field_tiles_changed();
    compare("see-through grass");
}

// A sprite is one quad whether it goes out alone or in a run; with its frame's painted part
// given, the clear margin is cut off and the rest must land on the same pixels.
struct SpriteSheets {
    const char* what;
    const char* part;  // the painted part on every CLIP line, or nothing
    bool clear_outside_part;
};

class FieldDrawSprites : public FieldDraw, public ::testing::WithParamInterface<SpriteSheets> {};

INSTANTIATE_TEST_SUITE_P(Frames, FieldDrawSprites,
                         ::testing::Values(SpriteSheets{"whole frames", "", false},
                                           SpriteSheets{"frames with their painted part", " 20 10 61 70", true}),
                         [](const ::testing::TestParamInfo<SpriteSheets>& info) { return info.index == 0 ? "Whole" : "PaintedPart"; });

TEST_P(FieldDrawSprites, InRunsDrawTheSamePixelsAsOneDrawEachOfTheWholeFrameInFewerDraws) {
    // Every sheet busy and partly see-through, one 100 x 90 frame under every clip name; with a
    // painted part, everything of the frame outside it is clear.
    const SpriteSheets sheets = GetParam();
    std::string frame_line = std::string("CLIP 8 4 100 90 1") + sheets.part + "\n";
    std::string clips;
    for (const char* name : {"idle", "move", "dead", "hurt"}) clips += std::string("BEGINANIM\nNAME ") + name + "\nLOOP\n" + frame_line + "ENDANIM\n";
    for (int s = 0; s < 9; s++) clips += "BEGINANIM\nNAME phase" + std::to_string(s) + "_idle\nLOOP\n" + frame_line + "ENDANIM\n";
    auto texel = [&sheets](int x, int y, int salt) {
        Pixel p = busy_texel(x + salt, y, true);
        if (sheets.clear_outside_part && (x < 20 || x >= 81 || y < 10 || y >= 80)) p.a = 0;
        return p;
    };
    for (int32_t kind = 1; kind < ENTITY_COUNT; kind++) {
        const EntityType& row = entity_type_table[kind];
        install_anim_set(row.anim_path, clips);
        if (kind != ENTITY_HOME_TREE)
            cache_texture(row.texture_path, 128, 128, [&texel, kind](int x, int y) { return texel(x, y, 31 * kind); });
    }
    cache_texture("entity/home_tree.png", 1700, 384, [&texel](int x, int y) { return x < 128 ? texel(x, y, 0) : busy_texel(x, y, true); });
    game_assets.shadow_texture = cache_texture("shadow.png", 64, 64, [](int x, int y) { return busy_texel(x, y, true); });
    // The fixture planted the tree on the sets just replaced: plant it again on the new ones.
    Vec2 tree_at = entity_get(home_tree)->position;
    entity_release(home_tree);
    home_tree = (int64_t)entity_spawn(ENTITY_HOME_TREE, tree_at.x, tree_at.y, 0);

    // A crowd: rows of one kind (runs on one sheet) and mixed stretches, overlapping.
    uint32_t seed = 12345;
    auto next = [&](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * (float)((seed >> 8) % 10000) / 10000.0f;
    };
    const int32_t kinds[] = {ENTITY_GRUNT,  ENTITY_GRUNT,       ENTITY_SOLDIER,     ENTITY_DAISY,       ENTITY_COIN_GOLD,
                             ENTITY_POLLEN, ENTITY_BARBARIAN,   ENTITY_ROCKET,      ENTITY_BELL_PLANT,  ENTITY_DRIPPER};
    for (int i = 0; i < 90; i++) {
        int32_t kind = i < 30 ? ENTITY_GRUNT : kinds[i % 10];
        float y = i < 30 ? 300 + 40.0f * (float)(i / 10) : next(0, 512);
        Entity* e = entity_get((int64_t)entity_spawn(kind, i < 30 ? 40.0f * (float)(i % 10) + 20 : next(0, 768), y, 0));
        ASSERT_NE(e, nullptr);
        e->scale_x = i % 3 == 0 ? -1.0f : 1.0f;                         // mirrored
        e->angle = e->category == CAT_PROJECTILE ? next(-3.0f, 3.0f) : 0.0f;  // rotated shots
        e->hurt_timer = i % 7 == 0 ? 0.1f : 0.0f;                       // hurt tint
        if (e->category == CAT_PLANT) e->pop = next(0.0f, 1.2f);         // popping in
        if (i % 11 == 0) e->altitude = next(0, 600);                     // flying: small shadows
        if (i % 13 == 0) e->tint = Color{1.4f, 1.2f, 0.8f, 0.7f};
    }
    Entity* tree = entity_get(home_tree);
    ASSERT_NE(tree, nullptr);
    tree->health = 40;  // the wilting plate

    const View views[] = {{"the starting zoom", {384.3f, 256.6f}, 0.5f}, {"closer, off centre", {200.5f, 300.25f}, 0.83f}};
    for (const View& v : views) {
        game.camera.centre = v.centre;
        game.camera.zoom = v.zoom;
        field_set_camera();
        clear_frame();
        renderer_begin_counts();
        draw_each_sprite_alone();
        uint32_t plain_draws = renderer.counts.draw_calls;
        std::vector<Pixel> plain = read_frame();
        clear_frame();
        renderer_begin_counts();
        draw_entities();
        uint32_t run_draws = renderer.counts.draw_calls;
        std::vector<Pixel> runs = read_frame();
        // A run places its corners on the processor, a lone draw through the model matrix on
        // the rasteriser: the two roundings differ in the last bit, which moves a texel
        // boundary or an edge lying that close to a pixel centre. On these busy pictures that
        // is a lone pixel now and then (one in each view here); a wrong order, tint, scale or
        // plate would change whole sprites.
        EXPECT_LE(differing_pixels(plain, runs), 3) << v.what << ", " << sheets.what;
        EXPECT_EQ(differing_neighbours(plain, runs), 0) << v.what << ", " << sheets.what;
        EXPECT_GT(painted_count(runs), sheets.clear_outside_part ? W * H / 8 : W * H / 4) << v.what;
        // The 30 grunts in rows are a handful of runs.
        EXPECT_EQ(plain_draws, 1u + 91u + 1u) << v.what;  // shadows, sprites, plate
        EXPECT_LT(run_draws, plain_draws - 20) << v.what;
    }
}
