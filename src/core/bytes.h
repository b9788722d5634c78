// Little-endian byte order for every file the game reads or writes (the asset pack, state.dat,
// best.dat): a byte at a time, so the host's own order and alignment never matter.
#pragma once

#include <cstdint>
#include <cstring>

inline void bytes_put_u32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out[i] = (uint8_t)(v >> (8 * i));
}

inline uint32_t bytes_get_u32(const uint8_t* in) {
    return (uint32_t)in[0] | (uint32_t)in[1] << 8 | (uint32_t)in[2] << 16 | (uint32_t)in[3] << 24;
}

inline uint64_t bytes_get_u64(const uint8_t* in) {
    return (uint64_t)bytes_get_u32(in) | (uint64_t)bytes_get_u32(in + 4) << 32;
}

// 32-bit floats travel as their IEEE bits, NaN included: the reader decides what to do with one.
inline void bytes_put_f32(uint8_t* out, float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    bytes_put_u32(out, u);
}

inline float bytes_get_f32(const uint8_t* in) {
    uint32_t u = bytes_get_u32(in);
    float f;
    memcpy(&f, &u, 4);
    return f;
}
