// Text decoding, measuring and drawing. Glyph quads are placed on whole pixels (the pen and
// baseline are rounded) so the 1-bit atlas maps texel for texel and stays crisp; nothing is
// cached between calls, every glyph is looked up in the font's table each time.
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

// ---- constants ----

// The well-formed UTF-8 sequences by lead byte (Unicode's table of them): how many
// continuation bytes follow, the range the first of them must fall in, and the lead's payload
// bits. Every later continuation byte is 80..BF. Narrowing the first one is what turns away
// overlong forms, surrogates and code points past U+10FFFF; a lead byte in no row (80..C1,
// F5..FF) never starts a sequence.
struct Utf8Lead {
    uint8_t first, last;        // lead bytes, both included
    uint8_t continuations;
    uint8_t second_low, second_high;
    uint8_t payload_mask;
};
static const Utf8Lead utf8_leads[] = {
    // leads        more  first continuation  payload
    {0xC2, 0xDF,    1,    0x80, 0xBF,         0x1F},
    {0xE0, 0xE0,    2,    0xA0, 0xBF,         0x0F},  // E0 80..9F: overlong
    {0xE1, 0xEC,    2,    0x80, 0xBF,         0x0F},
    {0xED, 0xED,    2,    0x80, 0x9F,         0x0F},  // ED A0..BF: surrogates
    {0xEE, 0xEF,    2,    0x80, 0xBF,         0x0F},
    {0xF0, 0xF0,    3,    0x90, 0xBF,         0x07},  // F0 80..8F: overlong
    {0xF1, 0xF3,    3,    0x80, 0xBF,         0x07},
    {0xF4, 0xF4,    3,    0x80, 0x8F,         0x07},  // F4 90..BF: past U+10FFFF
};

// ---- helpers ----

// Rounds to the nearest whole number, halves away from zero.
static float round_pixel(float v) { return roundf(v); }

// The font's tables are keyed by 16-bit code points (GlyphRange): nothing past U+FFFF is baked.
static Glyph glyph_of(const TrueTypeFont__Type* font, uint32_t code) {
    return code <= 0xFFFF ? font_glyph(font, (uint16_t)code) : Glyph{};
}

// ---- decoding ----

uint32_t text_decode(const char* bytes, size_t length, size_t* at) {
    assert(bytes && at && *at < length);
    size_t i = *at;
    uint8_t lead = (uint8_t)bytes[i++];
    *at = i;
    if (lead < 0x80) return lead;
    const Utf8Lead* row = nullptr;
    for (const Utf8Lead& r : utf8_leads)
        if (lead >= r.first && lead <= r.last) row = &r;
    if (!row) return TEXT_REPLACEMENT;
    uint32_t code = lead & row->payload_mask;
    uint8_t low = row->second_low, high = row->second_high;
    for (int k = 0; k < row->continuations; k++) {
        // A byte out of range is left for the next call: it may be a lead or ASCII of its own.
        if (i >= length) return TEXT_REPLACEMENT;
        uint8_t b = (uint8_t)bytes[i];
        if (b < low || b > high) return TEXT_REPLACEMENT;
        code = code << 6 | (b & 0x3Fu);
        *at = ++i;
        low = 0x80;
        high = 0xBF;
    }
    return code;
}

WideText text_to_wide(const char* bytes) {
    if (!bytes) return nullptr;
    size_t n = strlen(bytes);
    // At most one code point a byte: no text needs more room than its length.
    auto* wide = (uint32_t*)malloc((n + 1) * sizeof(uint32_t));
    if (!wide) return nullptr;
    size_t at = 0, out = 0;
    while (at < n) wide[out++] = text_decode(bytes, n, &at);
    wide[out] = 0;
    return wide;
}

// ---- measuring ----

float text_kerning(TrueTypeFont__Type* font, uint32_t first, uint32_t second) {
    if (first > 0xFFFF || second > 0xFFFF) return 0.0f;
    return font_kerning(font, (uint16_t)first, (uint16_t)second);
}

float text_line_width(TrueTypeFont__Type* font, const uint32_t* text) {
    if (!font || !text) return 0.0f;
    float width = 0.0f;
    for (const uint32_t* c = text; *c && *c != '\n'; c++) width += glyph_of(font, c[0]).advance + text_kerning(font, c[0], c[1]);
    return width;
}

float text_width(TrueTypeFont__Type* font, const uint32_t* text, int count) {
    if (!font || !text) return 0.0f;
    float widest = 0.0f, line = 0.0f;
    for (int i = 0; text[i] && (count < 0 || i < count); i++) {
        if (text[i] == '\n') {
            if (line > widest) widest = line;
            line = 0.0f;
            continue;
        }
        line += glyph_of(font, text[i]).advance + text_kerning(font, text[i], text[i + 1]);
    }
    return line > widest ? line : widest;
}

// Counted in the bytes, undecoded: the decoder never swallows a line feed into a sequence.
float text_height(TrueTypeFont__Type* font, const char* bytes, int count) {
    if (!font || !bytes || !bytes[0] || count == 0) return 0.0f;
    int lines = 1;
    for (int i = 0; bytes[i] && (count < 0 || i < count); i++)
        if (bytes[i] == '\n') lines++;
    SizeMetrics m = font_metrics(font);
    return (m.ascender - m.descender) * (float)lines;
}

// ---- drawing ----

void text_draw(TrueTypeFont__Type* font, float x, float y, const uint32_t* text, const Color* colour, bool centred) {
    assert(colour);
    if (!font || !text || !text[0] || !font->atlas_texture) return;
    SizeMetrics m = font_metrics(font);
    float block_width = text_width(font, text, -1);
    // Each line is centred inside the block's width; x stays the block's left edge.
    auto line_start = [&](const uint32_t* line) {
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
        uint32_t c = text[i];
        if (c == '\n') {
            pen_x = line_start(text + i + 1);
            y += round_pixel(m.ascender - m.descender);
            continue;
        }
        Glyph g = glyph_of(font, c);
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
