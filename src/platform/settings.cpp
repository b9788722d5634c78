// Player settings and key bindings. The file is tiny and written only from the Options page,
// whole every time, by the kept-file writer's thread so no fsync lands inside a frame.
#include "platform/settings.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/byte_stream.h"
#include "core/bytes.h"
#include "core/file_format.h"
#include "core/files.h"
#include "platform/kept_file.h"
#include "platform/state_folder.h"

// ---- constants ----

static const FileFormat SETTINGS_FILE = {"VWST", 4, SETTINGS_FORMAT_VERSION, SETTINGS_FORMAT_VERSION, FILE_SUM_FNV1A_32};
static const char* SETTINGS_FILE_NAME = "settings.dat";
static const char* SETTINGS_WRITE_FAILED = "[Settings]: Failed to write settings file: %s\n";

const int32_t settings_interface_sizes[SETTINGS_INTERFACE_SIZES] = {0, 100, 125, 150, 200};

// Rows stand in KeyAction's order, since the defaults are copied by index: row 15 must be Pause
// because ACTION_PAUSE is 15. Moving a row without its enumerator gives two actions each other's
// key.
const ActionInfo action_table[ACTION_COUNT] = {
    // name            default key
    {"Pan up",         KEY_W},
    {"Pan left",       KEY_A},
    {"Pan down",       KEY_S},
    {"Pan right",      KEY_D},
    {"Zoom out",       KEY_Q},
    {"Zoom in",        KEY_E},
    {"Slot 1",         KEY_1},
    {"Slot 2",         KEY_2},
    {"Slot 3",         KEY_3},
    {"Slot 4",         KEY_4},
    {"Slot 5",         KEY_5},
    {"Slot 6",         KEY_6},
    {"Slot 7",         KEY_7},
    {"Slot 8",         KEY_8},
    {"Slot 9",         KEY_9},
    {"Pause",          KEY_P},
    {"Fast-forward",   KEY_F},
    {"Statistics",     KEY_F3},
    {"Fullscreen",     KEY_F11},
};
static_assert(std::size(action_table) == ACTION_COUNT);

// Keys no action may take: Escape pauses and cancels a choice, the arrows always pan.
static const Key FIXED_KEYS[] = {KEY_ESCAPE, KEY_UP, KEY_LEFT, KEY_DOWN, KEY_RIGHT};
// The arrow that pans beside each pan action's chosen key.
static const Key PAN_ARROWS[4] = {KEY_UP, KEY_LEFT, KEY_DOWN, KEY_RIGHT};

// ---- state ----

Settings settings = {SETTINGS_SPEED_DEFAULT, 0, 0.7f, 0.8f, {}};

// Before settings_load (the in-process tests) the keys are the defaults too.
struct DefaultKeys {
    DefaultKeys() {
        for (int32_t a = 0; a < ACTION_COUNT; a++) settings.keys[a] = action_table[a].key;
    }
};
// Defined below settings, so that within this file settings is initialised before the constructor
// fills its keys.
static DefaultKeys default_keys;

// ---- helpers ----

static bool is_fixed(Key key) {
    for (Key k : FIXED_KEYS)
        if (k == key) return true;
    return false;
}

