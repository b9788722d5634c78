// Command-line options: --help and --version, nothing that changes how the game runs, so a
// launcher that passes nothing gets exactly the game of a build-tree run.
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "core/version.h"

static const char* usage_line = "Usage: velderwick [--help | --version]\n";

static const char* help_text =
    "VELDERWICK %s, a garden-defence game.\n"
    "\n"
    "%s"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  print the version and exit\n"
    "\n"
    "Controls:\n"
    "  left click               buy, place, press buttons; hold to sweep up coins\n"
    "  right click              drop the tool in hand\n"
    "  middle drag, W A S D,\n"
    "  arrow keys               pan the field\n"
    "  wheel, Q / E             zoom\n"
    "  1 to 9                   pick a shop slot\n"
    "  Escape, P                pause\n"
    "  Alt+Return, F11          toggle fullscreen\n"
    "\n"
    "Files:\n"
    "  assets.npak is looked for in the working directory, then as the asset tree\n"
    "  ../../assets/ beside the executable, then in ../share/velderwick/ beside it.\n"
    "  Settings (volumes, window) are kept in state.dat: beside the executable for a\n"
    "  build-tree run, in ~/.local/share/velderwick/ for an installed game.\n";

enum Option { OPTION_UNKNOWN, OPTION_HELP, OPTION_VERSION };

static Option option_from(const char* arg) {
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) return OPTION_HELP;
    if (strcmp(arg, "--version") == 0 || strcmp(arg, "-v") == 0) return OPTION_VERSION;
    return OPTION_UNKNOWN;
}

int command_line_handle(int argc, char** argv) {
    if (argc < 2) return COMMAND_LINE_START_GAME;
    Option option = option_from(argv[1]);
    // One option at most: an argument after it is reported, never silently ignored.
    const char* bad = option == OPTION_UNKNOWN ? argv[1] : argc > 2 ? argv[2] : nullptr;
    if (bad) {
        fprintf(stderr, "velderwick: unknown option '%s'\n%s", bad, usage_line);
        return 2;
    }
    if (option == OPTION_HELP) printf(help_text, VERSION_TEXT, usage_line);
    else printf("velderwick %s\n", VERSION_TEXT);
    return 0;
}
