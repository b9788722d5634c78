// Replay files: the bytes (head, deflated record, footer, checksums), writing the run that
// ended, reading a listing's head and footer, and reading a whole file.
#include "game/replay_file.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/difficulty.h"
#include "core/file_format.h"
#include "core/files.h"
#include "core/hash.h"
#include "core/version.h"
#include "game/gardens.h"
#include "game/level.h"
#include "game/run_state.h"
#include "game/waves.h"
#include "platform/kept_file.h"
#include "platform/state_folder.h"

// Packs an ended run's record into file bytes, writes them out, and reads them back at two depths.
// Encoding appends head, deflated body and footer to one buffer, then sums the head and footer
// already lying there. Peeking needs just the file's two ends and fills a ReplayInfo; decoding
// runs the same peek over the whole file, then checks the seal, version, garden and body sizes
// before it inflates anything. A refusal leaves its reason in info->why. Saving takes the shared
// replay_record, which must have stopped recording, or decoding will refuse the file.
static const FileFormat REPLAY_FILE = {"VWREPLAY", 8, REPLAY_FILE_FORMAT, REPLAY_FILE_FORMAT, FILE_SUM_FNV1A_64_SHORT};
// Indexed by difficulty, so the order must follow the enum; an entry left out would be a null
// pointer handed to the path's %s.
static const char* const DIFFICULTY_FILE_NAMES[DIFFICULTY_COUNT] = {"Easy", "Normal", "Hard"};
// A replay of a day's play is well under a few megabytes; a file past this is not one.
static const uint64_t MAX_FILE_BYTES = 256ull << 20;
static const uint64_t MAX_RECORD_BYTES = 1ull << 30;  // what the body may inflate to
// The footer is 44 bytes and the trailer 12 (the footer's size, then the seal's sum), so a reader
// finds the footer 56 bytes before the end. Both counts must change together with what
// replay_file_encode writes.
enum { FOOTER_BYTES = 8 + 4 + 4 + 4 + 8 + 8 + 8, TRAILER_BYTES = 4 + 8 };

// The summary's own checksum: over the head and the footer, so a listing checks what it shows
// without reading the body.
static uint64_t summary_sum(const uint8_t* head, size_t head_size, const uint8_t* footer, size_t footer_size) {
    // The head's sum is the starting value for the footer's, which gives the same result as
    // hashing the two laid end to end.
    return fnv1a_bytes(fnv1a_bytes(FNV1A_SHORT_BASIS, head, head_size), footer, footer_size);
}

// ---- bytes ----

void replay_file_encode(ByteWriter* w, const ReplayRecord& rec, int32_t difficulty, int64_t finished) {
    // The buffer must be empty on entry: head_size and the summary's sum both count from its first
    // byte.
    file_head_write(w, REPLAY_FILE);
    w->text(VW_VERSION_TEXT);
    w->i32(difficulty);
    w->text(garden_picture());  // LEVEL_NAME on the first garden
    uint64_t head_size = w->bytes.count;

    ByteWriter raw = {};
    replay_record_write(&raw, rec);
    uLongf packed_size = compressBound((uLong)raw.bytes.count);
    uint8_t* packed = (uint8_t*)malloc(packed_size);
    // On failure the body goes out with a packed size of 0. The summary still lists, but decoding
    // refuses the file: even an empty record is 77 bytes, over the 0 * 1032 + 64 allowed there.
    if (!packed || compress2(packed, &packed_size, raw.bytes.items, (uLong)raw.bytes.count, 9) != Z_OK) packed_size = 0;
    w->u64(raw.bytes.count);
    w->u64(packed_size);
    w->put(packed, packed_size);
    free(packed);
    raw.bytes.free();

    // The wave, wins, kills and hash come from the line replay_record_end adds last; a record
    // without lines gives zeros.
    const WaveLine* last = rec.lines.count ? &rec.lines.items[rec.lines.count - 1] : nullptr;
    uint64_t footer_at = w->bytes.count;
    w->i64(finished);
    w->i32(last ? last->wave : 0);
    w->i32(last ? last->waves_won : 0);
    w->i32(last ? last->kills : 0);
    w->u64(rec.steps);
    w->u64(last ? last->hash : 0);
    // Taken before its own 8 bytes are appended, so it covers the first 36 of the footer's 44
    // bytes. The peek leaves out the same 8.
    w->u64(summary_sum(w->bytes.items, head_size, w->bytes.items + footer_at, w->bytes.count - footer_at));
    w->u32(FOOTER_BYTES);
    file_seal_write(w, REPLAY_FILE);
}

