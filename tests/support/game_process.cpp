#include "support/game_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/test_support.h"

namespace fs = std::filesystem;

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

void Picture::mean(int x0, int y0, int x1, int y1, double out[3]) const {
    double sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = y0; y < y1 && y < h; y++)
        for (int x = x0; x < x1 && x < w; x++, n++)
            for (int c = 0; c < 3; c++) sum[c] += rgba[(size_t)(y * w + x) * 4 + c];
    for (int c = 0; c < 3; c++) out[c] = n ? sum[c] / n : 0;
}

double Picture::luminance() const {
    double m[3];
    mean(0, 0, w, h, m);
    return 0.3 * m[0] + 0.59 * m[1] + 0.11 * m[2];
}

double Picture::difference(const Picture& o) const { return difference_in(o, 0, 0, w, h); }

// A capture that failed or came back at another size compares as NaN and fails the test:
// every "differs by more" and "differs by less" check on it is false.
double Picture::difference_in(const Picture& o, int x0, int y0, int x1, int y1) const {
    if (o.w != w || o.h != h || rgba.empty()) {
        ADD_FAILURE() << "comparing a " << w << "x" << h << " picture with a " << o.w << "x" << o.h << " one";
        return std::nan("");
    }
    double d = 0;
    long n = 0;
    for (int y = std::max(y0, 0); y < y1 && y < h; y++)
        for (int x = std::max(x0, 0); x < x1 && x < w; x++)
            for (int c = 0; c < 3; c++, n++) {
                size_t i = (size_t)(y * w + x) * 4 + (size_t)c;
                d += std::abs((int)rgba[i] - (int)o.rgba[i]);
            }
    return n ? d / (double)n : std::nan("");
}

void GameProcess::prepare() {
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
}

bool GameProcess::start(const char* audio_driver) {
    wid.clear();  // started again after an exit: the new process has a window of its own
    fflush(stdout);  // else the child writes the test's unflushed output out again
    pid = fork();
    if (pid == 0) {
        if (chdir((workdir.empty() ? root : workdir).c_str()) != 0) _exit(127);
        setenv("SDL_AUDIODRIVER", audio_driver, 1);
        setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
        for (const std::string& e : env) {
            size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        if (!freopen(log.c_str(), "w", stdout)) _exit(127);
        std::vector<char*> argv = {(char*)"velderwick"};
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv((exe.empty() ? exe_dir + "velderwick" : exe).c_str(), argv.data());
        _exit(127);
    }
    // Start-up loads every asset; on a busy machine that takes a while. The window is found
    // by the process id, so another game on the display is never mistaken for ours.
    std::string search = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '^VELDERWICK$' 2>/dev/null";
    for (int i = 0; i < 1200 && wid.empty(); i++) {
        std::string found = run_capture(search);
        if (!found.empty()) wid = found.substr(0, found.find('\n'));
        else pause_for(0.1);
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
    }
    if (wid.empty()) return false;
    run_capture("xdotool windowraise " + wid + " windowfocus " + wid + " 2>/dev/null");
    pause_for(0.5);
    return true;
}

// Held long enough for the game's per-step sampling to see both edges.
void GameProcess::click(float x, float y, int button) {
    move(x, y);
    char cmd[256];
    snprintf(cmd, sizeof cmd, "xdotool mousedown %d; sleep 0.15; xdotool mouseup %d", button, button);
    run_capture(cmd);
    pause_for(0.2);
}

// Press and release about a millisecond apart, as a touchpad tap or a fast finger makes them:
// both usually fall between two of the game's steps.
void GameProcess::tap(float x, float y, int button) {
    move(x, y);
    run_capture("xdotool click " + std::to_string(button));
    pause_for(0.2);
}

void GameProcess::tap_key(const char* name) {
    run_capture(std::string("xdotool key ") + name);
    pause_for(0.2);
}

void GameProcess::move(float x, float y) {
    char cmd[256];
    snprintf(cmd, sizeof cmd, "xdotool mousemove --window %s %d %d", wid.c_str(), (int)x, (int)y);
    run_capture(cmd);
    pause_for(0.1);
}

void GameProcess::key(const char* name) {
    run_capture(std::string("xdotool keydown ") + name + "; sleep 0.15; xdotool keyup " + name);
    pause_for(0.2);
}

Picture GameProcess::shot(const std::string& name) {
    std::string path = shots + name + ".png";
    // A window left on the display must not cover ours: without a backing store the covered
    // part would read back black. Raise it and let a frame draw.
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
    if (!data || p.w != shot_width || p.h != shot_height)
        ADD_FAILURE() << "screenshot " << name << " is " << p.w << "x" << p.h << ", not the window's " << shot_width
                      << "x" << shot_height;
    return p;
}

uint64_t GameProcess::audio_bytes() const {
    std::error_code ec;
    uint64_t n = fs::file_size(audio, ec);
    return ec ? 0 : n;
}

int GameProcess::wait_exit(double seconds) {
    if (pid <= 0) return -1;
    int status = 0;
    for (int i = 0; i < (int)(seconds * 10); i++) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        pause_for(0.1);
    }
    kill_now();
    return -2;
}

void GameProcess::kill_now() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
}

// Xlib last: its macros (Status, Bool, None) must not reach the headers above.
#include <X11/Xlib.h>

// As a window manager does it for the title bar's X: a WM_PROTOCOLS client message naming
// WM_DELETE_WINDOW, sent to the window's owner. The game sees a close request, not a
// vanished window.
bool GameProcess::close_window() {
    if (wid.empty()) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    ::Window window = (::Window)std::stoul(wid);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(display, window, False, NoEventMask, &e) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

void GameProcess::send_signal(int sig) {
    if (pid > 0) kill(pid, sig);
}
