// Pixel canvas, the game's palette and the drawing helpers every picture is made with.
// Pictures are drawn at a low "art" resolution with a handful of palette colours and scaled up
// by a whole factor with nearest neighbour, so the game's nearest filtering keeps hard edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- colours -------------------------------------------------------------------------------
struct Rgba {
    uint8_t r, g, b, a;
};
constexpr Rgba rgb(uint32_t hex, uint8_t a = 255) {
    return Rgba{(uint8_t)(hex >> 16), (uint8_t)(hex >> 8), (uint8_t)hex, a};
}
constexpr Rgba CLEAR = Rgba{0, 0, 0, 0};

// One material = outline plus three shades and a gloss spot (dark, mid, light, shine).
struct Material {
    Rgba outline, dark, mid, light, shine;
};

// The whole game's palette: bright garden greens and flower colours, glossy black-purple tar.
namespace pal {
constexpr Rgba ink = rgb(0x1b1426);  // the outline around every sprite
constexpr Material leaf{rgb(0x173d2a), rgb(0x23703a), rgb(0x3aa84a), rgb(0x7ad85a), rgb(0xc6f27a)};
constexpr Material leaf_dark{rgb(0x10301f), rgb(0x1a5530), rgb(0x2b8a3e), rgb(0x4cb84a), rgb(0x8ee060)};
constexpr Material stem{rgb(0x173d2a), rgb(0x2a6a32), rgb(0x4c9a3a), rgb(0x86c850), rgb(0xb8e878)};
constexpr Material petal_white{rgb(0x5a5878), rgb(0xb8bcd8), rgb(0xe8ecf6), rgb(0xffffff), rgb(0xffffff)};
constexpr Material petal_yellow{rgb(0x7a3e12), rgb(0xe08a1e), rgb(0xffc83a), rgb(0xffe87a), rgb(0xfff8c8)};
constexpr Material petal_pink{rgb(0x5e1a3a), rgb(0xc23c72), rgb(0xff77a8), rgb(0xffb0cc), rgb(0xffe2ee)};
constexpr Material petal_blue{rgb(0x1e1c54), rgb(0x3a46b0), rgb(0x5c7ceb), rgb(0x9ab8ff), rgb(0xe0ecff)};
constexpr Material berry_red{rgb(0x3e0e1c), rgb(0x9e1e36), rgb(0xe23c48), rgb(0xff7a6a), rgb(0xffd0c0)};
constexpr Material thorn{rgb(0x2a1a1e), rgb(0x5a3a34), rgb(0x8a5e48), rgb(0xbc8c66), rgb(0xe8c8a0)};
constexpr Material wood{rgb(0x2e1a14), rgb(0x5a3422), rgb(0x86522e), rgb(0xb47a44), rgb(0xdcaa6a)};
constexpr Material soil{rgb(0x2a1c16), rgb(0x4a3224), rgb(0x6e4c32), rgb(0x94704a), rgb(0xb89468)};
constexpr Material tar{rgb(0x07040c), rgb(0x140c1e), rgb(0x2a1840), rgb(0x533070), rgb(0xc8a8f0)};
constexpr Material glow{rgb(0x6a2a08), rgb(0xff8a1e), rgb(0xffd23a), rgb(0xfff08a), rgb(0xffffff)};
constexpr Material metal{rgb(0x1e2030), rgb(0x4a5068), rgb(0x7e88a4), rgb(0xbcc6da), rgb(0xffffff)};
constexpr Material rocket_red{rgb(0x3a0c14), rgb(0x9a1c2a), rgb(0xe2383e), rgb(0xff7e66), rgb(0xffd8c8)};
constexpr Material gold{rgb(0x4a2a06), rgb(0xb8761a), rgb(0xf2b62a), rgb(0xffe070), rgb(0xfffad0)};
constexpr Material silver{rgb(0x262a3c), rgb(0x6c7690), rgb(0xa8b4cc), rgb(0xdce4f2), rgb(0xffffff)};
constexpr Material copper{rgb(0x3a1608), rgb(0x8e4220), rgb(0xcc6e32), rgb(0xf2a06a), rgb(0xffd8b8)};
constexpr Material fire{rgb(0x5a1008), rgb(0xd2401a), rgb(0xff8a24), rgb(0xffd24a), rgb(0xfffbe0)};
constexpr Material smoke{rgb(0x2e2a38), rgb(0x5e5a6c), rgb(0x8e8ca0), rgb(0xc0c0cc), rgb(0xe8e8f0)};
constexpr Material paper{rgb(0x5a4630), rgb(0xc9b48a), rgb(0xe8d9b0), rgb(0xf7edd0), rgb(0xfffbee)};
}  // namespace pal

