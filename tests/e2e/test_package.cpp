// The game as players install it. cmake --install must put every file where a Linux desktop
// looks for it, valid by the desktop's own validators; the Debian package must pass lintian,
// install into and leave a scratch root cleanly, carry a manual page that says what --help
// says, and, extracted, start from its desktop entry's command in an unrelated folder, find
// its pack under share/velderwick and keep its settings in the player's home, or run on with
// one line when the home is unusable.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "core/version.h"
#include "support/game_process.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command; its exit status, with everything it printed in `out`.
int shell(const std::string& cmd, std::string* out = nullptr) {
    std::string dir = make_temp_dir();
    std::string text = run_capture("(" + cmd + ") >" + dir + "log.txt 2>&1; echo $?");
    if (out) *out = read_file(dir + "log.txt");
    return std::stoi(text);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every run of spaces and line breaks as one space: the help and the manual page wrap lines
// in different places.
std::string collapsed(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool space = c == ' ' || c == '\n';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    return out;
}

}  // namespace

TEST(Install, PutsEveryFileWhereTheDesktopLooksAndTheValidatorsAgree) {
    std::string prefix = make_temp_dir(), out;
    ASSERT_EQ(shell("cmake --install " VW_BINARY_DIR " --prefix " + prefix, &out), 0) << out;

    EXPECT_EQ(shell("test -x " + prefix + "bin/velderwick"), 0);
    EXPECT_EQ(read_file(prefix + "share/velderwick/assets.npak"), read_file(VW_SOURCE_DIR "/assets.npak"));
    EXPECT_FALSE(fs::exists(prefix + "games")) << "games/ is the Debian package's";
    for (const char* file : {"share/doc/velderwick/LICENSE-helsinki.txt", "share/doc/velderwick/copyright",
                             "share/doc/velderwick/changelog.gz", "share/man/man6/velderwick.6.gz"})
        EXPECT_TRUE(fs::is_regular_file(prefix + file)) << file;
    for (int size : {32, 64, 128, 256}) {
        std::string icon = prefix + "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                           "/apps/velderwick.png";
        int w = 0, h = 0, n = 0;
        EXPECT_TRUE(stbi_info(icon.c_str(), &w, &h, &n)) << icon;
        EXPECT_EQ(w, size) << icon;
        EXPECT_EQ(h, size) << icon;
    }

    std::string desktop = prefix + "share/applications/velderwick.desktop";
    EXPECT_EQ(shell("desktop-file-validate " + desktop, &out), 0) << out;
    EXPECT_EQ(out, "") << "no warnings either";
    std::string entry = read_file(desktop);
    for (const char* line : {"\nExec=velderwick\n", "\nIcon=velderwick\n", "\nCategories=Game;StrategyGame;\n"})
        EXPECT_TRUE(contains(entry, line)) << line;

    std::string metainfo = prefix + "share/metainfo/velderwick.metainfo.xml";
    EXPECT_EQ(shell("appstreamcli validate --no-net " + metainfo, &out), 0) << out;
    std::string xml = read_file(metainfo);
    // The newest release, first in the list, is this build's version with its date and what
    // it brought; the older ones follow, newest first.
    size_t first = xml.find("<release ");
    ASSERT_NE(first, std::string::npos) << xml;
    std::string newest = xml.substr(first, xml.find("</release>", first) - first);
    EXPECT_TRUE(contains(newest, std::string("<release version=\"") + VERSION_TEXT + "\" date=\"20")) << newest;
    EXPECT_TRUE(contains(newest, "<description>")) << newest;
    std::vector<std::string> versions;
    for (size_t at = first; (at = xml.find("<release version=\"", at)) != std::string::npos; at++)
        versions.push_back(xml.substr(at + 18, xml.find('"', at + 18) - at - 18));
    ASSERT_GE(versions.size(), 2u) << xml;
    auto numbers = [](const std::string& v) {
        int major = 0, minor = 0, patch = 0;
        sscanf(v.c_str(), "%d.%d.%d", &major, &minor, &patch);
        return std::make_tuple(major, minor, patch);
    };
    for (size_t i = 1; i < versions.size(); i++)
        EXPECT_GT(numbers(versions[i - 1]), numbers(versions[i])) << versions[i - 1] << " before " << versions[i];
    // The screenshots are the README's own pictures.
    std::string readme = read_file(VW_SOURCE_DIR "/README.md");
    for (const char* picture : {"title.png", "garden.png", "shop.png"}) {
        EXPECT_TRUE(contains(xml, std::string("/") + picture + "</image>")) << picture;
        EXPECT_TRUE(contains(readme, std::string("(docs/") + picture + ")")) << picture;
    }
}

