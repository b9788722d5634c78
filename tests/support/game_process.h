// The real game binary as a separate process on the X display: a private copy of the
// executable beside the asset tree, driven with xdotool and photographed with ImageMagick.
// Used by the play-through and bad-start-up tests (they run serially: keyboard focus and
// window search are display-wide).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    void mean(int x0, int y0, int x1, int y1, double out[3]) const;  // mean colour of a region
    double luminance() const;
    // Mean absolute difference per channel, over the whole picture or a region; a failed or
    // differently sized capture fails the test and compares as NaN.
    double difference(const Picture& o) const;
    double difference_in(const Picture& o, int x0, int y0, int x1, int y1) const;
};

std::string run_capture(const std::string& cmd);  // a shell command's standard output
void pause_for(double seconds);

struct GameProcess {
    std::string root;     // scratch folder: bin/game/velderwick, assets (link), assets.npak (link)
    std::string exe_dir;  // where the game writes state.dat
    std::string log, audio, shots;
    pid_t pid = -1;
    std::string wid;      // X window id, empty until the window shows
    // Set after prepare() to run another executable (an installed game) from another folder;
    // env entries are "NAME=value", or "NAME" alone to remove it.
    std::string exe, workdir;
    std::vector<std::string> env;
    std::vector<std::string> args;  // the command line after the program's name

    // Lays out the scratch tree with the real pack and asset tree linked in; tests then
    // change what they need before start().
    void prepare();
    // Starts the game with the given SDL audio driver ("disk" captures into `audio`) and waits
    // for its window (false if it never showed).
    bool start(const char* audio_driver);
    void click(float x, float y, int button = 1);  // held 150 ms: seen by a step as held
    void tap(float x, float y, int button = 1);    // instant press and release
    void tap_key(const char* name);                // instant key press and release
    void move(float x, float y);
    void key(const char* name);
    int shot_width = 1280, shot_height = 720;  // the window size every screenshot must have
    Picture shot(const std::string& name);  // saved under `shots`; a failed capture fails the test
    uint64_t audio_bytes() const;
    int wait_exit(double seconds);  // exit code; -1 killed by a signal, -2 timed out (then killed)
    void kill_now();
    // Ways a player ends the game from outside: the window manager's close (WM_DELETE_WINDOW,
    // what the title bar's X sends; xdotool's windowclose destroys the window instead) and a
    // signal (SIGTERM from a shut-down, SIGINT from a terminal).
    bool close_window();
    void send_signal(int sig);
};
