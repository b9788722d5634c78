// Command-line options: --help and --version, nothing that changes how the game runs, so a
// launcher that passes nothing gets exactly the game of a build-tree run. The help is made
// from the tables here alone; the manual page is rendered from the same tables at build time.
#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/version.h"

// ---- constants ----

static const int HELP_WIDTH = 80;  // a terminal's columns: longer descriptions wrap

// ---- the tables ----

static int option_help(const char*);
static int option_version(const char*);
static int option_replay(const char* file);
static int option_verify(const char* file);
static int option_garden(const char* file);

// C++ gives const objects at namespace scope internal linkage by default. The extern declarations
// in command_line.h, included above, are what let other files link to this text and to the tables
// below.
const char* const command_line_summary = "a garden-defence game";

// One unbroken paragraph: print_row breaks lines at spaces only and counts what it prints, so a
// newline or tab in this text, or in a table row's, would throw its column count off.
const char* const command_line_description =
    "In the timed garden phase of each wave you buy plants and items from the shop bar and place them "
    "on the tiles around the home tree; then waves of tar creatures march on the tree. There is no last "
    "wave. Without options the game opens its window on the title page.";

// Row order is the order of both the help and the synopsis. The argument word does double duty: it
// is printed as the placeholder, and its being non-null makes command_line_handle demand a
// following word before it calls run.
const CommandOption command_options[] = {
    // short  long          argument  what it does                       run
    {"-h",    "--help",     nullptr,  "show this help and exit",         option_help},
    {"-v",    "--version",  nullptr,  "print the version and exit",      option_version},
    {nullptr, "--replay",   "FILE",   "watch the replay FILE (a .vwr file from the replays folder)", option_replay},
    {nullptr, "--verify",   "FILE",   "play the replay FILE without a window or sound, as fast as it goes, and "
                                      "print one line: its waves, kills and steps and \"ok\" when every wave's "
                                      "state is the one recorded", option_verify},
    {nullptr, "--garden",   "FILE",   "play the garden picture FILE (a PNG, one pixel a tile, as the README "
                                      "describes): the game opens on the difficulty page with it chosen", option_garden},
};
// Counted here because the header declares the array without a bound, so std::size cannot work in
// the files that include it.
const size_t command_option_count = std::size(command_options);

// Worded exactly as the README's Controls table, which a test holds them to.
static const HelpRow help_controls[] = {
    // control                            what it does
    {"left click",                        "buy, place, press buttons; hold it to sweep up coins", false},
    {"right click",                       "drop the tool in hand", false},
    {"middle drag, W/A/S/D, arrow keys",  "pan the field", false},
    {"wheel, Q/E",                        "zoom", false},
    {"1–9",                               "pick a shop slot", false},
    {"F, or the button beside pause",     "fast-forward: 1×, 2×, the top speed (3×, or 5× set in Options) and round "
                                          "again", false},
    {"Escape, P",                         "pause and resume", false},
    {"F3",                                "frame statistics: frames per second, frame and busy times (mean and worst "
                                          "of the last second), steps per second, entities, particles, splats, draw "
                                          "calls and quads", false},
    {"Alt+Return, F11",                   "fullscreen", false},
    {"Tab",                               "the next target priority in a plant's panel (a placed daisy, bell plant or "
                                          "rocket plant clicked with nothing in hand: nearest, first, strongest, "
                                          "weakest)", false},
    {"Options",                           "the keys above are the defaults: Options, on the title page and the pause "
                                          "overlay, moves any of them (the arrows, Escape and Alt+Return stay)", false},
    {"pad: left stick, d-pad",            "move the cursor (faster when held; the d-pad one tile); on pages, move "
                                          "the focus", false},
    {"pad: A",                            "buy, place, press the focused button; hold it to sweep up coins", false},
    {"pad: B",                            "drop the tool in hand; on pages and the pause overlay, back", false},
    {"pad: LB/RB",                        "previous or next shop slot; turn the book's pages", false},
    {"pad: right stick, triggers",        "pan the field, zoom", false},
    {"pad: X, Y, Start",                  "ring the bell (garden), fast-forward, pause and resume", false},
};

