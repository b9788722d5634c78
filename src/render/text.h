// Text: measuring and drawing at a font's current size, and the text-building helpers the
// rest of the game uses (printf into a String, numbers with thousands separators).
// Texts are byte strings everywhere else; measuring and drawing take 16-bit code units
// converted just before use. Only line feeds are interpreted; nothing wraps.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "render/renderer.h"

struct TrueTypeFont__Type;

using WideText = uint16_t*;  // NUL-terminated 16-bit code units

// ---- conversion ----

WideText text_to_wide(const char* bytes);  // new allocation, released by the caller with free(); null for null

// ---- measuring (a missing font or text measures 0) ----

float text_kerning(TrueTypeFont__Type* font, uint16_t first, uint16_t second);  // whole pixels; 0 when the face has no kerning
float text_line_width(TrueTypeFont__Type* font, const uint16_t* text);          // up to the first line feed
float text_width(TrueTypeFont__Type* font, const uint16_t* text, int count);     // widest line of the first count units (−1: all)
float text_height(TrueTypeFont__Type* font, const char* bytes, int count);       // line height × lines in the first count bytes (−1: all)

// ---- drawing ----

// One draw call for the whole text. y is the baseline of the first line; each line feed
// moves down one line height. With centred set, x is the left edge of the block and each
// line is centred inside the width of the widest line (x is not the centre).
void text_draw(TrueTypeFont__Type* font, float x, float y, const uint16_t* text, const Color* colour, bool centred);

// ---- building text ----

String* string_format(String* out, const char* format, ...) __attribute__((format(printf, 2, 3)));  // releases what out held
void string_append_char(String* text, char character);
void string_append_grouped(String* text, int32_t value);  // 1234567 → "1,234,567", −5000 → "-5,000"
