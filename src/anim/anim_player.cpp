// Animation playback: one player per sprite steps through the frames of a named clip.
// The frame is chosen from the time before each advance, so what is drawn runs one step
// behind the clock; that keeps frame 0 on screen for the first step after a switch.
#include <cassert>
#include <cmath>

#include "anim/anim.h"
#include "render/text.h"

// ---- constants ----

const char* const anim_state_names[ANIM_STATE_NAME_COUNT] = {
    nullptr,   // no state: no clip name
    "idle",
    "move",
    "hurt",
    "attack",
    "dead",
};

// A normal step wraps a looping clip at most once; past this many whole lengths (a huge dt,
// or a length so small that time - length rounds back to time) the rest goes through fmodf.
enum { ANIM_WRAP_STEPS = 16 };

// ---- public ----

bool anim_has_clip(const AnimPlayer* player, const char* name) {
    assert(name);
    if (!player->group || !name) return false;
    return player->group->find(name) != nullptr;
}

void anim_play(AnimPlayer* player, const char* name, bool restart) {
    assert(name);
    if (!player->group || !name) return;
    AnimClip* clip = player->group->find(name);
    if (!clip) return;  // unknown name: the old clip plays on
    anim_play_clip(player, clip, restart);
}

void anim_play_clip(AnimPlayer* player, AnimClip* clip, bool restart) {
    if (clip == player->clip && !restart) return;
    player->clip = clip;
    player->frame = 0;
    player->time = 0.0f;
}

float anim_clip_length(const AnimClip* clip) {
    float length = 0.0f;
    for (u64 i = 0; i < clip->frames.count; i++) length += clip->frames.items[i].duration;
    return length;
}

void anim_update(AnimPlayer* player, float dt) {
    AnimClip* clip = player->clip;
    assert(clip);
    if (!clip) return;
    if (!clip->loop && player->frame >= clip->frames.count) return;

    // First frame whose end reaches the current time; a boundary belongs to the earlier
    // frame. Past the end of a one-shot clip nothing matches and the last frame stays.
    float sum = 0.0f;
    for (u64 i = 0; i < clip->frames.count; i++) {
        sum += clip->frames.items[i].duration;
        if (sum >= player->time) {
            player->frame = (uint32_t)i;
            break;
        }
    }

    player->time += dt;

    if (clip->loop) {
        float length = anim_clip_length(clip);
        if (length > 0.0f) {
            for (int wraps = 0; player->time >= length; wraps++) {
                if (wraps == ANIM_WRAP_STEPS) {
                    player->time = fmodf(player->time, length);
                    break;
                }
                player->time -= length;
            }
        }
    }
}

bool anim_finished(const AnimPlayer* player) {
    if (!player->clip || player->clip->loop) return false;
    return player->time >= anim_clip_length(player->clip);
}

const AnimFrame* anim_current_frame(const AnimPlayer* player) {
    if (!player->clip || player->frame >= player->clip->frames.count) return nullptr;
    return &player->clip->frames.items[player->frame];
}

String clip_name_for(int32_t category, int32_t growth_stage, int32_t state) {
    String name = {};
    if (category == ANIM_PLANT_CATEGORY) string_format(&name, "phase%d_", (int)growth_stage);
    if (state > 0 && state < ANIM_STATE_NAME_COUNT) name.append(anim_state_names[state]);
    return name;
}