// The head from its bytes; `body_at` is where the body begins.
static bool read_head(const uint8_t* data, size_t size, ReplayInfo* info, size_t* body_at) {
    FileCheck head = file_head_check(data, size, REPLAY_FILE, &info->format);
    if (head == FILE_CHECK_FOREIGN) {
        snprintf(info->why, sizeof info->why, "not a replay");
        return false;
    }
    if (head == FILE_CHECK_OLDER || head == FILE_CHECK_NEWER) {
        snprintf(info->why, sizeof info->why, "%s (format %u)",
                 head == FILE_CHECK_NEWER ? "recorded by a newer game" : "an older format", info->format);
        return false;
    }
    ByteReader r = ByteReader::over(data, size);  // cut short (no version) fails below
    // Past the magic and the u32 format, which file_head_check has dealt with: 8 + 4 = 12.
    r.at = REPLAY_FILE.magic_bytes + 4;
    if (head == FILE_CHECK_SHORT) r.fail();
    r.text(info->version, sizeof info->version);
    info->difficulty = r.i32();
    r.text(info->garden, sizeof info->garden);
    // The range check matters because the difficulty comes straight from the file; one test after
    // the reads is enough, as the reader's failure sticks.
    if (r.failed || info->difficulty < 0 || info->difficulty >= DIFFICULTY_COUNT) {
        snprintf(info->why, sizeof info->why, "damaged (its head)");
        return false;
    }
    *body_at = r.at;
    return true;
}

// A true result vouches for the summary alone, as the body is not looked at. A file from another
// game version also gives true, with valid set and why filled, so that it can still be listed.
bool replay_file_peek(const uint8_t* head, size_t head_size, const uint8_t* tail, size_t tail_size, uint64_t file_size,
                      ReplayInfo* info) {
    *info = ReplayInfo{};
    size_t body_at = 0;
    if (!read_head(head, head_size, info, &body_at)) return false;
    const size_t end = FOOTER_BYTES + TRAILER_BYTES;
    // The 16 are the body's two u64 sizes, the least a body can be. Checking tail_size here also
    // keeps the footer pointer below from landing before the tail's start.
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
    if (footer_bytes != FOOTER_BYTES || summary_sum(head, body_at, footer, FOOTER_BYTES - 8) != summary) {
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
    // The peek set this for the summary; it stays false until the record itself has been read and
    // matched.
    info->valid = false;
    if (!file_seal_check(data, size, REPLAY_FILE)) {
        snprintf(info->why, sizeof info->why, "damaged (its checksum does not match)");
        return false;
    }
    if (!info->this_version) return false;  // its why says which version
    if (!garden_known(info->garden)) {  // a custom garden's file is checked as its keyframe is read
        snprintf(info->why, sizeof info->why, "its garden \"%s\" is not one of this game's", info->garden);
        return false;
    }
    size_t body_at = 0;
    // Run again just for body_at; the same bytes passed in the peek above, so the result needs no
    // test.
    read_head(data, size, info, &body_at);
    // The reader ends where the footer begins, so the size test below can demand that the packed
    // bytes fill the body exactly.
    ByteReader r = ByteReader::over(data, size - FOOTER_BYTES - TRAILER_BYTES);
    r.at = body_at;
    uint64_t raw_size = r.u64();
    uint64_t packed_size = r.count(1, UINT64_MAX);
    // The record inflates to at most what deflate can make of it: about a thousand to one.
    if (r.failed || raw_size > MAX_RECORD_BYTES || raw_size > packed_size * 1032 + 64 || r.at + packed_size != r.size) {
        snprintf(info->why, sizeof info->why, "damaged (its body's sizes)");
        return false;
    }
    // malloc(0) may return null, which the next test would take for a failed allocation.
    uint8_t* raw = (uint8_t*)malloc(raw_size ? raw_size : 1);
    // Goes in as the room in raw and comes back as the bytes inflated; a shorter result than the
    // file claims is refused.
    uLongf got = (uLongf)raw_size;
    bool ok = raw && uncompress(raw, &got, data + r.at, (uLong)packed_size) == Z_OK && got == raw_size;
    if (ok) {
        ByteReader body = ByteReader::over(raw, raw_size);
        // The record must use up its bytes and agree with the footer on steps and final hash, so a
        // listing and the opened replay cannot tell different stories.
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
    // A path cut short by snprintf counts as failure. No separator is added, so the state folder's
    // text has to end with one.
    return folder && snprintf(out, size, "%sreplays/", folder) < (int)size;
}

void replay_file_save_run() {
    char folder[STATE_PATH_BYTES];
    if (!replay_folder(folder, sizeof folder)) return;
    // An existing folder is the usual case after the first run. mkdir makes one level, so the
    // state folder itself must be there already.
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
        printf("[Replay]: Cannot make the replays folder %s (%s); the run's replay is not kept\n", folder, strerror(errno));
        return;
    }
    int32_t d = difficulty_index(difficulty);
    // A difficulty without an index is saved as Normal, which keeps the name lookup below in range
    // and the head acceptable to read_head.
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
        // A failing stat is taken to mean the name is free.
        if (stat(path, &st) != 0) break;
    }
    ByteWriter w = {};
    replay_file_encode(&w, replay_record, d, (int64_t)now);
    kept_file_write_async(path, w.bytes.items, w.bytes.count, "[Replay]: Cannot write the run's replay %s\n");
    w.bytes.free();
}