static bool valid_level(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

// Removing a size from the table makes a saved file that holds it fail to decode as a whole, keys
// and levels included.
static bool valid_interface_size(int32_t size) {
    for (int32_t s : settings_interface_sizes)
        if (s == size) return true;
    return false;
}

// False when there is no folder or the joined path would be cut. snprintf returns the full length
// without the terminator, so with the 12 characters of the name a folder of 1011 still fits (1023)
// and one of 1012 does not. No separator is added between the two.
static bool settings_path(char out[STATE_PATH_BYTES]) {
    const char* folder = state_folder();
    return folder && snprintf(out, STATE_PATH_BYTES, "%s%s", folder, SETTINGS_FILE_NAME) < STATE_PATH_BYTES;
}

// ---- the pure halves ----

void settings_defaults(Settings* out) {
    *out = Settings{SETTINGS_SPEED_DEFAULT, 0, 0.7f, 0.8f, {}};
    for (int32_t a = 0; a < ACTION_COUNT; a++) out->keys[a] = action_table[a].key;
}

// The order here fixes the offsets that settings_decode reads as plain numbers: head at 0, four
// values from 8 to 23, the action count at 24, keys from 28 to 46 and the hash at 47, 51 bytes in
// all. Change both functions together.
void settings_encode(const Settings& s, uint8_t out[SETTINGS_FILE_BYTES]) {
    ByteWriter w = {};
    file_head_write(&w, SETTINGS_FILE);
    w.i32(s.top_speed);
    w.i32(s.interface_size);
    w.f32(s.music_level);
    w.f32(s.sound_level);
    w.u32(ACTION_COUNT);
    // One byte per key, so a Key value above 255 would come back as a different key.
    for (int32_t a = 0; a < ACTION_COUNT; a++) w.u8((uint8_t)s.keys[a]);
    file_seal_write(&w, SETTINGS_FILE);
    assert(w.bytes.count == SETTINGS_FILE_BYTES);
    memcpy(out, w.bytes.items, SETTINGS_FILE_BYTES);
    w.bytes.free();
}

bool settings_decode(const uint8_t* bytes, uint64_t size, Settings* out) {
    uint32_t version;
    // The exact size is settled before any field is read, which keeps the fixed offsets below
    // inside the buffer.
    if (!bytes || size != SETTINGS_FILE_BYTES || file_check(bytes, size, SETTINGS_FILE, &version) != FILE_CHECK_OK)
        return false;
    if (bytes_get_u32(bytes + 24) != ACTION_COUNT) return false;
    // Filled apart from out, so a refusal halfway through leaves the caller's settings whole.
    Settings s = {};
    s.top_speed = (int32_t)bytes_get_u32(bytes + 8);
    s.interface_size = (int32_t)bytes_get_u32(bytes + 12);
    s.music_level = bytes_get_f32(bytes + 16);
    s.sound_level = bytes_get_f32(bytes + 20);
    if (s.top_speed != SETTINGS_SPEED_DEFAULT && s.top_speed != SETTINGS_SPEED_FAST) return false;
    if (!valid_interface_size(s.interface_size)) return false;
    if (!valid_level(s.music_level) || !valid_level(s.sound_level)) return false;
    // Every key real, none fixed, none twice: a file that says otherwise was not written by us.
    bool used[KEY_COUNT] = {};
    for (int32_t a = 0; a < ACTION_COUNT; a++) {
        uint8_t k = bytes[28 + a];
        // The range test must come before used[k], because a byte can reach 255 and the array ends
        // at KEY_COUNT. If Pan up and Pause both hold KEY_W, the second finds it used and the
        // whole file is refused.
        if (k == KEY_NONE || k >= KEY_COUNT || is_fixed((Key)k) || used[k]) return false;
        used[k] = true;
        s.keys[a] = (Key)k;
    }
    *out = s;
    return true;
}

bool settings_read(const char* path, Settings* out) {
    FileBytes file;
    FileReadStatus read = file_read_whole(path, SETTINGS_FILE_BYTES, &file);
    if (read == FILE_READ_MISSING) return false;  // no file yet: the defaults, silently
    bool ok = false;
    if (read != FILE_READ_OK && read != FILE_READ_TOO_BIG)
        printf("[Settings]: Cannot read settings file, using the defaults: %s\n", path);
    else if (read == FILE_READ_TOO_BIG || !settings_decode(file.bytes, file.size, out))  // too long is damaged
        printf("[Settings]: Ignoring damaged settings file, using the defaults: %s\n", path);
    else
        ok = true;
    free(file.bytes);
    return ok;
}

// ---- in the game's state folder ----

void settings_load() {
    // Defaults go in first because a missing or refused file leaves settings as it was, which is
    // why the result of settings_read can be ignored.
    settings_defaults(&settings);
    char path[STATE_PATH_BYTES];
    if (settings_path(path)) settings_read(path, &settings);
}

void settings_save() {
    char path[STATE_PATH_BYTES];
    // Without a usable path the change still holds in memory, but only for this run.
    if (!settings_path(path)) return;
    uint8_t bytes[SETTINGS_FILE_BYTES];
    // Encoded on the calling thread, so the writer is handed finished bytes and not the live
    // settings.
    settings_encode(settings, bytes);
    kept_file_write_async(path, bytes, sizeof bytes, SETTINGS_WRITE_FAILED);
}

// ---- key bindings ----

bool action_down(KeyAction a) {
    if (key_down(settings.keys[a])) return true;
    // The pan actions are 0 to 3 and index PAN_ARROWS directly; the comparison must come first to
    // keep ACTION_ZOOM_OUT, 4, from reading past the end.
    return a <= ACTION_PAN_RIGHT && key_down(PAN_ARROWS[a]);
}

bool action_pressed(KeyAction a) {
    if (key_pressed(settings.keys[a])) return true;
    // Each key counts by itself: pressing the up arrow while the chosen key is already held
    // reports a new press.
    return a <= ACTION_PAN_RIGHT && key_pressed(PAN_ARROWS[a]);
}

// With the default keys, KEY_P gives 15, Escape 19 and an unbound key -1. Rule out the last two
// kinds of answer before using the result as an index.
int32_t settings_key_owner(Key key) {
    if (is_fixed(key)) return ACTION_COUNT;
    for (int32_t a = 0; a < ACTION_COUNT; a++)
        if (settings.keys[a] == key) return a;
    return -1;
}

const char* key_name(Key key) {
    if (key <= KEY_NONE || key >= KEY_COUNT) return "";
    // SDL names a scancode by its place on a US keyboard, so on a French layout the key marked Z
    // is shown as W.
    return SDL_GetScancodeName(key_scancode(key));
}
