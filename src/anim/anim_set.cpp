// Animation-set parser (being filled in).
#include "anim/anim.h"

AnimGroup* parse_anim_group(const char*, uint64_t) { return (AnimGroup*)mem_alloc_zeroed(sizeof(AnimGroup)); }
void anim_group_destroy(AnimGroup* group) { free(group); }
const char* next_token(const char**) { return ""; }
