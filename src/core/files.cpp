// The whole-file reader, the ends reader and the folder lister. Raw descriptors: the reads
// are few and whole, and the errors they meet are told by errno.
#include "core/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---- internal helpers ----

// Opens a plain file for reading and finds its size; -1 with the status set otherwise.
static int open_plain(const char* path, uint64_t cap, FileReadStatus* status, uint64_t* size, int* error) {
    *size = 0;
    *error = 0;
    // Non-blocking, so that a pipe left at this name cannot stop the game: it is refused below.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        *status = errno == ENOENT || errno == ENOTDIR ? FILE_READ_MISSING : FILE_READ_OPEN_FAILED;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *status = FILE_READ_NOT_FILE;
    } else if ((uint64_t)st.st_size > cap) {
        *size = (uint64_t)st.st_size;
        *status = FILE_READ_TOO_BIG;
    } else {
        *size = (uint64_t)st.st_size;
        *status = FILE_READ_OK;
        return fd;
    }
    close(fd);
    return -1;
}

// Up to `size` bytes from `offset`: the count read, or -1 for a read error.
static int64_t read_at(int fd, uint8_t* out, uint64_t size, uint64_t offset) {
    uint64_t got = 0;
    while (got < size) {
        ssize_t n = pread(fd, out + got, size - got, (off_t)(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += (uint64_t)n;
    }
    return (int64_t)got;
}

// ---- reading ----

FileReadStatus file_read_whole(const char* path, uint64_t cap, FileBytes* out) {
    *out = FileBytes{};
    FileReadStatus status;
    int fd = open_plain(path, cap, &status, &out->file_size, &out->error);
    if (fd < 0) return status;
    // To the end, not to the size found: a file that grew since is read whole or found too big.
    // One byte past the size found tells which.
    const uint64_t limit = cap < UINT64_MAX ? cap + 1 : cap;  // a byte past the cap tells "too big"
    uint64_t capacity = out->file_size + 1;
    uint8_t* bytes = (uint8_t*)malloc(capacity);
    uint64_t got = 0;
    while (bytes) {
        int64_t n = read_at(fd, bytes + got, capacity - got, got);
        if (n < 0) {
            out->error = errno;
            status = FILE_READ_FAILED;
            break;
        }
        got += (uint64_t)n;
        if (got < capacity) break;  // the end
        if (got > cap) {
            status = FILE_READ_TOO_BIG;
            break;
        }
        capacity = std::min(capacity * 2, limit);
        uint8_t* grown = (uint8_t*)realloc(bytes, capacity);
        if (!grown) free(bytes);
        bytes = grown;
    }
    close(fd);
    if (!bytes) {
        out->error = ENOMEM;
        return FILE_READ_FAILED;
    }
    if (status != FILE_READ_OK) {
        if (status == FILE_READ_TOO_BIG) out->file_size = got;
        free(bytes);
        return status;
    }
    out->bytes = bytes;
    out->size = got;
    return FILE_READ_OK;
}

FileReadStatus file_read_ends(const char* path, uint64_t cap, FileEnds* ends) {
    uint64_t head_capacity = ends->head_size, tail_capacity = ends->tail ? ends->tail_size : 0;
    ends->head_size = ends->tail_size = 0;
    FileReadStatus status;
    int fd = open_plain(path, cap, &status, &ends->file_size, &ends->error);
    if (fd < 0) return status;
    int64_t head = read_at(fd, ends->head, head_capacity, 0);
    int64_t tail = 0;
    if (head >= 0 && tail_capacity && ends->file_size >= tail_capacity)
        tail = read_at(fd, ends->tail, tail_capacity, ends->file_size - tail_capacity);
    if (head < 0 || tail < 0) {
        ends->error = errno;
        status = FILE_READ_FAILED;
    } else {
        ends->head_size = (uint64_t)head;
        ends->tail_size = (uint64_t)tail;
    }
    close(fd);
    return status;
}

// ---- listing ----

void FolderNames::free() {
    for (char* name : names) ::free(name);
    names.free();
}

bool folder_list(const char* folder, bool (*keep)(const char* name), FolderNames* out) {
    *out = FolderNames{};
    DIR* dir = folder ? opendir(folder) : nullptr;
    if (!dir) return false;
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (keep && !keep(name)) continue;
        char* copy = strdup(name);
        if (copy) out->names.push(copy);
    }
    closedir(dir);
    std::sort(out->names.begin(), out->names.end(), [](const char* a, const char* b) { return strcmp(a, b) < 0; });
    return true;
}
