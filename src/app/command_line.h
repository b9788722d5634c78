// Command-line options. With no arguments the game starts as it always has; every option
// prints and exits before SDL is initialised, so none of them opens a window.
#pragma once

enum { COMMAND_LINE_START_GAME = -1 };

// COMMAND_LINE_START_GAME when the game should start, else the process's exit status after
// the help, the version or a usage line (status 2) has been printed.
int command_line_handle(int argc, char** argv);
