// Pixel-art pictures stored at their own size. The asset generator draws sprites at a low art
// resolution and enlarges them by a whole factor; rather than storing the enlargement it writes
// the small picture with a PNG text chunk, keyword "Scale", whose text is that factor in
// decimal ("4"). The texture loader uploads the small pixels and reports the enlarged size:
// with nearest sampling through normalised coordinates the drawn picture is the same.
#pragma once

#include <cstdint>

enum : int32_t {
    PNG_SCALE_MAX = 16,                 // larger factors are not pixel art this game draws
    PNG_SCALED_SIDE_MAX = 1 << 24,      // a texture's size is a float: whole numbers stay exact
};

// The factor the file's "Scale" chunk asks for, given the picture's stored size; 1 when the
// file has no such chunk, or when the chunk list is damaged before it, the chunk's CRC is
// wrong, its text is not a plain decimal 1..PNG_SCALE_MAX, or width or height times the factor
// would pass PNG_SCALED_SIDE_MAX. Never reads outside [bytes, bytes + size).
int32_t png_scale_factor(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height);
