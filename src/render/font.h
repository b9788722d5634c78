// TrueType font atlases.
#pragma once

#include <cstdint>

struct TrueTypeFont__Type;

// Builds a font from file bytes; takes ownership of a disk image (from_pack false), never of
// pack bytes. `config` is a FontConfig or null for the default sizes.
TrueTypeFont__Type* font_create(const uint8_t* bytes, uint64_t size, bool from_pack, const void* config);
void font_destroy(TrueTypeFont__Type* font);
