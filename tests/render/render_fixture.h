// Drawing tests: a hidden window with an OpenGL 3.3 core context, the renderer brought up
// the way start-up does (GL setup, "text.shader", FreeType, renderer_init), and an offscreen
// colour buffer of W × H pixels that every test draws into and reads back pixel by pixel.
// Needs an X display (Xvfb) with Mesa.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "render/renderer.h"

struct Texture__Type;

struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Half-open pixel box: x0 ≤ x < x1, y0 ≤ y < y1, origin top-left. Empty when nothing matched.
struct Box {
    int x0, y0, x1, y1;
    bool operator==(const Box& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};
std::ostream& operator<<(std::ostream& out, const Box& b);
std::ostream& operator<<(std::ostream& out, const Pixel& p);

class RenderTest : public ::testing::Test {
  public:
    static constexpr int W = 640, H = 360;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Black frame, window-pixel projection (as draw_frame sets it), identity view and model.
    void SetUp() override;

    static std::vector<Pixel> read_frame();        // row 0 is the top row
    static Pixel pixel(int x, int y);               // one pixel of the current frame
    static Box painted_box(const std::vector<Pixel>& frame);  // bounding box of non-black pixels
    static int painted_count(const std::vector<Pixel>& frame);
    static void clear_frame();
    // Pixels that differ between two frames, and those of them with a differing pixel beside
    // them (of the eight around): a last-bit rounding moves a lone pixel, a fault whole runs.
    static int differing_pixels(const std::vector<Pixel>& a, const std::vector<Pixel>& b);
    static int differing_neighbours(const std::vector<Pixel>& a, const std::vector<Pixel>& b);

    // An RGBA texture with nearest filtering, filled from texel(x, y); freed at suite end.
    static Texture__Type* make_texture(int w, int h, const std::function<Pixel(int, int)>& texel);
    // Gives t a new nearest-filtered GL texture of these pixels (w × h, top row first).
    static void upload_texture(Texture__Type* t, int w, int h, const std::vector<Pixel>& pixels);
    // The interface font file's bytes in a malloc'd image (font_create takes it over).
    static uint8_t* read_font_file(uint64_t* size);

    static SDL_Window* window;
};