// Built and extracted once for the suite: cpack runs the install rules and dpkg-shlibdeps.
struct DebianPackage : ::testing::Test {
    static std::string deb, root, cpack_log;
    static void SetUpTestSuite() {
        std::string out = make_temp_dir();
        deb = out + "velderwick_" + VERSION_TEXT + "_amd64.deb";
        root = make_temp_dir();
        int rc = shell("cd " VW_BINARY_DIR " && cpack -G DEB -B " + out, &cpack_log);
        if (rc == 0) rc = shell("dpkg-deb -x " + deb + " " + root, &out);
        if (rc != 0) cpack_log += out;
    }
};
std::string DebianPackage::deb, DebianPackage::root, DebianPackage::cpack_log;

TEST_F(DebianPackage, NamesItsSectionAndTheLibrariesItNeeds) {
    ASSERT_TRUE(fs::is_regular_file(deb)) << cpack_log;
    std::string fields = run_capture("dpkg-deb -f " + deb + " Package Version Section Architecture Depends");
    EXPECT_TRUE(contains(fields, "Package: velderwick\n")) << fields;
    EXPECT_TRUE(contains(fields, std::string("Version: ") + VERSION_TEXT + "\n")) << fields;
    EXPECT_TRUE(contains(fields, "Section: games\n")) << fields;
    EXPECT_TRUE(contains(fields, "Architecture: amd64\n")) << fields;
    // Computed from the binary's libraries, not written by hand.
    for (const char* library : {"libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libglew", "libfreetype6", "libc6"})
        EXPECT_TRUE(contains(fields, library)) << library << " in\n" << fields;
    std::string listing = run_capture("dpkg-deb -c " + deb);
    for (const char* file : {"./usr/games/velderwick", "./usr/share/velderwick/assets.npak",
                             "./usr/share/applications/velderwick.desktop",
                             "./usr/share/icons/hicolor/256x256/apps/velderwick.png",
                             "./usr/share/metainfo/velderwick.metainfo.xml",
                             "./usr/share/doc/velderwick/LICENSE-helsinki.txt"})
        EXPECT_TRUE(contains(listing, file)) << file;
    EXPECT_FALSE(contains(listing, "./usr/bin/")) << "a game's binary is in /usr/games:\n" << listing;
    // The description's lines come out as written: CMake's list separator once crept in.
    std::string description = run_capture("dpkg-deb -f " + deb + " Description");
    EXPECT_FALSE(contains(description, "\n ;")) << description;
}

// lintian's errors and warnings are what Debian's archive would refuse or question; its
// informational and pedantic notes (-I --pedantic) are printed for the record only.
TEST_F(DebianPackage, LintianFindsNoErrorsOrWarnings) {
    ASSERT_TRUE(fs::is_regular_file(deb)) << cpack_log;
    // Its own temporaries (an ELF cache among them) go into a folder of the test's: lintian leaves
    // some behind in /tmp otherwise.
    std::string out, scratch = make_temp_dir();
    int rc = shell("TMPDIR='" + scratch + "' lintian -I --pedantic " + deb, &out);
    std::string complaints;
    for (size_t start = 0, end; start < out.size(); start = end + 1) {
        end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        if (out.compare(start, 3, "E: ") == 0 || out.compare(start, 3, "W: ") == 0)
            complaints += out.substr(start, end - start + 1);
    }
    EXPECT_EQ(complaints, "") << out;
    EXPECT_EQ(rc, 0) << "lintian ran and passed the package:\n" << out;
}

// dpkg into a scratch root, as apt would into /: every file lands, man finds the page by its
// name, and removing the package leaves no file behind.
TEST_F(DebianPackage, InstallsIntoARootAndRemovesCleanly) {
    ASSERT_TRUE(fs::is_regular_file(deb)) << cpack_log;
    std::string target = make_temp_dir(), out;
    fs::create_directories(target + "var/lib/dpkg/info");
    fs::create_directories(target + "var/lib/dpkg/updates");
    write_file(target + "var/lib/dpkg/status", "");
    // The libraries it depends on are the host's, not the scratch root's.
    std::string dpkg = "dpkg --root=" + target + " --force-depends --force-script-chrootless ";
    ASSERT_EQ(shell(dpkg + "-i " + deb, &out), 0) << out;
    EXPECT_TRUE(fs::is_regular_file(target + "usr/games/velderwick"));
    EXPECT_EQ(shell("LANG=C.UTF-8 MANWIDTH=80 man -M " + target + "usr/share/man 6 velderwick", &out), 0) << out;
    EXPECT_TRUE(contains(out, "VELDERWICK(6)")) << out;

    ASSERT_EQ(shell(dpkg + "--purge velderwick", &out), 0) << out;
    std::string left = run_capture("find " + target + " -path " + target + "var -prune -o -type f -print");
    EXPECT_EQ(left, "") << "left behind";
}

