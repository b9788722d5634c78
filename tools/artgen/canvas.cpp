// Pixel canvas and drawing helpers. Everything is integer- or float-exact and seeded, so the
// same build writes byte-identical pictures every time.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

#define STB_IMAGE_WRITE_IMPLEMENTATION
// Has to stand before the include to take effect: with an empty body, stb's own assertions compile
// to nothing.
#define STBIW_ASSERT(x)
#include <stb/stb_image_write.h>

// Light comes from the top left and slightly towards the viewer.
static const float LIGHT_X = -0.48f, LIGHT_Y = -0.62f, LIGHT_Z = 0.62f;

// ---- image ---------------------------------------------------------------------------------
Image image_make(int w, int h, Rgba fill) {
    Image img;
    img.w = w;
    img.h = h;
    img.px.assign((size_t)w * h, fill);
    return img;
}

// The row stride of w * 4 relies on Rgba being four packed bytes in r, g, b, a order. A failed
// write returns false, but a parent folder that can't be created throws from create_directories.
bool image_write_png(const Image& img, const std::string& path) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    return stbi_write_png(path.c_str(), img.w, img.h, 4, img.px.data(), img.w * 4) != 0;
}

// Alpha and the colour under it both count, so two fully transparent pixels with different hidden
// colours are different.
static bool same_rgba(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Starts from the gcd of width and height and lowers it at each colour change that is off the
// grid. A 64 x 64 picture with changes at columns 4 and 12 goes from 64 to 4 and stays there, so
// the result is 4.
int image_exact_scale(const Image& img) {
    if (img.w <= 0 || img.h <= 0) return 1;
    // The picture is a k-fold enlargement exactly when every column and row where the colour
    // changes starts at a multiple of k, and k divides the size: so k divides the gcd of all.
    int g = std::gcd(img.w, img.h);
    for (int y = 0; y < img.h && g > 1; y++)
        for (int x = 1; x < img.w; x++)
            if (x % g != 0 && !same_rgba(img.px[(size_t)y * img.w + x], img.px[(size_t)y * img.w + x - 1])) g = std::gcd(g, x);
    // A row already on the grid can't lower g, so it is skipped; in other rows a single differing
    // pixel settles it, hence the break.
    for (int y = 1; y < img.h && g > 1; y++) {
        if (y % g == 0) continue;
        for (int x = 0; x < img.w; x++)
            if (!same_rgba(img.px[(size_t)y * img.w + x], img.px[(size_t)(y - 1) * img.w + x])) {
                g = std::gcd(g, y);
                break;
            }
    }
    // Every divisor of g is an exact scale too, so counting down finds the largest one within the
    // cap. A plain 64 x 64 picture keeps g = 64 and gives 16; g = 24 gives 12.
    for (int k = std::min(g, 16); k > 1; k--)
        if (g % k == 0) return k;
    return 1;
}

// The CRC-32 that PNG chunks end with, worked out bit by bit without a table. 0u - (c & 1) is all
// ones when the low bit is set and zero otherwise, so the polynomial is mixed in only for set
// bits.
static uint32_t png_crc(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
}

// PNG stores its integers highest byte first: 7 goes out as 0, 0, 0, 7.
static void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back((uint8_t)(v >> s));
}

