// Replay files: the bytes (head, deflated record, footer, checksums), writing the run that
// ended, reading a listing's head and footer, and reading a whole file.
#include "game/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/difficulty.h"
#include "core/version.h"
#include "game/gardens.h"
#include "game/level.h"
#include "game/run_state.h"
#include "game/waves.h"
#include "platform/kept_file.h"
#include "platform/state_folder.h"

static const uint8_t MAGIC[8] = {'V', 'W', 'R', 'E', 'P', 'L', 'A', 'Y'};
static const char* const DIFFICULTY_FILE_NAMES[DIFFICULTY_COUNT] = {"Easy", "Normal", "Hard"};
// A replay of a day's play is well under a few megabytes; a file past this is not one.
static const uint64_t MAX_FILE_BYTES = 256ull << 20;
static const uint64_t MAX_RECORD_BYTES = 1ull << 30;  // what the body may inflate to
enum { FOOTER_BYTES = 8 + 4 + 4 + 4 + 8 + 8 + 8, TRAILER_BYTES = 4 + 8 };

static uint64_t fnv(uint64_t h, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; i++) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}
static const uint64_t FNV_START = 1469598103934665603ull;

// ---- bytes ----

void replay_file_encode(ByteWriter* w, const ReplayRecord& rec, int32_t difficulty, int64_t finished) {
    w->put(MAGIC, sizeof MAGIC);
    w->u32(REPLAY_FILE_FORMAT);
    w->text(VW_VERSION_TEXT);
    w->i32(difficulty);
    w->text(garden_picture());  // LEVEL_NAME on the first garden
    uint64_t head_size = w->bytes.count;

    ByteWriter raw = {};
    replay_record_write(&raw, rec);
    uLongf packed_size = compressBound((uLong)raw.bytes.count);
    uint8_t* packed = (uint8_t*)malloc(packed_size);
    if (!packed || compress2(packed, &packed_size, raw.bytes.items, (uLong)raw.bytes.count, 9) != Z_OK) packed_size = 0;
    w->u64(raw.bytes.count);
    w->u64(packed_size);
    w->put(packed, packed_size);
    free(packed);
    raw.bytes.free();

    const WaveLine* last = rec.lines.count ? &rec.lines.items[rec.lines.count - 1] : nullptr;
    uint64_t footer_at = w->bytes.count;
    w->i64(finished);
    w->i32(last ? last->wave : 0);
    w->i32(last ? last->waves_won : 0);
    w->i32(last ? last->kills : 0);
    w->u64(rec.steps);
    w->u64(last ? last->hash : 0);
    uint64_t summary = fnv(fnv(FNV_START, w->bytes.items, head_size), w->bytes.items + footer_at, w->bytes.count - footer_at);
    w->u64(summary);
    w->u32(FOOTER_BYTES);
    w->u64(fnv(FNV_START, w->bytes.items, w->bytes.count));
}

// The head from its bytes; `body_at` is where the body begins.
static bool read_head(const uint8_t* data, size_t size, ReplayInfo* info, size_t* body_at) {
    if (size < sizeof MAGIC || memcmp(data, MAGIC, sizeof MAGIC) != 0) {
        snprintf(info->why, sizeof info->why, "not a replay");
        return false;
    }
    ByteReader r = ByteReader::over(data, size);
    r.at = sizeof MAGIC;
    info->format = r.u32();
    if (!r.failed && info->format != REPLAY_FILE_FORMAT) {
        snprintf(info->why, sizeof info->why, "%s (format %u)",
                 info->format > REPLAY_FILE_FORMAT ? "recorded by a newer game" : "an older format", info->format);
        return false;
    }
    r.text(info->version, sizeof info->version);
    info->difficulty = r.i32();
    r.text(info->garden, sizeof info->garden);
    if (r.failed || info->difficulty < 0 || info->difficulty >= DIFFICULTY_COUNT) {
        snprintf(info->why, sizeof info->why, "damaged (its head)");
        return false;
    }
    *body_at = r.at;
    return true;
}

