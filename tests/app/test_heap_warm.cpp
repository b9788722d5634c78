// Warming the heap ahead: what start-up allocates afterwards lands on pages already there,
// so the thread that writes them first takes no page faults for them.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/heap_warm.h"

namespace {

// Page faults this thread takes allocating and first writing `bytes`.
long faults_writing_fresh_block(size_t bytes) {
    rusage before = {}, after = {};
    getrusage(RUSAGE_THREAD, &before);
    auto* block = (uint8_t*)malloc(bytes);
    if (!block) return -1;
    // Through a volatile pointer: the compiler may not leave out writes to a block it frees.
    void* (*volatile fill)(void*, int, size_t) = memset;
    fill(block, 1, bytes);
    getrusage(RUSAGE_THREAD, &after);
    free(block);
    return after.ru_minflt - before.ru_minflt;
}

}  // namespace

TEST(HeapWarm, LaterAllocationsTakeNoPageFaults) {
    // The heap as start-up sets it up: large blocks from the one heap, free pages kept.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 1);  // one heap for every thread, the warming one too
    const size_t block = 24u << 20;  // a decoded title picture and its driver copy, about
    const long pages = (long)(block / (size_t)sysconf(_SC_PAGESIZE));

    malloc_trim(0);  // no free page left populated: the fixture's own control
    long cold = faults_writing_fresh_block(block);
    EXPECT_GT(cold, pages / 2) << "a fresh block faults page by page without warming";

    malloc_trim(0);
    heap_warm_start(HEAP_WARM_BYTES);
    heap_warm_end();
    long warm = faults_writing_fresh_block(block);
    EXPECT_GE(warm, 0);
    EXPECT_LT(warm, pages / 100) << "the warmed heap's pages are populated already";

    malloc_trim(0);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}
