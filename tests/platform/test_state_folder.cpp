// Where state.dat lives: beside the executable for a build-tree run, in the preference folder
// for an installed game (told by the pack in share/velderwick beside the executable's folder,
// wherever the game is started), and nowhere (defaults, one line) when that folder is unusable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "platform/audio.h"
#include "platform/state_folder.h"
#include "platform/window_state.h"
#include "assets/pack.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// An executable's folder `bin` under a fresh root; `installed` puts the game's pack where an
// installation has it, in share/velderwick beside the executable's folder.
std::string exe_folder(const char* bin, bool installed) {
    std::string root = make_temp_dir(), base = root + bin;
    fs::create_directories(base);
    if (installed) write_file(root + "usr/share/velderwick/assets.npak", "NPAK");
    return base;
}

// One run's world: where load_pack found the assets, the executable's folder, the player's
// HOME and XDG_DATA_HOME (null: unset). Everything is put back afterwards.
struct RunContext {
    std::string saved_home, saved_xdg;
    bool had_home, had_xdg;
    char* saved_base;

    RunContext(AssetSource source, const std::string& base, const char* home, const char* xdg) {
        const char* h = getenv("HOME");
        const char* x = getenv("XDG_DATA_HOME");
        had_home = h, had_xdg = x;
        saved_home = h ? h : "", saved_xdg = x ? x : "";
        if (home) setenv("HOME", home, 1);
        else unsetenv("HOME");
        if (xdg) setenv("XDG_DATA_HOME", xdg, 1);
        else unsetenv("XDG_DATA_HOME");
        saved_base = App.base_path;
        App.base_path = (char*)base.c_str();
        Pack.source = source;
        state_home = StateFolder{};
    }
    ~RunContext() {
        if (had_home) setenv("HOME", saved_home.c_str(), 1);
        else unsetenv("HOME");
        if (had_xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        App.base_path = saved_base;
        Pack.source = ASSET_SOURCE_NONE;
        state_home = StateFolder{};
    }
};

// restore_window_state on a 29-byte file names the path it read, which shows where it looked.
std::string restore_output() {
    testing::internal::CaptureStdout();
    restore_window_state();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// Where the assets came from says nothing: a build tree may be run from a folder with a pack.
TEST(StateFolder, BuildTreeRunKeepsStateBesideTheExecutable) {
    for (AssetSource source : {ASSET_SOURCE_WORKING_PACK, ASSET_SOURCE_LOOSE_TREE, ASSET_SOURCE_SHARED_PACK,
                               ASSET_SOURCE_NONE}) {
        SCOPED_TRACE(source);
        std::string base = exe_folder("build/bin/", false), home = make_temp_dir();
        write_file(base + "state.dat", std::string(29, '\x11'));
        RunContext run(source, base, home.c_str(), nullptr);
        EXPECT_STREQ(state_folder(), base.c_str());
        EXPECT_EQ(restore_output(), "Failed to read program state file: " + base + "state.dat\n");
        EXPECT_FALSE(fs::exists(home + ".local")) << "a build-tree run leaves the home folder alone";
    }
}

// Installed as /usr/bin/velderwick today, or /usr/games/velderwick with the same data folder;
// started from anywhere, a folder holding an assets.npak included.
TEST(StateFolder, InstalledGameUsesThePreferenceFolderWhereverItIsStarted) {
    std::string home = make_temp_dir(), xdg = make_temp_dir() + "data";
    struct Case {
        const char* what;
        const char* bin;
        AssetSource source;
        const char* xdg;
        std::string expected;
    } cases[] = {
        {"started beside a pack", "usr/bin/", ASSET_SOURCE_WORKING_PACK, nullptr, home + ".local/share/velderwick/"},
        {"from /usr/games", "usr/games/", ASSET_SOURCE_SHARED_PACK, xdg.c_str(), xdg + "/velderwick/"},
        {"started beside a loose tree", "usr/bin/", ASSET_SOURCE_LOOSE_TREE, nullptr, home + ".local/share/velderwick/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string base = exe_folder(c.bin, true);
        write_file(base + "state.dat", std::string(30, '\0'));  // a file beside the executable must not be read
        RunContext run(c.source, base, home.c_str(), c.xdg);
        testing::internal::CaptureStdout();
        const char* folder = state_folder();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(std::string(folder), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected)) << "created on first use";
        write_file(c.expected + "state.dat", std::string(29, '\x11'));
        EXPECT_EQ(restore_output(), "Failed to read program state file: " + c.expected + "state.dat\n");
    }
}

// Both cases hold for root too, as CI runs: a plain file where a folder must be stops root as
// surely as anyone.
TEST(StateFolder, UnusableFolderPrintsOneLineAndKeepsDefaults) {
    std::string base = exe_folder("usr/bin/", true), scratch = make_temp_dir();
    write_file(base + "state.dat", std::string(29, '\x11'));  // must not be fallen back to
    write_file(scratch + "not_a_folder", "x");
    write_file(scratch + "plain_app/velderwick", "x");  // the game's own folder is a plain file
    struct Case {
        const char* what;
        std::string xdg;
        const char* line;
    } cases[] = {
        {"cannot be created", scratch + "not_a_folder/data", "[State]: Cannot create the settings folder"},
        {"cannot be written", scratch + "plain_app", "[State]: Cannot write to the settings folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunContext run(ASSET_SOURCE_SHARED_PACK, base, scratch.c_str(), c.xdg.c_str());
        Audio.sound_volume = 0.8f;
        testing::internal::CaptureStdout();
        EXPECT_EQ(state_folder(), nullptr);
        EXPECT_EQ(state_folder(), nullptr);
        restore_window_state();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line for the whole run:\n" << out;
        EXPECT_EQ(Audio.sound_volume, 0.8f);
    }
}
