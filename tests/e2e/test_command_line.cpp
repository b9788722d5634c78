// The real binary's options: each prints and exits without touching the display. DISPLAY is
// removed, so a run that tried to open its window would end in a fatal error instead of 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "core/version.h"
#include "support/game_process.h"
#include "support/test_support.h"

namespace {

struct GameRun {
    int status = -1;
    std::string out, err;
};

GameRun run_game(const std::string& args) {
    std::string dir = make_temp_dir();
    std::string cmd = "cd " + dir + " && env -u DISPLAY SDL_VIDEODRIVER=x11 timeout 30 " VW_BINARY_DIR
                      "/bin/velderwick " + args + " >out.txt 2>err.txt; echo $?";
    GameRun r;
    r.status = std::stoi(run_capture(cmd));
    r.out = read_file(dir + "out.txt");
    r.err = read_file(dir + "err.txt");
    return r;
}

struct Case {
    const char* args;
    int status;
    const char* out_has;  // on standard output (null: nothing may be printed there)
    const char* err_has;  // on standard error (null: nothing may be printed there)
};

const std::string version_line = std::string("velderwick ") + VERSION_TEXT + "\n";

}  // namespace

TEST(CommandLine, OptionsPrintAndExitWithoutAWindow) {
    const Case cases[] = {
        {"--version", 0, version_line.c_str(), nullptr},
        {"-v", 0, version_line.c_str(), nullptr},
        {"--help", 0, "  -v, --version", nullptr},
        {"-h", 0, "Alt+Return, F11", nullptr},
        {"--fullscreen", 2, nullptr, "unknown option '--fullscreen'\nUsage: velderwick"},
        {"level01", 2, nullptr, "unknown option 'level01'"},
        {"--version --help", 2, nullptr, "unknown option '--help'"},
        {"''", 2, nullptr, "Usage: velderwick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        GameRun r = run_game(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.out_has) {
            EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out, "");
        }
        if (c.err_has) {
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
    // The version line is the whole output, so scripts can read it.
    EXPECT_EQ(run_game("--version").out, version_line);
}