// The reader's failure in this format's words; false when the file was read.
static bool read_failed(FileReadStatus status, int error, ReplayInfo* info) {
    switch (status) {
    case FILE_READ_OK: return false;
    case FILE_READ_MISSING:
    case FILE_READ_OPEN_FAILED: snprintf(info->why, sizeof info->why, "cannot be read (%s)", strerror(error)); break;
    case FILE_READ_NOT_FILE: snprintf(info->why, sizeof info->why, "is not a file"); break;
    case FILE_READ_TOO_BIG: snprintf(info->why, sizeof info->why, "is too large to be a replay"); break;
    case FILE_READ_FAILED:
        // ENOMEM is told apart because the file may be fine and memory short.
        snprintf(info->why, sizeof info->why, "cannot be read (%s)", error == ENOMEM ? "out of memory" : "read failed");
        break;
    }
    return true;
}

bool replay_file_peek_path(const char* path, ReplayInfo* info) {
    *info = ReplayInfo{};
    // The head buffer must reach to the body, as the peek cannot go back to the file for more.
    uint8_t head[512], tail[FOOTER_BYTES + TRAILER_BYTES];
    FileEnds ends = {head, sizeof head, tail, sizeof tail, 0, 0};
    FileReadStatus read = file_read_ends(path, MAX_FILE_BYTES, &ends);
    if (read_failed(read, ends.error, info)) return false;
    size_t body_at = 0;
    if (ends.tail_size != sizeof tail) {  // shorter than a footer: say what the head is, if anything
        // read_head writes its own reason when it fails, so "cut short" is said only of a file
        // whose head is sound.
        if (read_head(head, ends.head_size, info, &body_at)) snprintf(info->why, sizeof info->why, "damaged (cut short)");
        return false;
    }
    return replay_file_peek(head, ends.head_size, tail, sizeof tail, ends.file_size, info);
}

bool replay_file_load(const char* path, ReplayRecord* out, ReplayInfo* info) {
    *info = ReplayInfo{};
    *out = ReplayRecord{};
    FileBytes file;
    FileReadStatus read = file_read_whole(path, MAX_FILE_BYTES, &file);
    if (read_failed(read, file.error, info)) return false;
    bool ok = replay_file_decode(file.bytes, file.size, out, info);
    // Freed whether or not decoding worked: the record has its own arrays and keeps no pointer
    // into these bytes.
    free(file.bytes);
    return ok;
}
