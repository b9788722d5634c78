// Animation-set parser: turns the bytes of an ".anm" file into a clip table.
// The text is read line by line into a fixed 1024-byte buffer and split into words with
// next_token; a line of 1024 characters or more is cut to the buffer and the rest of it is
// dropped, so no input can write past a buffer. Unknown lines are reported and skipped.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/anim.h"
#include "assets/assets.h"
#include "core/process.h"

// ---- state ----

static char anim_token[ANIM_TOKEN_BYTES];  // next_token's result, reused by every call

// ---- helpers ----

static bool anim_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static const char* skip_spaces(const char* p) {
    while (anim_is_space(*p)) p++;
    return p;
}

// Copies one line (after the leading whitespace) into line[ANIM_LINE_BYTES] and returns the
// position after it. Lines end at LF, CR or the end of the text; a CRLF end leaves the LF,
// which the next call skips as whitespace.
static const char* read_line(const char* p, char* line) {
    p = skip_spaces(p);
    size_t n = 0;
    while (*p && *p != '\n' && *p != '\r') {
        if (n < ANIM_LINE_BYTES - 1) line[n++] = *p;
        p++;
    }
    line[n] = 0;
    return p;
}

// Length of the longest prefix of text that is a decimal number: optional sign, digits with
// an optional point, optional exponent. 0 when the text does not start with one. Hex,
// "inf" and "nan", which strtod would take, are no numbers here.
static size_t decimal_prefix(const char* text) {
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') i++;
    size_t digits = 0;
    while (text[i] >= '0' && text[i] <= '9') i++, digits++;
    if (text[i] == '.') {
        i++;
        while (text[i] >= '0' && text[i] <= '9') i++, digits++;
    }
    if (digits == 0) return 0;
    if (text[i] == 'e' || text[i] == 'E') {
        size_t j = i + 1;
        if (text[j] == '+' || text[j] == '-') j++;
        if (text[j] >= '0' && text[j] <= '9') {
            while (text[j] >= '0' && text[j] <= '9') j++;
            i = j;
        }
    }
    return i;
}

// The token's leading number as a 32-bit float; 0 for no number. The token buffer holds at
// most 1023 characters, so the prefix always fits the local copy.
static float token_to_float(const char* token) {
    char number[ANIM_TOKEN_BYTES];
    size_t n = decimal_prefix(token);
    if (n == 0) return 0.0f;
    memcpy(number, token, n);
    number[n] = 0;
    return (float)strtod(number, nullptr);
}

// The frame's painted part, when the rest of its CLIP line is four whole numbers giving a
// rectangle inside the frame (x, y, w, h), as the cut from each edge. Anything else there is
// ignored, as words after a frame's five always were: the whole frame is drawn.
static Insets painted_part_cut(const AnimFrame* frame, const char** cursor) {
    float part[4];
    for (float& value : part) {
        const char* token = next_token(cursor);
        size_t n = decimal_prefix(token);
        if (n == 0 || token[n] != 0) return Insets{0, 0, 0, 0};
        value = token_to_float(token);
    }
    float left = part[0] - frame->x, top = part[1] - frame->y;
    float right = frame->x + frame->w - (part[0] + part[2]), bottom = frame->y + frame->h - (part[1] + part[3]);
    bool inside = part[2] >= 0 && part[3] >= 0 && left >= 0 && top >= 0 && right >= 0 && bottom >= 0;
    return inside ? Insets{left, top, right, bottom} : Insets{0, 0, 0, 0};
}

// Files the working clip under name with its own copy of the frames.
static void group_insert_clip(AnimGroup* group, const char* name, const AnimClip* working) {
    AnimClip clip = {};
    clip.loop = working->loop;
    clip.frames.append_many(working->frames.items, working->frames.count);
    group->insert(name, clip);
}

// ---- public ----

const char* next_token(const char** cursor) {
    const char* p = skip_spaces(*cursor);
    size_t n = 0;
    while (*p && !anim_is_space(*p)) {
        if (n < ANIM_TOKEN_BYTES - 1) anim_token[n++] = *p;
        p++;
    }
    anim_token[n] = 0;
    *cursor = p;
    return anim_token;
}

AnimGroup* parse_anim_group(const char* data, uint64_t size) {
    AnimGroup* group = (AnimGroup*)calloc(1, sizeof(AnimGroup));
    if (!group) fatal_error("Failed to allocate animation group!");
    // The copy ends in a NUL whatever the bytes hold: the text stops at the first NUL or at
    // the end of the data, and every scan below stops there.
    char* text = size < SIZE_MAX ? (char*)calloc(1, (size_t)size + 1) : nullptr;
    if (!text) fatal_error("Failed to allocate animation group buffer!");
    if (size > 0) memcpy(text, data, (size_t)size);

    char line[ANIM_LINE_BYTES];
    char name[ANIM_LINE_BYTES] = {};  // kept across clips: a clip without NAME takes the last one
    bool in_clip = false;
    AnimClip working = {};  // frames reused from clip to clip, freed at the end

    const char* p = text;
    while (*(p = skip_spaces(p))) {
        p = read_line(p, line);
        const char* cursor = line;
        const char* keyword = next_token(&cursor);

        if (!in_clip) {
            if (strcmp(keyword, "BEGINANIM") == 0) {
                in_clip = true;
                working.loop = 0;
                working.frames.count = 0;
            } else {
                printf("Unknown identifier when parsing animation set: '%s'\n", keyword);
            }
        } else if (strcmp(keyword, "ENDANIM") == 0) {
            in_clip = false;
            if (name[0]) {
                group_insert_clip(group, name, &working);
            } else {
                // Nothing to file it under: the set's first clip came without a NAME line.
                printf("Animation without a name skipped when parsing animation set\n");
            }
        } else if (strcmp(keyword, "NAME") == 0) {
            // The rest of the line, leading blanks removed, inner and trailing ones kept.
            // Both buffers are ANIM_LINE_BYTES, so the rest of a line always fits.
            const char* rest = skip_spaces(cursor);
            memmove(name, rest, strlen(rest) + 1);
        } else if (strcmp(keyword, "LOOP") == 0) {
            working.loop = 1;
        } else if (strcmp(keyword, "CLIP") == 0) {
            AnimFrame frame;
            float* fields[5] = {&frame.x, &frame.y, &frame.w, &frame.h, &frame.duration};
            for (float* field : fields) *field = token_to_float(next_token(&cursor));
            frame.cut = painted_part_cut(&frame, &cursor);
            working.frames.push(frame);
        } else {
            printf("Unknown identifier when parsing animation: '%s'\n", keyword);
        }
    }
    // A clip still open here had no ENDANIM: it is dropped without a word.
    working.frames.free();
    free(text);
    return group;
}

void anim_group_destroy(AnimGroup* group) {
    if (!group) return;
    for (u64 i = 0; i < group->capacity; i++)
        if (group->slots && group->occupied(i)) group->slots[i].value.frames.free();
    group->free();
    free(group);
}

// ---- loader ----

template <> Asset<AnimGroup*>::~Asset() { anim_group_destroy(value); }

AnimGroup* load_anim_group(const char* name, const void*, const char* folder) {
    AnimGroup* cached = {};
    if (asset_cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "textures/", &found)) return nullptr;
    AnimGroup* group = parse_anim_group((const char*)found.bytes, found.size);
    free(found.owned);
    return asset_finish(name, &found, group);
}
