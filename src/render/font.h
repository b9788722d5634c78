// TrueType font atlases. Each font rasterises its glyphs with FreeType into one 2048 × 2048
// single-channel atlas shared by all of its pixel sizes, packed in shelves. Glyphs are 1-bit
// monochrome (pixels are 0 or 255), which keeps the interface text crisp. The atlas stays in
// memory beside its GL texture so a size first asked for later can still be baked.
#pragma once

#include <cstdint>

#include "core/containers.h"

struct Texture__Type;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;

extern FT_Library freetype_library;  // the FreeType library every face opens from; start-up opens it

enum { FONT_ATLAS_SIZE = 2048 };   // atlas edge in pixels
enum { FONT_GLYPH_SPACING = 4 };   // clear pixels between glyphs and between shelves
enum : uint32_t { FONT_FLAG_KERNING = 1u << 0 };

struct GlyphRange {
    uint16_t first, last;  // code points, both included; last stays below 65535
};

// What load_font passes as its options; null means sizes [12] and range [32..126].
struct FontConfig {
    uint32_t flags;             // initial font flags (0 in every use)
    const uint8_t* data;        // file bytes: set by font_create from its arguments
    uint64_t data_size;
    uint8_t owns_data;          // set by font_create: 1 for a loose-file image it must free
    Array<uint32_t> sizes;      // pixel sizes baked at creation, in order; the first is current
    Array<GlyphRange> ranges;   // code points baked for every size (copied by the font)
};

// Whole-pixel ceilings of the face's size metrics at one pixel size.
struct SizeMetrics {
    float max_advance;
    float ascender;
    float descender;    // negative below the baseline
    float line_height;
    float line_gap;     // line_height − ascender + descender
};

struct Glyph {
    int32_t bearing_x;   // bitmap left edge from the pen
    int32_t bearing_y;   // bitmap top row from the baseline (negative above it)
    int32_t width;       // bitmap size in pixels
    int32_t rows;
    float advance;       // pixels the pen moves
    float atlas_x;       // bitmap's top-left in the atlas
    float atlas_y;
    float atlas_width;   // width and rows again, as floats for the texture coordinates
    float atlas_rows;
};

struct GlyphKey {
    uint32_t size;  // pixel size
    uint32_t code;  // code point
};

struct TrueTypeFont__Type {
    HashMap<uint32_t, SizeMetrics> size_table;  // one entry per baked size
    HashMap<GlyphKey, Glyph> glyph_table;       // one entry per baked glyph
    Array<GlyphRange> ranges;                   // baked for every size
    uint32_t flags;                             // FONT_FLAG_KERNING when the face kerns
    Texture__Type* atlas_texture;               // GL copy of atlas_bitmap, 2048 × 2048
    uint8_t* atlas_bitmap;                      // 2048 × 2048 bytes, top row first
    float pen_x, pen_y, shelf_height;           // packing cursor: next left edge, shelf top, tallest on it
    uint32_t current_size;                      // used by measuring and drawing
    FT_Face face;                               // reads file_data for its whole life
    const uint8_t* file_data;
    uint64_t file_size;
    uint8_t owns_data;                          // file_data is a disk image freed with the font
    uint32_t face_size;                         // pixel size FreeType is set to (kerning answers for it)
    bool atlas_full;                            // a glyph was refused for lack of rows (reported once)
    HashMap<uint64_t, float> kerning_table;     // size << 32 | first << 16 | second: FreeType asked once per pair
    bool baking_ahead;                          // on start-up's baking thread: nothing printed, nothing fatal
    bool ahead_failed;                          // that bake met an error or a full atlas: built again by load_font
};

// ---- lifecycle (the asset cache owns every font) ----

// Builds a font from file bytes; takes ownership of a disk image (from_pack false), never of
// pack bytes. `config` is a FontConfig or null for the defaults. Bakes every configured size
// and uploads the atlas. FreeType and allocation failures end the program.
TrueTypeFont__Type* font_create(const uint8_t* bytes, uint64_t size, bool from_pack, const void* config);
void font_destroy(TrueTypeFont__Type* font);

// ---- baking ----

void font_bake_size(TrueTypeFont__Type* font, uint32_t size);  // every range at one size; a second bake only prints
void font_bake_glyph(TrueTypeFont__Type* font, uint32_t size, uint16_t code_point);
void font_set_size(TrueTypeFont__Type* font, uint32_t size);   // bakes and re-uploads on first use of a size
void font_upload_atlas(TrueTypeFont__Type* font);              // (re)creates atlas_texture from atlas_bitmap

// ---- queries ----

SizeMetrics font_metrics(const TrueTypeFont__Type* font);  // of current_size; zeros when not baked
Glyph font_glyph(const TrueTypeFont__Type* font, uint16_t code);  // at current_size; zeros when not baked
// The kerning between two code points at current_size, whole pixels rounded up; 0 for a face
// without kerning. Each pair is asked of FreeType once: menus measure the same words every step.
float font_kerning(TrueTypeFont__Type* font, uint16_t first, uint16_t second);

// ---- baking ahead (start-up) ----
// Bakes the named font with a copy of `config` on a thread of its own from the pack being read
// ahead, while SDL and GL come up; freetype_library must be open and is the thread's alone until
// load_font asks for that name or font_bake_ahead_stop. load_font takes the atlas when the name,
// the configuration and the bytes it finds are the same, and uploads it; otherwise it bakes as
// before. Nothing is printed ahead: every line and error comes from load_font, in its place.
void font_bake_ahead_start(const char* name, const FontConfig* config);
void font_bake_ahead_stop();  // joins the thread; a font not taken is destroyed
int font_bake_ahead_taken();  // fonts load_font took baked ahead since the last start (benchmarks, tests)

// ---- loader (cached by name; a null folder picks the default) ----

TrueTypeFont__Type* load_font(const char* name, const void* options, const char* folder);  // fonts_ttf/; options: FontConfig
