// Command-line options, and the help that lists them with the controls, the files the game
// keeps and its exit statuses. The tables below are the only source of that text: --help
// prints them and the build renders them into the manual page (tools/manpage), so the two
// cannot disagree. A new option, control or file is one row in command_line.cpp.
#pragma once

#include <cstddef>

enum { COMMAND_LINE_START_GAME = -1 };

// ---- the tables ----

// An option: what --help and the manual page say about it, and what it does.
struct CommandOption {
    const char* short_name;            // "-h", or null
    const char* long_name;             // "--help"
    const char* argument;              // "FILE" when the option takes one, else null
    const char* text;                  // what it does, one sentence without a full stop
    int (*run)(const char* argument);  // an exit status, or COMMAND_LINE_START_GAME to play on
};

// A name (a control, a file, an exit status) and what it means; --help prints it as two
// columns, the manual page as a tagged paragraph.
struct HelpRow {
    const char* name;
    const char* text;
    bool kept;  // files only: the game writes it, in the state folder
};

struct HelpSection {
    const char* title;  // "Controls": a heading of --help, upper-cased in the manual page
    const HelpRow* rows;
    size_t count;
    int column;  // where --help starts the second column
};

extern const char* const command_line_summary;      // "a garden-defence game", the NAME line
extern const char* const command_line_description;  // a paragraph for --help and DESCRIPTION
extern const CommandOption command_options[];
extern const size_t command_option_count;
extern const HelpSection help_sections[];  // Controls, Files, Exit status, in --help's order
extern const size_t help_section_count;

// ---- texts made from the tables ----

// "[-h | --help] [-v | --version]": every option in the table, for the usage line and SYNOPSIS.
void command_line_synopsis(char* out, size_t size);
// True for the section that lists kept files: the note below follows it.
bool help_section_keeps_files(const HelpSection& section);
// The sentence after the Files table: the names of the kept files and the folder they live in.
void command_line_kept_files_note(char* out, size_t size);

// ---- the program's entry ----

// COMMAND_LINE_START_GAME when the game should start, else the process's exit status after
// the help, the version or a usage line (status 2) has been printed.
int command_line_handle(int argc, char** argv);
// The file `--replay FILE` named, watched once the game has started; null without the option.
extern const char* command_line_replay;
extern const char* command_line_garden;  // --garden FILE, or null
// The replay checker behind --verify, set by main (it plays the game; the manual page's tool
// builds this file alone and has none).
extern int (*command_line_verify)(const char* file);
