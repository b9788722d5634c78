// Best-wave records. The file is small and written rarely (once per new best), so it is
// written whole every time, by the kept-file writer. Reading tells a damaged file (safe to
// replace: its records are lost already) from one that could not be read at all (its records
// may be fine, so it is never written over).
#include "platform/best_waves.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "platform/kept_file.h"
#include "platform/state_folder.h"

BestWaves best_waves;

static const char BEST_MAGIC[4] = {'V', 'W', 'B', 'W'};
static const char* BEST_FILE_NAME = "best.dat";
static const char* BEST_WRITE_FAILED = "[Best]: Failed to write best-wave file: %s\n";

static uint32_t fnv1a(const uint8_t* bytes, uint64_t size) {
    uint32_t h = 2166136261u;
    for (uint64_t i = 0; i < size; i++) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

void best_waves_encode(const uint32_t waves[DIFFICULTY_COUNT], uint8_t out[BEST_FILE_BYTES]) {
    memcpy(out, BEST_MAGIC, 4);
    bytes_put_u32(out + 4, BEST_FORMAT_VERSION);
    for (int i = 0; i < DIFFICULTY_COUNT; i++) bytes_put_u32(out + 8 + 4 * i, waves[i]);
    bytes_put_u32(out + 20, fnv1a(out, 20));
}

bool best_waves_decode(const uint8_t* bytes, uint64_t size, uint32_t waves[DIFFICULTY_COUNT]) {
    if (!bytes || size != BEST_FILE_BYTES) return false;
    if (memcmp(bytes, BEST_MAGIC, 4) != 0 || bytes_get_u32(bytes + 4) != BEST_FORMAT_VERSION) return false;
    if (bytes_get_u32(bytes + 20) != fnv1a(bytes, 20)) return false;
    for (int i = 0; i < DIFFICULTY_COUNT; i++) waves[i] = bytes_get_u32(bytes + 8 + 4 * i);
    return true;
}

// Up to `capacity` bytes, or -1 for a read error.
static int64_t read_up_to(int fd, uint8_t* out, uint64_t capacity) {
    uint64_t got = 0;
    while (got < capacity) {
        ssize_t n = read(fd, out + got, capacity - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += (uint64_t)n;
    }
    return (int64_t)got;
}

BestFileStatus best_waves_read(const char* path, uint32_t waves[DIFFICULTY_COUNT]) {
    // Non-blocking, so that a pipe left at this name cannot stop the game's start.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A folder on the way that is a plain file means the record cannot be there either.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return BEST_FILE_MISSING;
    uint8_t bytes[BEST_FILE_BYTES + 1];  // one byte more than a good file tells "too long"
    int64_t got = -1;
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = read_up_to(fd, bytes, sizeof bytes);
        close(fd);
    }
    if (got < 0) {
        printf("[Best]: Cannot read best-wave file, new records will not be saved: %s\n", path);
        return BEST_FILE_UNREADABLE;
    }
    if (best_waves_decode(bytes, (uint64_t)got, waves)) return BEST_FILE_READ;
    printf("[Best]: Ignoring damaged best-wave file: %s\n", path);
    return BEST_FILE_DAMAGED;
}

bool best_waves_write(const char* path, const uint32_t waves[DIFFICULTY_COUNT]) {
    uint8_t bytes[BEST_FILE_BYTES];
    best_waves_encode(waves, bytes);
    return kept_file_write(path, bytes, sizeof bytes, BEST_WRITE_FAILED) == KEPT_FILE_WRITTEN;
}

// The file's path in the state folder; false when there is no usable folder or it is too long.
static bool best_path(char out[STATE_PATH_BYTES]) {
    const char* folder = state_folder();
    return folder && snprintf(out, STATE_PATH_BYTES, "%s%s", folder, BEST_FILE_NAME) < STATE_PATH_BYTES;
}

void best_waves_load() {
    best_waves = BestWaves{};
    char path[STATE_PATH_BYTES];
    if (best_path(path)) best_waves.file_backed = best_waves_read(path, best_waves.wave) != BEST_FILE_UNREADABLE;
}

bool best_waves_offer(int32_t difficulty_index, uint32_t wave) {
    if (difficulty_index < 0 || difficulty_index >= DIFFICULTY_COUNT) return false;
    if (wave <= best_waves.wave[difficulty_index]) return false;
    best_waves.wave[difficulty_index] = wave;
    char path[STATE_PATH_BYTES];
    if (best_waves.file_backed && best_path(path)) {
        uint8_t bytes[BEST_FILE_BYTES];
        best_waves_encode(best_waves.wave, bytes);
        kept_file_write_async(path, bytes, sizeof bytes, BEST_WRITE_FAILED);
    }
    return true;
}
