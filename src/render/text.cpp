// Text measuring, drawing and formatting. Glyph quads are placed on whole pixels (the pen
// and baseline are rounded) so the 1-bit atlas maps texel for texel and stays crisp; nothing
// is cached between calls, every glyph is looked up in the font's table each time.
#include "render/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "assets/assets.h"
#include "render/font.h"

// Rounds to the nearest whole number, halves away from zero.
static float round_pixel(float v) { return roundf(v); }

WideText text_to_wide(const char* bytes) {
    if (!bytes) return nullptr;
    size_t n = strlen(bytes);
    auto* wide = (uint16_t*)malloc((n + 1) * sizeof(uint16_t));
    if (!wide) return nullptr;
    // The game's texts are ASCII; any other byte keeps its value as a code unit, which the
    // default ranges do not bake, so it measures and draws as nothing.
    for (size_t i = 0; i < n; i++) wide[i] = (uint8_t)bytes[i];
    wide[n] = 0;
    return wide;
}

float text_kerning(TrueTypeFont__Type* font, uint16_t first, uint16_t second) { return font_kerning(font, first, second); }

float text_line_width(TrueTypeFont__Type* font, const uint16_t* text) {
    if (!font || !text) return 0.0f;
    float width = 0.0f;
    for (const uint16_t* c = text; *c && *c != '\n'; c++) width += font_glyph(font, c[0]).advance + text_kerning(font, c[0], c[1]);
    return width;
}

float text_width(TrueTypeFont__Type* font, const uint16_t* text, int count) {
    if (!font || !text) return 0.0f;
    float widest = 0.0f, line = 0.0f;
    for (int i = 0; text[i] && (count < 0 || i < count); i++) {
        if (text[i] == '\n') {
            if (line > widest) widest = line;
            line = 0.0f;
            continue;
        }
        line += font_glyph(font, text[i]).advance + text_kerning(font, text[i], text[i + 1]);
    }
    return line > widest ? line : widest;
}

float text_height(TrueTypeFont__Type* font, const char* bytes, int count) {
    if (!font || !bytes || !bytes[0] || count == 0) return 0.0f;
    WideText wide = text_to_wide(bytes);
    if (!wide) return 0.0f;
    int lines = 1;
    for (int i = 0; wide[i] && (count < 0 || i < count); i++)
        if (wide[i] == '\n') lines++;
    free(wide);
    SizeMetrics m = font_metrics(font);
    return (m.ascender - m.descender) * (float)lines;
}

void text_draw(TrueTypeFont__Type* font, float x, float y, const uint16_t* text, const Color* colour, bool centred) {
    assert(colour);
    if (!font || !text || !text[0] || !font->atlas_texture) return;
    SizeMetrics m = font_metrics(font);
    float block_width = text_width(font, text, -1);
    // Each line is centred inside the block's width; x stays the block's left edge.
    auto line_start = [&](const uint16_t* line) {
        return centred ? x + (block_width - text_line_width(font, line)) * 0.5f : x;
    };
    float pen_x = line_start(text);

    renderer.current_texture = font->atlas_texture;
    renderer.primitive_kind = PrimTriangles;
    renderer.vertices.count = 0;
    renderer.current_shader = renderer.text_shader ? renderer.text_shader : renderer.basic_shader;

    // The atlas is square and a whole number of pixels wide; glyphs map texel for texel, so
    // there is no half-texel inset here.
    float atlas = (float)(int32_t)font->atlas_texture->width;
    for (int i = 0; text[i]; i++) {
        uint16_t c = text[i];
        if (c == '\n') {
            pen_x = line_start(text + i + 1);
            y += round_pixel(m.ascender - m.descender);
            continue;
        }
        Glyph g = font_glyph(font, c);
        float k = text_kerning(font, c, text[i + 1]);
        float left = round_pixel(pen_x) + (float)g.bearing_x;
        float top = round_pixel(y) + (float)g.bearing_y;
        float right = left + (float)g.width;
        float bottom = top + (float)g.rows;
        float u_left = g.atlas_x / atlas, v_top = g.atlas_y / atlas;
        float u_right = u_left + (float)g.width / atlas, v_bottom = v_top + (float)g.rows / atlas;
        const Color& col = *colour;
        const Vertex quad[6] = {
            {left, bottom, u_left, v_bottom, col.r, col.g, col.b, col.a},
            {left, top, u_left, v_top, col.r, col.g, col.b, col.a},
            {right, bottom, u_right, v_bottom, col.r, col.g, col.b, col.a},
            {right, bottom, u_right, v_bottom, col.r, col.g, col.b, col.a},
            {left, top, u_left, v_top, col.r, col.g, col.b, col.a},
            {right, top, u_right, v_top, col.r, col.g, col.b, col.a},
        };
        renderer.vertices.append_many(quad, 6);
        pen_x += round_pixel(k + g.advance);
    }
    flush_batch();
}

// ---- building text ----

String* string_format(String* out, const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) length = 0;
    out->free();
    u64 capacity = 2 * ((u64)length + 1) > 32 ? 2 * ((u64)length + 1) : 32;
    out->data = (char*)mem_alloc_zeroed(capacity);
    out->capacity = capacity;
    vsnprintf(out->data, (size_t)length + 1, format, again);
    va_end(again);
    out->length = (u64)length;
    return out;
}

void string_append_char(String* text, char character) {
    if (text->capacity < text->length + 2) {
        u64 capacity = 2 * (text->length + 2) > 32 ? 2 * (text->length + 2) : 32;
        bool fresh = text->data == nullptr;
        text->data = (char*)mem_realloc(text->data, capacity);
        if (fresh) text->data[0] = 0;
        text->capacity = capacity;
    }
    text->data[text->length++] = character;
    text->data[text->length] = 0;
}

// Groups from the most significant end: the thousands go first, then ",%03d" for the rest.
static void append_grouped_magnitude(String* text, uint32_t magnitude) {
    String piece = {};
    if (magnitude >= 1000) {
        append_grouped_magnitude(text, magnitude / 1000);
        string_format(&piece, ",%03u", magnitude % 1000);
    } else {
        string_format(&piece, "%u", magnitude);
    }
    text->append(piece.c_str(), piece.length);
    piece.free();
}

void string_append_grouped(String* text, int32_t value) {
    uint32_t magnitude = (uint32_t)value;
    if (value < 0) {
        text->append("-", 1);
        magnitude = 0u - magnitude;  // unsigned: the most negative value has a magnitude too
    }
    append_grouped_magnitude(text, magnitude);
}
