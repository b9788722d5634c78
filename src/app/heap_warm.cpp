// The heap grown and populated ahead on a thread of its own (see heap_warm.h).
#include "app/heap_warm.h"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

enum : uintptr_t { POPULATE_STEP = 1u << 20 };  // each call holds the address space this long at most
enum { HEAP_WARM_MAX_PIECES = 64 };

struct HeapWarmState {
    SDL_Thread* thread;  // null when idle
    size_t bytes;        // asked for; read by the thread
};
static HeapWarmState heap_warm;  // from heap_warm_start to heap_warm_end

// Has every page of [p, p + size) mapped and writable. One call per step where the kernel can
// populate (the main thread's library loading waits for the address space meanwhile, so the
// steps are short); otherwise a write to each page, still off the main thread.
static void populate(uint8_t* p, size_t size) {
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t begin = ((uintptr_t)p + page - 1) & ~(page - 1);
    uintptr_t end = ((uintptr_t)p + size) & ~(page - 1);
    uintptr_t at = begin;
#ifdef MADV_POPULATE_WRITE
    for (; at < end; at += POPULATE_STEP) {
        uintptr_t length = end - at < POPULATE_STEP ? end - at : POPULATE_STEP;
        if (madvise((void*)at, length, MADV_POPULATE_WRITE) != 0) break;  // an older kernel: by hand
    }
#endif
    for (; at < end; at += page) *(volatile uint8_t*)at = 0;
}

static int heap_warm_thread(void*) {
    void* pieces[HEAP_WARM_MAX_PIECES] = {};
    int count = 0;
    for (size_t done = 0; done < heap_warm.bytes && count < HEAP_WARM_MAX_PIECES; done += HEAP_WARM_PIECE) {
        pieces[count] = malloc(HEAP_WARM_PIECE);
        if (!pieces[count]) break;
        populate((uint8_t*)pieces[count], HEAP_WARM_PIECE);
        count++;
    }
    // Last first: each piece joins the free space above it, and the block stays whole.
    while (count > 0) free(pieces[--count]);
    return 0;
}

void heap_warm_start(size_t bytes) {
    heap_warm_end();
    heap_warm.bytes = bytes;
    heap_warm.thread = SDL_CreateThread(heap_warm_thread, "warm heap", nullptr);
}

void heap_warm_end() {
    if (heap_warm.thread) SDL_WaitThread(heap_warm.thread, nullptr);
    heap_warm = HeapWarmState{};
}
