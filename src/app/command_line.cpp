// Command-line options: --help and --version, nothing that changes how the game runs, so a
// launcher that passes nothing gets exactly the game of a build-tree run.
#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/replay_verify.h"
#include "core/version.h"

// ---- constants ----

static const char* usage_line = "Usage: velderwick [--help | --version | --replay FILE | --verify FILE]\n";
static const int HELP_WIDTH = 80;  // a terminal's columns: longer descriptions wrap

// A name (a control, a file) and what it does; printed as two columns, the second wrapped.
struct HelpRow {
    const char* name;
    const char* text;
};

// Worded exactly as the README's Controls table, which a test holds them to.
static const HelpRow help_controls[] = {
    // control                            what it does
    {"left click",                        "buy, place, press buttons; hold it to sweep up coins"},
    {"right click",                       "drop the tool in hand"},
    {"middle drag, W/A/S/D, arrow keys",  "pan the field"},
    {"wheel, Q/E",                        "zoom"},
    {"1–9",                               "pick a shop slot"},
    {"F, or the button beside pause",     "fast-forward: 1×, 2×, 3× and round again"},
    {"Escape, P",                         "pause and resume"},
    {"F3",                                "frame statistics: frames per second, frame and busy times (mean and worst "
                                          "of the last second), steps per second, entities, particles, splats, draw "
                                          "calls and quads"},
    {"Alt+Return, F11",                   "fullscreen"},
};

static const HelpRow help_files[] = {
    // file          what it holds
    {"assets.npak",  "the pictures, sounds and music; looked for in the working directory, then as the asset tree "
                     "../../assets/ beside the executable, then in ../share/velderwick/ beside it"},
    {"state.dat",    "the two volumes and the window's place, size and fullscreen state (30 bytes)"},
    {"best.dat",     "the highest wave reached on each difficulty"},
};

static const HelpRow help_files_where[] = {
    {"", "state.dat and best.dat are kept beside the executable for a build-tree run, and in "
         "~/.local/share/velderwick/ (or $XDG_DATA_HOME/velderwick/) for an installed game."},
};

enum Option { OPTION_UNKNOWN, OPTION_HELP, OPTION_VERSION };

// ---- helpers ----

// Columns a UTF-8 text takes: its code points ("1–9" is three).
static int columns(const char* text, size_t bytes) {
    int n = 0;
    for (size_t i = 0; i < bytes; i++) n += ((unsigned char)text[i] & 0xC0) != 0x80;
    return n;
}

// "  name    text", the text wrapped at word boundaries to HELP_WIDTH and indented under its
// first line; a name too long for its column gets a line of its own.
static void print_rows(const HelpRow* rows, size_t count, int column) {
    for (size_t r = 0; r < count; r++) {
        printf("  %s", rows[r].name);
        int at = 2 + columns(rows[r].name, strlen(rows[r].name));
        if (rows[r].name[0] && at + 2 > column) {
            printf("\n");
            at = 0;
        }
        const char* word = rows[r].text;
        bool line_start = true;
        while (*word) {
            size_t length = strcspn(word, " ");
            int width = columns(word, length);
            if (!line_start && at + 1 + width > HELP_WIDTH) {
                printf("\n");
                at = 0;
                line_start = true;
            }
            if (line_start) {
                printf("%*s", column - at, "");
                at = column;
            } else {
                printf(" ");
                at++;
            }
            printf("%.*s", (int)length, word);
            at += width;
            line_start = false;
            word += length;
            while (*word == ' ') word++;
        }
        printf("\n");
    }
}

static Option option_from(const char* arg) {
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) return OPTION_HELP;
    if (strcmp(arg, "--version") == 0 || strcmp(arg, "-v") == 0) return OPTION_VERSION;
    return OPTION_UNKNOWN;
}

static void print_help() {
    printf("VELDERWICK %s, a garden-defence game.\n\n%s\n", VERSION_TEXT, usage_line);
    printf("Options:\n"
           "  -h, --help       show this help and exit\n"
           "  -v, --version    print the version and exit\n"
           "  --replay FILE    watch a replay (.vwr) of a run\n"
           "  --verify FILE    play a replay headless and check every wave's state against the\n"
           "                   recording: one line, exit 0 when it matches, 1 when it does not,\n"
           "                   2 when the file cannot be played\n"
           "\n"
           "Controls:\n");
    print_rows(help_controls, std::size(help_controls), 24);
    printf("\nFiles:\n");
    print_rows(help_files, std::size(help_files), 16);
    print_rows(help_files_where, std::size(help_files_where), 2);
}

// ---- public calls ----

const char* command_line_replay;

int command_line_handle(int argc, char** argv) {
    if (argc < 2) return COMMAND_LINE_START_GAME;
    bool verify = strcmp(argv[1], "--verify") == 0, replay = strcmp(argv[1], "--replay") == 0;
    if (verify || replay) {  // each takes one file
        if (argc != 3) {
            fprintf(stderr, "velderwick: %s takes one replay file\n%s", argv[1], usage_line);
            return 2;
        }
        if (verify) return replay_verify(argv[2]);
        command_line_replay = argv[2];
        return COMMAND_LINE_START_GAME;
    }
    Option option = option_from(argv[1]);
    // One option at most: an argument after it is reported, never silently ignored.
    const char* bad = option == OPTION_UNKNOWN ? argv[1] : argc > 2 ? argv[2] : nullptr;
    if (bad) {
        fprintf(stderr, "velderwick: unknown option '%s'\n%s", bad, usage_line);
        return 2;
    }
    if (option == OPTION_HELP) print_help();
    else printf("velderwick %s\n", VERSION_TEXT);
    return 0;
}
