// Frame composition: the clear, the window-pixel projection and the game's own cursor.
#include <GL/glew.h>

#include "platform/input.h"
#include "render/frame.h"
#include "render/render_fixture.h"

namespace {

// A 640 × 384 sheet: blue everywhere except the two pointer cells of the cursor row
// (red at (384, 256), green at (512, 256)).
static Pixel sheet_texel(int x, int y) {
    if (y >= 256 && x >= 384 && x < 512) return {255, 0, 0, 255};
    if (y >= 256 && x >= 512) return {0, 255, 0, 255};
    return {0, 0, 255, 255};
}

struct Frame : RenderTest {
    FrameScreenDrawFn saved_screen;
    void SetUp() override {
        RenderTest::SetUp();
        saved_screen = frame_draw_screen;  // a start-up earlier in the process may have set it
        frame_draw_screen = nullptr;       // no screen draws: only the clear and the cursor remain
        ui_scale = 2.0f;
        Input.mouse_x = 200;
        Input.mouse_y = 150;
    }
    void TearDown() override {
        frame_draw_screen = saved_screen;
        cursor_reset();
    }
};

TEST_F(Frame, CursorKindsDrawTheirPictures) {
    Texture__Type* sheet = make_texture(640, 384, sheet_texel);
    const Color white = {1, 1, 1, 1};
    struct Case {
        int32_t kind;
        Rect source;
        Vec2 offset;
        Box box;          // painted pixels
        Pixel top_left;   // colour at the box's top-left
    };
    const Case cases[] = {
        // 128-pixel cells at half size, top-left 8 pixels above and left of the mouse.
        {0, {}, {}, {192, 142, 256, 206}, {255, 0, 0, 255}},
        {1, {}, {}, {192, 142, 256, 206}, {0, 255, 0, 255}},
        // A zero-sized source takes the whole sheet (320 × 192 drawn), centred a quarter of
        // the source's width right of the mouse.
        {2, {0, 0, 0, 0}, {0.25f, 0}, {200, 54, 520, 246}, {0, 0, 255, 255}},
        {2, {384, 256, 128, 128}, {0, 0}, {168, 118, 232, 182}, {255, 0, 0, 255}},
        {3, {}, {}, {0, 0, 0, 0}, {}},
        {-1, {}, {}, {0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        draw_rect(0, 0, W, H, &white);  // the frame must clear this
        cursor_reset();
        cursor.kind = c.kind;
        cursor.texture = sheet;
        cursor.source = c.source;
        cursor.offset = c.offset;
        draw_frame();
        std::vector<Pixel> frame = read_frame();
        Box box = painted_box(frame);
        EXPECT_EQ(box, c.box) << "kind " << c.kind;
        if (box.x1 > box.x0) {
            EXPECT_EQ(frame[box.y0 * W + box.x0], c.top_left) << "kind " << c.kind;
        }
    }
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
}

TEST_F(Frame, ProjectionAndViewportFollowTheWindowSize) {
    cursor.kind = 3;
    renderer.view[12] = 99;  // a camera left over from the field
    SDL_SetWindowSize(window, 400, 200);
    draw_frame();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 200);
    EXPECT_FLOAT_EQ(renderer.projection[0], 2.0f / 400);
    EXPECT_FLOAT_EQ(renderer.projection[5], -2.0f / 200);
    EXPECT_FLOAT_EQ(renderer.projection[12], -1.0f);
    EXPECT_FLOAT_EQ(renderer.projection[13], 1.0f);
    EXPECT_FLOAT_EQ(renderer.view[12], 0.0f);
    SDL_SetWindowSize(window, W, H);
}

}  // namespace
