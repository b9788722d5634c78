// The real start-up under Xvfb (OpenGL through Mesa), and the real binary run from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/app.h"
#include "platform/audio.h"
#include "platform/window_state.h"
#include "screens/menu.h"
#include "support/gl_window.h"
#include "support/test_support.h"

TEST(AppLifecycle, WindowHiddenUntilFirstFrameAndNeverBelowMinimum) {
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    app_configure();
    startup();
    ASSERT_TRUE(App.running);
    EXPECT_TRUE(SDL_GetWindowFlags(App.window) & SDL_WINDOW_HIDDEN);
    int w = 0, h = 0;
    SDL_GetWindowSize(App.window, &w, &h);
    EXPECT_EQ(w, WINDOW_WIDTH);
    EXPECT_EQ(h, WINDOW_HEIGHT);
    EXPECT_STREQ(SDL_GetWindowTitle(App.window), "VELDERWICK");

    run_frame();
    EXPECT_FALSE(SDL_GetWindowFlags(App.window) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(App.step_count, 0u) << "the first pass only draws";

    SDL_SetWindowSize(App.window, 640, 480);
    SDL_GetWindowSize(App.window, &w, &h);
    EXPECT_GE(w, WINDOW_WIDTH);
    EXPECT_GE(h, WINDOW_HEIGHT);

    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    run_frame();
    EXPECT_FALSE(App.running);
    shutdown();
}

// Start-up's free heap (the warmed pages, the loaders' buffers) stays while the first frame is
// made, and goes back to the system from the first pass that finds the window on screen.
TEST(AppLifecycle, StartupHeapTrimmedOnceTheWindowIsShown) {
    auto resident_mb = [] {
        long pages = 0, resident = 0;
        FILE* f = fopen("/proc/self/statm", "r");
        if (f && fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        if (f) fclose(f);
        return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
    };
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    app_configure();
    startup();
    run_frame();  // draws and shows the window
    long shown = resident_mb();
    run_frame();
    long after = resident_mb();
    // The loaders' passing buffers (decoded pictures, the driver's copies): 4 to 9 MB here.
    EXPECT_LE(after, shown - 2) << "start-up's free heap kept through the first frame, handed back after it";
    shutdown();
}

// The mixer keeps its channel count when it closes: a volume set after shut-down (a test that
// restores volumes, a late toggle) must not walk its freed channels.
TEST(AppLifecycle, VolumesCanBeSetAfterShutDown) {
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    app_configure();
    startup();
    shutdown();
    set_sound_volume(0.3f);
    set_music_volume(0.4f);
    EXPECT_EQ(Audio.sound_volume, 0.3f);
    EXPECT_EQ(Audio.music_volume, 0.4f);
}

namespace {
// A private copy of the game: <tmp>/bin/game/velderwick with <tmp>/assets linked to the real
// tree, so the loose tree is found two levels up and nothing touches the build's state.dat.
struct GameCopy {
    std::string root, exe_dir;
    GameCopy() {
        root = make_temp_dir();
        exe_dir = root + "bin/game/";
        std::filesystem::create_directories(exe_dir);
        std::filesystem::copy_file(VW_BINARY_DIR "/bin/velderwick", exe_dir + "velderwick");
        std::filesystem::create_directory_symlink(VW_SOURCE_DIR "/assets", root + "assets");
    }
    // Runs the game in `root` (no pack there) for `seconds`, then asks it to quit the way a
    // window manager's close does (SDL turns SIGTERM into its quit event).
    int run(double seconds, std::string* output) {
        std::string log = root + "out.txt";
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(root.c_str()) != 0) _exit(127);
            FILE* f = freopen(log.c_str(), "w", stdout);
            (void)f;
            execl((exe_dir + "velderwick").c_str(), "velderwick", (char*)nullptr);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid, &status, WNOHANG) == 0 && !WIFEXITED(status)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        *output = read_file(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};
}  // namespace

TEST(AppLifecycle, QuitWritesStateAndNextStartRestoresIt) {
    GameCopy game;
    std::string out;
    ASSERT_EQ(game.run(4.0, &out), 0) << out;
    EXPECT_NE(out.find("[OpenGL]: GPU Renderer   : "), std::string::npos) << out;
    EXPECT_NE(out.find("[Assets]: Failed to load assets NPAK file!\n"), std::string::npos) << "no pack in the working directory";
    EXPECT_NE(out.find("[Assets]: Loaded asset: basic.shader\n"), std::string::npos) << "loose tree used instead";
    std::string state = read_file(game.exe_dir + "state.dat");
    ASSERT_EQ(state.size(), 30u);

    // Move and resize through the file; the next run restores and saves the same bounds.
    WindowStateRecord r = window_state_decode((const uint8_t*)state.data());
    r.x = 120;
    r.y = 80;
    r.width = 1400;
    r.height = 800;
    r.sound_volume = 0.5f;
    ASSERT_TRUE(window_state_write((game.exe_dir + "state.dat").c_str(), r));
    ASSERT_EQ(game.run(4.0, &out), 0) << out;
    state = read_file(game.exe_dir + "state.dat");
    ASSERT_EQ(state.size(), 30u);
    WindowStateRecord back = window_state_decode((const uint8_t*)state.data());
    EXPECT_EQ(back.width, 1400);
    EXPECT_EQ(back.height, 800);
    EXPECT_EQ(back.x, 120);
    EXPECT_EQ(back.y, 80);
    EXPECT_EQ(back.sound_volume, 0.5f);
}

// The message reaches the terminal before the box is asked for: where no box can appear (no
// window manager, some remote sessions) the player still reads why the game ended.
TEST(FatalError, WritesTheMessageToStandardErrorBeforeTheBoxAndAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fatal_error_box = [](const char*, const char*, SDL_Window*) { fprintf(stderr, "<box shown>\n"); };
    EXPECT_DEATH(fatal_error("Failed to open %s: %d", "device", 7), "Fatal Error: Failed to open device: 7\n<box shown>");
    install_test_fatal_box();
}

// A title page left alone waits for the window system between passes instead of waking 60
// times a second, and its steps still keep up with real time.
TEST(AppLifecycle, AnIdleMenuPassesSeldomAndKeepsItsSteps) {
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "with a joystick present the loop only sleeps a refresh";
    app_configure();
    startup();
    menu_skip_intro();
    auto run_for = [](double seconds, int* passes) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        uint64_t steps = App.step_count;
        *passes = 0;
        while (std::chrono::steady_clock::now() < end) {
            run_frame();
            ++*passes;
        }
        return App.step_count - steps;
    };
    int passes = 0;
    run_for(1.5, &passes);  // drawn, then settled (30 passes after the last event)
    uint64_t steps = run_for(1.0, &passes);
    EXPECT_GE(steps, 50u) << "the steps follow real time";
    EXPECT_LE(passes, (int)steps / 2) << "several steps a pass while nothing changes";
    shutdown();
}
