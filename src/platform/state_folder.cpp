// The per-user home of the game's written files, decided by the executable's surroundings: an
// installed game can be started from any folder, even one that holds a pack of its own.
#include "platform/state_folder.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/process.h"

StateFolder state_home;

bool state_folder_pref(char out[STATE_PATH_BYTES]) {
    memset(out, 0, STATE_PATH_BYTES);
    char* pref = SDL_GetPrefPath(STATE_FOLDER_ORG, STATE_FOLDER_APP);  // creates it when missing
    if (!pref) {
        printf("[State]: Cannot create the settings folder, settings will not be kept: %s\n", SDL_GetError());
        return false;
    }
    // Tested here rather than left to the first save, so the player hears of it once, at start.
    bool ok = false;
    if (access(pref, W_OK | X_OK) != 0) {
        printf("[State]: Cannot write to the settings folder, settings will not be kept: %s\n", pref);
    } else if (strlen(pref) >= STATE_PATH_BYTES) {
        printf("[State]: Settings folder path is too long, settings will not be kept: %s\n", pref);
    } else {
        strcpy(out, pref);
        ok = true;
    }
    SDL_free(pref);
    return ok;
}

bool state_folder_installed(const char* base_path) {
    if (!base_path) return false;  // no executable folder: nothing tells
    char pack[STATE_PATH_BYTES];
    if (snprintf(pack, sizeof pack, "%s%s", base_path, PACK_INSTALLED_PATH) >= (int)sizeof pack) return false;
    struct stat st;
    return stat(pack, &st) == 0 && S_ISREG(st.st_mode);
}

const char* state_folder() {
    // A build-tree run asks again each time: tests and tools move base_path between runs.
    if (!state_folder_installed(App.base_path)) return App.base_path ? App.base_path : "";
    if (!state_home.chosen) {
        state_home.usable = state_folder_pref(state_home.path);
        state_home.chosen = true;
    }
    return state_home.usable ? state_home.path : nullptr;
}
