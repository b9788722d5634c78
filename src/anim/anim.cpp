// Animation sets (filled in with the animation system).
#include "anim/anim.h"

AnimGroup* parse_anim_group(const char*, uint64_t) { return nullptr; }
void anim_group_destroy(AnimGroup*) {}