bool replay_file_peek(const uint8_t* head, size_t head_size, const uint8_t* tail, size_t tail_size, uint64_t file_size,
                      ReplayInfo* info) {
    *info = ReplayInfo{};
    size_t body_at = 0;
    if (!read_head(head, head_size, info, &body_at)) return false;
    const size_t end = FOOTER_BYTES + TRAILER_BYTES;
    if (tail_size < end || file_size < body_at + 16 + end) {
        snprintf(info->why, sizeof info->why, "damaged (cut short)");
        return false;
    }
    const uint8_t* footer = tail + tail_size - end;
    ByteReader r = ByteReader::over(footer, end);
    info->finished = r.i64();
    info->wave = r.i32(), info->waves_won = r.i32(), info->kills = r.i32();
    info->steps = r.u64();
    info->final_hash = r.u64();
    uint64_t summary = r.u64();
    uint32_t footer_bytes = r.u32();
    if (footer_bytes != FOOTER_BYTES || fnv(fnv(FNV_START, head, body_at), footer, FOOTER_BYTES - 8) != summary) {
        snprintf(info->why, sizeof info->why, "damaged (its summary)");
        return false;
    }
    info->valid = true;
    info->this_version = strcmp(info->version, VW_VERSION_TEXT) == 0;
    if (!info->this_version)
        snprintf(info->why, sizeof info->why, "recorded with version %s; this is %s", info->version, VW_VERSION_TEXT);
    return true;
}

bool replay_file_decode(const uint8_t* data, size_t size, ReplayRecord* out, ReplayInfo* info) {
    *out = ReplayRecord{};
    if (!replay_file_peek(data, size, data, size, size, info)) return false;
    info->valid = false;
    uint64_t sum = 0;
    for (int i = 0; i < 8; i++) sum |= (uint64_t)data[size - 8 + i] << (8 * i);
    if (fnv(FNV_START, data, size - 8) != sum) {
        snprintf(info->why, sizeof info->why, "damaged (its checksum does not match)");
        return false;
    }
    if (!info->this_version) return false;  // its why says which version
    if (!garden_known(info->garden)) {  // a custom garden's file is checked as its keyframe is read
        snprintf(info->why, sizeof info->why, "its garden \"%s\" is not one of this game's", info->garden);
        return false;
    }
    size_t body_at = 0;
    read_head(data, size, info, &body_at);
    ByteReader r = ByteReader::over(data, size - FOOTER_BYTES - TRAILER_BYTES);
    r.at = body_at;
    uint64_t raw_size = r.u64();
    uint64_t packed_size = r.count(1, UINT64_MAX);
    // The record inflates to at most what deflate can make of it: about a thousand to one.
    if (r.failed || raw_size > MAX_RECORD_BYTES || raw_size > packed_size * 1032 + 64 || r.at + packed_size != r.size) {
        snprintf(info->why, sizeof info->why, "damaged (its body's sizes)");
        return false;
    }
    uint8_t* raw = (uint8_t*)malloc(raw_size ? raw_size : 1);
    uLongf got = (uLongf)raw_size;
    bool ok = raw && uncompress(raw, &got, data + r.at, (uLong)packed_size) == Z_OK && got == raw_size;
    if (ok) {
        ByteReader body = ByteReader::over(raw, raw_size);
        ok = replay_record_read(&body, out) && body.at == body.size && out->steps == info->steps &&
             !out->recording && out->lines.count > 0 && out->lines.items[out->lines.count - 1].hash == info->final_hash;
        if (!ok) out->free();
    }
    free(raw);
    if (!ok) {
        snprintf(info->why, sizeof info->why, "damaged (its record)");
        return false;
    }
    info->valid = true;
    return true;
}

// ---- files ----

bool replay_folder(char* out, size_t size) {
    const char* folder = state_folder();
    return folder && snprintf(out, size, "%sreplays/", folder) < (int)size;
}

