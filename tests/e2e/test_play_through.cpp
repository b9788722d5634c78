// A play-through of the real game binary as a player does it: a real X pointer and keyboard
// (xdotool) on the real window under Xvfb, OpenGL through Mesa, and SDL's disk audio driver
// writing the mixed sound to a file. Everything is checked from outside the process:
// screenshots of each stage, the captured audio, the output lines, the exit code and the
// state file. Screenshots are kept in artifacts/play_through/ for inspection.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "app/app.h"
#include "assets/assets.h"
#include "game/tools.h"
#include "render/font.h"
#include "render/renderer.h"
#include "screens/ui.h"
#include "support/gl_window.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

void pause_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::string run_capture(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

// Where the game's own layout puts its text buttons at 1280 x 720, measured with the real font.
struct Layout {
    Vec2 play, normal, resume, pause_menu;
};

Vec2 centre_of(const UiTextBox& b) { return {b.x + b.w / 2, b.y - b.h / 2}; }

Layout measure_layout() {
    GlWindow gl;
    EXPECT_TRUE(gl.open(1280, 720));
    renderer_init();
    FT_Init_FreeType(&freetype_library);
    char* saved_base = App.base_path;
    App.base_path = SDL_GetBasePath();  // the loose tree beside the test binary
    ui.font = load_font("helsinki.ttf", nullptr, nullptr);
    SDL_free(App.base_path);
    App.base_path = saved_base;
    if (!ui.font) {
        ADD_FAILURE() << "the interface font loads";
        gl.close();
        return Layout{};
    }
    App.window = nullptr;  // lay out for the game's configured 1280 x 720
    App.window_width = 1280;
    App.window_height = 720;
    ui_update_menu_frame();
    Layout l;
    float pos = 0;
    font_set_size(ui.font, 50);
    l.play = centre_of(ui_layout_text("Play", 0.75f, &pos));
    font_set_size(ui.font, 35);
    ui_layout_text("Easy", 0.75f, &pos);
    l.normal = centre_of(ui_layout_text("Normal", -1.0f, &pos));
    font_set_size(ui.font, 40);
    l.resume = centre_of(ui_layout_text_window("Resume", 0.65f, &pos));
    font_set_size(ui.font, 35);
    l.pause_menu = centre_of(ui_layout_text_window("Menu", -1.0f, &pos));
    release_assets();
    FT_Done_FreeType(freetype_library);
    freetype_library = nullptr;
    ui.font = nullptr;
    renderer_shutdown();
    gl.close();
    return l;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Mean colour of a window region.
    void mean(int x0, int y0, int x1, int y1, double out[3]) const {
        double sum[3] = {0, 0, 0};
        long n = 0;
        for (int y = y0; y < y1 && y < h; y++)
            for (int x = x0; x < x1 && x < w; x++, n++)
                for (int c = 0; c < 3; c++) sum[c] += rgba[(size_t)(y * w + x) * 4 + c];
        for (int c = 0; c < 3; c++) out[c] = n ? sum[c] / n : 0;
    }
    double luminance() const {
        double m[3];
        mean(0, 0, w, h, m);
        return 0.3 * m[0] + 0.59 * m[1] + 0.11 * m[2];
    }
    // Mean absolute difference per channel against another picture of the same size.
    double difference(const Picture& o) const {
        if (o.w != w || o.h != h) return 255;
        double d = 0;
        for (size_t i = 0; i < rgba.size(); i++) d += std::abs((int)rgba[i] - (int)o.rgba[i]);
        return d / (double)rgba.size();
    }
};

struct RunningGame {
    std::string root, exe_dir, log, audio, shots;
    pid_t pid = -1;
    std::string wid;

    void start() {
        root = make_temp_dir();
        exe_dir = root + "bin/game/";
        fs::create_directories(exe_dir);
        fs::copy_file(VW_BINARY_DIR "/bin/velderwick", exe_dir + "velderwick");
        fs::create_directory_symlink(VW_SOURCE_DIR "/assets", root + "assets");
        fs::create_symlink(VW_SOURCE_DIR "/assets.npak", root + "assets.npak");
        log = root + "stdout.txt";
        audio = root + "audio.raw";
        shots = VW_SOURCE_DIR "/artifacts/play_through/";
        fs::create_directories(shots);
        pid = fork();
        if (pid == 0) {
            if (chdir(root.c_str()) != 0) _exit(127);
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
            if (!freopen(log.c_str(), "w", stdout)) _exit(127);
            execl((exe_dir + "velderwick").c_str(), "velderwick", (char*)nullptr);
            _exit(127);
        }
        // Start-up loads every asset; on a busy machine that takes a while.
        for (int i = 0; i < 1200 && wid.empty(); i++) {
            std::string found = run_capture("xdotool search --onlyvisible --name '^VELDERWICK$' 2>/dev/null");
            if (!found.empty()) wid = found.substr(0, found.find('\n'));
            else pause_for(0.1);
        }
        if (!wid.empty()) run_capture("xdotool windowfocus " + wid + " 2>/dev/null");
        pause_for(0.5);
    }
    // Held long enough for the game's per-step sampling to see both edges.
    void click(float x, float y, int button = 1) {
        move(x, y);
        char cmd[256];
        snprintf(cmd, sizeof cmd, "xdotool mousedown %d; sleep 0.15; xdotool mouseup %d", button, button);
        run_capture(cmd);
        pause_for(0.2);
    }
    void move(float x, float y) {
        char cmd[256];
        snprintf(cmd, sizeof cmd, "xdotool mousemove --window %s %d %d", wid.c_str(), (int)x, (int)y);
        run_capture(cmd);
        pause_for(0.1);
    }
    void key(const char* name) {
        run_capture(std::string("xdotool keydown ") + name + "; sleep 0.15; xdotool keyup " + name);
        pause_for(0.2);
    }
    Picture shot(const std::string& name) {
        std::string path = shots + name + ".png";
        // Another window on the display (a parallel test) must not cover ours: without a
        // backing store the covered part would read back black. Raise, let a frame draw.
        run_capture("xdotool windowraise " + wid);
        pause_for(0.3);
        run_capture("import -window " + wid + " " + path + " 2>/dev/null");
        Picture p;
        int n = 0;
        uint8_t* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
        if (data) {
            p.rgba.assign(data, data + (size_t)p.w * p.h * 4);
            stbi_image_free(data);
        }
        return p;
    }
    uint64_t audio_bytes() const {
        std::error_code ec;
        uint64_t n = fs::file_size(audio, ec);
        return ec ? 0 : n;
    }
    int wait_exit(double seconds) {
        int status = 0;
        for (int i = 0; i < (int)(seconds * 10); i++) {
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pause_for(0.1);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -2;
    }
};

// RMS of 16-bit samples in a byte range of the captured audio.
double audio_rms(const std::string& path, uint64_t from, uint64_t to) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return 0;
    fseek(f, (long)(from & ~3ull), SEEK_SET);
    std::vector<int16_t> samples((to - from) / 2);
    size_t n = fread(samples.data(), 2, samples.size(), f);
    fclose(f);
    double sum = 0;
    for (size_t i = 0; i < n; i++) sum += (double)samples[i] * samples[i];
    return n ? std::sqrt(sum / (double)n) : 0;
}

// Grass tiles near the home tree, in window pixels at the starting camera (zoom 0.5 on the
// field centre), clear of the shop bar.
std::vector<Vec2> grass_spots_near_tree() {
    int w = 0, h = 0, n = 0;
    uint8_t* level = stbi_load(VW_SOURCE_DIR "/assets/levels/level00.png", &w, &h, &n, 4);
    std::vector<Vec2> spots;
    if (!level) return spots;
    for (int radius = 2; radius <= 5 && spots.size() < 8; radius++)
        for (int row = h / 2 - radius; row <= h / 2 + radius; row++)
            for (int col = w / 2 - radius; col <= w / 2 + radius; col++) {
                if (row < 0 || col < 0 || row >= h || col >= w) continue;
                if (std::max(std::abs(row - h / 2), std::abs(col - w / 2)) != radius) continue;
                const uint8_t* p = level + (size_t)(row * w + col) * 4;
                if (!(p[0] == 0x31 && p[1] == 0xC4 && p[2] == 0x3A)) continue;
                float sx = ((col + 0.5f) * 256 - w * 128.0f) * 0.5f + 640;
                float sy = ((row + 0.5f) * 256 - h * 128.0f) * 0.5f + 360;
                if (sx < 40 || sx > 1240 || sy < 200 || sy > 690) continue;
                if (spots.size() < 8) spots.push_back({sx, sy});
            }
    stbi_image_free(level);
    return spots;
}

}  // namespace

