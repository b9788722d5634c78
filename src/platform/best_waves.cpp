// Best-wave records. The file is small and written rarely (once per new best), so it is
// written whole every time, by the kept-file writer. Reading tells a damaged file (safe to
// replace: its records are lost already) from one that could not be read at all (its records
// may be fine, so it is never written over).
#include "platform/best_waves.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/byte_stream.h"
#include "core/bytes.h"
#include "core/file_format.h"
#include "core/files.h"
#include "platform/kept_file.h"
#include "platform/state_folder.h"

// Keeps an in-memory book of wave records per garden and mirrors it to a small checksummed file.
// Loading decodes the file into the book and then selects the first garden, which copies that
// garden's row into wave[]. An offer raises wave[], copies it back into the book under the
// selected name and hash, and queues the whole book for writing if the file may be replaced.
// Selection must therefore come before offers, or they count for the first garden.
BestWaves best_waves;

static const uint32_t BEST_V1_VERSION = 1;
static const FileFormat BEST_FILE = {"VWBW", 4, BEST_FORMAT_VERSION, BEST_V1_VERSION, FILE_SUM_FNV1A_32};
static const char* BEST_FILE_NAME = "best.dat";
static const char* BEST_WRITE_FAILED = "[Best]: Failed to write best-wave file: %s\n";

// The largest file the format allows: 12 bytes of head and count, 4096 entries of 1 + 63 + 8 + 12
// = 84 bytes, and the 4-byte hash, 344080 in all. A longer entry layout must be reflected here, or
// good files would read as damaged.
static const uint64_t BEST_MAX_FILE_BYTES = 12 + (uint64_t)BEST_MAX_GARDENS * (1 + 63 + 8 + 4 * DIFFICULTY_COUNT) + 4;

static bool same_key(const BestGarden& g, const char* name, uint64_t hash) {
    return g.hash == hash && strcmp(g.name, name) == 0;
}

// The result points into the book's storage, so it must not be kept across a push, which may move
// the entries.
static BestGarden* find_garden(Array<BestGarden>* book, const char* name, uint64_t hash) {
    for (BestGarden& g : *book)
        if (same_key(g, name, hash)) return &g;
    return nullptr;
}

static const char* selected_name() { return best_waves.selected_name[0] ? best_waves.selected_name : BEST_FIRST_GARDEN; }

void best_waves_encode(const Array<BestGarden>& book, Array<uint8_t>* out) {
    ByteWriter w = {*out};  // out's storage, reused
    w.bytes.count = 0;
    file_head_write(&w, BEST_FILE);
    w.u32((uint32_t)book.count);
    for (u64 i = 0; i < book.count; i++) {
        const BestGarden& g = book[i];
        // Capped at 63, so the length fits its byte and stays within what the decoder accepts.
        uint8_t length = (uint8_t)strnlen(g.name, BEST_NAME_BYTES - 1);
        uint8_t entry[8 + 4 * DIFFICULTY_COUNT];
        // The hash goes out low half first, which is the little-endian order bytes_get_u64 reads
        // back.
        bytes_put_u32(entry, (uint32_t)g.hash);
        bytes_put_u32(entry + 4, (uint32_t)(g.hash >> 32));
        for (int d = 0; d < DIFFICULTY_COUNT; d++) bytes_put_u32(entry + 8 + 4 * d, g.wave[d]);
        w.u8(length);
        w.put(g.name, length);
        w.put(entry, sizeof entry);
    }
    file_seal_write(&w, BEST_FILE);
    *out = w.bytes;
}

// Version 1: one garden, the first. Its frame is checked already.
static bool decode_v1(const uint8_t* bytes, uint64_t size, Array<BestGarden>* book) {
    if (size != BEST_V1_FILE_BYTES) return false;
    BestGarden g = {};
    snprintf(g.name, sizeof g.name, "%s", BEST_FIRST_GARDEN);
    // The waves follow the 4-byte magic and 4-byte version. The key hash stays 0, matching how
    // best_waves_load selects the first garden.
    for (int i = 0; i < DIFFICULTY_COUNT; i++) g.wave[i] = bytes_get_u32(bytes + 8 + 4 * i);
    book->count = 0;
    book->push(g);
    return true;
}

