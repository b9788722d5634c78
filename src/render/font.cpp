// TrueType font atlases (filled in with the text system).
#include "render/font.h"

#include <cstdlib>

TrueTypeFont__Type* font_create(const uint8_t* bytes, uint64_t, bool from_pack, const void*) {
    if (!from_pack) free((void*)bytes);
    return nullptr;
}

void font_destroy(TrueTypeFont__Type*) {}
