// Where the game keeps the files it writes (state.dat, best.dat, and later files beside them).
// A build-tree run keeps them beside the executable, as it always has; an installed game keeps
// them in the player's preference folder (~/.local/share/velderwick/), because a system folder
// is not the player's to write even when it happens to be writable.
//
// Which of the two the game is comes from how the executable is installed, not from where it
// was started: an installed game has its pack at PACK_INSTALLED_PATH from its own folder
// (/usr/bin/../share/velderwick/, or /usr/games/../share/velderwick/ alike).
#pragma once

#include "assets/pack.h"

enum { STATE_PATH_BYTES = 1024 };

// SDL_GetPrefPath's names. They make the folder's name: changing them would lose every
// player's settings. An empty organisation keeps one folder level, named after the game.
#define STATE_FOLDER_ORG ""
#define STATE_FOLDER_APP "velderwick"

struct StateFolder {
    bool chosen;                  // by the first state_folder() call of an installed game; kept until exit
    bool usable;                  // false: no folder could be made or written this run
    char path[STATE_PATH_BYTES];  // ends with a separator
};

extern StateFolder state_home;  // only an installed game's folder is remembered

// The folder for files the game writes: App.base_path for a build tree, else the preference
// folder (created at the first call). Null when that cannot be made or written: one
// "[State]: " line, and the game keeps its defaults.
const char* state_folder();
// True when `base_path` (the executable's folder, ending in a separator) has the installed
// layout around it. Null, or a path too long to look at, is not installed.
bool state_folder_installed(const char* base_path);
// SDL's preference folder for the game, created if needed; false with one "[State]: " line.
bool state_folder_pref(char out[STATE_PATH_BYTES]);
