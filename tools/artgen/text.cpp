// FreeType text in monochrome. Glyphs are drawn into a small mask at 1/pixel of the final size,
// then the mask is enlarged, outlined and shadowed onto the picture.
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <vector>

// Measures and draws UTF-8 text through one shared font face. text_open must succeed first;
// without a face, text_width gives 0 and text_draw paints nothing. Measuring and drawing both go
// through render_mask, which sets the face size on each call, so styles can alternate freely.
// Wrapping measures candidate lines with text_width and hands the finished ones to text_draw.
static FT_Library library;
static FT_Face face;

bool text_open(const std::string& font_path) {
    if (FT_Init_FreeType(&library) != 0) return false;
    if (FT_New_Face(library, font_path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "artgen: cannot read the font %s\n", font_path.c_str());
        face = nullptr;
        return false;
    }
    return true;
}

// The face goes first, because FT_Done_FreeType also destroys faces still open on the library.
// Clearing both pointers makes a second call do nothing.
void text_close() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    face = nullptr;
    library = nullptr;
}

// The lead byte gives the sequence length and top bits, and each following byte adds six more: C3
// A9 gives 3, then 3 * 64 + 41 = 233. The inner loop stops at the end of the string, so a cut-off
// sequence is not read past it.
static std::vector<uint32_t> decode_utf8(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        uint32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
        else cp = c & 0x07, n = 4;
        for (int k = 1; k < n && i + k < s.size(); k++) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Renders the line into a mask at the small size; returns the mask width; ascent in *asc.
static Image render_mask(const std::string& utf8, const TextStyle& st, int* asc) {
    // The floor of 6 can make letters larger than asked: size 16 at pixel 4 gives 4, raised to 6,
    // so they appear at 24.
    int small = std::max(6, st.size / st.pixel);
    FT_Set_Pixel_Sizes(face, 0, small);
    int ascent = (int)(face->size->metrics.ascender >> 6), descent = (int)(-face->size->metrics.descender >> 6);
    std::vector<uint32_t> cps = decode_utf8(utf8);
    int width = 0;
    FT_UInt prev = 0;
    // This pass only measures. The drawing pass below must apply the same kerning and advances, or
    // the glyphs would not match the mask's width. FreeType gives these in 1/64 pixel, hence the
    // shifts by 6.
    for (uint32_t cp : cps) {
        FT_UInt gi = FT_Get_Char_Index(face, cp);
        if (prev && gi) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            width += (int)(k.x >> 6);
        }
        FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
        width += (int)(face->glyph->advance.x >> 6);
        prev = gi;
    }
    Image mask = image_make(width + 2, ascent + descent + 2);
    int pen = 1;
    prev = 0;
    for (uint32_t cp : cps) {
        FT_UInt gi = FT_Get_Char_Index(face, cp);
        if (prev && gi) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            pen += (int)(k.x >> 6);
        }
        FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
        FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned y = 0; y < bm.rows; y++)
            for (unsigned x = 0; x < bm.width; x++) {
                // Monochrome rows hold eight pixels a byte, leftmost in the high bit: x = 10 tests
                // 0x20 in byte 1.
                bool on = bm.buffer[y * bm.pitch + x / 8] & (0x80 >> (x % 8));
                if (on) put(mask, pen + g->bitmap_left + (int)x, 1 + ascent - g->bitmap_top + (int)y, rgb(0xffffff));
            }
        pen += (int)(g->advance.x >> 6);
        prev = gi;
    }
    *asc = ascent + 1;
    return mask;
}

int text_width(const std::string& utf8, const TextStyle& st) {
    if (!face) return 0;
    int asc;
    return render_mask(utf8, st, &asc).w * st.pixel;
}

Box text_draw(Image& img, const std::string& utf8, int x, int y, const TextStyle& st) {
    if (!face) return NO_BOX;
    int asc;
    Image mask = render_mask(utf8, st, &asc);
    int p = st.pixel;
    // Mask row asc is the first row below the baseline, so this offset puts it at y.
    int ox = x, oy = y - asc * p;
    auto paint = [&](int dx, int dy, Rgba c) {
        Image tinted = mask;
        for (Rgba& px : tinted.px)
            if (px.a) px = c;
        blit(img, tinted, ox + dx, oy + dy, p);
    };
    // Later layers cover earlier ones: the shadow, then the outline as eight shifted copies, then
    // the letters.
    if (st.shadow.a) paint(p * 2, p * 2, st.shadow);
    if (st.outline.a)
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (dx || dy) paint(dx * p, dy * p, st.outline);
    paint(0, 0, st.colour);
    Box ink = opaque_box(mask, ox, oy, p);
    if (box_empty(ink)) return NO_BOX;
    if (st.outline.a) ink = Box{ink.x0 - p, ink.y0 - p, ink.x1 + p, ink.y1 + p};
    if (st.shadow.a) ink.x1 += 2 * p, ink.y1 += 2 * p;
    return ink;
}

// Centres the mask width, which includes a spare column on each side but not the outline or
// shadow.
Box text_draw_centred(Image& img, const std::string& utf8, int cx, int y, const TextStyle& st) {
    return text_draw(img, utf8, cx - text_width(utf8, st) / 2, y, st);
}

int text_draw_wrapped(Image& img, const std::string& utf8, int x, int y, int max_w, int line_h, const TextStyle& st,
                      Box* ink) {
    std::string line, word;
    Box all = NO_BOX;
    auto flush_line = [&]() {
        all = box_union(all, text_draw(img, line, x, y, st));
        y += line_h;
        line.clear();
    };
    // Runs one step past the end so that the '\0' flushes the last line; empty text therefore
    // still advances y by one line. Splitting by bytes is sound, as UTF-8 never uses a space or
    // newline byte inside a longer character.
    for (size_t i = 0; i <= utf8.size(); i++) {
        char c = i < utf8.size() ? utf8[i] : '\0';
        if (c == ' ' || c == '\n' || c == '\0') {
            std::string candidate = line.empty() ? word : line + " " + word;
            // A word wider than max_w is not split: it gets a line of its own and overruns.
            if (!line.empty() && text_width(candidate, st) > max_w) {
                flush_line();
                line = word;
            } else {
                line = candidate;
            }
            word.clear();
            if (c == '\n' || c == '\0') flush_line();
        } else {
            word += c;
        }
    }
    if (ink) *ink = all;
    return y;
}
