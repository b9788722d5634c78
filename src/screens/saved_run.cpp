// The saved run: the file around the run's state, when it is written, and how it comes back.
#include "screens/saved_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/byte_stream.h"
#include "core/difficulty.h"
#include "core/file_format.h"
#include "core/files.h"
#include "core/version.h"
#include "game/gardens.h"
#include "game/level.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "game/run_state.h"
#include "game/waves.h"
#include "platform/kept_file.h"
#include "platform/state_folder.h"
#include "screens/game_screen.h"

static const FileFormat SAVED_RUN_FILE = {"VWRUN\r\n\x1a", 8, SAVED_RUN_FORMAT, SAVED_RUN_FORMAT, FILE_SUM_FNV1A_64_SHORT};
static const char* const FILE_NAME = "run.sav";
static const uint64_t MAX_FILE_BYTES = 64ull << 20;  // a real run is well under a megabyte
enum { TEXT_BYTES = 64, BANNER_BYTES = 256 };

SavedRunInfo saved_run_known;

// ---- the bytes ----

// The game screen's part: what the player sees around the simulation.
static void encode_screen(ByteWriter* w) {
    const GameScreenState& g = game_screen;
    w->u8(g.paused ? 1 : 0);
    w->i32(g.speed);
    w->text(g.banner.text.c_str());
    w->f32(g.banner.hold_timer);
    w->f32(g.banner.alpha);
    for (float c : g.banner.colour) w->f32(c);
    w->u32(g.best_before);
    w->text(game_music_track());
}

void saved_run_encode(ByteWriter* w) {
    file_head_write(w, SAVED_RUN_FILE);
    w->text(VW_VERSION_TEXT);
    w->i32(difficulty_index(difficulty));
    w->text(garden_picture());  // LEVEL_NAME on the first garden
    uint64_t size_at = w->bytes.count;
    w->u64(0);  // the payload's size, filled in below
    uint64_t payload_at = w->bytes.count;
    encode_screen(w);
    uint64_t state_size_at = w->bytes.count;
    w->u64(0);  // the state's size, filled in below
    run_state_write(w);
    uint64_t state = w->bytes.count - state_size_at - 8;
    for (int i = 0; i < 8; i++) w->bytes[state_size_at + i] = (uint8_t)(state >> (8 * i));
    // The run's record so far, so a continued run goes on recording its replay.
    w->u8(replay_record.recording ? 1 : 0);
    if (replay_record.recording) replay_record_write(w, replay_record);
    uint64_t payload = w->bytes.count - payload_at;
    for (int i = 0; i < 8; i++) w->bytes[size_at + i] = (uint8_t)(payload >> (8 * i));
    file_seal_write(w, SAVED_RUN_FILE);
}

// The header, read and checked; `payload` points past it when the whole file is sound.
struct Header {
    uint32_t format;
    char version[TEXT_BYTES];
    int32_t difficulty;
    char garden[TEXT_BYTES];
    const uint8_t* payload;
    uint64_t payload_size;
};