// A file the game writes is `kept`: it lives in the state folder that the note after the
// table names (see platform/state_folder.h for how the folder is chosen).
static const HelpRow help_files[] = {
    // file          what it holds                                                      kept
    {"assets.npak",  "the pictures, sounds and music; looked for in the working directory, then as the asset tree "
                     "../../assets/ beside the executable, then in ../share/velderwick/ beside it", false},
    {"state.dat",    "the two volumes and the window's place, size and fullscreen state (30 bytes)", true},
    {"best.dat",     "the highest wave reached on each garden and difficulty",             true},
    {"settings.dat", "the Options page's choices: the volume levels, the top speed and the keys; "
                     "written only when one is changed", true},
    {"run.sav",      "the saved run that Continue on the title page brings back",          true},
    {"gardens/",     "the player's own gardens: PNG pictures, one pixel a tile (see the README), each a "
                     "card in the garden chooser under its file name; the game only reads them", true},
    {"replays/",     "a replay of every run that ended, named after the day, time, difficulty and wave "
                     "reached (YYYY-MM-DD_HHMM_Difficulty_waveN.vwr); it plays only in the version of the "
                     "game that recorded it", true},
};

// These rows only describe. The numbers themselves are returned by the run handlers,
// command_line_handle and main, so a changed status has to be changed here by hand as well.
static const HelpRow help_exit_statuses[] = {
    // status   when
    {"0",       "the game was closed, or the help or the version was printed, or --verify found every "
                "wave as recorded", false},
    {"1",       "--verify found a wave whose state is not the one recorded: the line names it", false},
    {"2",       "the command line was not understood (one line on standard error says why), or the "
                "replay given to --verify cannot be played (one [Replay]: line says why)", false},
    {"SIGABRT", "start-up could not go on (no window, no OpenGL 3.3): the error is shown in a message box and "
                "on standard error, and the game aborts (a shell reports 134)", false},
};

// A column has to be at least the name's width plus 4 (two spaces before it, two after) for the
// text to start beside it. "settings.dat" is 12 wide, giving 16, and "SIGABRT" is 7, giving 11.
// Controls has longer names than its 24 allows, and those get a line of their own.
const HelpSection help_sections[] = {
    // title          rows                 count                           column
    {"Controls",      help_controls,       std::size(help_controls),       24},
    {"Files",         help_files,          std::size(help_files),          16},
    {"Exit status",   help_exit_statuses,  std::size(help_exit_statuses),  11},
};
const size_t help_section_count = std::size(help_sections);

// ---- helpers ----

// Appends to a string of `size` bytes, cutting rather than overflowing.
static void append(char* out, size_t size, const char* text) {
    // The length is measured afresh on each call, so out must already hold a terminated string:
    // callers start it with snprintf.
    size_t used = strlen(out);
    // The 1 is the terminator. With size 8 and 5 bytes used, snprintf is given 3 bytes and writes
    // at most two characters and the terminator; a full buffer is left as it is.
    if (used + 1 < size) snprintf(out + used, size - used, "%s", text);
}

// Columns a UTF-8 text takes: its code points ("1–9" is three).
static int columns(const char* text, size_t bytes) {
    int n = 0;
    // UTF-8 continuation bytes have 10 as their top two bits, so every other byte starts a code
    // point. The dash in "1–9" is three bytes, of which one counts.
    for (size_t i = 0; i < bytes; i++) n += ((unsigned char)text[i] & 0xC0) != 0x80;
    return n;
}

// "  name    text", the text wrapped at word boundaries to HELP_WIDTH and indented under its
// first line; a name too long for its column gets a line of its own. Without a name the text
// is a paragraph indented by `column`.
static void print_row(const char* name, const char* text, int column) {
    // Columns already filled on the current output line; each printf below has to keep it in step,
    // or the wrapping and the indent go wrong.
    int at = 0;
    if (name[0]) {
        printf("  %s", name);
        at = 2 + columns(name, strlen(name));
        // At least two spaces must separate name and text. "--replay FILE" ends at 15, and 15 + 2
        // just fits the options' column of 17; one character more would move the text to the next
        // line.
        if (at + 2 > column) {
            printf("\n");
            at = 0;
        }
    }
    const char* word = text;
    bool line_start = true;
    while (*word) {
        size_t length = strcspn(word, " ");
        int width = columns(word, length);
        // The 1 is the space before the word: at column 75 a word of 4 ends exactly at 80 and
        // stays, one of 5 wraps. A word that starts a line is exempt, so one wider than the line
        // is printed whole instead of wrapping for ever.
        if (!line_start && at + 1 + width > HELP_WIDTH) {
            printf("\n");
            at = 0;
            line_start = true;
        }
        if (line_start) {
            // Pads from wherever the line stands: the gap after a short name, or the whole indent
            // on a fresh line. The name check above keeps the difference from going negative.
            printf("%*s", column - at, "");
            at = column;
        } else {
            printf(" ");
            at++;
        }
        // The precision of %.*s counts bytes, so it takes length, while the column count advances
        // by width; the two differ for text such as "1×".
        printf("%.*s", (int)length, word);
        at += width;
        line_start = false;
        word += length;
        while (*word == ' ') word++;
    }
    printf("\n");
}