bool texture_write_png(const Image& img, const std::string& path) {
    int k = image_exact_scale(img);
    if (k == 1) return image_write_png(img, path);
    // k divides both sides, so nothing is cut off, and each k x k block is one colour, so its
    // top-left pixel stands for the whole block.
    Image small = image_make(img.w / k, img.h / k);
    for (int y = 0; y < small.h; y++)
        for (int x = 0; x < small.w; x++) small.px[(size_t)y * small.w + x] = img.px[(size_t)y * k * img.w + (size_t)x * k];
    int length = 0;
    uint8_t* png = stbi_write_png_to_mem((const uint8_t*)small.px.data(), small.w * 4, small.w, small.h, 4, &length);
    if (!png) return false;
    // The text chunk goes right after IHDR (signature 8 bytes, IHDR 25), ahead of the pixels.
    const size_t after_ihdr = 8 + 25;
    // A tEXt chunk holds a keyword, a zero byte and the value. The zero is added as a char because
    // a string literal would end at it.
    std::string text = "Scale";
    text += '\0';
    text += std::to_string(k);
    std::vector<uint8_t> chunk;
    // The length counts the text alone, not the chunk type or the CRC. For k = 4 the text is 7
    // bytes and the whole chunk 4 + 4 + 7 + 4 = 19.
    put_be32(chunk, (uint32_t)text.size());
    for (char c : std::string("tEXt") + text) chunk.push_back((uint8_t)c);
    // The CRC covers type and text but not the length, so the first four bytes are skipped.
    put_be32(chunk, png_crc(chunk.data() + 4, chunk.size() - 4));
    std::vector<uint8_t> out;
    out.reserve((size_t)length + chunk.size());
    out.insert(out.end(), png, png + after_ihdr);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png + after_ihdr, png + length);
    // stb allocated this buffer, so it goes back through stb's own free macro, once its bytes have
    // been copied to out.
    STBIW_FREE(png);
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered bytes may only reach the disk there.
    return std::fclose(f) == 0 && ok;
}

// ---- random numbers ------------------------------------------------------------------------
uint32_t rng_next(Rng& r) {
    // xorshift32: tiny, fast and the same everywhere
    uint32_t x = r.state ? r.state : 0x9e3779b9u;
    // These shifts turn zero into zero for good, which is why a zero state is swapped for a
    // constant first. A nonzero state never becomes zero.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    r.state = x;
    return x;
}
// Needs hi >= lo; hi = lo - 1 would divide by zero. For 2..5 the span is 4, the remainder 0..3 and
// the result 2..5. Each call uses one draw, so adding or reordering calls changes everything drawn
// later from the same Rng.
int rng_int(Rng& r, int lo, int hi) { return lo + (int)(rng_next(r) % (uint32_t)(hi - lo + 1)); }
// Uses the low 24 bits, which a float holds exactly, and divides by their largest value to spread
// the draw from lo to hi.
float rng_float(Rng& r, float lo, float hi) { return lo + (hi - lo) * (float)(rng_next(r) & 0xFFFFFF) / 16777215.f; }

// Keeps no state: the same x, y and seed give the same value in any drawing order. The casts to
// unsigned make negative coordinates and overflow wrap in a defined way.
float hash_noise(int x, int y, int seed) {
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (float)(h & 0xFFFF) / 65535.f;
}

// Blends the hash values of the four whole-number points around (x, y), first along x on both
// rows, then along y.
float value_noise(float x, float y, int period, int seed) {
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = x - x0, fy = y - y0;
    // The remainder of a negative number is negative in C++, so the period is added and the
    // remainder taken again: with period 8, -1 becomes 7. Period must be above zero.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    float a = hash_noise(wrap(x0), wrap(y0), seed), b = hash_noise(wrap(x0 + 1), wrap(y0), seed);
    float c = hash_noise(wrap(x0), wrap(y0 + 1), seed), d = hash_noise(wrap(x0 + 1), wrap(y0 + 1), seed);
    // Smoothstep: 0.25 becomes about 0.156. The slope is zero at both ends, so neighbouring cells
    // meet without a visible crease.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// ---- primitives ----------------------------------------------------------------------------
Rgba mix(Rgba a, Rgba b, float t) {
    // Expects t in 0..1; nothing clamps the result before it is narrowed to a byte. Alpha is
    // blended like the colours.
    auto m = [t](uint8_t x, uint8_t y) { return (uint8_t)std::lround(x + (y - x) * t); };
    return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// Drops pixels outside the picture, so shapes drawn through here may hang over its edges.
void put(Image& img, int x, int y, Rgba c) {
    if (!image_inside(img, x, y) || c.a == 0) return;
    Rgba& d = image_at(img, x, y);
    // An empty destination takes the source unchanged, so the colour hidden under zero alpha
    // doesn't bleed in.
    if (c.a == 255 || d.a == 0) {
        d = c;
        return;
    }
    float a = c.a / 255.f, da = d.a / 255.f;
    // Alpha-over with colours not premultiplied, hence the division by the combined alpha. Alpha
    // 128 over 128 gives 192. oa can't be zero because c.a is above zero here.
    float oa = a + da * (1 - a);
    auto ch = [&](uint8_t s, uint8_t t) { return (uint8_t)std::lround((s * a + t * da * (1 - a)) / oa); };
    d = Rgba{ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), (uint8_t)std::lround(oa * 255)};
}

void fill_rect(Image& img, int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) put(img, i, j, c);
}