// The page is rendered from the tables --help prints: every option, control, file and exit
// status reads the same in both, and so do the description and where the files are kept.
TEST_F(DebianPackage, ManualPageSaysWhatHelpSays) {
    ASSERT_TRUE(fs::is_regular_file(root + "usr/share/man/man6/velderwick.6.gz")) << cpack_log;
    // Wide lines, no hyphenation or justification: the words come out as written.
    std::string page = collapsed(run_capture("LANG=C.UTF-8 MANWIDTH=1000 man --nh --nj -l " + root +
                                             "usr/share/man/man6/velderwick.6.gz 2>&1"));
    std::string help = collapsed(run_capture(root + "usr/games/velderwick --help"));
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONTROLS", "FILES", "EXIT STATUS"})
        EXPECT_TRUE(contains(page, std::string(" ") + section + " ")) << section << "\n" << page;

    std::vector<std::string> says;
    char text[512];
    command_line_synopsis(text, sizeof text);
    says.push_back(std::string("velderwick ") + text);
    says.push_back(command_line_description);
    command_line_kept_files_note(text, sizeof text);
    says.push_back(text);
    for (size_t i = 0; i < command_option_count; i++) {
        const CommandOption& o = command_options[i];
        says.push_back(std::string(o.short_name ? o.short_name + std::string(", ") : "") + o.long_name +
                       (o.argument ? std::string(" ") + o.argument : "") + " " + o.text);
    }
    for (size_t s = 0; s < help_section_count; s++)
        for (size_t r = 0; r < help_sections[s].count; r++)
            says.push_back(std::string(help_sections[s].rows[r].name) + " " + help_sections[s].rows[r].text);
    for (const std::string& line : says) {
        EXPECT_TRUE(contains(help, collapsed(line))) << "--help lacks: " << line;
        EXPECT_TRUE(contains(page, collapsed(line))) << "the manual page lacks: " << line << "\n" << page;
    }
}

// The desktop entry's command as a session finds it, on Debian's default PATH (which has
// /usr/games), looked up inside the extracted root.
static std::string desktop_command(const std::string& root) {
    std::string entry = read_file(root + "usr/share/applications/velderwick.desktop");
    size_t at = entry.find("\nExec=");
    if (at == std::string::npos) return "";
    std::string command = entry.substr(at + 6, entry.find_first_of(" \n", at + 6) - at - 6);
    if (command.find('/') != std::string::npos) return root + command.substr(1);
    for (const char* dir : {"usr/local/bin/", "usr/bin/", "bin/", "usr/local/games/", "usr/games/"})
        if (fs::is_regular_file(root + dir + command)) return root + dir + command;
    return "";
}

TEST_F(DebianPackage, ExtractedGameStartsFromAnywhereAndKeepsItsStateInTheHomeFolder) {
    std::string exe = desktop_command(root);
    ASSERT_EQ(exe, root + "usr/games/velderwick") << cpack_log;
    struct Case {
        const char* name;
        bool home_usable;
    };
    for (const Case& c : {Case{"home", true}, Case{"unusable_home", false}}) {
        SCOPED_TRACE(c.name);
        std::string scratch = make_temp_dir();
        std::string home = scratch + "home";
        if (c.home_usable) fs::create_directories(home);
        else write_file(home, "a file where the home folder should be");

        GameProcess game;
        game.prepare();
        game.exe = exe;
        game.workdir = scratch;  // neither a pack nor the loose tree here
        game.env = {"HOME=" + home, "XDG_DATA_HOME"};
        ASSERT_TRUE(game.start("dummy")) << "no window:\n" << read_file(game.log);
        game.key("space");
        pause_for(0.4);
        game.key("space");
        pause_for(1.5);
        Picture title = game.shot(std::string("installed_title_") + c.name);
        ASSERT_EQ(title.w, 1280);
        double sky[3];
        title.mean(0, 0, 1280, 150, sky);
        EXPECT_GT(sky[2], sky[0] + 20) << "the title page's sky is blue";
        game.key("Escape");
        int rc = game.wait_exit(30);
        std::string out = read_file(game.log);
        EXPECT_EQ(rc, 0) << out;

        EXPECT_TRUE(contains(out, "[Assets]: Using assets NPAK file: " + root + "usr/games/../share/velderwick/assets.npak\n"))
            << out;
        EXPECT_FALSE(fs::exists(root + "usr/games/state.dat")) << "never beside an installed executable";
        EXPECT_FALSE(fs::exists(scratch + "state.dat"));
        std::error_code ec;
        if (c.home_usable) {
            EXPECT_EQ(fs::file_size(home + "/.local/share/velderwick/state.dat", ec), 30u) << out;
            EXPECT_FALSE(contains(out, "[State]: ")) << out;
        } else {
            EXPECT_TRUE(contains(out, "[State]: Cannot create the settings folder")) << out;
            EXPECT_FALSE(contains(out, "program state file")) << "no second complaint at exit:\n" << out;
        }
    }
}