static bool read_header(const uint8_t* data, size_t size, Header* h, char* why, size_t why_size) {
    *h = Header{};
    FileCheck frame = file_check(data, size, SAVED_RUN_FILE, &h->format);
    if (frame == FILE_CHECK_FOREIGN) {
        snprintf(why, why_size, "not a saved run");
        return false;
    }
    if (frame == FILE_CHECK_NEWER) {
        snprintf(why, why_size, "saved by a newer game (format %u)", h->format);
        return false;
    }
    if (frame == FILE_CHECK_OLDER) {  // older formats never left the studio
        snprintf(why, why_size, "format %u is not read by this game", h->format);
        return false;
    }
    if (frame == FILE_CHECK_DAMAGED) {
        snprintf(why, why_size, "damaged (its checksum does not match)");
        return false;
    }
    ByteReader r = ByteReader::over(data, size - file_seal_bytes(SAVED_RUN_FILE));  // the checksum is not the header's
    r.at = SAVED_RUN_FILE.magic_bytes + 4;
    if (frame == FILE_CHECK_SHORT) r.fail();  // sealed, but no room for what follows
    r.text(h->version, sizeof h->version);
    h->difficulty = r.i32();
    r.text(h->garden, sizeof h->garden);
    h->payload_size = r.u64();
    if (r.failed || h->payload_size != r.size - r.at) {
        snprintf(why, why_size, "damaged (cut short or padded)");
        return false;
    }
    if (strcmp(h->version, VW_VERSION_TEXT) != 0) {
        snprintf(why, why_size, "saved by version %s", h->version);
        return false;
    }
    if (h->difficulty < 0 || h->difficulty >= DIFFICULTY_COUNT) {
        snprintf(why, why_size, "damaged (no such difficulty)");
        return false;
    }
    if (!garden_known(h->garden)) {  // a custom garden's file is checked as the run is read
        snprintf(why, why_size, "its garden \"%s\" is not one of this game's", h->garden);
        return false;
    }
    h->payload = data + r.at;
    return true;
}

// Skips the screen's part; the run's state follows it.
static void skip_screen(ByteReader* r, char* banner, char* track) {
    r->u8();
    r->i32();
    r->text(banner, BANNER_BYTES);
    for (int i = 0; i < 5; i++) r->f32();
    r->u32();
    r->text(track, TEXT_BYTES);
}

bool saved_run_check_bytes(const uint8_t* data, size_t size, SavedRunInfo* info) {
    *info = SavedRunInfo{};
    Header h;
    if (!read_header(data, size, &h, info->why, sizeof info->why)) return false;
    ByteReader r = ByteReader::over(h.payload, h.payload_size);
    char banner[BANNER_BYTES], track[TEXT_BYTES];
    skip_screen(&r, banner, track);
    uint64_t state = r.count(1, UINT64_MAX);
    RunStateSummary summary = {};
    if (r.failed || !run_state_peek(h.payload + r.at, state, &summary)) {
        snprintf(info->why, sizeof info->why, "damaged (cut short)");
        return false;
    }
    info->valid = true;
    info->difficulty = h.difficulty;
    info->wave_number = summary.wave_number;
    info->phase = summary.phase;
    return true;
}

bool saved_run_decode(const uint8_t* data, size_t size, char* why, size_t why_size) {
    Header h;
    if (!read_header(data, size, &h, why, why_size)) return false;
    ByteReader r = ByteReader::over(h.payload, h.payload_size);
    bool paused = r.u8() != 0;
    int32_t speed = r.i32();
    char banner[BANNER_BYTES], track[TEXT_BYTES];
    r.text(banner, sizeof banner);
    float hold = r.f32(), alpha = r.f32();
    float colour[3] = {r.f32(), r.f32(), r.f32()};
    uint32_t best_before = r.u32();
    r.text(track, sizeof track);
    if (r.failed || speed < 1 || speed > GAME_MAX_SPEED) {
        snprintf(why, why_size, "damaged (the game screen's part)");
        return false;
    }
    uint64_t state_size = r.count(1, UINT64_MAX);
    if (r.failed) {
        snprintf(why, why_size, "damaged (cut short)");
        return false;
    }
    ByteReader record = ByteReader::over(h.payload + r.at + state_size, h.payload_size - r.at - state_size);
    ReplayRecord rec = {};
    bool recording = record.u8() == 1;
    if (record.failed || (recording && !replay_record_read(&record, &rec)) || record.at != record.size) {
        rec.free();
        snprintf(why, why_size, "damaged (the run's record)");
        return false;
    }
    ByteReader state = ByteReader::over(h.payload + r.at, state_size);
    if (!run_state_read(&state, why, why_size)) {
        rec.free();
        return false;
    }
    replay_record.free();
    replay_record = rec;  // empty, not recording, when the run was saved without one

    (void)paused;  // it comes back paused whatever it was, so the player can look first
    game_screen_restore(speed, banner, hold, alpha, colour, best_before, track);
    return true;
}