void fill_ellipse(Image& img, float cx, float cy, float rx, float ry, Rgba c) {
    if (rx <= 0 || ry <= 0) return;
    for (int y = (int)std::floor(cy - ry); y <= (int)std::ceil(cy + ry); y++)
        for (int x = (int)std::floor(cx - rx); x <= (int)std::ceil(cx + rx); x++) {
            // Tests pixel centres, which keeps the shape symmetrical: with cx = 2 and rx = 2,
            // columns 0 to 3 can be filled, and column 4, at 1.25 radii, can't.
            float nx = (x + 0.5f - cx) / rx, ny = (y + 0.5f - cy) / ry;
            if (nx * nx + ny * ny <= 1.f) put(img, x, y, c);
        }
}

// Counts the edges crossed by a ray going right; an odd count is inside. j starts at the last
// point, so the outline closes without repeating the first.
static bool polygon_contains(const float* xy, int count, float px, float py) {
    bool in = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // An edge counts only if its ends lie on different sides of py. That leaves out horizontal
        // edges, which would divide by zero, and counts a corner shared by two edges correctly.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

void fill_polygon(Image& img, const float* xy, int count, Rgba c) {
    // The reversed starting box means a polygon with no points draws nothing.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < count; i++) {
        x0 = std::min(x0, xy[2 * i]), x1 = std::max(x1, xy[2 * i]);
        y0 = std::min(y0, xy[2 * i + 1]), y1 = std::max(y1, xy[2 * i + 1]);
    }
    for (int y = (int)std::floor(y0); y <= (int)std::ceil(y1); y++)
        for (int x = (int)std::floor(x0); x <= (int)std::ceil(x1); x++)
            if (polygon_contains(xy, count, x + 0.5f, y + 0.5f)) put(img, x, y, c);
}

void draw_line(Image& img, float x0, float y0, float x1, float y1, float thickness, Rgba c) {
    float len = std::hypot(x1 - x0, y1 - y0);
    // Stamps about every half pixel so the line has no gaps: length 10 takes 20 steps. A
    // zero-length line still draws a dot.
    int steps = std::max(1, (int)std::ceil(len * 2));
    float r = thickness * 0.5f;
    for (int i = 0; i <= steps; i++) {
        float t = (float)i / steps;
        float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
        // Thickness up to 1 sets one opaque pixel per stamp, whatever alpha c has. Thicker lines
        // overwrite with c as it is, so overlapping stamps don't build up a translucent colour.
        if (r <= 0.5f)
            put(img, (int)std::floor(x), (int)std::floor(y), Rgba{c.r, c.g, c.b, 255});
        else
            for (int yy = (int)std::floor(y - r); yy <= (int)std::ceil(y + r); yy++)
                for (int xx = (int)std::floor(x - r); xx <= (int)std::ceil(x + r); xx++) {
                    float dx = xx + 0.5f - x, dy = yy + 0.5f - y;
                    if (dx * dx + dy * dy <= r * r && image_inside(img, xx, yy)) image_at(img, xx, yy) = c;
                }
    }
}

