// Asset pack reader. The whole file is validated before anything is used: a directory,
// name or data range that reaches past the end of the file rejects the pack whole, so no
// later lookup can read outside the image.
// Start-up may read the working pack ahead on a thread of its own while SDL and GL come up;
// load_pack then takes that image as if it had read it itself, and says the same lines.
#include "assets/pack.h"

#include <SDL.h>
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

// A read of the working pack begun before load_pack asks for it. Nothing here prints: a
// failure is found again, and said, by load_pack's own read.
struct PackAheadState {
    char* path;            // owned copy; null when no read was begun
    SDL_Thread* reader;    // null once joined
    bool started;          // a reader was begun: fixed until pack_read_ahead_end
    SDL_mutex* lock;
    SDL_cond* finished;    // broadcast once the read has ended
    bool done;             // under the lock
    bool ok;               // read and indexed; valid once done
    uint8_t* image;        // the mapping; Pack's once load_pack took it
    uint64_t image_size;
    PackEntry* entries;
    uint64_t entry_count;
    bool taken;            // load_pack took the image and entries
    bool consulted;        // load_pack has come to the working pack, whether it took this image or not
};
static PackAheadState ahead;  // from pack_read_ahead_start to load_pack (or free_pack)

// Indexes the directory without a word: false when any part of it reaches past the image.
static bool pack_index(const uint8_t* image, uint64_t size, PackEntry** out_entries, uint64_t* out_count) {
    if (size < PACK_HEADER_BYTES || bytes_get_u32(image) != PACK_VERSION || bytes_get_u32(image + 4) != PACK_MAGIC)
        return false;
    uint64_t count = bytes_get_u64(image + 8);
    uint64_t at = bytes_get_u64(image + 16);
    // Every record takes at least 17 bytes, which also bounds the entry table's allocation.
    if (at > size || count > (size - at) / PACK_RECORD_FIXED_BYTES) return false;
    PackEntry* entries = (PackEntry*)calloc(count ? count : 1, sizeof(PackEntry));
    if (!entries) return false;
    for (uint64_t i = 0; i < count; i++) {
        const uint8_t* nul = (const uint8_t*)memchr(image + at, 0, size - at);
        uint64_t name_length = nul ? (uint64_t)(nul - (image + at)) : 0;
        if (!nul || size - at - name_length < PACK_RECORD_FIXED_BYTES) {
            free(entries);
            return false;
        }
        PackEntry* e = &entries[i];
        e->name = (const char*)(image + at);
        e->offset = bytes_get_u64(nul + 1);
        e->size = bytes_get_u64(nul + 9);
        if (e->offset > size || e->size > size - e->offset) {  // no offset + size overflow
            free(entries);
            return false;
        }
        at += name_length + PACK_RECORD_FIXED_BYTES;
    }
    *out_entries = entries;
    *out_count = count;
    return true;
}

bool pack_open_image(uint8_t* image, uint64_t size) {
    Pack.image = image;
    Pack.image_size = size;
    Pack.image_mapped = false;  // a caller's image comes from malloc; load_pack_file says otherwise
    if (!pack_index(image, size, &Pack.entries, &Pack.entry_count)) {
        printf("%s", pack_fail_line);
        return false;
    }
    Pack.loaded = true;
    return true;
}

// The file whole in a mapping of its own, or false. Silent: the callers decide what to say.
static bool pack_read_file(const char* path, uint8_t** out_image, uint64_t* out_size, bool* out_mapped) {
    FILE* f = fopen(path, "rb");
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        if (f) fclose(f);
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
        return false;
    }
    *out_image = image;
    *out_size = size;
    *out_mapped = mapped != MAP_FAILED;
    return true;
}

static void release_image(uint8_t* image, uint64_t size, bool mapped) {
    if (mapped) munmap(image, size);
    else free(image);
}

