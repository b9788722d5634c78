// Asset pack: "assets.npak" in the working directory is read whole once at start-up; assets
// found in it are used in place inside that image, never copied. Without one, a build tree's
// loose assets beside the executable serve, and last an installed game's pack in
// <executable folder>/../share/velderwick/.
//
// Layout (little-endian, unpadded): u32 version = 1, "NPAK", u64 entry count, u64 directory
// offset; the directory is `count` records of { name bytes, NUL, u64 offset, u64 size }.
#pragma once

#include <cstddef>
#include <cstdint>

struct PackEntry {
    const char* name;  // NUL-terminated, inside pack_image
    uint64_t offset;
    uint64_t size;
};

// An installed game's pack, relative to the executable's folder (/usr/bin or /usr/games, with the
// data in /usr/share/velderwick). Its presence there is what makes the game an installed one.
#define PACK_INSTALLED_PATH "../share/velderwick/assets.npak"

// Where start-up found the assets. It says nothing about how the game is installed: a player
// may start an installed game in a folder that happens to hold an assets.npak.
enum AssetSource : int32_t {
    ASSET_SOURCE_NONE,          // nothing found: every request misses
    ASSET_SOURCE_WORKING_PACK,  // "assets.npak" in the working directory
    ASSET_SOURCE_LOOSE_TREE,    // "../../assets/" beside the executable (the build tree)
    ASSET_SOURCE_SHARED_PACK,   // "../share/velderwick/assets.npak" beside the executable (installed)
};

struct PackState {
    uint8_t* image;       // the whole file (owned until free_pack)
    uint64_t image_size;
    bool image_mapped;    // image is a mapping of its own (load_pack), not from malloc
    PackEntry* entries;   // directory order
    uint64_t entry_count;
    bool loaded;          // header valid and every record inside the file
    AssetSource source;   // set by load_pack
};

extern PackState Pack;

#define PACK_WORKING_PATH "assets.npak"

void load_pack();  // start-up: load_pack_ex(PACK_WORKING_PATH, App.base_path)
// Tries the working pack, then the loose tree, then the shared pack, and prints one
// "[Assets]: " line naming the source used (a rejected pack prints its failure line first).
void load_pack_ex(const char* working_pack, const char* base_path);
bool pack_find(const char* relative_path, const uint8_t** bytes, uint64_t* size);  // first match wins
void free_pack();
// Validates and indexes an in-memory pack; takes ownership of `image` (also on failure, as
// load_pack keeps a rejected image until shut-down). Used by load_pack and by tests/fuzzers.
bool pack_open_image(uint8_t* image, uint64_t size);

// Reading ahead: start-up begins reading the working pack on a thread of its own before SDL
// comes up; load_pack_file takes the image from there when it asks for the same path, so what
// is printed, and when, stays the same. Nothing here prints.
void pack_read_ahead_start(const char* working_pack);
bool pack_read_ahead_wait();  // until the read has ended: true when it was read and indexed; any thread
bool pack_ahead_pending();    // a read was begun and load_pack has not come to it yet
// The pack_find of the image read ahead, for a thread that decodes before load_pack has run.
bool pack_ahead_find(const char* relative_path, const uint8_t** bytes, uint64_t* size);
void pack_read_ahead_end();  // joins the reader and frees an image load_pack did not take; no thread may still wait
