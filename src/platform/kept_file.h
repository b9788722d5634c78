// Files the player keeps (state.dat, best.dat, and any later save, replay or settings file)
// are all written here, one way: a temporary beside the file, written whole and fsynced,
// renamed over the old one, then the folder fsynced. A crash or a full disk at any point
// leaves either the old file or the new one, never half of one.
//
// A write can be made at once (shut-down, tools) or handed to one writer thread, so that the
// fsync, which can take tens of milliseconds on a busy disk, never lands inside a frame. The
// thread copies the bytes, writes in the order it was handed them, and drops a queued write
// when a newer one for the same path arrives. Both kinds are called from the main thread only.
#pragma once

#include <cstdint>

enum KeptFileResult : int32_t {
    KEPT_FILE_WRITTEN,       // the new bytes are in place
    KEPT_FILE_OPEN_FAILED,   // the temporary could not be made: nothing was touched
    KEPT_FILE_WRITE_FAILED,  // writing, fsync or the rename failed: the old file is as it was
};

struct KeptFileCounts {
    uint64_t written;    // writes that reached their file, of both kinds
    uint64_t failed;     // writes that did not (each printed its caller's line, if it gave one)
    uint64_t coalesced;  // queued writes dropped for a newer one of the same path
};

// ---- writing ----

// Writes `size` bytes to `path` now. On failure prints `fail_line` (a printf format with one
// %s, given the path; null prints nothing) and leaves any old file whole. A write of the same
// path still queued for the thread is dropped first: this one is newer.
KeptFileResult kept_file_write(const char* path, const void* bytes, uint64_t size, const char* fail_line);
// The same, done by the writer thread (started by the first call). Returns at once; the path,
// the bytes and the line are copied, so the caller's buffers may change right away.
void kept_file_write_async(const char* path, const void* bytes, uint64_t size, const char* fail_line);
// Removes `path` in the writer thread's order: after every write queued before it, and a
// queued write of the same path is dropped (the file is to go). A file already gone counts as
// removed; a failure prints `fail_line` as a write's would.
void kept_file_remove_async(const char* path, const char* fail_line);
// Waits until every queued write has landed or failed, then ends the thread (the next
// asynchronous write starts it again). Shut-down calls it so nothing queued is lost at exit.
void kept_file_flush();

KeptFileCounts kept_file_counts();  // since start-up
