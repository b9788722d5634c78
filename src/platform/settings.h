// Player settings: the Options page's choices that state.dat has no room for — the levels the
// volume sliders chose (what the music and sound toggles restore), fast-forward's top speed,
// the interface size and a key for every keyboard action. Kept in "settings.dat" in the state
// folder, a file of its own so state.dat keeps its 30 bytes.
//
// The file is written only when the player changes something on the Options page: a player
// who never opens it has no settings.dat and plays with the defaults below, today's game.
//
// Format version 1, little-endian: "VWST", the version, the top speed, the interface size (0
// automatic, else a percentage), the music and sound levels (floats 0..1), the number of
// actions, one Key per action, last an FNV-1a hash of every byte before it. A short, long,
// foreign or damaged file is ignored with one "[Settings]: " line and the defaults used.
#pragma once

#include <cstdint>

#include "platform/input.h"

// Every keyboard action of the game that a player may move to another key. The arrows (pan),
// Escape (pause, and cancelling a choice) and Alt+Return (fullscreen) stay as they are, beside
// whatever key is chosen here, so a player can never rebind themselves out of the game.
enum KeyAction : int32_t {
    ACTION_PAN_UP, ACTION_PAN_LEFT, ACTION_PAN_DOWN, ACTION_PAN_RIGHT,
    ACTION_ZOOM_OUT, ACTION_ZOOM_IN,
    ACTION_SLOT_1, ACTION_SLOT_2, ACTION_SLOT_3, ACTION_SLOT_4, ACTION_SLOT_5,
    ACTION_SLOT_6, ACTION_SLOT_7, ACTION_SLOT_8, ACTION_SLOT_9,
    ACTION_PAUSE, ACTION_FAST_FORWARD, ACTION_STATISTICS, ACTION_FULLSCREEN,
    ACTION_COUNT  // 19
};

enum {
    SETTINGS_FORMAT_VERSION = 1,
    SETTINGS_FILE_BYTES = 4 + 4 + 4 + 4 + 4 + 4 + 4 + ACTION_COUNT + 4,
    SETTINGS_SPEED_DEFAULT = 3,       // fast-forward's top speed: 3x, or SETTINGS_SPEED_FAST
    SETTINGS_SPEED_FAST = 5,
};

// Interface sizes the Options page cycles through; 0 is automatic (the game's own size).
enum { SETTINGS_INTERFACE_SIZES = 5 };
extern const int32_t settings_interface_sizes[SETTINGS_INTERFACE_SIZES];  // 0, 100, 125, 150, 200

struct ActionInfo {
    const char* name;  // as the Options page and --help show it
    Key key;           // the default
};
extern const ActionInfo action_table[ACTION_COUNT];

// Lives from start-up to exit; settings_load fills it, the Options page changes it.
struct Settings {
    int32_t top_speed;       // SETTINGS_SPEED_DEFAULT or SETTINGS_SPEED_FAST
    int32_t interface_size;  // one of settings_interface_sizes
    float music_level;       // 0..1: what the music toggle restores; the music slider's last level
    float sound_level;       // 0..1: the same for the effects
    Key keys[ACTION_COUNT];  // KeyAction → key
};
extern Settings settings;

// ---- in the game's state folder ----

void settings_defaults(Settings* out);
void settings_load();  // start-up: the file's settings, or the defaults (silently when there is none)
void settings_save();  // the Options page changed something: handed to the kept-file writer's thread

// ---- key bindings ----

// True while the action's key (or its fixed companion: an arrow for a pan) is held / went
// down this step.
bool action_down(KeyAction a);
bool action_pressed(KeyAction a);
// The action already using `key`, or -1. A fixed key (Escape, the arrows) answers ACTION_COUNT.
int32_t settings_key_owner(Key key);
const char* key_name(Key key);  // "W", "F3", "Left Shift"

// ---- the pure halves, used by the above and by tests ----

void settings_encode(const Settings& s, uint8_t out[SETTINGS_FILE_BYTES]);
// False for anything but a whole, intact file of this version with sane values (out untouched).
bool settings_decode(const uint8_t* bytes, uint64_t size, Settings* out);
// Reads `path` into `out`: true when the file was good; a missing file is silent, any other
// failure prints one "[Settings]: " line. `out` is untouched unless true.
bool settings_read(const char* path, Settings* out);
