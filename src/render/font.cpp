// TrueType font atlases. All sizes of a font share one 2048 × 2048 atlas, filled left to
// right in shelves as tall as their tallest glyph, 4 clear pixels between neighbours so
// linear filtering never picks up the next glyph. When its rows run out, further glyphs are
// refused (reported once per font) and read as missing glyphs, except that a size first asked
// for later (a larger interface) that does not fit empties the atlas and starts it again.
#include "render/font.h"

#include <GL/glew.h>
#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "assets/pack.h"
#include "core/process.h"
#include "render/renderer.h"

FT_Library freetype_library;  // opened by start-up, closed by shut-down

static const uint32_t default_size = 12;
static const GlyphRange default_range = {32, 126};
static const FT_Int32 glyph_load_flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;  // 0x20004: 1-bit bitmaps

// Whole-pixel ceiling of a FreeType 26.6 value.
static float ceil_26_6(FT_Pos v) { return (float)(((v + 63) & ~(FT_Pos)63) / 64); }

// FreeType answers metrics and kerning for the size it was last set to; every change goes
// through here so face_size always says which one that is.
static void set_face_size(TrueTypeFont__Type* font, uint32_t size) {
    FT_Error error = FT_Set_Pixel_Sizes(font->face, 0, size);
    if (error && font->baking_ahead) font->ahead_failed = true;
    else if (error) fatal_error("Failed to set font pixel size to %d! (%d)", (int)size, error);
    font->face_size = size;
}

// Everything font_create does but the upload. Baking ahead (on another thread), nothing is
// printed and nothing is fatal: a failure gives null or a font marked ahead_failed, and
// load_font then builds the font again on the main thread, which says what went wrong.
static TrueTypeFont__Type* font_build(const uint8_t* bytes, uint64_t size, bool from_pack, const FontConfig* config,
                                      bool ahead) {
    auto* font = (TrueTypeFont__Type*)calloc(1, sizeof(TrueTypeFont__Type));
    if (!font && ahead) return nullptr;
    if (!font) fatal_error("Failed to allocate truetype font!");
    font->baking_ahead = ahead;
    font->flags = config ? config->flags : 0;
    font->file_data = bytes;
    font->file_size = size;
    font->owns_data = from_pack ? 0 : 1;

    FT_Error face_error = FT_New_Memory_Face(freetype_library, bytes, (FT_Long)size, 0, &font->face);
    if (face_error) font->face = nullptr;  // no face to close
    FT_Error map_error = face_error ? 0 : FT_Select_Charmap(font->face, FT_ENCODING_UNICODE);
    bool opened = !face_error && !map_error;
    font->atlas_bitmap = opened ? (uint8_t*)calloc(1, (size_t)FONT_ATLAS_SIZE * FONT_ATLAS_SIZE) : nullptr;
    if (ahead && !font->atlas_bitmap) {  // pack bytes: the font owns none of them
        font_destroy(font);
        return nullptr;
    }
    if (face_error) fatal_error("Failed to create new font face! (%d)", face_error);
    if (map_error) fatal_error("Failed to select font character map! (%d)", map_error);
    if (!font->atlas_bitmap) fatal_error("Failed to allocate font atlas!");

    if (config && config->ranges.count) font->ranges.append_many(config->ranges.items, config->ranges.count);
    else if (!config) font->ranges.push(default_range);
    if (FT_HAS_KERNING(font->face)) font->flags |= FONT_FLAG_KERNING;
    font->pen_x = font->pen_y = font->shelf_height = 0.0f;

    // A configuration without sizes would leave no current size: it gets the default one.
    assert(!config || config->sizes.count > 0);
    const uint32_t* sizes = &default_size;
    uint64_t size_count = 1;
    if (config && config->sizes.count > 0) {
        sizes = config->sizes.items;
        size_count = config->sizes.count;
    }
    for (uint64_t i = 0; i < size_count; i++) font_bake_size(font, sizes[i]);
    font->current_size = sizes[0];
    font->baking_ahead = false;
    return font;
}