// ---- image ---------------------------------------------------------------------------------
struct Image {
    int w = 0, h = 0;
    std::vector<Rgba> px;  // row by row from the top
};
Image image_make(int w, int h, Rgba fill = CLEAR);
inline bool image_inside(const Image& img, int x, int y) { return x >= 0 && y >= 0 && x < img.w && y < img.h; }
inline Rgba& image_at(Image& img, int x, int y) { return img.px[(size_t)y * img.w + x]; }
inline Rgba image_get(const Image& img, int x, int y) { return image_inside(img, x, y) ? img.px[(size_t)y * img.w + x] : CLEAR; }
bool image_write_png(const Image& img, const std::string& path);  // creates parent folders
// The largest whole factor, up to 16, by which img is an exact nearest-neighbour enlargement:
// every factor x factor block one colour (1 when it is none).
int image_exact_scale(const Image& img);
// Writes a game texture at its own pixel-art size: img shrunk by its exact scale, with a PNG
// text chunk "Scale" naming the factor, which the game's loader multiplies back into the size
// it reports. Only for pictures under textures/: icons and level maps stay plain PNGs.
bool texture_write_png(const Image& img, const std::string& path);

// ---- deterministic random numbers (each picture seeds its own) ------------------------------
struct Rng {
    uint32_t state;
};
uint32_t rng_next(Rng& r);
int rng_int(Rng& r, int lo, int hi);  // lo..hi inclusive
float rng_float(Rng& r, float lo, float hi);
float hash_noise(int x, int y, int seed);                     // 0..1, white noise
float value_noise(float x, float y, int period, int seed);    // 0..1, smooth, tiles every period

// ---- primitives, all in art pixels ---------------------------------------------------------
void put(Image& img, int x, int y, Rgba c);  // alpha-blends when c.a < 255
void fill_rect(Image& img, int x, int y, int w, int h, Rgba c);
void fill_ellipse(Image& img, float cx, float cy, float rx, float ry, Rgba c);
void fill_polygon(Image& img, const float* xy, int count, Rgba c);  // even-odd, count points
void draw_line(Image& img, float x0, float y0, float x1, float y1, float thickness, Rgba c);

// A lit, three-shade ellipse (light from the top left). angle rotates it; rim draws the
// material's outline colour on its edge so overlapping parts stay readable; gloss adds a spot.
enum ShadeFlags { SHADE_RIM = 1, SHADE_GLOSS = 2, SHADE_FLAT_TOP = 4, SHADE_DARK = 8 };  // DARK: narrow lit bands (tar)
void shade_ellipse(Image& img, float cx, float cy, float rx, float ry, float angle, const Material& m,
                   int flags = SHADE_RIM);
// A thick line shaded across its width (stems, trunks, arms): dark edge, mid body, light left side.
void shade_line(Image& img, float x0, float y0, float x1, float y1, float thickness, const Material& m);
// A polygon filled with the mid shade, light towards the top left, dark towards the bottom
// right, with the material's outline on its edge.
void shade_polygon(Image& img, const float* xy, int count, const Material& m);

// Draws a 1-pixel outline in colour c outside the opaque silhouette.
void outline(Image& img, Rgba c = pal::ink);
// Copies src over dst at (dx, dy), scaled up by a whole factor, alpha-over.
void blit(Image& dst, const Image& src, int dx, int dy, int scale = 1);
// Copies src over dst with a tint multiplied in and an extra opacity.
void blit_tinted(Image& dst, const Image& src, int dx, int dy, int scale, Rgba tint);
// Nearest-neighbour resample of src by (sx, sy) about the anchor point (ax, ay), into a canvas of
// src's size: used for squash, stretch and shrink in animations.
Image transform(const Image& src, float sx, float sy, float ax, float ay, float angle = 0.f, float dx = 0.f,
                float dy = 0.f);
// Shifts every row sideways in proportion to its height above base_y: sway and droop.
Image shear(const Image& src, float base_y, float top_shift);
// Per-pixel colour changes.
void darken(Image& img, float amount);           // towards black
void tint_toward(Image& img, Rgba target, float amount);
void greyscale(Image& img, float keep);          // keep = 0 full grey, 1 unchanged
void fade(Image& img, float alpha);              // multiplies alpha
Rgba mix(Rgba a, Rgba b, float t);
// Downscale by a whole factor taking the most common opaque colour (for small previews).
Image downscale(const Image& src, int factor);
// The smallest part of src that holds every pixel more than half opaque.
Image crop_opaque(const Image& src);
