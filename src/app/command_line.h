// Command-line options. With no arguments the game starts as it always has; every option but
// --replay prints and exits without opening a window (--verify plays a replay headless).
#pragma once

enum { COMMAND_LINE_START_GAME = -1 };

// COMMAND_LINE_START_GAME when the game should start, else the process's exit status after
// the help, the version or a usage line (status 2) has been printed.
int command_line_handle(int argc, char** argv);
// The file `--replay FILE` named, watched once the game has started; null without the option.
extern const char* command_line_replay;
