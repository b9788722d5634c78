// Reading the files the game keeps and listing their folders: plain POSIX, no SDL, so a
// headless program reads a replay or a saved run as the game does. Writing is the kept-file
// writer's (platform/kept_file.h).
//
// Every read opens non-blocking and reads only a plain file: a pipe or a device left at a
// file's name is refused at once, never waited on. A size cap is given with every read, so
// a file of the wrong kind never makes the game allocate beyond what the format allows.
#pragma once

#include <cstdint>

#include "core/containers.h"

enum FileReadStatus : int32_t {
    FILE_READ_OK,
    FILE_READ_MISSING,      // nothing at the path (nor can be: a folder on the way is a file)
    FILE_READ_NOT_FILE,     // a folder, a pipe, a device: not read
    FILE_READ_TOO_BIG,      // over the cap: not read
    FILE_READ_OPEN_FAILED,  // there, but it cannot be opened (permissions, say): `error` says why
    FILE_READ_FAILED,       // opened, but reading failed, or no memory for it
};

// A whole file's bytes.
struct FileBytes {
    uint8_t* bytes;      // the caller frees it with free(); null unless FILE_READ_OK
    uint64_t size;       // bytes read: the whole file
    uint64_t file_size;  // the file's size as found, also when it is too big
    int error;           // errno of a failed open or read (ENOMEM when out of memory); 0 otherwise
};

// A file's first and last bytes, into the caller's buffers (a listing reads thousands of files).
struct FileEnds {
    uint8_t* head;       // in: the buffer for the first bytes
    uint64_t head_size;  // in: its size; out: the bytes read (fewer for a shorter file)
    uint8_t* tail;       // in: the buffer for the last bytes (null: none wanted)
    uint64_t tail_size;  // in: its size; out: the bytes read, 0 when the file is shorter than it
    uint64_t file_size;  // out
    int error;           // out, as FileBytes's
};

// Names in a folder, each its own allocation, freed with the list.
struct FolderNames {
    Array<char*> names;  // sorted byte-wise (strcmp), without "." and ".."

    void free();
};

// ---- reading ----

// The whole file at `path` when it is at most `cap` bytes; `out` is filled on every outcome.
FileReadStatus file_read_whole(const char* path, uint64_t cap, FileBytes* out);
// The first and last bytes of a file of at most `cap` bytes, without reading what lies between.
FileReadStatus file_read_ends(const char* path, uint64_t cap, FileEnds* ends);

// ---- listing ----

// The names in `folder` that `keep` accepts (null keeps all), sorted. False, with an empty
// list, when the folder is missing or cannot be read.
bool folder_list(const char* folder, bool (*keep)(const char* name), FolderNames* out);
