// The one writer for the files the player keeps. The temporary has a fixed name (the path
// plus ".tmp"), so one left by a crash is simply written over by the next save. Raw file
// descriptors rather than stdio: there is no buffer between the bytes and the fsync.
#include "platform/kept_file.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- constants and types ----

static const char* KEPT_TEMP_SUFFIX = ".tmp";

// One write handed to the thread; everything in it is the writer's own copy.
struct KeptWrite {
    KeptWrite* next;
    char* path;
    char* fail_line;  // null: fail silently
    uint8_t* bytes;
    uint64_t size;
    bool remove;      // the file goes (a run that has ended) instead of being written
};

struct KeptFileWriter {
    SDL_mutex* lock;         // guards every field below; made by the first use, lives until exit
    SDL_cond* changed;       // broadcast when a write is queued or finished, or the thread should end
    SDL_Thread* thread;      // started by the first asynchronous write, ended by kept_file_flush
    KeptWrite* first;        // the queue, oldest first
    KeptWrite* last;
    const KeptWrite* writing;  // the one the thread is writing outside the lock; null when idle
    bool stopping;           // kept_file_flush: end once the queue is empty
    KeptFileCounts counts;
};

// ---- state ----

static KeptFileWriter writer;

// ---- internal helpers ----

static bool write_all(int fd, const uint8_t* bytes, uint64_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // a full disk shows as a short write first, then ENOSPC
        bytes += n;
        size -= (uint64_t)n;
    }
    return true;
}

// The rename is only durable once the folder that holds the name is. Some file systems refuse
// an fsync on a folder; the file is in place by then, so that is not a failed write.
static void fsync_folder(const char* path) {
    const char* slash = strrchr(path, '/');
    char* folder = slash ? strndup(path, (size_t)(slash - path) + 1) : strdup(".");
    if (!folder) return;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
    free(folder);
}

static KeptFileResult write_now(const char* path, const uint8_t* bytes, uint64_t size) {
    size_t length = strlen(path);
    char* temp = (char*)malloc(length + strlen(KEPT_TEMP_SUFFIX) + 1);
    if (!temp) return KEPT_FILE_OPEN_FAILED;
    memcpy(temp, path, length);
    strcpy(temp + length, KEPT_TEMP_SUFFIX);
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        free(temp);
        return KEPT_FILE_OPEN_FAILED;
    }
    bool ok = write_all(fd, bytes, size) && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp, path) != 0) ok = false;
    if (!ok) unlink(temp);  // the old file was never touched
    free(temp);
    if (!ok) return KEPT_FILE_WRITE_FAILED;
    fsync_folder(path);
    return KEPT_FILE_WRITTEN;
}

// A removal is durable, as a rename is, once the folder is. A file already gone is removed.
static KeptFileResult remove_now(const char* path) {
    if (unlink(path) != 0 && errno != ENOENT) return KEPT_FILE_WRITE_FAILED;
    fsync_folder(path);
    return KEPT_FILE_WRITTEN;
}

static void writer_lock() {
    if (!writer.lock) {  // the main thread is the only caller, so no other can race this
        writer.lock = SDL_CreateMutex();
        writer.changed = SDL_CreateCond();
    }
    SDL_LockMutex(writer.lock);
}

static void writer_unlock() { SDL_UnlockMutex(writer.lock); }

// Counts the result and prints the caller's line; called with the lock held so that two
// failures never interleave their lines.
static void finish(KeptFileResult result, const char* path, const char* fail_line) {
    if (result == KEPT_FILE_WRITTEN) {
        writer.counts.written++;
        return;
    }
    writer.counts.failed++;
    if (fail_line) printf(fail_line, path);
}

static void free_write(KeptWrite* w) {
    if (!w) return;
    free(w->path);
    free(w->fail_line);
    free(w->bytes);
    free(w);
}

// Takes every queued write of `path` off the queue (lock held): something newer replaces them.
static void drop_queued(const char* path) {
    KeptWrite** link = &writer.first;
    writer.last = nullptr;
    while (KeptWrite* w = *link) {
        if (strcmp(w->path, path) == 0) {
            *link = w->next;
            free_write(w);
            writer.counts.coalesced++;
        } else {
            writer.last = w;
            link = &w->next;
        }
    }
}

static int writer_thread(void*) {
    writer_lock();
    for (;;) {
        while (!writer.first && !writer.stopping) SDL_CondWait(writer.changed, writer.lock);
        KeptWrite* w = writer.first;
        if (!w) break;  // stopping, and nothing is left
        writer.first = w->next;
        if (!writer.first) writer.last = nullptr;
        writer.writing = w;
        writer_unlock();
        KeptFileResult result = w->remove ? remove_now(w->path) : write_now(w->path, w->bytes, w->size);  // the slow part, unlocked
        writer_lock();
        finish(result, w->path, w->fail_line);
        writer.writing = nullptr;
        free_write(w);
        SDL_CondBroadcast(writer.changed);
    }
    writer_unlock();
    return 0;
}

// ---- public functions ----

KeptFileResult kept_file_write(const char* path, const void* bytes, uint64_t size, const char* fail_line) {
    writer_lock();
    if (writer.thread) {
        // An older write of this path must not land after this one.
        drop_queued(path);
        while (writer.writing && strcmp(writer.writing->path, path) == 0) SDL_CondWait(writer.changed, writer.lock);
    }
    writer_unlock();
    KeptFileResult result = write_now(path, (const uint8_t*)bytes, size);
    writer_lock();
    finish(result, path, fail_line);
    writer_unlock();
    return result;
}

// Queues a write or a removal; without memory for a copy or a thread, does it at once.
static void queue(const char* path, const void* bytes, uint64_t size, const char* fail_line, bool remove) {
    KeptWrite* w = (KeptWrite*)calloc(1, sizeof(KeptWrite));
    if (w) {
        w->path = strdup(path);
        w->fail_line = fail_line ? strdup(fail_line) : nullptr;
        w->bytes = (uint8_t*)malloc(size ? size : 1);
        w->size = size;
        w->remove = remove;
    }
    bool thread = w && w->path && (!fail_line || w->fail_line) && w->bytes;
    if (thread) {
        if (size) memcpy(w->bytes, bytes, size);
        writer_lock();
        if (!writer.thread) writer.thread = SDL_CreateThread(writer_thread, "kept files", nullptr);
        thread = writer.thread != nullptr;
        if (!thread) writer_unlock();
    }
    if (!thread) {
        free_write(w);
        if (!remove) {
            kept_file_write(path, bytes, size, fail_line);
            return;
        }
        writer_lock();
        finish(remove_now(path), path, fail_line);
        writer_unlock();
        return;
    }
    drop_queued(path);
    if (writer.last) writer.last->next = w;
    else writer.first = w;
    writer.last = w;
    SDL_CondBroadcast(writer.changed);
    writer_unlock();
}

void kept_file_write_async(const char* path, const void* bytes, uint64_t size, const char* fail_line) {
    queue(path, bytes, size, fail_line, false);
}

void kept_file_remove_async(const char* path, const char* fail_line) { queue(path, nullptr, 0, fail_line, true); }

void kept_file_flush() {
    if (!writer.thread) return;
    writer_lock();
    writer.stopping = true;
    SDL_CondBroadcast(writer.changed);
    writer_unlock();
    SDL_WaitThread(writer.thread, nullptr);  // it ends only once the queue is empty
    writer.thread = nullptr;
    writer.stopping = false;
}

KeptFileCounts kept_file_counts() {
    writer_lock();
    KeptFileCounts counts = writer.counts;
    writer_unlock();
    return counts;
}
