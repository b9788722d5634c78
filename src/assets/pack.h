// Asset pack: "assets.npak" in the working directory is read whole once at start-up; assets
// found in it are used in place inside that image, never copied.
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

struct PackState {
    uint8_t* image;       // the whole file (owned until free_pack)
    uint64_t image_size;
    PackEntry* entries;   // directory order
    uint64_t entry_count;
    bool loaded;          // header valid and every record inside the file
};

extern PackState Pack;

void load_pack();  // start-up; a failure prints one line and leaves the loose tree in charge
bool pack_find(const char* relative_path, const uint8_t** bytes, uint64_t* size);  // first match wins
void free_pack();
// Validates and indexes an in-memory pack; takes ownership of `image` (also on failure, as
// load_pack keeps a rejected image until shut-down). Used by load_pack and by tests/fuzzers.
bool pack_open_image(uint8_t* image, uint64_t size);