// ---- the file ----

static bool file_path(char out[STATE_PATH_BYTES]) {
    const char* folder = state_folder();
    return folder && snprintf(out, STATE_PATH_BYTES, "%s%s", folder, FILE_NAME) < STATE_PATH_BYTES;
}

void saved_run_save() {
    char path[STATE_PATH_BYTES];
    if (!file_path(path)) return;
    ByteWriter w = {};
    saved_run_encode(&w);
    kept_file_write_async(path, w.bytes.items, w.bytes.count, "[Save]: Cannot save the run to %s, the last save stays\n");
    w.bytes.free();
    saved_run_known = SavedRunInfo{true, difficulty_index(difficulty), game.wave_number, game.phase, ""};
}

void saved_run_delete() {
    char path[STATE_PATH_BYTES];
    if (file_path(path)) kept_file_remove_async(path, "[Save]: Cannot remove the ended run's save %s\n");
    saved_run_known = SavedRunInfo{};
}

// The whole file, or null with `why` set (empty `why`: there is no file).
static uint8_t* read_file(const char* path, size_t* size, char* why, size_t why_size) {
    why[0] = 0;
    FileBytes file;
    switch (file_read_whole(path, MAX_FILE_BYTES, &file)) {
    case FILE_READ_OK: *size = (size_t)file.size; return file.bytes;
    case FILE_READ_MISSING: break;
    case FILE_READ_OPEN_FAILED: snprintf(why, why_size, "cannot be read (%s)", strerror(file.error)); break;
    case FILE_READ_NOT_FILE: snprintf(why, why_size, "is not a file"); break;
    case FILE_READ_TOO_BIG: snprintf(why, why_size, "is too large to be a saved run"); break;
    case FILE_READ_FAILED: snprintf(why, why_size, "cannot be read (read failed)"); break;
    }
    return nullptr;
}

void saved_run_abandon() {
    char path[STATE_PATH_BYTES], why[SAVED_RUN_WHY_BYTES] = "";
    if (game_screen.record_replays && file_path(path)) {
        // The run is brought back only to end it: its replay is kept as a lost game's is.
        kept_file_flush();
        size_t size = 0;
        uint8_t* data = read_file(path, &size, why, sizeof why);
        if (data && saved_run_decode(data, size, why, sizeof why) && replay_record.recording) {
            replay_record_end();
            replay_file_save_run();
        }
        free(data);
        replay_record.free();
    }
    saved_run_delete();
}

SavedRunInfo saved_run_probe() {
    SavedRunInfo info = {};
    char path[STATE_PATH_BYTES];
    if (!file_path(path)) return info;
    kept_file_flush();  // a save still queued is the newest
    size_t size = 0;
    uint8_t* data = read_file(path, &size, info.why, sizeof info.why);
    if (data) saved_run_check_bytes(data, size, &info);
    free(data);
    if (!info.valid && info.why[0]) printf("[Save]: The saved run %s %s; it cannot be continued\n", path, info.why);
    saved_run_known = info;
    return info;
}

bool saved_run_resume() {
    char path[STATE_PATH_BYTES], why[SAVED_RUN_WHY_BYTES] = "";
    if (!file_path(path)) return false;
    kept_file_flush();
    size_t size = 0;
    uint8_t* data = read_file(path, &size, why, sizeof why);
    bool ok = data && saved_run_decode(data, size, why, sizeof why);
    free(data);
    if (!ok) {
        printf("[Save]: The saved run %s %s; it cannot be continued\n", path, why[0] ? why : "is gone");
        saved_run_known = SavedRunInfo{};  // the file stays as it is: a later game may read it
    }
    return ok;
}
