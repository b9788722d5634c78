// Asset pack reader. The whole file is validated before anything is used: a directory,
// name or data range that reaches past the end of the file rejects the pack whole, so no
// later lookup can read outside the image.
#include "assets/pack.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytes.h"
#include "core/process.h"

PackState Pack;

static const char* pack_fail_line = "[Assets]: Failed to load assets NPAK file!\n";
enum : uint32_t { PACK_VERSION = 1, PACK_MAGIC = 0x4B41504E };  // "NPAK"
enum : uint64_t { PACK_HEADER_BYTES = 24, PACK_RECORD_FIXED_BYTES = 17 };  // NUL + two u64

bool pack_open_image(uint8_t* image, uint64_t size) {
    Pack.image = image;
    Pack.image_size = size;
    Pack.image_mapped = false;  // a caller's image comes from malloc; load_pack_file says otherwise
    if (size < PACK_HEADER_BYTES || bytes_get_u32(image) != PACK_VERSION || bytes_get_u32(image + 4) != PACK_MAGIC) {
        printf("%s", pack_fail_line);
        return false;
    }
    uint64_t count = bytes_get_u64(image + 8);
    uint64_t at = bytes_get_u64(image + 16);
    // Every record takes at least 17 bytes, which also bounds the entry table's allocation.
    if (at > size || count > (size - at) / PACK_RECORD_FIXED_BYTES) {
        printf("%s", pack_fail_line);
        return false;
    }
    PackEntry* entries = (PackEntry*)calloc(count ? count : 1, sizeof(PackEntry));
    if (!entries) {
        printf("%s", pack_fail_line);
        return false;
    }
    for (uint64_t i = 0; i < count; i++) {
        const uint8_t* nul = (const uint8_t*)memchr(image + at, 0, size - at);
        uint64_t name_length = nul ? (uint64_t)(nul - (image + at)) : 0;
        if (!nul || size - at - name_length < PACK_RECORD_FIXED_BYTES) {
            free(entries);
            printf("%s", pack_fail_line);
            return false;
        }
        PackEntry* e = &entries[i];
        e->name = (const char*)(image + at);
        e->offset = bytes_get_u64(nul + 1);
        e->size = bytes_get_u64(nul + 9);
        if (e->offset > size || e->size > size - e->offset) {  // no offset + size overflow
            free(entries);
            printf("%s", pack_fail_line);
            return false;
        }
        at += name_length + PACK_RECORD_FIXED_BYTES;
    }
    Pack.entries = entries;
    Pack.entry_count = count;
    Pack.loaded = true;
    return true;
}

// True when the pack was read and accepted; every failure prints the one failure line.
static bool load_pack_file(const char* path) {
    FILE* f = fopen(path, "rb");
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        if (f) fclose(f);
        printf("%s", pack_fail_line);
        return false;
    }
    uint64_t size = (uint64_t)st.st_size;
    // A buffer of its own with every page in place before the read: 11 MB of fresh heap
    // faulted in page by page took twice as long as the read itself, on the way to the first
    // frame. Where the mapping fails the heap serves.
    void* mapped = size ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)
                        : MAP_FAILED;
    uint8_t* image = mapped != MAP_FAILED ? (uint8_t*)mapped : (uint8_t*)malloc(size ? size : 1);
    bool ok = image && fread(image, 1, size, f) == size;
    fclose(f);
    if (!ok) {
        if (mapped != MAP_FAILED) munmap(mapped, size);
        else free(image);
        printf("%s", pack_fail_line);
        return false;
    }
    bool opened = pack_open_image(image, size);
    Pack.image_mapped = mapped != MAP_FAILED;  // the image is Pack's to release either way
    return opened;
}

static bool path_is_directory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
static bool path_is_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

void load_pack_ex(const char* working_pack, const char* base_path) {
    if (load_pack_file(working_pack)) {
        Pack.source = ASSET_SOURCE_WORKING_PACK;
        printf("[Assets]: Using assets NPAK file: %s\n", working_pack);
        return;
    }
    // The registry builds the same loose root for every asset it looks for on disk.
    char loose[1024], shared[1024];
    const char* base = base_path ? base_path : "";
    snprintf(loose, sizeof loose, "%s../../assets/", base);
    snprintf(shared, sizeof shared, "%s%s", base, PACK_INSTALLED_PATH);
    if (path_is_directory(loose)) {
        Pack.source = ASSET_SOURCE_LOOSE_TREE;
        printf("[Assets]: Using loose asset tree: %s\n", loose);
        return;
    }
    // Without a known executable folder the shared path would be relative to the working
    // directory, which says nothing about where the game is installed.
    if (base_path && path_is_file(shared)) {
        free_pack();  // a rejected working pack's image is not needed any more
        if (load_pack_file(shared)) {
            Pack.source = ASSET_SOURCE_SHARED_PACK;
            printf("[Assets]: Using assets NPAK file: %s\n", shared);
            return;
        }
    }
    Pack.source = ASSET_SOURCE_NONE;
    printf("[Assets]: No assets found in the working directory, %s or %s\n", loose, shared);
}

void load_pack() { load_pack_ex("assets.npak", App.base_path); }

bool pack_find(const char* relative_path, const uint8_t** bytes, uint64_t* size) {
    if (!Pack.loaded) return false;
    // Linear scan: runs only when an asset is first requested.
    for (uint64_t i = 0; i < Pack.entry_count; i++) {
        if (strcmp(Pack.entries[i].name, relative_path) != 0) continue;
        *bytes = Pack.image + Pack.entries[i].offset;
        *size = Pack.entries[i].size;
        return true;
    }
    return false;
}

void free_pack() {
    if (Pack.image_mapped) munmap(Pack.image, Pack.image_size);
    else free(Pack.image);
    free(Pack.entries);
    Pack = PackState{};
}