void shade_ellipse(Image& img, float cx, float cy, float rx, float ry, float angle, const Material& m, int flags) {
    if (rx <= 0.4f || ry <= 0.4f) return;
    float ca = std::cos(angle), sa = std::sin(angle);
    // A square this large holds the ellipse at any angle.
    float rr = std::max(rx, ry) + 1;
    // Turns the point back by angle into the ellipse's own axes, where the shape is a unit circle.
    auto inside = [&](float px, float py) {
        float dx = px - cx, dy = py - cy;
        float lx = (dx * ca + dy * sa) / rx, ly = (-dx * sa + dy * ca) / ry;
        return lx * lx + ly * ly <= 1.f;
    };
    for (int y = (int)std::floor(cy - rr); y <= (int)std::ceil(cy + rr); y++)
        for (int x = (int)std::floor(cx - rr); x <= (int)std::ceil(cx + rr); x++) {
            float px = x + 0.5f, py = y + 0.5f;
            if (!inside(px, py)) continue;
            // A pixel is on the edge when one of its four direct neighbours falls outside.
            bool edge = !inside(px + 1, py) || !inside(px - 1, py) || !inside(px, py + 1) || !inside(px, py - 1);
            Rgba c;
            if (edge && (flags & SHADE_RIM)) {
                c = m.outline;
            } else {
                float dx = px - cx, dy = py - cy;
                float lx = (dx * ca + dy * sa) / rx, ly = (-dx * sa + dy * ca) / ry;
                // The cap keeps rounding from putting a negative number under the square root
                // below.
                float d2 = std::min(1.f, lx * lx + ly * ly);
                // back to image space for the normal, so rotated shapes keep a fixed light
                float nx = lx * ca - ly * sa, ny = lx * sa + ly * ca;
                // Weakens the vertical tilt, so top and bottom differ less in brightness.
                if (flags & SHADE_FLAT_TOP) ny *= 0.4f;
                float nz = std::sqrt(1.f - d2);
                float l = nx * LIGHT_X + ny * LIGHT_Y + nz * LIGHT_Z;
                // At the centre the normal faces the viewer and l is 0.62, the mid shade with
                // either set of limits. SHADE_DARK raises both limits, leaving more of the shape
                // in the dark shade.
                float hi = (flags & SHADE_DARK) ? 0.86f : 0.72f, lo = (flags & SHADE_DARK) ? 0.5f : 0.22f;
                c = l > hi ? m.light : l > lo ? m.mid : m.dark;
                if ((flags & SHADE_GLOSS) && l > ((flags & SHADE_DARK) ? 0.975f : 0.93f)) c = m.shine;
            }
            // Overwrites instead of blending, unlike put.
            if (image_inside(img, x, y)) image_at(img, x, y) = c;
        }
}

void shade_line(Image& img, float x0, float y0, float x1, float y1, float thickness, const Material& m) {
    float len = std::hypot(x1 - x0, y1 - y0);
    if (len < 0.01f) return;
    float nx = -(y1 - y0) / len, ny = (x1 - x0) / len;  // normal; light side is where n points left/up
    // Flips the normal if it points away from the light. A line running straight down gets (-1,
    // 0), its left side.
    if (nx * LIGHT_X + ny * LIGHT_Y < 0) nx = -nx, ny = -ny;
    // Painted from widest to narrowest, each layer over the last; the extra 2 leaves a pixel of
    // outline on each side.
    draw_line(img, x0, y0, x1, y1, thickness + 2, m.outline);
    draw_line(img, x0, y0, x1, y1, thickness, m.dark);
    // At thickness 10 the dark layer spans -5 to 5 across the line and the mid layer -1 to 5, so
    // the dark shows only on the side away from the light.
    float off = thickness * 0.2f;
    draw_line(img, x0 + nx * off, y0 + ny * off, x1 + nx * off, y1 + ny * off, thickness * 0.6f, m.mid);
    if (thickness >= 3)
        draw_line(img, x0 + nx * thickness * 0.32f, y0 + ny * thickness * 0.32f, x1 + nx * thickness * 0.32f,
                  y1 + ny * thickness * 0.32f, std::max(1.f, thickness * 0.2f), m.light);
}