bool best_waves_decode(const uint8_t* bytes, uint64_t size, Array<BestGarden>* book) {
    uint32_t version = 0;
    if (!bytes || size < 12 + 4 || file_check(bytes, size, BEST_FILE, &version) != FILE_CHECK_OK) return false;
    if (version == BEST_V1_VERSION) return decode_v1(bytes, size, book);
    uint32_t count = bytes_get_u32(bytes + 8);
    if (count > BEST_MAX_GARDENS) return false;
    // Entries collect in a separate array, so a file that turns out bad halfway leaves the
    // caller's book as it was.
    Array<BestGarden> read = {};
    uint64_t at = 12, end = size - 4;
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; i++) {
        uint64_t length = at < end ? bytes[at] : 0;
        // The whole entry must fit before any of it is read. A 6-letter name needs 1 + 6 + 8 + 12
        // = 27 bytes. At the end of the data the length reads as 0 and fails first.
        ok = length >= 1 && length < BEST_NAME_BYTES && end - at >= 1 + length + 8 + 4 * DIFFICULTY_COUNT;
        if (!ok) break;
        BestGarden g = {};
        memcpy(g.name, bytes + at + 1, length);
        // A zero byte inside the name would make it shorter than its stated length. A repeated
        // name and hash is refused because lookups would only ever find the first entry.
        ok = strlen(g.name) == length && !find_garden(&read, g.name, bytes_get_u64(bytes + at + 1 + length));
        at += 1 + length;
        g.hash = bytes_get_u64(bytes + at);
        for (int d = 0; d < DIFFICULTY_COUNT; d++) g.wave[d] = bytes_get_u32(bytes + at + 8 + 4 * d);
        at += 8 + 4 * DIFFICULTY_COUNT;
        read.push(g);
    }
    // Bytes left over between the last entry and the hash also make the file bad.
    ok = ok && at == end;
    if (ok) {
        book->free();
        *book = read;
    } else {
        read.free();
    }
    return ok;
}

BestFileStatus best_waves_read(const char* path, Array<BestGarden>* book) {
    FileBytes file;
    FileReadStatus read = file_read_whole(path, BEST_MAX_FILE_BYTES, &file);
    if (read == FILE_READ_MISSING) return BEST_FILE_MISSING;
    BestFileStatus status;
    if (read != FILE_READ_OK && read != FILE_READ_TOO_BIG) {
        printf("[Best]: Cannot read best-wave file, new records will not be saved: %s\n", path);
        status = BEST_FILE_UNREADABLE;
    } else if (read == FILE_READ_OK && best_waves_decode(file.bytes, file.size, book)) {
        status = BEST_FILE_READ;
    } else {  // too long is damaged too: no good file is that long
        printf("[Best]: Ignoring damaged best-wave file: %s\n", path);
        status = BEST_FILE_DAMAGED;
    }
    free(file.bytes);
    return status;
}

bool best_waves_write(const char* path, const Array<BestGarden>& book) {
    Array<uint8_t> bytes = {};
    best_waves_encode(book, &bytes);
    bool ok = kept_file_write(path, bytes.items, bytes.count, BEST_WRITE_FAILED) == KEPT_FILE_WRITTEN;
    bytes.free();
    return ok;
}

// The file's path in the state folder; false when there is no usable folder or it is too long.
static bool best_path(char out[STATE_PATH_BYTES]) {
    const char* folder = state_folder();
    // snprintf returns the length it wanted to write, so a result of STATE_PATH_BYTES or more
    // means the path was cut off.
    return folder && snprintf(out, STATE_PATH_BYTES, "%s%s", folder, BEST_FILE_NAME) < STATE_PATH_BYTES;
}

void best_waves_reset() {
    // Freed first, since the assignment below overwrites the pointer to the storage.
    best_waves.book.free();
    best_waves = BestWaves{};
}

void best_waves_load() {
    best_waves_reset();
    char path[STATE_PATH_BYTES];
    // Without a path, file_backed keeps the false set by the reset and records stay in memory.
    if (best_path(path)) best_waves.file_backed = best_waves_read(path, &best_waves.book) != BEST_FILE_UNREADABLE;
    best_waves_select(BEST_FIRST_GARDEN, 0);
}

void best_waves_select(const char* name, uint64_t hash) {
    snprintf(best_waves.selected_name, sizeof best_waves.selected_name, "%s", name);
    best_waves.selected_hash = hash;
    best_waves_of(name, hash, best_waves.wave);
}

void best_waves_of(const char* name, uint64_t hash, uint32_t out[DIFFICULTY_COUNT]) {
    const BestGarden* g = find_garden(&best_waves.book, name, hash);
    for (int d = 0; d < DIFFICULTY_COUNT; d++) out[d] = g ? g->wave[d] : 0;
}

bool best_waves_offer(int32_t difficulty_index, uint32_t wave) {
    if (difficulty_index < 0 || difficulty_index >= DIFFICULTY_COUNT) return false;
    // Equalling the record is not a new best: with 7 recorded, 7 returns false and 8 goes on.
    if (wave <= best_waves.wave[difficulty_index]) return false;
    best_waves.wave[difficulty_index] = wave;
    const char* name = selected_name();
    BestGarden* g = find_garden(&best_waves.book, name, best_waves.selected_hash);
    if (!g) {
        BestGarden fresh = {};
        snprintf(fresh.name, sizeof fresh.name, "%s", name);
        fresh.hash = best_waves.selected_hash;
        best_waves.book.push(fresh);
        // Taken again after the push, because find_garden returned null and the new entry is the
        // last one.
        g = &best_waves.book[best_waves.book.count - 1];
    }
    // Copying the whole row is right because wave[] began as this garden's row and only the
    // offered difficulty has changed.
    memcpy(g->wave, best_waves.wave, sizeof g->wave);
    char path[STATE_PATH_BYTES];
    if (best_waves.file_backed && best_path(path)) {
        Array<uint8_t> bytes = {};
        best_waves_encode(best_waves.book, &bytes);
        kept_file_write_async(path, bytes.items, bytes.count, BEST_WRITE_FAILED);
        bytes.free();
    }
    return true;
}
