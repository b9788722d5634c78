// The PNG chunk walk that finds a "Scale" text chunk. Only the chunk framing is read (length,
// type, data, CRC); the picture itself is stb_image's to decode. Every length is checked
// against the bytes left before it is used, so a cut or forged file cannot lead a read astray.
#include "assets/png_scale.h"

#include <cstring>

static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
static const char SCALE_KEYWORD[] = "Scale";  // with its NUL, the keyword's end in a tEXt chunk
enum : uint64_t { CHUNK_FRAME_BYTES = 12, CHUNK_LENGTH_MAX = 0x7FFFFFFF };  // length, type, CRC

static uint32_t read_be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

// The PNG CRC (ISO 3309) over the chunk's type and data.
static uint32_t chunk_crc(const uint8_t* p, uint64_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint64_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
}

// The factor a Scale chunk's text names: plain decimal digits without a leading zero, 1..MAX;
// 0 for anything else.
static int32_t parse_factor(const uint8_t* text, uint64_t n) {
    if (n == 0 || n > 2 || text[0] == '0') return 0;
    int32_t value = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
    }
    return value <= PNG_SCALE_MAX ? value : 0;
}

int32_t png_scale_factor(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height) {
    if (!bytes || width <= 0 || height <= 0) return 1;
    if (size < sizeof PNG_SIGNATURE || memcmp(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0) return 1;
    uint64_t at = sizeof PNG_SIGNATURE;
    while (size - at >= CHUNK_FRAME_BYTES) {
        uint64_t length = read_be32(bytes + at);
        // a length past the file's end (or past PNG's own limit) is damage: stop walking
        if (length > CHUNK_LENGTH_MAX || length > size - at - CHUNK_FRAME_BYTES) return 1;
        const uint8_t* type = bytes + at + 4;
        const uint8_t* data = type + 4;
        if (memcmp(type, "IEND", 4) == 0) return 1;
        if (memcmp(type, "tEXt", 4) == 0 && length >= sizeof SCALE_KEYWORD &&
            memcmp(data, SCALE_KEYWORD, sizeof SCALE_KEYWORD) == 0) {
            // the first Scale chunk decides, whatever follows it
            if (chunk_crc(type, length + 4) != read_be32(data + length)) return 1;
            int32_t factor = parse_factor(data + sizeof SCALE_KEYWORD, length - sizeof SCALE_KEYWORD);
            if (factor == 0) return 1;
            if (width > PNG_SCALED_SIDE_MAX / factor || height > PNG_SCALED_SIDE_MAX / factor) return 1;
            return factor;
        }
        at += length + CHUNK_FRAME_BYTES;
    }
    return 1;
}