// "-h, --help" or "--replay FILE": an option as the help's first column names it.
static void option_names(const CommandOption& option, char* out, size_t size) {
    // Missing parts become empty strings, since passing null to %s is undefined. An option without
    // a short name also loses the ", ", so its names start at the left edge.
    snprintf(out, size, "%s%s%s%s%s", option.short_name ? option.short_name : "", option.short_name ? ", " : "",
             option.long_name, option.argument ? " " : "", option.argument ? option.argument : "");
}

// The synopsis wraps between options, its later lines under its first.
static void print_usage(FILE* to) {
    char synopsis[256];
    command_line_synopsis(synopsis, sizeof synopsis);
    const char* lead = "Usage: velderwick ";
    int indent = (int)strlen(lead), column = indent;
    fputs(lead, to);
    for (const char* part = synopsis; *part;) {
        // The search starts one byte in because each part after the first begins with its own " |
        // " and would otherwise find itself and have length zero.
        const char* bar = strstr(part + 1, " | ");
        int length = bar ? (int)(bar - part) : (int)strlen(part);
        // With the present table the lead is 18 wide and the parts up to "--verify FILE" reach 69;
        // " | --garden FILE]" adds 17, makes 86 and wraps. The first test keeps the first part on
        // the lead's line however long it is.
        if (column > indent && column + length > HELP_WIDTH) {
            // Indenting by 17 and then printing the part's leading space puts its bar in the same
            // column as the opening bracket.
            fprintf(to, "\n%*s", indent - 1, "");  // the part starts with its " | "'s space
            column = indent - 1;
        }
        fwrite(part, 1, (size_t)length, to);
        column += length;
        part += length;
    }
    fputc('\n', to);
}

// Everything goes to stdout, whereas a usage error prints the same synopsis to stderr. The 0
// returned becomes the process's exit status.
static int option_help(const char*) {
    printf("VELDERWICK %s, %s.\n\n", VERSION_TEXT, command_line_summary);
    print_usage(stdout);
    printf("\n");
    print_row("", command_line_description, 0);
    printf("\nOptions:\n");
    for (size_t i = 0; i < command_option_count; i++) {
        char names[64];
        option_names(command_options[i], names, sizeof names);
        // 17 is the tightest column for the widest names, "-v, --version" and "--replay FILE": 2 +
        // 13 + 2. A longer option name needs a larger number here to keep its text on the same
        // line.
        print_row(names, command_options[i].text, 17);
    }
    for (size_t s = 0; s < help_section_count; s++) {
        const HelpSection& section = help_sections[s];
        printf("\n%s:\n", section.title);
        for (size_t r = 0; r < section.count; r++) print_row(section.rows[r].name, section.rows[r].text, section.column);
        // Asked of each section rather than tied to a title, so the note follows whichever table
        // has kept rows. Its wording comes from help_files alone, so kept rows belong only in that
        // table.
        if (help_section_keeps_files(section)) {
            char note[512];
            command_line_kept_files_note(note, sizeof note);
            print_row("", note, 2);
        }
    }
    return 0;
}

static int option_version(const char*) {
    printf("velderwick %s\n", VERSION_TEXT);
    return 0;
}

// Points at the argv string itself, without a copy. It stays null unless option_replay ran, and
// main tests it once start-up is done.
const char* command_line_replay;
int (*command_line_verify)(const char* file);

