// The real binary's options: each prints and exits without touching the display. DISPLAY is
// removed, so a run that tried to open its window would end in a fatal error instead of 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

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
        {"--help", 0, "--garden FILE", nullptr},
        {"--garden", 2, nullptr, "option '--garden' needs a FILE"},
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

namespace {

// The rows of the README's Controls table: {control, what it does}.
std::vector<std::pair<std::string, std::string>> readme_controls() {
    std::string readme = read_file(VW_SOURCE_DIR "/README.md");
    std::vector<std::pair<std::string, std::string>> rows;
    size_t at = readme.find("\n## Controls\n");
    if (at == std::string::npos) return rows;
    at = readme.find("\n|", at);
    while (at != std::string::npos && readme.compare(at, 2, "\n|") == 0) {
        size_t end = readme.find('\n', at + 1);
        std::string line = readme.substr(at + 1, end - at - 1);
        at = end;
        std::vector<std::string> cells;
        for (size_t bar = 0, next; (next = line.find('|', bar + 1)) != std::string::npos; bar = next) {
            std::string cell = line.substr(bar + 1, next - bar - 1);
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        if (cells.size() != 2 || cells[0].empty() || cells[0].find("---") == 0) continue;  // the header rows
        rows.emplace_back(cells[0], cells[1]);
    }
    return rows;
}

// Every run of spaces and line breaks as one space: the help wraps its lines.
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

TEST(CommandLine, HelpListsTheReadmesControlsAndTheFilesTheGameKeeps) {
    auto controls = readme_controls();
    ASSERT_GE(controls.size(), 9u) << "the README's Controls table";
    GameRun r = run_game("--help");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string help = collapsed(r.out);
    for (const auto& [control, action] : controls)
        EXPECT_NE(help.find(collapsed(control + " " + action)), std::string::npos) << control << "\n" << r.out;
    // Each file the game keeps on a line of its own, and where they live.
    for (const char* row : {"\n  state.dat ", "\n  best.dat "}) EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
    for (const char* part : {"beside the executable", "~/.local/share/velderwick/"})
        EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << r.out;
    // Wrapped to fit a terminal: 80 columns, a character being one column ("1–9" is three).
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        size_t columns = 0;
        for (size_t i = start; i < end; i++) columns += ((unsigned char)r.out[i] & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << r.out.substr(start, end - start);
    }
}