TEST(PlayThrough, MenuGardenBattlePauseAndBack) {
    install_test_fatal_box();
    Layout layout = measure_layout();
    ASSERT_FALSE(HasFailure());
    std::vector<Vec2> spots = grass_spots_near_tree();
    ASSERT_GE(spots.size(), 6u) << "grass near the home tree";

    RunningGame game;
    game.start();
    ASSERT_FALSE(game.wid.empty()) << "the game window appeared";

    // Intro: the first key skips the slide, the second opens the title page.
    game.key("space");
    pause_for(0.5);
    game.key("space");
    pause_for(1.5);
    Picture title = game.shot("01_title");
    ASSERT_EQ(title.w, 1280);
    double sky[3];
    title.mean(0, 0, 1280, 150, sky);
    EXPECT_GT(sky[2], sky[0] + 20) << "the title page's sky is blue";

    game.click(layout.play.x, layout.play.y);
    pause_for(1.0);
    Picture difficulty = game.shot("02_difficulty");
    EXPECT_GT(difficulty.difference(title), 2.0) << "the difficulty page replaced the title page";

    game.click(layout.normal.x, layout.normal.y);
    pause_for(2.0);
    Picture garden = game.shot("03_garden");
    double field[3];
    garden.mean(200, 250, 1080, 700, field);
    EXPECT_GT(field[1], field[0]) << "the field is green";
    EXPECT_GT(field[1], field[2]) << "the field is green";
    EXPECT_GT(garden.difference(difficulty), 5.0);

    // Plants with the mouse: the first shop slot, then grass tiles (the tool stays in hand).
    Rect slot = shop_slot_rect(0);
    game.click(slot.x + slot.w / 2, slot.y + slot.h / 2);
    for (int i = 0; i < 3; i++) game.click(spots[(size_t)i].x, spots[(size_t)i].y);
    game.click(spots[0].x, spots[0].y, 3);  // right click drops the tool
    // And with the keys: 1 picks the daisy.
    game.key("1");
    for (int i = 3; i < 5; i++) game.click(spots[(size_t)i].x, spots[(size_t)i].y);
    game.click(spots[0].x, spots[0].y, 3);
    // Zoom out with the wheel so the whole field, spawn lanes included, is in view.
    game.move(640, 400);
    for (int i = 0; i < 8; i++) run_capture("xdotool click 5; sleep 0.05");
    pause_for(1.5);
    Picture planted = game.shot("04_planted");
    EXPECT_GT(planted.difference(garden), 0.5) << "plants and a lower money count appeared";

    // Ring the bell (key 9, then a click on the field) and let the battle run.
    uint64_t audio_before = game.audio_bytes();
    game.key("9");
    game.click(spots[5].x, spots[5].y);
    game.click(spots[5].x, spots[5].y, 3);
    pause_for(15.0);
    Picture battle = game.shot("05_battle");
    EXPECT_GT(battle.difference(planted), 0.2) << "the battle began: wave counter, growing plants, greyed bell";

    // Sweep the field with the button held, as a player collects coins.
    game.move(300, 300);
    run_capture("xdotool mousedown 1");
    for (int i = 0; i < 12; i++) game.move(300.0f + 60.0f * (float)i, 300.0f + 25.0f * (float)(i % 5));
    run_capture("xdotool mouseup 1");
    uint64_t audio_after = game.audio_bytes();

    game.key("Escape");
    pause_for(0.5);
    Picture paused = game.shot("06_paused");
    EXPECT_LT(paused.luminance(), battle.luminance() - 10) << "the pause overlay dims the field";
    game.key("Escape");
    pause_for(0.5);
    Picture resumed = game.shot("07_resumed");
    EXPECT_GT(resumed.luminance(), paused.luminance() + 10) << "resumed";

    game.key("p");
    pause_for(0.5);
    game.click(layout.pause_menu.x, layout.pause_menu.y);
    pause_for(1.5);
    Picture back = game.shot("08_menu_again");
    back.mean(0, 0, 1280, 150, sky);
    EXPECT_GT(sky[2], sky[0] + 20) << "back on the title page";

    game.key("Escape");  // quits from the title page
    int rc = game.wait_exit(20);
    EXPECT_EQ(rc, 0);

    std::string out = read_file(game.log);
    for (const char* bad : {"Failed", "Could not find", "Unknown identifier", "unknown asset"})
        EXPECT_EQ(out.find(bad), std::string::npos) << "unexpected line with \"" << bad << "\":\n" << out;
    EXPECT_NE(out.find("[OpenGL]: GPU Renderer"), std::string::npos);
    std::error_code ec;
    EXPECT_EQ(fs::file_size(game.exe_dir + "state.dat", ec), 30u);

    ASSERT_GT(audio_after, audio_before + 44100 * 4) << "the disk audio driver kept writing";
    EXPECT_GT(audio_rms(game.audio, audio_before, audio_after), 100.0) << "the battle is not silent";
}
