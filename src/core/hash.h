// FNV-1a, the game's one hash for bytes: xor a byte in, multiply by the prime. Run states,
// replays, saved runs, garden pictures and the menu's frame digests are all hashed with it.
//
// Two start values. FNV1A_BASIS is FNV-1a's published 64-bit offset basis. FNV1A_SHORT_BASIS
// is the same number with its last digit lost: the game has always started its hashes there,
// and the files on disk hold values made with it (the saved run's and the replays' checksums,
// the replays' per-wave state hashes), so it stays. Only the start differs: the step is FNV-1a's.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- start values and primes ----

static const uint64_t FNV1A_BASIS = 14695981039346656037ull;      // FNV-1a's own
static const uint64_t FNV1A_SHORT_BASIS = 1469598103934665603ull;  // a digit short; what files hold
static const uint64_t FNV1A_PRIME = 1099511628211ull;
static const uint32_t FNV1A_32_BASIS = 2166136261u;  // 32-bit FNV-1a (best.dat, settings.dat)
static const uint32_t FNV1A_32_PRIME = 16777619u;

// ---- hashing ----

// Goes on from `h` over `n` bytes: hash a record in pieces by handing each piece the last result.
uint64_t fnv1a_bytes(uint64_t h, const void* data, size_t n);
uint32_t fnv1a_bytes_32(uint32_t h, const void* data, size_t n);
// FNV-1a's step over one 64-bit value taken whole rather than byte by byte: cheaper for
// digests of words, and not the same value as fnv1a_bytes over the value's eight bytes.
inline uint64_t fnv1a_word(uint64_t h, uint64_t word) { return (h ^ word) * FNV1A_PRIME; }
