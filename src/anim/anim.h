// Animation sets: named clips of frames parsed from ".anm" text files.
#pragma once

#include <cstdint>

struct AnimGroup;

AnimGroup* parse_anim_group(const char* text, uint64_t size);  // works on its own copy
void anim_group_destroy(AnimGroup* group);