static int pack_ahead_reader(void*) {
    uint8_t* image = nullptr;
    uint64_t size = 0;
    bool mapped = false;
    PackEntry* entries = nullptr;
    uint64_t count = 0;
    bool ok = pack_read_file(ahead.path, &image, &size, &mapped);
    // Only a mapping is kept: load_pack_file records the image as mapped.
    if (ok && (!mapped || !pack_index(image, size, &entries, &count))) {
        release_image(image, size, mapped);
        image = nullptr;
        ok = false;
    }
    SDL_LockMutex(ahead.lock);
    ahead.image = image;
    ahead.image_size = size;
    ahead.entries = entries;
    ahead.entry_count = count;
    ahead.ok = ok;
    ahead.done = true;
    SDL_CondBroadcast(ahead.finished);
    SDL_UnlockMutex(ahead.lock);
    return 0;
}

void pack_read_ahead_start(const char* working_pack) {
    pack_read_ahead_end();
    ahead.path = strdup(working_pack);
    ahead.lock = SDL_CreateMutex();
    ahead.finished = SDL_CreateCond();
    if (ahead.path && ahead.lock && ahead.finished)
        ahead.reader = SDL_CreateThread(pack_ahead_reader, "read pack ahead", nullptr);
    ahead.started = ahead.reader != nullptr;
    // Without a thread load_pack simply reads the file when it comes to it.
    if (!ahead.reader) pack_read_ahead_end();
}

bool pack_read_ahead_wait() {
    if (!ahead.started) return false;
    SDL_LockMutex(ahead.lock);
    while (!ahead.done) SDL_CondWait(ahead.finished, ahead.lock);
    SDL_UnlockMutex(ahead.lock);
    return ahead.ok;
}

bool pack_ahead_pending() { return ahead.started && !ahead.consulted; }

bool pack_ahead_find(const char* relative_path, const uint8_t** bytes, uint64_t* size) {
    if (!pack_read_ahead_wait()) return false;
    for (uint64_t i = 0; i < ahead.entry_count; i++) {  // the same first match as pack_find
        if (strcmp(ahead.entries[i].name, relative_path) != 0) continue;
        *bytes = ahead.image + ahead.entries[i].offset;
        *size = ahead.entries[i].size;
        return true;
    }
    return false;
}

void pack_read_ahead_end() {
    if (ahead.reader) SDL_WaitThread(ahead.reader, nullptr);
    if (!ahead.taken && ahead.image) {
        release_image(ahead.image, ahead.image_size, true);
        free(ahead.entries);
    }
    if (ahead.finished) SDL_DestroyCond(ahead.finished);
    if (ahead.lock) SDL_DestroyMutex(ahead.lock);
    free(ahead.path);
    ahead = PackAheadState{};
}

// Takes the image read ahead from this path, if there is one and it was good.
static bool load_pack_ahead(const char* path) {
    if (ahead.started) ahead.consulted = true;
    if (!ahead.reader || strcmp(ahead.path, path) != 0 || !pack_read_ahead_wait()) return false;
    SDL_WaitThread(ahead.reader, nullptr);
    ahead.reader = nullptr;  // joined; the image and its index stay readable for pack_ahead_find
    ahead.taken = true;
    Pack.image = ahead.image;
    Pack.image_size = ahead.image_size;
    Pack.image_mapped = true;
    Pack.entries = ahead.entries;
    Pack.entry_count = ahead.entry_count;
    Pack.loaded = true;
    return true;
}

// True when the pack was read and accepted; every failure prints the one failure line.
static bool load_pack_file(const char* path) {
    if (load_pack_ahead(path)) return true;
    uint8_t* image = nullptr;
    uint64_t size = 0;
    bool mapped = false;
    if (!pack_read_file(path, &image, &size, &mapped)) {
        printf("%s", pack_fail_line);
        return false;
    }
    bool opened = pack_open_image(image, size);
    Pack.image_mapped = mapped;  // the image is Pack's to release either way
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

void load_pack() { load_pack_ex(PACK_WORKING_PATH, App.base_path); }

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