TrueTypeFont__Type* font_create(const uint8_t* bytes, uint64_t size, bool from_pack, const void* options) {
    TrueTypeFont__Type* font = font_build(bytes, size, from_pack, (const FontConfig*)options, false);
    font_upload_atlas(font);
    return font;
}

void font_bake_size(TrueTypeFont__Type* font, uint32_t size) {
    if (font->size_table.contains(size)) {
        if (font->baking_ahead) font->ahead_failed = true;
        else printf("[Font]: Attempting to bake font size %d that already exists!\n", (int)size);
        return;
    }
    set_face_size(font, size);
    const FT_Size_Metrics& m = font->face->size->metrics;
    SizeMetrics metrics = {
        ceil_26_6(m.max_advance), ceil_26_6(m.ascender), ceil_26_6(m.descender), ceil_26_6(m.height),
        ceil_26_6(m.height - m.ascender + m.descender),
    };
    font->size_table.insert(size, metrics);
    for (uint64_t r = 0; r < font->ranges.count; r++) {
        GlyphRange range = font->ranges[r];
        // A 32-bit counter: a range that ends at 65535 would never stop a 16-bit one.
        for (uint32_t code = range.first; code <= range.last; code++) font_bake_glyph(font, size, (uint16_t)code);
    }
}

// Reads pixel c of row r as set or clear. Rendered glyphs are 1-bit, most significant bit
// leftmost; a face's embedded grey bitmaps are thresholded instead.
static bool bitmap_bit(const FT_Bitmap& bitmap, unsigned r, unsigned c) {
    const uint8_t* row = bitmap.buffer + (ptrdiff_t)r * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[c / 8] >> (7 - c % 8)) & 1;
    return row[c] >= 128;
}

void font_bake_glyph(TrueTypeFont__Type* font, uint32_t size, uint16_t code_point) {
    if (font->face_size != size) set_face_size(font, size);
    FT_UInt index = FT_Get_Char_Index(font->face, code_point);  // 0: the face's missing-glyph shape
    FT_Error error = FT_Load_Glyph(font->face, index, glyph_load_flags);
    if (error && font->baking_ahead) {
        font->ahead_failed = true;
        return;
    }
    if (error) fatal_error("Failed to load font glyph! (%d)", error);
    FT_GlyphSlot slot = font->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    int32_t width = (int32_t)bitmap.width, rows = (int32_t)bitmap.rows;

    if (font->pen_x + (float)width >= (float)FONT_ATLAS_SIZE) {
        font->pen_y += font->shelf_height + (float)FONT_GLYPH_SPACING;
        font->pen_x = 0.0f;
        font->shelf_height = 0.0f;
    }
    // Out of rows (or wider than the atlas): the glyph is refused rather than written past
    // the bitmap, and measures and draws as a missing glyph.
    if (font->pen_y + (float)rows > (float)FONT_ATLAS_SIZE || width > FONT_ATLAS_SIZE) {
        if (font->baking_ahead) font->ahead_failed = true;  // the report is the main thread's to print
        else if (!font->atlas_full)
            printf("[Font]: Atlas is full, glyphs from size %d code point %d on are not baked!\n", (int)size,
                   (int)code_point);
        font->atlas_full = true;
        return;
    }

    int32_t x0 = (int32_t)font->pen_x, y0 = (int32_t)font->pen_y;
    for (int32_t r = 0; r < rows; r++) {
        uint8_t* out = font->atlas_bitmap + (size_t)(y0 + r) * FONT_ATLAS_SIZE + x0;
        for (int32_t c = 0; c < width; c++) out[c] = bitmap_bit(bitmap, (unsigned)r, (unsigned)c) ? 255 : 0;
    }

    Glyph glyph = {
        slot->bitmap_left, -slot->bitmap_top, width, rows, ceil_26_6(slot->advance.x),
        font->pen_x, font->pen_y, (float)width, (float)rows,
    };
    GlyphKey key = {size, code_point};
    if (Glyph* existing = font->glyph_table.find(key)) *existing = glyph;
    else font->glyph_table.insert(key, glyph);

    if ((float)rows > font->shelf_height) font->shelf_height = (float)rows;
    font->pen_x += (float)(width + FONT_GLYPH_SPACING);
}