// Only notes the path, because options are handled before startup() and nothing can be opened yet.
// The returned value sends main on into the game, where the file is opened.
static int option_replay(const char* file) {
    command_line_replay = file;
    return COMMAND_LINE_START_GAME;
}

// Runs the whole check here, before any start-up by main, and its result is the exit status. main
// must therefore set the pointer before command_line_handle; with none set, the option ends with
// 2.
static int option_verify(const char* file) { return command_line_verify ? command_line_verify(file) : 2; }

const char* command_line_garden;

// Works as option_replay does: main loads the picture after start-up, and moves to the difficulty
// page only if gardens_add_file accepts it.
static int option_garden(const char* file) {
    command_line_garden = file;
    return COMMAND_LINE_START_GAME;
}

static const CommandOption* option_find(const char* arg) {
    for (size_t i = 0; i < command_option_count; i++) {
        const CommandOption& option = command_options[i];
        // The whole word must match, so "--replay=FILE" is unknown and the file has to be a
        // separate argument. The null test comes first because strcmp may not be given null.
        if (strcmp(arg, option.long_name) == 0 || (option.short_name && strcmp(arg, option.short_name) == 0))
            return &option;
    }
    return nullptr;
}

// ---- public calls ----

void command_line_synopsis(char* out, size_t size) {
    // Overwrites whatever out held and leaves the terminated string that append needs. Only long
    // names are listed, giving "[--help | --version | --replay FILE" and so on up to the closing
    // bracket.
    snprintf(out, size, "[");
    for (size_t i = 0; i < command_option_count; i++) {
        if (i > 0) append(out, size, " | ");
        append(out, size, command_options[i].long_name);
        if (command_options[i].argument) {
            append(out, size, " ");
            append(out, size, command_options[i].argument);
        }
    }
    append(out, size, "]");
}

bool help_section_keeps_files(const HelpSection& section) {
    for (size_t r = 0; r < section.count; r++)
        if (section.rows[r].kept) return true;
    return false;
}

void command_line_kept_files_note(char* out, size_t size) {
    snprintf(out, size, "%s", "");
    size_t kept = 0, written = 0;
    // Counted in a pass of its own because the separator after a name depends on how many are
    // still to come.
    for (const HelpRow& row : help_files) kept += row.kept;
    for (const HelpRow& row : help_files) {
        if (!row.kept) continue;
        written++;
        append(out, size, row.name);
        // With six kept names, the first four are followed by a comma, the fifth (5 + 1 == 6) by "
        // and ", and the last by nothing.
        append(out, size, written + 1 < kept ? ", " : written + 1 == kept ? " and " : "");
    }
    append(out, size, kept > 1 ? " are" : " is");
    append(out, size,
           " kept beside the executable for a build-tree run, and in ~/.local/share/velderwick/ (or "
           "$XDG_DATA_HOME/velderwick/) for an installed game, one whose pack is at "
           "../share/velderwick/assets.npak beside the executable.");
}

int command_line_handle(int argc, char** argv) {
    // argv[0] is the program's name, so an argc below 2 means no options were given.
    if (argc < 2) return COMMAND_LINE_START_GAME;
    const CommandOption* option = option_find(argv[1]);
    if (!option) {
        fprintf(stderr, "velderwick: unknown option '%s'\n", argv[1]);
        print_usage(stderr);
        return 2;
    }
    // The word after the option is taken as it stands, even if it begins with a dash.
    const char* argument = option->argument ? (argc > 2 ? argv[2] : nullptr) : nullptr;
    if (option->argument && !argument) {
        fprintf(stderr, "velderwick: option '%s' needs a %s\n", argv[1], option->argument);
        print_usage(stderr);
        return 2;
    }
    // One option at most: an argument after it is reported, never silently ignored.
    int used = option->argument ? 3 : 2;
    // used counts the program name, the option and its argument if it takes one. "--help x" has
    // argc 3 against 2, so argv[2] is reported; "--replay a b" has 4 against 3, so argv[3] is.
    if (argc > used) {
        fprintf(stderr, "velderwick: unknown option '%s'\n", argv[used]);
        print_usage(stderr);
        return 2;
    }
    // Reached only when the whole line was accepted, so a handler never runs on a line that is
    // then refused. Those that take a file get a non-null argument, the others null.
    return option->run(argument);
}
