// Any byte sequence handed to the pack reader is either rejected or indexed without a read
// outside the image; every indexed entry's bytes are then touched to prove they lie inside.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/pack.h"
#include "fuzz/fuzz_targets.h"

int fuzz_pack_one(const uint8_t* data, size_t size) {
    uint8_t* image = (uint8_t*)malloc(size ? size : 1);
    memcpy(image, data, size);
    if (pack_open_image(image, size)) {
        unsigned sum = 0;
        for (uint64_t i = 0; i < Pack.entry_count; i++) {
            const uint8_t* bytes;
            uint64_t n;
            if (pack_find(Pack.entries[i].name, &bytes, &n))
                for (uint64_t j = 0; j < n; j++) sum += bytes[j];
        }
        const uint8_t* bytes;
        uint64_t n;
        if (pack_find("textures/hud.png", &bytes, &n) && n) sum += bytes[n - 1];
        if (sum == 0xdeadbeef) abort();  // keeps the reads from being optimised away
    }
    free_pack();
    return 0;
}

VW_FUZZ_ENTRY_POINT(fuzz_pack_one)