// Forgets every baked size and clears the atlas; sizes bake again as they are asked for.
static void atlas_empty(TrueTypeFont__Type* font) {
    memset(font->atlas_bitmap, 0, (size_t)FONT_ATLAS_SIZE * FONT_ATLAS_SIZE);
    font->size_table.free();  // a freed table is an empty one, ready for use
    font->glyph_table.free();
    font->kerning_table.free();
    font->pen_x = font->pen_y = font->shelf_height = 0.0f;
    font->atlas_full = false;
}

void font_set_size(TrueTypeFont__Type* font, uint32_t size) {
    if (size == font->current_size) return;
    font->current_size = size;
    if (font->size_table.contains(size)) return;
    printf("[Font]: Attempting to set font to unbaked size (%d), baking now...\n", (int)size);
    bool was_full = font->atlas_full;
    font_bake_size(font, size);
    // A larger interface asks for sizes the atlas has no room left for: rather than lose
    // glyphs, start the atlas again with this size alone. The atlas never grows, and only the
    // sizes in use come back.
    if (font->atlas_full && !was_full) {
        printf("[Font]: Atlas emptied to bake size %d\n", (int)size);
        atlas_empty(font);
        font_bake_size(font, size);
    }
    if (font->atlas_texture) {
        glDeleteTextures(1, &font->atlas_texture->texture_id);
        free(font->atlas_texture);
        font->atlas_texture = nullptr;
    }
    font_upload_atlas(font);
}

void font_upload_atlas(TrueTypeFont__Type* font) {
    auto* texture = (Texture__Type*)calloc(1, sizeof(Texture__Type));
    if (!texture) fatal_error("Failed to allocate texture!");
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &texture->texture_id);
    glBindTexture(GL_TEXTURE_2D, texture->texture_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of one byte per pixel: 2048 is a multiple of any alignment, but another loader may
    // have left the unpack state anywhere.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, FONT_ATLAS_SIZE, FONT_ATLAS_SIZE, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font->atlas_bitmap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    renderer_textures_changed();
    texture->width = (float)FONT_ATLAS_SIZE;
    texture->height = (float)FONT_ATLAS_SIZE;
    font->atlas_texture = texture;
}

void font_destroy(TrueTypeFont__Type* font) {
    if (!font) return;
    if (font->atlas_texture) {
        glDeleteTextures(1, &font->atlas_texture->texture_id);
        free(font->atlas_texture);
    }
    free(font->atlas_bitmap);
    font->ranges.free();
    font->size_table.free();
    font->glyph_table.free();
    font->kerning_table.free();
    if (font->face) FT_Done_Face(font->face);  // before its bytes go
    if (font->owns_data) free((void*)font->file_data);
    free(font);
}

SizeMetrics font_metrics(const TrueTypeFont__Type* font) {
    const SizeMetrics* m = font ? font->size_table.find(font->current_size) : nullptr;
    return m ? *m : SizeMetrics{};
}

Glyph font_glyph(const TrueTypeFont__Type* font, uint16_t code) {
    const Glyph* g = font ? font->glyph_table.find(GlyphKey{font->current_size, code}) : nullptr;
    return g ? *g : Glyph{};
}

float font_kerning(TrueTypeFont__Type* font, uint16_t first, uint16_t second) {
    if (!font || !(font->flags & FONT_FLAG_KERNING)) return 0.0f;
    uint64_t key = (uint64_t)font->current_size << 32 | (uint64_t)first << 16 | second;
    if (const float* known = font->kerning_table.find(key)) return *known;
    // FreeType scales kerning for the size it was last set to, which is the last size baked;
    // measure at the size the caller selected instead.
    if (font->face_size != font->current_size) {
        if (FT_Set_Pixel_Sizes(font->face, 0, font->current_size)) return 0.0f;  // not kept: asked again next time
        font->face_size = font->current_size;
    }
    FT_Vector kerning = {};
    FT_UInt left = FT_Get_Char_Index(font->face, first);
    FT_UInt right = FT_Get_Char_Index(font->face, second);
    float pixels = 0.0f;
    if (!FT_Get_Kerning(font->face, left, right, FT_KERNING_DEFAULT, &kerning)) pixels = (float)(((kerning.x + 63) & ~(FT_Pos)63) / 64);
    font->kerning_table.insert(key, pixels);
    return pixels;
}

