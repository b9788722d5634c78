// Text: decoding, measuring and drawing at a font's current size, and the text-building helpers
// the rest of the game uses (printf into a String, numbers with thousands separators).
// Texts are UTF-8 byte strings everywhere else; measuring and drawing take code points, decoded
// just before use by the one decoder below, so a text looks the same whichever screen or widget
// draws it. Only line feeds are interpreted; nothing wraps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers.h"
#include "render/renderer.h"

struct TrueTypeFont__Type;

using WideText = uint32_t*;  // NUL-terminated code points

// ---- decoding ----

// The game's one UTF-8 decoder. Well-formed UTF-8 gives its code points. Anything else gives
// U+FFFD, one for each maximal piece of a sequence that cannot be completed (the substitution
// Unicode recommends and browsers use): a stray continuation byte; a byte that never starts a
// sequence (C0, C1, F5..FF: C0 and C1 could only start an overlong two-byte form); a lead
// byte whose next byte would make an overlong form (E0 80..9F, F0 80..8F), a surrogate
// (ED A0..BF) or a code point past U+10FFFF (F4 90..BF); a sequence cut short by a byte that
// does not continue it, or by the end of the text. A byte that does not continue a sequence
// is never swallowed into one: a line feed (or any ASCII) after a broken lead still counts.
// The interface font bakes no U+FFFD, so a broken piece draws as nothing.
enum : uint32_t { TEXT_REPLACEMENT = 0xFFFD };

// The code point that starts at bytes[*at], moving *at past it (one to four bytes). Reads
// only bytes[*at] .. bytes[length − 1]; *at must be below length.
uint32_t text_decode(const char* bytes, size_t length, size_t* at);
WideText text_to_wide(const char* bytes);  // a NUL-terminated text decoded; new allocation, released with free(); null for null

// ---- measuring (a missing font or text measures 0) ----

// Whole pixels; 0 when the face has no kerning. The font's tables hold 16-bit code points,
// so a letter past U+FFFF has no glyph: it measures 0 and draws as nothing.
float text_kerning(TrueTypeFont__Type* font, uint32_t first, uint32_t second);
float text_line_width(TrueTypeFont__Type* font, const uint32_t* text);          // up to the first line feed
float text_width(TrueTypeFont__Type* font, const uint32_t* text, int count);     // widest line of the first count code points (−1: all)
float text_height(TrueTypeFont__Type* font, const char* bytes, int count);       // line height × lines in the first count bytes (−1: all)

// ---- drawing ----

// One draw call for the whole text. y is the baseline of the first line; each line feed
// moves down one line height. With centred set, x is the left edge of the block and each
// line is centred inside the width of the widest line (x is not the centre).
void text_draw(TrueTypeFont__Type* font, float x, float y, const uint32_t* text, const Color* colour, bool centred);

// ---- building text ----

String* string_format(String* out, const char* format, ...) __attribute__((format(printf, 2, 3)));  // releases what out held
void string_append_char(String* text, char character);
void string_append_grouped(String* text, int32_t value);  // 1234567 → "1,234,567", −5000 → "-5,000"