void shade_polygon(Image& img, const float* xy, int count, const Material& m) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < count; i++) {
        x0 = std::min(x0, xy[2 * i]), x1 = std::max(x1, xy[2 * i]);
        y0 = std::min(y0, xy[2 * i + 1]), y1 = std::max(y1, xy[2 * i + 1]);
    }
    // At least 1, so a flat polygon doesn't divide by zero below.
    float w = std::max(1.f, x1 - x0), h = std::max(1.f, y1 - y0);
    for (int y = (int)std::floor(y0); y <= (int)std::ceil(y1); y++)
        for (int x = (int)std::floor(x0); x <= (int)std::ceil(x1); x++) {
            float px = x + 0.5f, py = y + 0.5f;
            if (!polygon_contains(xy, count, px, py)) continue;
            bool edge = !polygon_contains(xy, count, px + 1, py) || !polygon_contains(xy, count, px - 1, py) ||
                        !polygon_contains(xy, count, px, py + 1) || !polygon_contains(xy, count, px, py - 1);
            // Runs from 0 at the top left of the bounding box to 1 at the bottom right; the middle
            // gives 0.5, the mid shade.
            float t = (px - x0) / w * 0.45f + (py - y0) / h * 0.55f;
            Rgba c = edge ? m.outline : t < 0.3f ? m.light : t < 0.72f ? m.mid : m.dark;
            if (image_inside(img, x, y)) image_at(img, x, y) = c;
        }
}

void outline(Image& img, Rgba c) {
    // Neighbours are read from a copy, otherwise outline pixels just painted would count as
    // silhouette and the line would keep spreading.
    Image src = img;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            if (image_get(src, x, y).a >= 128) continue;
            // Diagonal neighbours don't count. Reads outside the picture give CLEAR, and a shape
            // touching the border gets no outline on that side.
            if (image_get(src, x + 1, y).a >= 128 || image_get(src, x - 1, y).a >= 128 ||
                image_get(src, x, y + 1).a >= 128 || image_get(src, x, y - 1).a >= 128)
                image_at(img, x, y) = c;
        }
}

// Each source pixel becomes a scale x scale block: at scale 4, pixel (2, 1) covers columns dx + 8
// to dx + 11 and rows dy + 4 to dy + 7. put clips what falls outside dst.
void blit(Image& dst, const Image& src, int dx, int dy, int scale) {
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++) {
            Rgba c = src.px[(size_t)y * src.w + x];
            if (c.a == 0) continue;
            for (int j = 0; j < scale; j++)
                for (int i = 0; i < scale; i++) put(dst, dx + x * scale + i, dy + y * scale + j, c);
        }
}

void blit_tinted(Image& dst, const Image& src, int dx, int dy, int scale, Rgba tint) {
    Image t = src;
    // 255 leaves a channel unchanged; a tint of 128 turns 200 into 100.
    for (Rgba& c : t.px)
        c = Rgba{(uint8_t)(c.r * tint.r / 255), (uint8_t)(c.g * tint.g / 255), (uint8_t)(c.b * tint.b / 255),
                 (uint8_t)(c.a * tint.a / 255)};
    blit(dst, t, dx, dy, scale);
}

Image transform(const Image& src, float sx, float sy, float ax, float ay, float angle, float dx, float dy) {
    Image out = image_make(src.w, src.h);
    // A scale near zero gives an empty canvas and avoids dividing by it below.
    if (std::fabs(sx) < 0.01f || std::fabs(sy) < 0.01f) return out;
    float ca = std::cos(angle), sa = std::sin(angle);
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++) {
            // inverse map: destination -> source
            float px = x + 0.5f - ax - dx, py = y + 0.5f - ay - dy;
            // Undoes the shift, then the rotation, then the scale. Starting from the destination
            // leaves no holes when enlarging: with sx = 2, ax = 8 and no turn or shift, column 11
            // reads 3.5 / 2 + 8 = 9.75, so source column 9.
            float rx = px * ca + py * sa, ry = -px * sa + py * ca;
            float sxp = rx / sx + ax, syp = ry / sy + ay;
            int ix = (int)std::floor(sxp), iy = (int)std::floor(syp);
            if (image_inside(src, ix, iy)) out.px[(size_t)y * out.w + x] = src.px[(size_t)iy * src.w + ix];
        }
    return out;
}

