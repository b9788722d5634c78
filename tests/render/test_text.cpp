// Text layout, drawing and the text-building helpers.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "render/font.h"
#include "render/render_fixture.h"
#include "render/text.h"

namespace {

// A hand-made font: every glyph is 20 pixels wide with a 2-pixel gap to the next letter
// cell, ascender 15, descender −5. No face, no kerning: layout arithmetic is exact.
struct FakeFont {
    TrueTypeFont__Type font = {};
    // The atlas has a size but no picture behind it: the tests using this font check vertices and
    // measurements, never the drawn frame.
    Texture__Type atlas = {0, 2048, 2048};
    FakeFont() {
        font.current_size = 10;
        // The key 10 has to match current_size and the size in every GlyphKey below, or lookups
        // miss. Lines step by 20, so text at y 50 puts its second line at 70.
        font.size_table.insert(10u, SizeMetrics{20, 15, -5, 20, 0});
        // Only 'a' to 'z' get glyphs, which the missing-glyph tests rely on. A quad starts 1 right
        // of the pen and 12 above the baseline, and the pen then advances 20; the 22-unit stride
        // keeps the 18-wide atlas cells apart.
        for (uint32_t c = 'a'; c <= 'z'; c++)
            font.glyph_table.insert(GlyphKey{10, c}, Glyph{1, -12, 18, 14, 20, (float)(c - 'a') * 22, 0, 18, 14});
        font.atlas_texture = &atlas;
    }
    // The font is a member and was not made by font_create, so its two tables are released here by
    // hand instead of through font_destroy.
    ~FakeFont() {
        font.size_table.free();
        font.glyph_table.free();
    }
};

// Owns the buffer text_to_wide allocates and frees it at the end of the scope, so pointers taken
// from it must not outlive the object.
struct WideString {
    WideText text;
    explicit WideString(const char* bytes) : text(text_to_wide(bytes)) {}
    ~WideString() { free(text); }
    // Lets the object be passed as plain text and offset by whole code points: text + 6 on
    // "aaaaa\nbbb" lands on the first 'b'.
    operator const uint32_t*() const { return text; }
};

using Text = RenderTest;
static const Color white = {1, 1, 1, 1};

// x of each glyph quad's left edge and y of its top, in drawing order.
static std::vector<std::pair<float, float>> quad_corners() {
    std::vector<std::pair<float, float>> corners;
    // Each glyph adds six vertices, and the second of them is the quad's top-left corner. Testing
    // i + 5 keeps an empty or incomplete list from being read past its end; 12 vertices give
    // corners at i = 0 and i = 6.
    for (u64 i = 0; i + 5 < renderer.vertices.count; i += 6)
        corners.push_back({renderer.vertices[i + 1].x, renderer.vertices[i + 1].y});
    return corners;
}

// At 20 per letter the lines measure 100 and 60, so centring shifts the second by (100 - 60) / 2 =
// 20, from x 10 to 30. The block itself still starts at the given x.
TEST_F(Text, CentredBlockCentresEachLineInsideTheWidestLine) {
    FakeFont f;
    WideString text("aaaaa\nbbb");
    EXPECT_EQ(text_width(&f.font, text, -1), 100.0f);
    EXPECT_EQ(text_line_width(&f.font, text), 100.0f);
    EXPECT_EQ(text_line_width(&f.font, text + 6), 60.0f);

    text_draw(&f.font, 10, 50, text, &white, true);
    std::vector<std::pair<float, float>> corners = quad_corners();
    // Five letters and three letters: the line feed adds no quad, so index 5 is the first 'b'.
    ASSERT_EQ(corners.size(), 8u);
    EXPECT_EQ(corners[0], std::make_pair(10.0f + 1, 50.0f - 12)) << "first line starts at 10";
    EXPECT_EQ(corners[5], std::make_pair(30.0f + 1, 70.0f - 12)) << "second line starts at 30, one line lower";
    EXPECT_EQ(corners[7].first, 70.0f + 1);

    // The corners read next belong to this draw alone, since drawing text replaces the vertices of
    // the draw before.
    text_draw(&f.font, 10, 50, text, &white, false);
    EXPECT_EQ(quad_corners()[5].first, 10.0f + 1) << "uncentred lines all start at x";
}

TEST_F(Text, WidthIsTheWidestLineOfTheCountedUnits) {
    FakeFont f;
    WideString two_lines("ab\nabcd");
    struct Case {
        int count;
        float width;
    };
    // The line feed counts as a unit but has no width: 3 units are "ab" and the feed, still 40,
    // and 6 reach "abc", 60. A count of -1 means the whole text, and 100 stops at the terminator.
    const Case cases[] = {{-1, 80}, {0, 0}, {2, 40}, {3, 40}, {5, 40}, {6, 60}, {100, 80}};
    for (const Case& c : cases) EXPECT_EQ(text_width(&f.font, two_lines, c.count), c.width) << "count " << c.count;
    EXPECT_EQ(text_width(&f.font, nullptr, -1), 0.0f);
    EXPECT_EQ(text_line_width(&f.font, nullptr), 0.0f);
}

TEST_F(Text, HeightCountsLinesInTheCountedBytes) {
    FakeFont f;
    struct Case {
        const char* text;
        int count;
        float height;
    };
    // Height is one line more than the line feeds counted, so "a\n" is already two lines, 40, and
    // the first 3 bytes of "a\nb\nc" are two as well. Null, empty text or a count of 0 gives no
    // line at all.
    const Case cases[] = {
        {nullptr, -1, 0}, {"", -1, 0},  {"a", 0, 0},     {"a", -1, 20},
        {"a\n", -1, 40},  {"a\nb\nc", 3, 40}, {"a\nb\nc", -1, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_height(&f.font, c.text, c.count), c.height) << (c.text ? c.text : "(null)") << " / " << c.count;
}

TEST_F(Text, TrailingLineFeedAndMissingGlyphsDrawNothingMore) {
    FakeFont f;
    WideString trailing("ab\n");
    text_draw(&f.font, 0, 50, trailing, &white, false);
    EXPECT_EQ(renderer.vertices.count, 12u);

    // '#' has no glyph: an empty quad, and the pen stays where it was.
    WideString gap("a#b");
    text_draw(&f.font, 0, 50, gap, &white, false);
    std::vector<std::pair<float, float>> corners = quad_corners();
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[2].first, corners[0].first + 20);
    EXPECT_EQ(text_width(&f.font, gap, -1), 40.0f);
}

TEST_F(Text, EmptyTextLeavesTheRendererUntouched) {
    FakeFont f;
    Texture__Type other = {0, 4, 4};
    // Marker state that drawing letters would replace; text_draw has to return before it starts a
    // batch for all three values to survive.
    renderer.current_texture = &other;
    renderer.primitive_kind = PrimTriangleStrip;
    renderer.vertices.count = 4;
    WideString empty("");
    text_draw(&f.font, 0, 0, empty, &white, true);
    text_draw(&f.font, 0, 0, nullptr, &white, true);
    EXPECT_EQ(renderer.current_texture, &other);
    EXPECT_EQ(renderer.primitive_kind, PrimTriangleStrip);
    EXPECT_EQ(renderer.vertices.count, 4u);
}

// The real font, drawn: glyphs land texel for texel, so the monochrome atlas stays crisp
// (every pixel fully on or off), and the text sits on its baseline.
TEST_F(Text, InterfaceFontDrawsCrispTextOnItsBaseline) {
    uint64_t size = 0;
    uint8_t* bytes = read_font_file(&size);
    ASSERT_NE(bytes, nullptr);
    FontConfig config = {};
    config.sizes.push(30);
    config.ranges.push(GlyphRange{32, 126});
    TrueTypeFont__Type* font = font_create(bytes, size, false, &config);
    // The lists are released as soon as the font exists, so the draws below must work without the
    // config.
    config.sizes.free();
    config.ranges.free();

    WideString hello("Hello, 123");
    // The x has a fraction, yet the glyphs must land on whole pixels, so the box checks count from
    // 20.
    text_draw(font, 20.4f, 100, hello, &white, false);
    EXPECT_EQ(renderer.current_shader, renderer.text_shader);
    EXPECT_EQ(renderer.current_texture, font->atlas_texture);
    std::vector<Pixel> frame = read_frame();
    Box box = painted_box(frame);
    SizeMetrics m = font_metrics(font);
    EXPECT_GE(box.x0, 20);
    EXPECT_LE(box.x1, 20 + (int)text_width(font, hello, -1) + 2);
    EXPECT_GE(box.y0, 100 - (int)m.ascender);
    // Window y grows downwards and the descender is negative, so subtracting it gives a limit
    // below the baseline.
    EXPECT_LE(box.y1, 100 - (int)m.descender);
    EXPECT_LE(box.y1, 100 + 1 + font_glyph(font, ',').rows) << "only the comma hangs below the baseline";
    int partial = 0;
    // White text on a cleared frame: a red value strictly between 0 and 255 would be a blended
    // edge.
    for (const Pixel& p : frame) partial += p.r != 0 && p.r != 255;
    EXPECT_EQ(partial, 0);
    EXPECT_GT(painted_count(frame), 200);

    // Without "text.shader" the basic shader still puts the text on screen.
    clear_frame();
    Shader__Type* text_shader = renderer.text_shader;
    renderer.text_shader = nullptr;
    text_draw(font, 20, 100, hello, &white, false);
    // The renderer is shared, so the shader goes back as soon as the draw is done.
    renderer.text_shader = text_shader;
    EXPECT_EQ(renderer.current_shader, renderer.basic_shader);
    EXPECT_GT(painted_count(read_frame()), 200);
    font_destroy(font);
}

TEST(TextFormat, AppendGroupedSeparatesThousands) {
    struct Case {
        int32_t value;
        const char* text;
    };
    // Groups after the first keep their zeros (1001 gives "1,001"), the sign takes no comma, and
    // INT_MIN has no positive counterpart in 32 bits.
    const Case cases[] = {
        {0, "0"},           {999, "999"},           {1000, "1,000"},          {1001, "1,001"},
        {1234567, "1,234,567"}, {1000000, "1,000,000"}, {-5000, "-5,000"}, {-7, "-7"},
        {INT_MAX, "2,147,483,647"}, {INT_MIN, "-2,147,483,648"},
    };
    for (const Case& c : cases) {
        // The leading "$" shows that the number is appended and does not replace what is there.
        String s = String::from("$");
        string_append_grouped(&s, c.value);
        EXPECT_EQ(std::string(s.c_str()), std::string("$") + c.text) << c.value;
        s.free();
    }
}

TEST(TextFormat, FormatAndAppendCharFollowTheStringCapacityRule) {
    String s = String::from("old text is released");
    string_format(&s, "%s-%d", "wave", 12);
    EXPECT_STREQ(s.c_str(), "wave-12");
    EXPECT_EQ(s.length, 7u);
    // Capacity includes the terminator: 8 bytes fit the minimum of 32, while 40 letters need 41
    // and get twice that, 82.
    EXPECT_EQ(s.capacity, 32u);
    std::string long_text(40, 'x');
    string_format(&s, "%s", long_text.c_str());
    EXPECT_EQ(s.length, 40u);
    EXPECT_EQ(s.capacity, 82u);
    s.free();

    String t = {};
    string_append_char(&t, 'a');
    EXPECT_STREQ(t.c_str(), "a");
    EXPECT_EQ(t.capacity, 32u);
    // 31 letters and the terminator fill the 32 bytes exactly, so the string must not grow yet.
    for (int i = 0; i < 30; i++) string_append_char(&t, 'b');
    EXPECT_EQ(t.length, 31u);
    EXPECT_EQ(t.capacity, 32u);
    string_append_char(&t, 'c');  // 33 bytes with the terminator
    EXPECT_EQ(t.capacity, 66u);
    EXPECT_EQ(t.c_str()[31], 'c');
    EXPECT_EQ(t.c_str()[32], '\0');
    t.free();
}

// The one decoder, by case: well-formed sequences of every length give their code point, and
// each broken piece gives one U+FFFD without swallowing the byte that broke it.
TEST(TextDecode, WellFormedGivesCodePointsAndEveryBrokenPieceOneReplacement) {
    const uint32_t R = TEXT_REPLACEMENT;
    struct Case {
        const char* what;
        const char* bytes;
        std::vector<uint32_t> code_points;
    };
    // Some literals are split because a hex escape would swallow a following hex digit such as '3'
    // or 'b'. A broken piece ends before the first byte that cannot continue it: E4 B8 before a
    // line feed is one replacement, but in E0 80 AF the 80 is not allowed after E0, so each byte
    // stands alone and gives three.
    const Case cases[] = {
        {"ASCII and a line feed", "A\n~", {'A', '\n', '~'}},
        {"two bytes: the times sign", "2\xC3\x97" "3", {'2', 0xD7, '3'}},
        {"two bytes: lowest and highest", "\xC2\x80\xDF\xBF", {0x80, 0x7FF}},
        {"two bytes: Cyrillic", "\xD0\x96\xD1\x8F", {0x416, 0x44F}},
        {"three bytes: lowest", "\xE0\xA0\x80", {0x800}},
        {"three bytes: CJK", "\xE4\xB8\xAD\xE6\x96\x87", {0x4E2D, 0x6587}},
        {"three bytes: either side of the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
        {"three bytes: U+FFFD itself", "\xEF\xBF\xBD", {0xFFFD}},
        {"four bytes: lowest", "\xF0\x90\x80\x80", {0x10000}},
        {"four bytes: an emoji", "\xF0\x9F\x98\x80", {0x1F600}},
        {"four bytes: highest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"stray continuation bytes", "a\x80\xBF" "b", {'a', R, R, 'b'}},
        {"bytes that never start a sequence", "\xF5\xF8\xFE\xFF", {R, R, R, R}},
        {"overlong two bytes (C0, C1)", "\xC0\xAF\xC1\xBF", {R, R, R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
        {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", {R, R, R, R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"a lead cut short by ASCII", "\xC3" "A\xE4\xB8\n", {R, 'A', R, '\n'}},
        {"a lead cut short by another lead", "\xE4\xC3\x97", {R, 0xD7}},
        {"four bytes cut short after three", "\xF0\x9F\x98" "x", {R, 'x'}},
        {"truncated at the end: two", "ok\xC3", {'o', 'k', R}},
        {"truncated at the end: three", "\xE4\xB8", {R}},
        {"truncated at the end: four", "\xF0\x9F\x98", {R}},
    };
    for (const Case& c : cases) {
        WideText wide = text_to_wide(c.bytes);
        ASSERT_NE(wide, nullptr) << c.what;
        std::vector<uint32_t> got;
        for (const uint32_t* p = wide; *p; p++) got.push_back(*p);
        free(wide);
        EXPECT_EQ(got, c.code_points) << c.what;
    }
    EXPECT_EQ(text_to_wide(nullptr), nullptr);
}

// The length bounds every read: a sequence that runs past it is cut short there, though the
// bytes beyond would complete it.
TEST(TextDecode, ReadsNothingPastTheLength) {
    const char bytes[] = "\xF0\x9F\x98\x80";
    for (size_t length = 1; length <= 4; length++) {
        // Both the start offset and the result: text_decode moves it past what it consumed. With
        // length 3 it ends at 3 after a single replacement, and the fourth byte stays unread.
        size_t at = 0;
        uint32_t code = text_decode(bytes, length, &at);
        EXPECT_EQ(code, length == 4 ? 0x1F600u : TEXT_REPLACEMENT) << length;
        EXPECT_EQ(at, length) << "the whole cut-short piece is one replacement";
    }
}

// A letter past U+FFFF has no glyph in a font (its tables are 16-bit): it measures 0 and draws
// nothing, where a truncated lookup would find U+F600 or 'A'.
TEST_F(Text, CodePointsPastTheBasicPlaneHaveNoGlyph) {
    FakeFont f;
    WideString text("a\xF0\x90\x81\x81" "b");  // U+10041, whose low 16 bits are 'A'
    // The fake font has no 'A', so without this glyph a lookup cut to 16 bits would miss too and
    // the test could not tell the difference.
    f.font.glyph_table.insert(GlyphKey{10, 0x0041}, Glyph{1, -12, 18, 14, 20, 0, 0, 18, 14});
    EXPECT_EQ(text_width(&f.font, text, -1), 40.0f);
    text_draw(&f.font, 0, 50, text, &white, false);
    std::vector<std::pair<float, float>> corners = quad_corners();
    // The middle letter still leaves an empty quad, so 'b' is the third, one advance of 20 after
    // 'a'.
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[2].first, corners[0].first + 20);
}

}  // namespace