void replay_file_save_run() {
    char folder[STATE_PATH_BYTES];
    if (!replay_folder(folder, sizeof folder)) return;
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
        printf("[Replay]: Cannot make the replays folder %s (%s); the run's replay is not kept\n", folder, strerror(errno));
        return;
    }
    int32_t d = difficulty_index(difficulty);
    if (d < 0) d = DIFFICULTY_NORMAL;
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M", &local);
    const WaveLine* last = replay_record.lines.count ? &replay_record.lines.items[replay_record.lines.count - 1] : nullptr;
    char path[STATE_PATH_BYTES + 64];
    struct stat st;
    for (int n = 1; n < 100; n++) {  // two runs ended in one minute: the second is "-2"
        char suffix[8] = "";
        if (n > 1) snprintf(suffix, sizeof suffix, "-%d", n);
        snprintf(path, sizeof path, "%s%s_%s_wave%d%s.vwr", folder, stamp, DIFFICULTY_FILE_NAMES[d], last ? last->wave : 0,
                 suffix);
        if (stat(path, &st) != 0) break;
    }
    ByteWriter w = {};
    replay_file_encode(&w, replay_record, d, (int64_t)now);
    kept_file_write_async(path, w.bytes.items, w.bytes.count, "[Replay]: Cannot write the run's replay %s\n");
    w.bytes.free();
}

// Up to `size` bytes from `offset`; the count read, or -1.
static ssize_t read_at(int fd, uint8_t* out, size_t size, off_t offset) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = pread(fd, out + got, size - got, offset + (off_t)got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    return (ssize_t)got;
}

static int open_regular(const char* path, uint64_t* size, ReplayInfo* info) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        snprintf(info->why, sizeof info->why, "cannot be read (%s)", strerror(errno));
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        snprintf(info->why, sizeof info->why, "is not a file");
    } else if ((uint64_t)st.st_size > MAX_FILE_BYTES) {
        snprintf(info->why, sizeof info->why, "is too large to be a replay");
    } else {
        *size = (uint64_t)st.st_size;
        return fd;
    }
    close(fd);
    return -1;
}

bool replay_file_peek_path(const char* path, ReplayInfo* info) {
    *info = ReplayInfo{};
    uint64_t size = 0;
    int fd = open_regular(path, &size, info);
    if (fd < 0) return false;
    uint8_t head[512], tail[FOOTER_BYTES + TRAILER_BYTES];
    ssize_t h = read_at(fd, head, sizeof head, 0);
    ssize_t t = size >= sizeof tail ? read_at(fd, tail, sizeof tail, (off_t)(size - sizeof tail)) : -1;
    close(fd);
    if (h < 0) {
        snprintf(info->why, sizeof info->why, "cannot be read (read failed)");
        return false;
    }
    size_t body_at = 0;
    if (t != (ssize_t)sizeof tail) {  // shorter than a footer: say what the head is, if anything
        if (read_head(head, (size_t)h, info, &body_at)) snprintf(info->why, sizeof info->why, "damaged (cut short)");
        return false;
    }
    return replay_file_peek(head, (size_t)h, tail, sizeof tail, size, info);
}

bool replay_file_load(const char* path, ReplayRecord* out, ReplayInfo* info) {
    *info = ReplayInfo{};
    *out = ReplayRecord{};
    uint64_t size = 0;
    int fd = open_regular(path, &size, info);
    if (fd < 0) return false;
    uint8_t* data = (uint8_t*)malloc(size ? size : 1);
    bool read_whole = data && read_at(fd, data, size, 0) == (ssize_t)size;
    close(fd);
    bool ok = false;
    if (!read_whole) snprintf(info->why, sizeof info->why, "cannot be read (%s)", data ? "read failed" : "out of memory");
    else ok = replay_file_decode(data, size, out, info);
    free(data);
    return ok;
}