Image shear(const Image& src, float base_y, float top_shift) {
    Image out = image_make(src.w, src.h);
    for (int y = 0; y < src.h; y++) {
        // The height is squared below, so the shape bends instead of leaning straight: with base_y
        // = 32 and top_shift = 4, row 0 moves 4 pixels and row 16 only 1. Rows from base_y down
        // stay put.
        float k = base_y > 0 ? std::max(0.f, (base_y - y) / base_y) : 0.f;
        int shift = (int)std::lround(top_shift * k * k);
        for (int x = 0; x < src.w; x++) {
            // Pixels pushed past the side are lost, and the columns they leave stay transparent.
            int sxp = x - shift;
            if (sxp >= 0 && sxp < src.w) out.px[(size_t)y * out.w + x] = src.px[(size_t)y * src.w + sxp];
        }
    }
    return out;
}

void darken(Image& img, float amount) {
    for (Rgba& c : img.px) c = Rgba{(uint8_t)(c.r * (1 - amount)), (uint8_t)(c.g * (1 - amount)), (uint8_t)(c.b * (1 - amount)), c.a};
}

void tint_toward(Image& img, Rgba target, float amount) {
    for (Rgba& c : img.px) {
        // mix would blend alpha too, so the pixel's own is put back to keep the silhouette.
        uint8_t a = c.a;
        c = mix(c, target, amount);
        c.a = a;
    }
}

void greyscale(Image& img, float keep) {
    for (Rgba& c : img.px) {
        // The weights add up to 100, so white stays 255.
        uint8_t l = (uint8_t)((c.r * 30 + c.g * 59 + c.b * 11) / 100);
        Rgba g{l, l, l, c.a};
        c = mix(g, c, keep);
        c.a = g.a;
    }
}

void fade(Image& img, float alpha) {
    // Expects alpha in 0..1, as the result is narrowed to a byte.
    for (Rgba& c : img.px) c.a = (uint8_t)std::lround(c.a * alpha);
}

Image downscale(const Image& src, int factor) {
    // Columns and rows left over when factor doesn't divide the size are dropped.
    Image out = image_make(src.w / factor, src.h / factor);
    for (int y = 0; y < out.h; y++)
        for (int x = 0; x < out.w; x++) {
            // the centre sample keeps pixel art crisp; an empty centre falls back to any opaque one
            Rgba c = image_get(src, x * factor + factor / 2, y * factor + factor / 2);
            // Scans the block row by row and stops at the first pixel with any alpha, so thin
            // details don't vanish.
            for (int j = 0; j < factor && c.a == 0; j++)
                for (int i = 0; i < factor && c.a == 0; i++) c = image_get(src, x * factor + i, y * factor + j);
            out.px[(size_t)y * out.w + x] = c;
        }
    return out;
}

Image crop_opaque(const Image& src) {
    int x0 = src.w, y0 = src.h, x1 = -1, y1 = -1;
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++)
            if (src.px[(size_t)y * src.w + x].a > 127) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    // Nothing was opaque enough: a single transparent pixel instead of an empty picture.
    if (x1 < 0) return image_make(1, 1);
    Image out = image_make(x1 - x0 + 1, y1 - y0 + 1);
    // The negative offset moves the box's corner to (0, 0) and put clips the rest. Fainter pixels
    // inside the box are kept.
    blit(out, src, -x0, -y0);
    return out;
}
