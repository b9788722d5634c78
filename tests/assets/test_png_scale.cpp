// The "Scale" chunk reader against damaged and odd files: every case either finds the factor
// or answers 1 (the picture loads as stored). Each input is copied into a buffer of its exact
// size, so under AddressSanitizer a read past the end fails the test.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/png_scale.h"

namespace {

using Bytes = std::vector<uint8_t>;
const size_t AFTER_IHDR = 8 + 25;  // signature, then IHDR's 13 data bytes in a 25-byte chunk

void put_be32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back((uint8_t)(v >> s));
}

// A whole chunk: length, type, data, CRC (a wrong one when asked). The CRC is zlib's, not a
// copy of the reader's: a mistake made twice would otherwise agree with itself.
Bytes chunk(const std::string& type, const std::string& data, bool good_crc = true) {
    Bytes c;
    put_be32(c, (uint32_t)data.size());
    for (char ch : type + data) c.push_back((uint8_t)ch);
    put_be32(c, (uint32_t)crc32(0L, c.data() + 4, (uInt)(c.size() - 4)) ^ (good_crc ? 0u : 1u));
    return c;
}

Bytes text(const std::string& keyword, const std::string& value, bool good_crc = true) {
    return chunk("tEXt", keyword + std::string(1, '\0') + value, good_crc);
}

// A real 8 x 4 RGBA PNG from stb, with `extra` spliced in at `at` (default: after IHDR).
Bytes png_with(const Bytes& extra, size_t at = AFTER_IHDR) {
    std::vector<uint8_t> pixels(8 * 4 * 4, 200);
    Bytes png;
    stbi_write_png_to_func([](void* out, void* data, int n) {
        auto* b = (Bytes*)out;
        b->insert(b->end(), (uint8_t*)data, (uint8_t*)data + n);
    }, &png, 8, 4, 4, pixels.data(), 8 * 4);
    if (at > png.size()) at = png.size();
    png.insert(png.begin() + (long)at, extra.begin(), extra.end());
    return png;
}

int32_t factor_of(const Bytes& file, int32_t w = 8, int32_t h = 4) {
    Bytes exact(file);  // exact capacity: no slack past the end for a stray read to land in
    exact.shrink_to_fit();
    return png_scale_factor(exact.empty() ? nullptr : exact.data(), exact.size(), w, h);
}

Bytes cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + (long)n); }

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(PngScale, ReadsTheFactorOrFallsBackToOne) {
    Bytes plain = png_with({});
    Bytes cut_length = text("Scale", "4");
    cut_length[3] = 200;  // claims more data than the file holds
    Bytes huge_length = text("Scale", "4");
    huge_length[0] = 0xFF;
    struct Case {
        const char* what;
        Bytes file;
        int32_t want;
    } cases[] = {
        {"no chunk", plain, 1},
        {"factor 4", png_with(text("Scale", "4")), 4},
        {"factor 16, the largest", png_with(text("Scale", "16")), 16},
        {"factor 1", png_with(text("Scale", "1")), 1},
        {"after the pixel data", png_with(text("Scale", "8"), plain.size() - 12), 8},
        {"after another text chunk", png_with(concat(text("Title", "x"), text("Scale", "2"))), 2},
        {"first Scale chunk decides", png_with(concat(text("Scale", "3"), text("Scale", "5"))), 3},
        {"factor 17", png_with(text("Scale", "17")), 1},
        {"factor 0", png_with(text("Scale", "0")), 1},
        {"leading zero", png_with(text("Scale", "04")), 1},
        {"sign", png_with(text("Scale", "-4")), 1},
        {"trailing space", png_with(text("Scale", "4 ")), 1},
        {"empty text", png_with(text("Scale", "")), 1},
        {"long number", png_with(text("Scale", "4294967300")), 1},
        {"wrong CRC", png_with(text("Scale", "4", false)), 1},
        {"other keyword case", png_with(text("scale", "4")), 1},
        {"longer keyword", png_with(text("Scales", "4")), 1},
        {"keyword without NUL", png_with(chunk("tEXt", "Scale")), 1},
        {"compressed text chunk", png_with(chunk("zTXt", std::string("Scale\0\0", 7) + "4")), 1},
        {"after IEND", concat(plain, text("Scale", "4")), 1},
        {"length past the end", png_with(cut_length), 1},
        {"length over PNG's limit", png_with(huge_length), 1},
        {"cut inside the chunk", cut(png_with(text("Scale", "4")), AFTER_IHDR + 10), 1},
        {"cut inside a chunk header", cut(plain, AFTER_IHDR + 5), 1},
        {"signature only", cut(plain, 8), 1},
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"empty", Bytes{}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(factor_of(c.file), c.want) << c.what;
}

TEST(PngScale, AFactorThatWouldPassTheSizeLimitIsIgnored) {
    Bytes four = png_with(text("Scale", "4"));
    EXPECT_EQ(factor_of(four, PNG_SCALED_SIDE_MAX / 4, 1), 4) << "exactly at the limit";
    EXPECT_EQ(factor_of(four, PNG_SCALED_SIDE_MAX / 4 + 1, 1), 1);
    EXPECT_EQ(factor_of(four, 1, PNG_SCALED_SIDE_MAX / 4 + 1), 1);
    EXPECT_EQ(factor_of(four, INT32_MAX, INT32_MAX), 1);
    EXPECT_EQ(factor_of(four, 0, 4), 1) << "no picture, nothing to enlarge";
    EXPECT_EQ(png_scale_factor(nullptr, 100, 8, 4), 1);
}
