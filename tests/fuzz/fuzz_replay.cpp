// Any bytes offered as a replay are either refused with a reason or read whole: the listing's
// head-and-footer reading, the whole file's, and the record inside it (also offered raw, so
// the record's parser and its action tokens are reached without the deflate in front). A
// record that reads is played through to its end as the viewer and the checker step it,
// without a game behind it: every token must decode or stop the player, never read outside
// the stream. Each input is also tried under a fresh checksum.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/byte_stream.h"
#include "core/hash.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "fuzz/fuzz_targets.h"

// The record's actions from each keyframe, as replay_seek would start them (the state itself
// is the saved-run reader's, fuzzed on its own).
static void walk(const ReplayRecord& rec) {
    for (uint64_t k = 0; k < rec.keyframes.count; k++) {
        ReplayPlayer p = {};
        p.record = &rec;
        p.step = rec.keyframes.items[k].step;
        p.at = rec.keyframes.items[k].actions_at;
        StepActions a;
        StepMarks m;
        uint64_t steps = 0;
        while (replay_next(&p, &a, &m)) {
            if (m.count_gap > 3 || a.slots >> 9) abort();
            if (++steps > rec.steps) abort();  // bounded by the record's own count
        }
    }
}

static void try_file(const uint8_t* data, size_t size) {
    ReplayInfo info;
    if (!replay_file_peek(data, size, data, size, size, &info) && info.why[0] == 0) abort();
    ReplayRecord rec = {};
    if (replay_file_decode(data, size, &rec, &info)) walk(rec);
    else if (info.why[0] == 0) abort();  // every refusal says why
    rec.free();
}

int fuzz_replay_one(const uint8_t* data, size_t size) {
    try_file(data, size);
    if (size >= 16) {
        std::vector<uint8_t> sealed(data, data + size);
        uint64_t h = fnv1a_bytes(FNV1A_SHORT_BASIS, sealed.data(), size - 8);
        for (int i = 0; i < 8; i++) sealed[size - 8 + i] = (uint8_t)(h >> (8 * i));
        try_file(sealed.data(), sealed.size());
    }
    ByteReader r = ByteReader::over(data, size);
    ReplayRecord rec = {};
    if (replay_record_read(&r, &rec)) walk(rec);
    rec.free();
    return 0;
}

VW_FUZZ_ENTRY_POINT(fuzz_replay_one)
