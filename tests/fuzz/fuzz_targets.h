// The fuzz bodies, one per target. Each builds twice: as a libFuzzer binary (VW_FUZZ_ENTRY
// defined, clang with sanitizers) and inside the unit-test binary, which replays every saved
// corpus input through the same function so the corpus is checked on every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

int fuzz_anim_one(const uint8_t* data, size_t size);
int fuzz_level_one(const uint8_t* data, size_t size);
int fuzz_garden_one(const uint8_t* data, size_t size);
int fuzz_pack_one(const uint8_t* data, size_t size);
int fuzz_png_scale_one(const uint8_t* data, size_t size);
int fuzz_state_one(const uint8_t* data, size_t size);
int fuzz_saved_run_one(const uint8_t* data, size_t size);
int fuzz_replay_one(const uint8_t* data, size_t size);

#ifdef VW_FUZZ_ENTRY
// UBSan recovers by default, which would let the fuzzer run on past an overflow; halting
// makes every finding a saved crash input. Known harmless findings in third-party code are
// listed in ubsan.supp (VW_FUZZ_SUPPRESSIONS is its full path).
#define VW_FUZZ_ENTRY_POINT(body)                                                            \
    extern "C" const char* __ubsan_default_options() {                                        \
        return "halt_on_error=1:print_stacktrace=1:suppressions=" VW_FUZZ_SUPPRESSIONS;       \
    }                                                                                         \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                \
        /* The readers report bad input on stdout: millions of lines would drown the fuzzer. */ \
        static bool quiet = [] { return freopen("/dev/null", "w", stdout) != nullptr; }();   \
        (void)quiet;                                                                          \
        return body(data, size);                                                              \
    }
#else
#define VW_FUZZ_ENTRY_POINT(body)
#endif
