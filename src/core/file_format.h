// The frame every file of the game's own shares: its magic, its format version (a
// little-endian u32), the format's body, and last a checksum of every byte before it. Each
// format (best.dat, settings.dat, run.sav, the replays) describes itself in one FileFormat and
// writes and checks its frame here; what the body holds, and the words for a bad file, stay
// the format's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_stream.h"

// Which checksum closes the file; its bytes are little-endian.
enum FileChecksum : int32_t {
    FILE_SUM_FNV1A_32,        // 4 bytes: 32-bit FNV-1a (best.dat, settings.dat)
    FILE_SUM_FNV1A_64_SHORT,  // 8 bytes: FNV-1a from FNV1A_SHORT_BASIS (core/hash.h; run.sav, replays)
};

struct FileFormat {
    const char* magic;        // its first bytes
    uint32_t magic_bytes;
    uint32_t version;         // the version written, and the newest read
    uint32_t oldest_version;  // the oldest read
    FileChecksum checksum;
};

enum FileCheck : int32_t {
    FILE_CHECK_OK,
    FILE_CHECK_FOREIGN,  // not this format: another magic, or too short for a magic and a checksum
    FILE_CHECK_OLDER,    // a version older than oldest_version
    FILE_CHECK_NEWER,    // a version newer than version
    FILE_CHECK_DAMAGED,  // the checksum does not match
    FILE_CHECK_SHORT,    // sound, but no room for a version between the magic and the checksum
};

// ---- writing ----

void file_head_write(ByteWriter* out, const FileFormat& format);  // the magic and the version
void file_seal_write(ByteWriter* out, const FileFormat& format);  // the checksum of every byte so far

// ---- reading ----

uint32_t file_seal_bytes(const FileFormat& format);  // the checksum's size
// The magic and the version of a file's first `size` bytes (a listing may have only those).
FileCheck file_head_check(const uint8_t* data, size_t size, const FileFormat& format, uint32_t* version);
bool file_seal_check(const uint8_t* data, size_t size, const FileFormat& format);  // the checksum at the end
// The whole frame: the magic, then the version (a version out of range is said before a bad
// checksum: another game's file may be sealed another way), then the checksum. *version is
// set as far as it was read (0 otherwise); the body lies between the version and the checksum.
FileCheck file_check(const uint8_t* data, size_t size, const FileFormat& format, uint32_t* version);
