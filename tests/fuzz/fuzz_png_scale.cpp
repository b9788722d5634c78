// Any bytes handed to the Scale chunk reader give a factor from 1 to PNG_SCALE_MAX whose
// enlargement stays inside the size limit, without a read outside the input. The stored size
// comes from the input's own IHDR bytes when it has them, so huge claimed sizes are tried too.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assets/png_scale.h"
#include "fuzz/fuzz_targets.h"

static int32_t side_at(const uint8_t* data, size_t size, size_t at) {
    if (size < at + 4) return 1;
    uint32_t v = (uint32_t)data[at] << 24 | (uint32_t)data[at + 1] << 16 | (uint32_t)data[at + 2] << 8 | data[at + 3];
    return (int32_t)(v & 0x7FFFFFFF);
}

int fuzz_png_scale_one(const uint8_t* data, size_t size) {
    uint8_t* copy = (uint8_t*)malloc(size ? size : 1);  // exact size: ASan sees overreads
    if (size) memcpy(copy, data, size);
    int32_t w = side_at(data, size, 16), h = side_at(data, size, 20);
    int32_t factor = png_scale_factor(copy, size, w, h);
    if (factor < 1 || factor > PNG_SCALE_MAX) abort();
    if (factor > 1 && ((int64_t)w * factor > PNG_SCALED_SIDE_MAX || (int64_t)h * factor > PNG_SCALED_SIDE_MAX)) abort();
    free(copy);
    return 0;
}

VW_FUZZ_ENTRY_POINT(fuzz_png_scale_one)
