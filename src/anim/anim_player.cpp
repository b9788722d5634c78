// Animation playback (being filled in).
#include "anim/anim.h"

const char* const anim_state_names[ANIM_STATE_NAME_COUNT] = {nullptr, "idle", "move", "hurt", "attack", "dead"};

bool anim_has_clip(const AnimPlayer*, const char*) { return false; }
void anim_play(AnimPlayer*, const char*, bool) {}
void anim_update(AnimPlayer*, float) {}
float anim_clip_length(const AnimClip*) { return 0; }
bool anim_finished(const AnimPlayer*) { return false; }
const AnimFrame* anim_current_frame(const AnimPlayer*) { return nullptr; }
String clip_name_for(int32_t, int32_t, int32_t) { return String{}; }
