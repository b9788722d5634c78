// Where state.dat lives: beside the executable for a build-tree run, in the preference folder
// for an installed game, and nowhere (defaults, one line) when that folder is unusable.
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

// One run's world: where the assets came from, the executable's folder, the player's HOME and
// XDG_DATA_HOME (null: unset). Everything is put back afterwards.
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

TEST(StateFolder, BuildTreeRunKeepsStateBesideTheExecutable) {
    for (AssetSource source : {ASSET_SOURCE_WORKING_PACK, ASSET_SOURCE_LOOSE_TREE, ASSET_SOURCE_NONE}) {
        SCOPED_TRACE(source);
        std::string base = make_temp_dir(), home = make_temp_dir();
        write_file(base + "state.dat", std::string(29, '\x11'));
        RunContext run(source, base, home.c_str(), nullptr);
        EXPECT_STREQ(state_folder(), base.c_str());
        EXPECT_EQ(restore_output(), "Failed to read program state file: " + base + "state.dat\n");
        EXPECT_FALSE(fs::exists(home + ".local")) << "a build-tree run leaves the home folder alone";
    }
}

TEST(StateFolder, InstalledGameUsesThePreferenceFolderEvenBesideAWritableExecutable) {
    std::string base = make_temp_dir(), home = make_temp_dir(), xdg = make_temp_dir() + "data";
    write_file(base + "state.dat", std::string(30, '\0'));  // a build tree's file must not be read
    struct Case {
        const char* xdg;
        std::string expected;
    } cases[] = {
        {nullptr, home + ".local/share/velderwick/"},
        {xdg.c_str(), xdg + "/velderwick/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        RunContext run(ASSET_SOURCE_SHARED_PACK, base, home.c_str(), c.xdg);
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

TEST(StateFolder, UnusableFolderPrintsOneLineAndKeepsDefaults) {
    std::string base = make_temp_dir(), scratch = make_temp_dir();
    write_file(scratch + "not_a_folder", "x");
    write_file(base + "state.dat", std::string(29, '\x11'));  // must not be fallen back to
    std::string read_only = scratch + "read_only/";
    fs::create_directories(read_only + "velderwick");
    chmod((read_only + "velderwick").c_str(), 0555);
    struct Case {
        const char* what;
        std::string xdg;
        bool needs_permissions;  // root writes anywhere
    } cases[] = {
        {"cannot be created", scratch + "not_a_folder/data", false},
        {"cannot be written", read_only, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_permissions && geteuid() == 0) continue;
        RunContext run(ASSET_SOURCE_SHARED_PACK, base, scratch.c_str(), c.xdg.c_str());
        Audio.sound_volume = 0.8f;
        testing::internal::CaptureStdout();
        EXPECT_EQ(state_folder(), nullptr);
        EXPECT_EQ(state_folder(), nullptr);
        restore_window_state();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("[State]: Cannot ", 0), 0u) << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line for the whole run:\n" << out;
        EXPECT_EQ(Audio.sound_volume, 0.8f);
    }
    chmod((read_only + "velderwick").c_str(), 0755);
}
