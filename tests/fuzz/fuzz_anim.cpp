// Any byte sequence handed to the animation-set parser gives a group without a read or write
// outside a buffer; every clip is then played for a few steps to prove the frame index it
// chooses stays inside the clip, whatever durations the text held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/anim.h"
#include "core/step.h"
#include "fuzz/fuzz_targets.h"

int fuzz_anim_one(const uint8_t* data, size_t size) {
    // An exact-size copy: the parser must not rely on a terminator after the data.
    char* text = (char*)malloc(size ? size : 1);
    memcpy(text, data, size);
    AnimGroup* group = parse_anim_group(text, size);
    free(text);

    for (u64 i = 0; i < group->capacity; i++) {
        if (!group->slots || !group->occupied(i)) continue;
        const String& name = group->slots[i].key;
        // A name is the rest of one cut line: never empty, never longer than the line buffer,
        // never holding a line end.
        if (name.length == 0 || name.length >= ANIM_LINE_BYTES || strpbrk(name.c_str(), "\r\n")) abort();
        if (group->find(name.c_str()) == nullptr) abort();

        AnimPlayer player = {group, nullptr, 0, 0.0f};
        anim_play(&player, name.c_str(), true);
        AnimClip* clip = player.clip;
        for (int step = 0; step < 8; step++) {
            anim_update(&player, step < 4 ? STEP_SECONDS : 3.7f);
            if (clip->frames.count > 0 && player.frame >= clip->frames.count) abort();
            const AnimFrame* frame = anim_current_frame(&player);
            if (frame && frame != &clip->frames.items[player.frame]) abort();
            (void)anim_finished(&player);
        }
    }
    anim_group_destroy(group);
    return 0;
}

VW_FUZZ_ENTRY_POINT(fuzz_anim_one)