// ---- baking ahead ----

struct FontAheadState {
    char* name;                // owned copy; null when idle
    FontConfig config;         // sizes and ranges copied
    SDL_Thread* baker;         // joined by the first take or by the stop
    TrueTypeFont__Type* font;  // baked from the pack read ahead; null when it could not be
};
static FontAheadState font_ahead;  // from font_bake_ahead_start to its take or font_bake_ahead_stop
static int font_ahead_taken;       // fonts load_font took from the bake ahead since the last start

static int font_ahead_baker(void*) {
    AssetBytes found = {};
    if (find_asset_bytes_ahead(font_ahead.name, "fonts_ttf/", &found) && found.from_pack) {
        TrueTypeFont__Type* font = font_build(found.bytes, found.size, true, &font_ahead.config, true);
        if (font && font->ahead_failed) font_destroy(font);
        else font_ahead.font = font;
    }
    free(found.owned);
    found.relative_path.free();
    found.full_path.free();
    return 0;
}

void font_bake_ahead_start(const char* name, const FontConfig* config) {
    font_bake_ahead_stop();
    font_ahead_taken = 0;
    if (!name || !freetype_library || !pack_ahead_pending()) return;
    font_ahead.name = strdup(name);
    if (config) {
        font_ahead.config.flags = config->flags;
        font_ahead.config.sizes.append_many(config->sizes.items, config->sizes.count);
        font_ahead.config.ranges.append_many(config->ranges.items, config->ranges.count);
    }
    if (font_ahead.name && font_ahead.config.sizes.count > 0)
        font_ahead.baker = SDL_CreateThread(font_ahead_baker, "bake font ahead", nullptr);
    if (!font_ahead.baker) font_bake_ahead_stop();
}

void font_bake_ahead_stop() {
    if (font_ahead.baker) SDL_WaitThread(font_ahead.baker, nullptr);
    font_destroy(font_ahead.font);
    free(font_ahead.name);
    font_ahead.config.sizes.free();
    font_ahead.config.ranges.free();
    font_ahead = FontAheadState{};
}

template <typename T> static bool same_items(const Array<T>& a, const Array<T>& b) {
    return a.count == b.count && (a.count == 0 || memcmp(a.items, b.items, a.count * sizeof(T)) == 0);
}

// The font baked ahead for this name and configuration from these very bytes (the pack the
// read ahead gave load_pack), or null. What is not taken is left for font_bake_ahead_stop.
static TrueTypeFont__Type* font_ahead_take(const char* name, const FontConfig* config, const AssetBytes& found) {
    if (!font_ahead.name || strcmp(font_ahead.name, name) != 0 || !config) return nullptr;
    if (font_ahead.baker) SDL_WaitThread(font_ahead.baker, nullptr);
    font_ahead.baker = nullptr;
    TrueTypeFont__Type* font = font_ahead.font;
    if (!font || font->file_data != found.bytes || font->file_size != found.size || !found.from_pack ||
        config->flags != font_ahead.config.flags || !same_items(config->sizes, font_ahead.config.sizes) ||
        !same_items(config->ranges, font_ahead.config.ranges))
        return nullptr;
    font_ahead.font = nullptr;
    font_ahead_taken++;
    return font;
}

int font_bake_ahead_taken() { return font_ahead_taken; }

// ---- loader ----

template <> Asset<TrueTypeFont__Type*>::~Asset() { font_destroy(value); }

TrueTypeFont__Type* load_font(const char* name, const void* options, const char* folder) {
    TrueTypeFont__Type* cached = {};
    if (asset_cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "fonts_ttf/", &found)) return nullptr;
    // The font keeps reading its bytes and owns a disk image from here on.
    TrueTypeFont__Type* font = font_ahead_take(name, (const FontConfig*)options, found);
    if (font) font_upload_atlas(font);
    else font = font_create(found.bytes, found.size, found.from_pack, options);
    return asset_finish(name, &found, font);
}
