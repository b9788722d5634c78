// FNV-1a over bytes, 64 and 32 bits. See hash.h for the two 64-bit start values.
#include "core/hash.h"

uint64_t fnv1a_bytes(uint64_t h, const void* data, size_t n) {
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * FNV1A_PRIME;
    return h;
}

uint32_t fnv1a_bytes_32(uint32_t h, const void* data, size_t n) {
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * FNV1A_32_PRIME;
    return h;
}
