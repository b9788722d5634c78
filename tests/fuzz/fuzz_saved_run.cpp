// Any bytes offered as "run.sav" are either refused with a reason or restore a game the
// simulation can step: the check and the restore agree, and a refusal leaves the running
// game's state bytes as they were. Each input is tried as it is and once more under a fresh
// checksum, so that mutated payloads reach the parser instead of stopping at the checksum.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/byte_stream.h"
#include "core/hash.h"
#include "core/step.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/run_state.h"
#include "screens/game_screen.h"
#include "screens/saved_run.h"
#include "fuzz/fuzz_targets.h"

static void try_one(const uint8_t* data, size_t size) {
    SavedRunInfo info;
    bool sound = saved_run_check_bytes(data, size, &info);
    if (!sound && info.why[0] == 0) abort();  // every refusal says why

    ByteWriter before = {};
    run_state_write(&before);
    char why[SAVED_RUN_WHY_BYTES] = "";
    bool restored = saved_run_decode(data, size, why, sizeof why);
    if (restored && !sound) abort();
    ByteWriter after = {};
    run_state_write(&after);
    if (!restored) {
        if (why[0] == 0) abort();
        if (before.bytes.count != after.bytes.count || memcmp(before.bytes.items, after.bytes.items, before.bytes.count) != 0)
            abort();
    } else {
        entity_step_all(STEP_SECONDS);  // the restored records must survive a step
    }
    before.bytes.free();
    after.bytes.free();
}

int fuzz_saved_run_one(const uint8_t* data, size_t size) {
    // There is no window here: a field is never rebuilt from its picture (that needs the
    // renderer), so a run on another field is refused as changed.
    LevelLoadFn saved_hook = level_load_hook;
    level_load_hook = nullptr;
    try_one(data, size);
    if (size >= 16) {
        std::vector<uint8_t> sealed(data, data + size);
        uint64_t h = fnv1a_bytes(FNV1A_SHORT_BASIS, sealed.data(), size - 8);
        for (int i = 0; i < 8; i++) sealed[size - 8 + i] = (uint8_t)(h >> (8 * i));
        try_one(sealed.data(), sealed.size());
    }
    level_load_hook = saved_hook;
    return 0;
}

VW_FUZZ_ENTRY_POINT(fuzz_saved_run_one)
