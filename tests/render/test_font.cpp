// Font atlases baked from the game's interface font, "helsinki.ttf".
#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "assets/assets.h"
#include "assets/pack.h"
#include "render/font.h"
#include "render/render_fixture.h"
#include "render/text.h"
#include "support/test_support.h"

namespace {

// Each test gets a fresh fixture object, so font starts null until create fills it in. TearDown
// runs even when an assertion ends the test early. The load_font tests leave the member unset and
// work on the pointer that load_font returns.
struct Font : RenderTest {
    TrueTypeFont__Type* font = nullptr;

    // A font with the given sizes and the default range 32..126.
    TrueTypeFont__Type* create(std::vector<uint32_t> sizes) {
        uint64_t size = 0;
        uint8_t* bytes = read_font_file(&size);
        EXPECT_NE(bytes, nullptr) << "helsinki.ttf is copied into the asset tree by the build";
        if (!bytes) return nullptr;
        FontConfig config = {};
        config.sizes.append_many(sizes.data(), sizes.size());
        config.ranges.push(GlyphRange{32, 126});
        font = font_create(bytes, size, false, &config);
        config.sizes.free();
        config.ranges.free();
        return font;
    }
    void TearDown() override { font_destroy(font); }

    // A plain lookup that never bakes: null means the table has no glyph for that size and code,
    // which the full-atlas test relies on.
    const Glyph* glyph(uint32_t size, uint32_t code) { return font->glyph_table.find(GlyphKey{size, code}); }
    // Copies by value, so a later bake into the same bitmap can be compared with what was there
    // before.
    std::vector<uint8_t> atlas_copy() {
        return std::vector<uint8_t>(font->atlas_bitmap, font->atlas_bitmap + FONT_ATLAS_SIZE * FONT_ATLAS_SIZE);
    }
};

TEST_F(Font, BakesEveryConfiguredSizeOnce) {
    ASSERT_TRUE(create({20, 30}));
    EXPECT_EQ(font->current_size, 20u);
    EXPECT_TRUE(font->size_table.contains(20u));
    EXPECT_TRUE(font->size_table.contains(30u));
    // The range includes both ends: 126 - 32 + 1 = 95 glyphs a size, 190 for the two.
    EXPECT_EQ(font->glyph_table.count, 2u * 95u);
    EXPECT_EQ(font->atlas_texture->width, 2048.0f);

    // The glyph count alone would not reveal a repeated bake, since the same keys would be filled
    // again. A moved pen or a changed bitmap would.
    std::vector<uint8_t> atlas = atlas_copy();
    float pen_x = font->pen_x, pen_y = font->pen_y;
    testing::internal::CaptureStdout();
    font_bake_size(font, 30);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Font]: Attempting to bake font size 30 that already exists!\n");
    EXPECT_EQ(font->glyph_table.count, 2u * 95u);
    EXPECT_EQ(font->pen_x, pen_x);
    EXPECT_EQ(font->pen_y, pen_y);
    EXPECT_TRUE(atlas_copy() == atlas);
}

TEST_F(Font, SetSizeBakesAnUnbakedSizeOnce) {
    ASSERT_TRUE(create({20, 30}));
    testing::internal::CaptureStdout();
    font_set_size(font, 20);
    font_set_size(font, 30);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "baked sizes switch silently";
    EXPECT_EQ(font->current_size, 30u);

    // The id is kept by value because baking size 40 replaces the texture. The two glIsTexture
    // checks below pass together only if the new atlas has a different name.
    uint32_t old_texture = font->atlas_texture->texture_id;
    testing::internal::CaptureStdout();
    font_set_size(font, 40);
    font_set_size(font, 20);
    font_set_size(font, 40);
    // One line for three calls: the first switch to 40 bakes it, and the second finds it in the
    // table.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Font]: Attempting to set font to unbaked size (40), baking now...\n");
    EXPECT_TRUE(font->size_table.contains(40u));
    EXPECT_EQ(font->glyph_table.count, 3u * 95u);
    EXPECT_FALSE(glIsTexture(old_texture)) << "the old atlas texture is replaced";
    EXPECT_TRUE(glIsTexture(font->atlas_texture->texture_id));
}

