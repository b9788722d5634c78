// The process record and the fatal-error routine.
#include "core/process.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

AppState App = {
    "Template Game", "template", WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_WIDTH, WINDOW_HEIGHT, nullptr, false, nullptr,
    0, 0, 0, 0, false, false, 0, 0, 0,
};
ScreenId active_screen;
ScreenId requested_screen;

FatalErrorBoxFn fatal_error_box;  // set by the game's main; null shows no box

void fatal_error(const char* format, ...) {
    char message[1024] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The terminal gets the message too: without a window manager (or over some remote
    // sessions) the box may never appear, and the player would be left with no word why.
    fprintf(stderr, "Fatal Error: %s\n", message);
    fflush(stderr);
    if (fatal_error_box) fatal_error_box("Fatal Error", message, App.window);
    abort();
}
