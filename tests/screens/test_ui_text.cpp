// One text through every public route that draws it: the render layer's text_draw of
// text_to_wide (the game screen's banner and labels, the frame statistics), the widgets' plain
// and shadowed text (the pages, the HUD, the prompts) and the text buttons. Each decodes through
// the one UTF-8 decoder, so "×" and a Cyrillic letter come out the same pixels whichever way.
// The real interface font, with the code points start-up bakes for it. Needs Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "render/font.h"
#include "render/frame.h"
#include "render/render_fixture.h"
#include "render/text.h"
#include "screens/ui.h"

namespace {

constexpr uint32_t SIZE = 30;

class UiTextRoutes : public RenderTest {
  public:
    static TrueTypeFont__Type* font;

    static void SetUpTestSuite() {
        RenderTest::SetUpTestSuite();
        uint64_t size = 0;
        uint8_t* bytes = read_font_file(&size);
        ASSERT_NE(bytes, nullptr);
        FontConfig config = {};
        config.sizes.push(SIZE);
        config.ranges.push(GlyphRange{32, 126});  // as menu_load_assets asks: ASCII and "×"
        config.ranges.push(GlyphRange{0xD7, 0xD7});
        font = font_create(bytes, size, false, &config);
        config.sizes.free();
        config.ranges.free();
    }
    static void TearDownTestSuite() {
        if (font) font_destroy(font);
        font = nullptr;
        RenderTest::TearDownTestSuite();
    }

  protected:
    UiState saved_ui{};
    float saved_scale = 0, saved_size = 0;

    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_NE(font, nullptr);
        saved_ui = ui;
        saved_scale = ui_scale;
        saved_size = ui_size;
        ui = UiState{};
        ui.font = font;
        ui_size = 1.0f;  // the game's own interface size: page text sizes stay as given
        ui_scale = 2.0f;
        ui_set_text_size(SIZE);
    }
    void TearDown() override {
        ui = saved_ui;
        ui_scale = saved_scale;
        ui_size = saved_size;
    }

    // The text drawn at (x, baseline) by the render layer alone, read back from a clear frame.
    static std::vector<Pixel> drawn_by_render_layer(const char* text, float x, float baseline) {
        clear_frame();
        font_set_size(font, SIZE);
        WideText wide = text_to_wide(text);
        text_draw(font, x, baseline, wide, &ui_white, false);
        free(wide);
        return read_frame();
    }
};
TrueTypeFont__Type* UiTextRoutes::font;

TEST_F(UiTextRoutes, TimesSignAndCyrillicDrawAlikeThroughEveryRoute) {
    // The font bakes "×" and no Cyrillic: the one has a glyph, the other draws as nothing.
    ASSERT_GT(font_glyph(font, 0xD7).advance, 0.0f);
    EXPECT_GT(ui_text_width("2\xC3\x97" "3"), ui_text_width("23")) << "\"×\" is one letter with a glyph";
    EXPECT_EQ(ui_text_width("\xD0\x96"), 0.0f) << "\"Ж\" is one letter the font does not bake";

    for (const char* text : {"2\xC3\x97" "3", "\xD0\x96\xC3\x97\xD0\xAF", "64\xC3\x97" "64 tiles"}) {
        SCOPED_TRACE(text);
        const float x = 40.0f, baseline = 100.0f;
        std::vector<Pixel> reference = drawn_by_render_layer(text, x, baseline);
        ASSERT_GT(painted_count(reference), 0);

        WideText wide = text_to_wide(text);
        EXPECT_EQ(ui_text_width(text), text_width(font, wide, -1));
        free(wide);

        clear_frame();
        ui_text_draw(text, x, baseline, ui_white);
        EXPECT_EQ(differing_pixels(read_frame(), reference), 0) << "ui_text_draw";

        // A black shadow on the black frame leaves only the letters.
        clear_frame();
        ui_text_shadowed(text, x, baseline, 4.0f, ui_white);
        EXPECT_EQ(differing_pixels(read_frame(), reference), 0) << "ui_text_shadowed";

        // A caption (a button that never lights) where the layout puts it.
        float running = 0.0f;
        UiTextBox box = ui_layout_text_window(text, 0.5f, &running);
        std::vector<Pixel> at_box = drawn_by_render_layer(text, box.x, box.y);
        clear_frame();
        ui_text_button_draw_window(text, 0.5f, SIZE, false);
        EXPECT_EQ(differing_pixels(read_frame(), at_box), 0) << "ui_text_button_draw_window";
    }
}

}  // namespace