// Every glyph's atlas cell holds exactly FreeType's monochrome bitmap (unpacked here by
// FreeType itself), the cells sit 4 pixels apart, and the GL texture matches the bitmap.
TEST_F(Font, AtlasHoldsOneBitGlyphsFourPixelsApart) {
    ASSERT_TRUE(create({30}));
    const uint8_t* atlas = font->atlas_bitmap;
    // The reference bitmaps are rendered from the font's own face, so it has to be at the size
    // whose glyphs are checked.
    FT_Set_Pixel_Sizes(font->face, 0, 30);
    FT_Bitmap unpacked;
    FT_Bitmap_Init(&unpacked);
    // Starts at 33 because each glyph is also compared with the one before it; the space, 32, is
    // checked separately below.
    for (uint32_t code = 33; code <= 126; code++) {
        const Glyph* g = glyph(30, code);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(FT_Load_Char(font->face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        // FreeType packs a monochrome bitmap eight pixels to a byte. The conversion spreads it to
        // one byte a pixel, with 1 for ink, which the atlas stores as 255.
        ASSERT_EQ(FT_Bitmap_Convert(freetype_library, &font->face->glyph->bitmap, &unpacked, 1), 0);
        ASSERT_EQ(g->width, (int32_t)unpacked.width);
        ASSERT_EQ(g->rows, (int32_t)unpacked.rows);
        // bitmap_top counts upwards from the baseline while bearing_y grows downwards, hence the
        // sign: a top of 22 gives -22.
        EXPECT_EQ(g->bearing_y, -font->face->glyph->bitmap_top);
        for (int r = 0; r < g->rows; r++)
            for (int c = 0; c < g->width; c++) {
                uint8_t expected = unpacked.buffer[r * unpacked.pitch + c] ? 255 : 0;
                ASSERT_EQ(atlas[((int)g->atlas_y + r) * FONT_ATLAS_SIZE + (int)g->atlas_x + c], expected)
                    << "code " << code << " row " << r << " column " << c;
            }
        const Glyph* previous = glyph(30, code - 1);
        // The spacing holds only within a shelf; a glyph that wrapped has a new atlas_y and is
        // passed over. On one shelf, a glyph 10 wide at column 100 puts the next at 114.
        if (previous->atlas_y == g->atlas_y) {
            EXPECT_EQ(g->atlas_x, previous->atlas_x + previous->width + 4);
        }
    }
    FT_Bitmap_Done(freetype_library, &unpacked);

    // The space draws nothing: its cell (often empty, here a clear pixel) holds no ink, and
    // it still moves the pen.
    const Glyph* space = glyph(30, ' ');
    for (int r = 0; r < space->rows; r++)
        for (int c = 0; c < space->width; c++)
            EXPECT_EQ(atlas[((int)space->atlas_y + r) * FONT_ATLAS_SIZE + (int)space->atlas_x + c], 0);
    EXPECT_GT(space->advance, 0.0f);
    EXPECT_EQ(glyph(30, '!')->atlas_x, space->atlas_x + space->width + 4);

    std::vector<uint8_t> uploaded(FONT_ATLAS_SIZE * FONT_ATLAS_SIZE);
    glBindTexture(GL_TEXTURE_2D, font->atlas_texture->texture_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_EQ(memcmp(uploaded.data(), atlas, uploaded.size()), 0);
}

TEST_F(Font, ShelfWrapsWhenTheRightEdgeReachesColumn2048) {
    ASSERT_TRUE(create({30}));
    // Read before the loop, which bakes 'W' again at each pen position; its width stays the same
    // while its cell moves.
    const int w_width = glyph(30, 'W')->width;
    struct Case {
        float pen_x;
        bool wraps;
    };
    // The pen stays on the shelf only while pen_x plus the width is below 2048. For a glyph 25
    // wide, 2022 ends at 2047 and stays, while 2023 ends at 2048 and wraps.
    const Case cases[] = {
        {(float)(2048 - w_width - 1), false},  // right edge at column 2047
        {(float)(2048 - w_width), true},       // right edge would be 2048
        {2040.0f, true},
    };
    for (const Case& c : cases) {
        // The pen and shelf are set afresh for each case because the previous bake moved them.
        font->pen_x = c.pen_x;
        font->pen_y = 500;
        font->shelf_height = 17;
        font_bake_glyph(font, 30, 'W');
        const Glyph* g = glyph(30, 'W');
        if (c.wraps) {
            EXPECT_EQ(g->atlas_x, 0.0f) << "pen_x " << c.pen_x;
            // The new shelf starts below the old one's height and a gap of 4: 500 + 17 + 4 = 521.
            // Its height then restarts from this glyph, where an unwrapped glyph can only raise
            // the 17.
            EXPECT_EQ(g->atlas_y, 500.0f + 17 + 4) << "pen_x " << c.pen_x;
            EXPECT_EQ(font->shelf_height, (float)g->rows);
        } else {
            EXPECT_EQ(g->atlas_x, c.pen_x);
            EXPECT_EQ(g->atlas_y, 500.0f);
            EXPECT_EQ(font->shelf_height, std::max(17.0f, (float)g->rows));
        }
        EXPECT_EQ(font->pen_x, g->atlas_x + w_width + 4);
    }
}

TEST_F(Font, FullAtlasRefusesGlyphsWithOneLine) {
    ASSERT_TRUE(create({30}));
    std::vector<uint8_t> atlas = atlas_copy();
    // create has already baked both letters. Without removing them, the lookups below would find
    // the old entries and say nothing about the refusal.
    font->glyph_table.remove(GlyphKey{30, 'W'});
    font->glyph_table.remove(GlyphKey{30, 'M'});
    // Column 0 leaves the whole width free, so only the five rows left below 2043 can cause the
    // refusal.
    font->pen_x = 0;
    font->pen_y = 2048 - 5;  // too few rows left for a capital
    font->shelf_height = 0;
    testing::internal::CaptureStdout();
    font_bake_glyph(font, 30, 'W');
    font_bake_glyph(font, 30, 'M');
    std::string out = testing::internal::GetCapturedStdout();
    // rfind from position 0 is a prefix test. The single newline shows that the second refusal
    // adds no line of its own.
    EXPECT_EQ(out.rfind("[Font]: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(glyph(30, 'W'), nullptr);
    EXPECT_EQ(glyph(30, 'M'), nullptr);
    EXPECT_TRUE(atlas_copy() == atlas) << "nothing is written for a refused glyph";
    EXPECT_EQ(font_glyph(font, 'W').advance, 0.0f) << "a refused glyph measures as missing";
}

TEST_F(Font, KerningFollowsTheFaceFlag) {
    ASSERT_TRUE(create({20, 100}));
    EXPECT_EQ((font->flags & FONT_FLAG_KERNING) != 0, (bool)FT_HAS_KERNING(font->face));
    if (font->flags & FONT_FLAG_KERNING) {
        // Measured at the size selected, not the size baked last (100).
        float at_20 = text_kerning(font, 'A', 'V');
        EXPECT_LT(at_20, 0.0f);
        // Kerning grows with the size, so the same pair is pulled closer at 100, a more negative
        // number than at 20.
        font_set_size(font, 100);
        EXPECT_LT(text_kerning(font, 'A', 'V'), at_20);
        font_set_size(font, 20);
        EXPECT_EQ(text_kerning(font, 'A', 'V'), at_20);
        // Asked of FreeType once: the answer is the font's own from then on, whatever size the face
        // was left at (menus measure the same words every step).
        FT_Set_Pixel_Sizes(font->face, 0, 100);
        EXPECT_EQ(text_kerning(font, 'A', 'V'), at_20);
    }
    // On a face with kerning, 'A' and 'V' were measured just above, so a zero here shows that the
    // flag outranks a remembered value.
    font->flags &= ~FONT_FLAG_KERNING;
    const uint16_t pairs[][2] = {{'A', 'V'}, {'T', 'o'}, {'V', 'a'}, {'L', 'T'}};
    for (auto& p : pairs) EXPECT_EQ(text_kerning(font, p[0], p[1]), 0.0f);
}

TEST_F(Font, LoadFontCachesTheInterfaceFontWithItsConfiguration) {
    FontConfig config = {};
    const uint32_t sizes[] = {20, 30, 35, 40, 50, 100};
    config.sizes.append_many(sizes, 6);
    config.ranges.push(GlyphRange{32, 126});
    TrueTypeFont__Type* loaded = load_font("helsinki.ttf", &config, nullptr);
    config.sizes.free();
    config.ranges.free();
    ASSERT_NE(loaded, nullptr);
    // The second load passes no configuration and must return the same pointer, so the sizes and
    // ranges count only when the font is first loaded.
    EXPECT_EQ(load_font("helsinki.ttf", nullptr, nullptr), loaded);
    EXPECT_EQ(loaded->size_table.count, 6u);
    EXPECT_EQ(loaded->current_size, 20u);
    EXPECT_EQ(loaded->owns_data, 1) << "a loose-file image belongs to the font";
    SizeMetrics m = font_metrics(loaded);
    EXPECT_GT(m.ascender, 0.0f);
    EXPECT_LT(m.descender, 0.0f);
    // The descender is negative, so adding it takes its depth away: a height of 36, ascender 28
    // and descender -7 leave a gap of 1.
    EXPECT_EQ(m.line_gap, m.line_height - m.ascender + m.descender);
}

// Start-up bakes the interface font on another thread while SDL and GL come up. What load_font
// then gives is the same font, byte for byte, with the same lines printed in the same places;
// a bake ahead that does not match the load, or that could not finish (a full atlas), is
// dropped and the load bakes as before and says what it says.
TEST_F(Font, BakedAheadIsTheSameFontWithTheSameLinesOrIsDropped) {
    uint64_t ttf_size = 0;
    uint8_t* ttf = read_font_file(&ttf_size);
    ASSERT_NE(ttf, nullptr);
    std::string entry = "fonts_ttf/helsinki.ttf";
    // Builds a pack with one entry in memory. These 24 bytes hold the header's place, because the
    // directory's offset is known only once the font's bytes are in.
    std::string pack(24, '\0');
    pack.append((const char*)ttf, ttf_size);
    free(ttf);
    // Writes the low byte first: 0x0102 in two bytes becomes 02 01.
    auto put = [](std::string& to, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; i++) to.push_back((char)(v >> (8 * i)));
    };
    uint64_t directory = pack.size();
    pack += entry;
    pack.push_back('\0');
    // The font's bytes start right after the header, at offset 24.
    put(pack, 24, 8);
    put(pack, ttf_size, 8);
    std::string header;
    put(header, 1, 4);
    header += "NPAK";
    put(header, 1, 8);
    put(header, directory, 8);
    // The header is 4 + 4 + 8 + 8 = 24 bytes, exactly the space held, so the offsets already
    // written stay right.
    pack.replace(0, 24, header);
    std::string root = make_temp_dir();
    write_file(root + "assets.npak", pack);

    // A case is taken only when the bake ahead had the sizes the load asks for and they all
    // fitted. The other two must fall back to an ordinary bake.
    struct Case {
        const char* what;
        std::vector<uint32_t> ahead_sizes, load_sizes;
        int taken;
        bool atlas_full;
    } cases[] = {
        {"the same configuration", {20, 30, 100}, {20, 30, 100}, 1, false},
        {"other sizes at the load", {20, 30}, {20, 35}, 0, false},
        {"more than the atlas holds", {300, 250, 200}, {300, 250, 200}, 0, true},
    };
    auto config_of = [](const std::vector<uint32_t>& sizes) {
        FontConfig config = {};
        config.sizes.append_many(sizes.data(), sizes.size());
        config.ranges.push(GlyphRange{32, 126});
        return config;
    };
    struct Loaded {
        std::string printed;
        std::vector<uint8_t> atlas;
        uint64_t glyphs, sizes;
        int taken;
    };
    auto load = [&](const Case& c, bool ahead) {
        Loaded out = {};
        // Clears any font an earlier test or run left cached, which load_font would otherwise
        // return without baking. Assets go before the pack, since a font loaded from the pack
        // points into its bytes.
        release_assets();
        free_pack();
        FontConfig ahead_config = config_of(c.ahead_sizes), load_config = config_of(c.load_sizes);
        // Capturing starts before any thread does, so a line printed by the bake ahead would show
        // up as a difference from the plain run.
        testing::internal::CaptureStdout();
        if (ahead) {
            pack_read_ahead_start((root + "assets.npak").c_str());
            font_bake_ahead_start("helsinki.ttf", &ahead_config);
            SDL_Delay(100);  // the thread's time to print, were it to
        }
        load_pack_ex((root + "assets.npak").c_str(), root.c_str());
        TrueTypeFont__Type* loaded = load_font("helsinki.ttf", &load_config, nullptr);
        font_bake_ahead_stop();
        pack_read_ahead_end();
        out.printed = testing::internal::GetCapturedStdout();
        out.taken = font_bake_ahead_taken();
        if (loaded) {
            // Everything is copied out by value, as release_assets below ends the font's life.
            out.atlas.assign(loaded->atlas_bitmap, loaded->atlas_bitmap + FONT_ATLAS_SIZE * FONT_ATLAS_SIZE);
            out.glyphs = loaded->glyph_table.count;
            out.sizes = loaded->size_table.count;
            EXPECT_EQ(loaded->owns_data, 0) << c.what << ": the pack's bytes";
            EXPECT_NE(loaded->atlas_texture, nullptr) << c.what;
        }
        // The lists are freed only after font_bake_ahead_stop, because the bake ahead was started
        // with a pointer to ahead_config.
        for (FontConfig* config : {&ahead_config, &load_config}) {
            config->sizes.free();
            config->ranges.free();
        }
        release_assets();
        free_pack();
        return out;
    };
    for (const Case& c : cases) {
        Loaded before = load(c, false), ahead = load(c, true);
        // An empty atlas means load_font returned null. Stopping here keeps two failed loads from
        // passing as equal.
        ASSERT_FALSE(before.atlas.empty()) << c.what;
        EXPECT_EQ(ahead.taken, c.taken) << c.what;
        EXPECT_EQ(ahead.printed, before.printed) << c.what;
        EXPECT_EQ(before.printed.find("[Font]: Atlas is full") != std::string::npos, c.atlas_full) << c.what;
        EXPECT_EQ(ahead.sizes, c.load_sizes.size()) << c.what;
        EXPECT_EQ(ahead.glyphs, before.glyphs) << c.what;
        EXPECT_TRUE(ahead.atlas == before.atlas) << c.what << ": the atlas differs";
    }
}

// Stands in for the error box: a death test matches what the dying process writes to stderr, and a
// window would wait for a click.
static void print_message(const char*, const char* message, SDL_Window*) { fprintf(stderr, "%s\n", message); }

static void create_from_garbage() {
    fatal_error_box = print_message;
    // The death test's process may not have run the suite's set-up, so it starts FreeType itself.
    FT_Init_FreeType(&freetype_library);
    static const uint8_t garbage[64] = {1, 2, 3};
    font_create(garbage, sizeof garbage, true, nullptr);
}

TEST(FontFailure, UnreadableFaceIsFatal) {
    // This style runs the test binary afresh for the child instead of only forking, which matters
    // once other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is a regular expression, so the escaped parenthesis matches a literal one after
    // the message.
    EXPECT_DEATH(create_from_garbage(), "Failed to create new font face! \\(");
}

}  // namespace
