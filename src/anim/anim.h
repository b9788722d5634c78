// Animation sets and playback. An ".anm" text names the clips of one sprite sheet, each a
// list of frame rectangles with durations; an AnimPlayer plays the clips of one set for one
// sprite (every entity and every particle embeds one) and is switched between clips by name.
//
// File format, one statement per line, indentation free, keywords case-sensitive:
//   BEGINANIM
//     NAME phase1_idle          (the rest of the line, inner and trailing blanks kept)
//     LOOP                      (optional, anywhere inside the clip)
//     CLIP x y w h duration     (one line per frame; pixels of the sheet, seconds)
//     CLIP x y w h duration px py pw ph   (the same, with the frame's painted part)
//   ENDANIM
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/geometry.h"

// ---- animation sets ----

struct AnimFrame {
    float x, y, w, h;  // source rectangle in the sheet, pixels from its top-left corner
    float duration;    // seconds the frame is shown
    // Clear texels at the frame's edges, cut off when drawing: the rest of the frame lands where
    // it would and the clear margin costs no fragments. All zero: the whole frame is drawn.
    Insets cut = {0, 0, 0, 0};
};

struct AnimClip {
    uint8_t loop;             // 1 repeats, 0 plays once
    Array<AnimFrame> frames;  // file order; owned by the group
};

// Clip name -> clip. Filled once by the parser and never changed afterwards, so players may
// keep pointers to its clips. Lookups: group->find("idle"); group->first() is the first clip
// in slot order. One file may file two clips under one name; which one find() returns is
// then unspecified.
struct AnimGroup : HashMap<String, AnimClip> {};

enum { ANIM_TOKEN_BYTES = 1024, ANIM_LINE_BYTES = 1024 };

AnimGroup* parse_anim_group(const char* text, uint64_t size);  // works on its own copy; never null
void anim_group_destroy(AnimGroup* group);                      // the group, its names and frames
// Skips whitespace at *cursor, copies the following word into a shared 1024-byte buffer (cut
// to 1023 characters), moves *cursor past the word and returns the buffer ("" at the end).
// The buffer is overwritten by the next call.
const char* next_token(const char** cursor);

// ---- playback ----

struct AnimPlayer {
    AnimGroup* group;  // set when the owner is spawned; the asset cache owns it
    AnimClip* clip;    // inside group, or null before the first play
    uint32_t frame;    // index into clip->frames of the frame to draw
    float time;        // seconds since the clip started (wrapped for looping clips)
};

bool anim_has_clip(const AnimPlayer* player, const char* name);  // changes nothing
// Switches to the named clip and rewinds it, unless it is already playing and restart is
// false (then it simply continues). An unknown name changes nothing.
void anim_play(AnimPlayer* player, const char* name, bool restart);
void anim_play_clip(AnimPlayer* player, AnimClip* clip, bool restart);  // the same with a clip of the set found before
// Advances by dt. The frame chosen belongs to the time before the advance (one step behind);
// looping clips wrap by whole lengths. The player's clip must be set.
void anim_update(AnimPlayer* player, float dt);
float anim_clip_length(const AnimClip* clip);  // sum of the durations in frame order; 0 without frames
bool anim_finished(const AnimPlayer* player);  // one-shot clip with time >= its length
const AnimFrame* anim_current_frame(const AnimPlayer* player);  // null without clip or frames

inline bool anim_has_clip(const AnimPlayer* player, const String& name) { return anim_has_clip(player, name.c_str()); }
inline void anim_play(AnimPlayer* player, const String& name, bool restart) { anim_play(player, name.c_str(), restart); }

// ---- clip names of entities ----

// Clip name per entity state: index 0 (no state) has none; "idle", "move", "hurt",
// "attack", "dead" follow.
enum { ANIM_STATE_NAME_COUNT = 6 };
extern const char* const anim_state_names[ANIM_STATE_NAME_COUNT];
enum : int32_t { ANIM_PLANT_CATEGORY = 1 };  // the plant bit of the entity categories

// "phase<stage>_" for plants, then the state's name: phase1_idle, phase0_attack, move.
// A state outside the table adds nothing. The caller owns the result.
String clip_name_for(int32_t category, int32_t growth_stage, int32_t state);

// Any record with category, growth_stage and state (the Entity): a template so that this
// module, which sits below the game, needs no entity header.
template <typename E>
String build_clip_name(const E* entity) {
    return clip_name_for((int32_t)entity->category, (int32_t)entity->growth_stage, (int32_t)entity->state);
}

// ---- loader (cached by name; a null folder picks the default) ----

AnimGroup* load_anim_group(const char* name, const void* options, const char* folder);  // textures/
