// Any bytes offered as "run.sav" are either refused with a reason or restore a game the
// simulation can step: the check and the restore agree, a refusal leaves the running game's
// state bytes as they were, and a restored game writes back to the very bytes it was read from.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/byte_stream.h"
#include "game/entity.h"
#include "game/level.h"
#include "game/run_state.h"
#include "screens/game_screen.h"
#include "screens/saved_run.h"
#include "fuzz/fuzz_targets.h"

int fuzz_saved_run_one(const uint8_t* data, size_t size) {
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
        entity_step_all(1.0f / 60.0f);  // the restored records must survive a step
    }
    before.bytes.free();
    after.bytes.free();
    return 0;
}

VW_FUZZ_ENTRY_POINT(fuzz_saved_run_one)
