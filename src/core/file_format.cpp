// The magic, version and checksum around each of the game's own file formats.
#include "core/file_format.h"

#include <cstring>

#include "core/bytes.h"
#include "core/hash.h"

// ---- internal helpers ----

static uint64_t checksum_of(const FileFormat& format, const uint8_t* data, size_t size) {
    if (format.checksum == FILE_SUM_FNV1A_32) return fnv1a_bytes_32(FNV1A_32_BASIS, data, size);
    return fnv1a_bytes(FNV1A_SHORT_BASIS, data, size);
}

// ---- writing ----

void file_head_write(ByteWriter* out, const FileFormat& format) {
    out->put(format.magic, format.magic_bytes);
    out->u32(format.version);
}

// Call it last: it sums the whole buffer from its first byte, and file_seal_check takes the file's
// final bytes as the checksum, so bytes put after it would be read as the sum.
void file_seal_write(ByteWriter* out, const FileFormat& format) {
    uint64_t sum = checksum_of(format, out->bytes.items, out->bytes.count);
    if (format.checksum == FILE_SUM_FNV1A_32) out->u32((uint32_t)sum);
    else out->u64(sum);
}

// ---- reading ----

uint32_t file_seal_bytes(const FileFormat& format) { return format.checksum == FILE_SUM_FNV1A_32 ? 4 : 8; }

FileCheck file_head_check(const uint8_t* data, size_t size, const FileFormat& format, uint32_t* version) {
    *version = 0;
    // The size test comes first so that memcmp never reads past a short file.
    if (size < format.magic_bytes || memcmp(data, format.magic, format.magic_bytes) != 0) return FILE_CHECK_FOREIGN;
    if (size < format.magic_bytes + 4) return FILE_CHECK_SHORT;
    *version = bytes_get_u32(data + format.magic_bytes);
    if (*version < format.oldest_version) return FILE_CHECK_OLDER;
    if (*version > format.version) return FILE_CHECK_NEWER;
    return FILE_CHECK_OK;
}

bool file_seal_check(const uint8_t* data, size_t size, const FileFormat& format) {
    uint32_t seal = file_seal_bytes(format);
    if (size < seal) return false;
    uint64_t sum = bytes_get_u32(data + size - seal);
    if (seal == 8) sum = bytes_get_u64(data + size - seal);
    return checksum_of(format, data, size - seal) == sum;
}

FileCheck file_check(const uint8_t* data, size_t size, const FileFormat& format, uint32_t* version) {
    *version = 0;
    uint32_t seal = file_seal_bytes(format);
    // This also keeps size - seal below from wrapping round.
    if (size < format.magic_bytes + seal) return FILE_CHECK_FOREIGN;
    // The head is checked without the checksum, so those bytes are never read as a version: a
    // 4-byte magic and a 4-byte checksum with nothing between leave size 4, which is under 8 and
    // gives SHORT.
    FileCheck head = file_head_check(data, size - seal, format, version);
    // SHORT goes on to the checksum, so a file cut off inside its version is told as DAMAGED
    // unless its last bytes still match.
    if (head == FILE_CHECK_FOREIGN || head == FILE_CHECK_OLDER || head == FILE_CHECK_NEWER) return head;
    if (!file_seal_check(data, size, format)) return FILE_CHECK_DAMAGED;
    return head;  // OK, or SHORT: sealed, but with no version
}
