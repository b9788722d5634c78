// Hash-table lookups by name: the asset cache and clip tables are searched every step.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/containers.h"

static void BM_HashMapFindByName(benchmark::State& state) {
    HashMap<String, int> map = {};
    char names[512][32];
    for (int i = 0; i < 512; i++) {
        // Names run to 21 characters plus the terminator, so 32 bytes hold each one.
        snprintf(names[i], sizeof names[i], "entity/sprite_%03d.png", i);
        map.insert(names[i], i);
    }
    int i = 0;
    for (auto _ : state) {
        // The mask wraps the index because 512 is a power of two: after 511 comes 0 again.
        benchmark::DoNotOptimize(map.find(names[i++ & 511]));
    }
    map.free();
}
BENCHMARK(BM_HashMapFindByName);

static void BM_PoolAcquireRelease(benchmark::State& state) {
    struct Item { bool in_use; float x, y; };
    Pool<Item> pool = {};
    for (int i = 0; i < 4096; i++) pool.acquire({true, 0, 0});
    u64 next = 0;
    for (auto _ : state) {
        pool.release(next);
        benchmark::DoNotOptimize(pool.acquire({true, 1, 1}));
        // 7 shares no factor with 4096, so every index comes up once before any repeats; 4095
        // steps to 6.
        next = (next + 7) & 4095;
    }
    pool.free();
}
BENCHMARK(BM_PoolAcquireRelease);

BENCHMARK_MAIN();
