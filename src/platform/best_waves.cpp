// Best-wave records. The file is small and written rarely (once per new best), so it is
// written whole every time: a temporary beside it, flushed and renamed over the old one.
#include "platform/best_waves.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/state_folder.h"

BestWaves best_waves;

static const char BEST_MAGIC[4] = {'V', 'W', 'B', 'W'};
static const char* BEST_FILE_NAME = "best.dat";
static const char* BEST_TEMP_SUFFIX = ".tmp";

static uint32_t fnv1a(const uint8_t* bytes, uint64_t size) {
    uint32_t h = 2166136261u;
    for (uint64_t i = 0; i < size; i++) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

static void put_u32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out[i] = (uint8_t)(v >> (8 * i));
}

static uint32_t get_u32(const uint8_t* in) {
    return (uint32_t)in[0] | (uint32_t)in[1] << 8 | (uint32_t)in[2] << 16 | (uint32_t)in[3] << 24;
}

void best_waves_encode(const uint32_t waves[BEST_DIFFICULTIES], uint8_t out[BEST_FILE_BYTES]) {
    memcpy(out, BEST_MAGIC, 4);
    put_u32(out + 4, BEST_FORMAT_VERSION);
    for (int i = 0; i < BEST_DIFFICULTIES; i++) put_u32(out + 8 + 4 * i, waves[i]);
    put_u32(out + 20, fnv1a(out, 20));
}

bool best_waves_decode(const uint8_t* bytes, uint64_t size, uint32_t waves[BEST_DIFFICULTIES]) {
    if (!bytes || size != BEST_FILE_BYTES) return false;
    if (memcmp(bytes, BEST_MAGIC, 4) != 0 || get_u32(bytes + 4) != BEST_FORMAT_VERSION) return false;
    if (get_u32(bytes + 20) != fnv1a(bytes, 20)) return false;
    for (int i = 0; i < BEST_DIFFICULTIES; i++) waves[i] = get_u32(bytes + 8 + 4 * i);
    return true;
}

bool best_waves_read(const char* path, uint32_t waves[BEST_DIFFICULTIES]) {
    struct stat st;
    if (stat(path, &st) != 0) return false;  // no record yet
    uint8_t bytes[BEST_FILE_BYTES + 1];
    uint64_t size = 0;
    if (!S_ISDIR(st.st_mode)) {
        if (FILE* f = fopen(path, "rb")) {
            size = fread(bytes, 1, sizeof bytes, f);  // one byte more than a good file tells "too long"
            fclose(f);
        }
    }
    if (best_waves_decode(bytes, size, waves)) return true;
    printf("[Best]: Ignoring damaged best-wave file: %s\n", path);
    return false;
}

bool best_waves_write(const char* path, const uint32_t waves[BEST_DIFFICULTIES]) {
    char temp[STATE_PATH_BYTES + 16];
    if (snprintf(temp, sizeof temp, "%s%s", path, BEST_TEMP_SUFFIX) >= (int)sizeof temp) return false;
    uint8_t bytes[BEST_FILE_BYTES];
    best_waves_encode(waves, bytes);
    FILE* f = fopen(temp, "wb");
    bool ok = f && fwrite(bytes, sizeof bytes, 1, f) == 1 && fflush(f) == 0 && fsync(fileno(f)) == 0;
    if (f && fclose(f) != 0) ok = false;
    if (ok && rename(temp, path) != 0) ok = false;
    if (!ok) {
        remove(temp);
        printf("[Best]: Failed to write best-wave file: %s\n", path);
    }
    return ok;
}

// The file's path in the state folder; false when there is no usable folder or it is too long.
static bool best_path(char out[STATE_PATH_BYTES]) {
    const char* folder = state_folder();
    return folder && snprintf(out, STATE_PATH_BYTES, "%s%s", folder, BEST_FILE_NAME) < STATE_PATH_BYTES;
}

void best_waves_load() {
    best_waves = BestWaves{};
    best_waves.file_backed = true;
    char path[STATE_PATH_BYTES];
    if (best_path(path)) best_waves_read(path, best_waves.wave);
}

bool best_waves_offer(int32_t difficulty_index, uint32_t wave) {
    if (difficulty_index < 0 || difficulty_index >= BEST_DIFFICULTIES) return false;
    if (wave <= best_waves.wave[difficulty_index]) return false;
    best_waves.wave[difficulty_index] = wave;
    char path[STATE_PATH_BYTES];
    if (best_waves.file_backed && best_path(path)) best_waves_write(path, best_waves.wave);
    return true;
}
