// Animation-set parser: the file format's statements, its edge cases and its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim/anim.h"

namespace {

// Animation-set texts go through parse_anim_group, and the resulting map of clips is compared with
// expected lists. A table row supplies the text, parse hands it over, and entries flattens the
// occupied map slots into sorted ClipSummary values, so neither slot order nor repeated names
// disturb the comparison. Other tests look at the printed reports, lookup by name, the tokenizer
// and the destruction of empty groups. Unknown lines are printed to stdout, so tests that feed
// them capture the output around the parse, and a test that parses a group also destroys it.
struct ClipSummary {
    std::string name;
    int loop;
    std::vector<std::vector<float>> frames;  // x, y, w, h, duration; then the cut, when there is one
    // Entries with the same name are ordered by frame count alone. Repeated names in one table row
    // therefore need different counts, as the three idle clips with 0, 1 and 2 frames have; with
    // equal counts their order after sorting would be unspecified.
    bool operator<(const ClipSummary& o) const { return name < o.name || (name == o.name && frames.size() < o.frames.size()); }
    // Numbers must match exactly, and so must the length of each frame row: nine numbers with a
    // cut never equal five without one.
    bool operator==(const ClipSummary& o) const { return name == o.name && loop == o.loop && frames == o.frames; }
};

// GoogleTest finds this function through the argument's namespace and uses it in failure messages.
// It indexes five numbers per frame, so a frame row may not be shorter; the cut is not printed.
void PrintTo(const ClipSummary& c, std::ostream* os) {
    *os << "{'" << c.name << "' loop " << c.loop << " frames";
    for (auto& f : c.frames) *os << " (" << f[0] << "," << f[1] << "," << f[2] << "," << f[3] << "," << f[4] << ")";
    *os << "}";
}

// Parses from an exact-size heap copy, so reading one byte past the data trips ASan.
AnimGroup* parse(const std::string& text) {
    // An empty text makes an empty vector, whose data() may be null, so the parser has to accept a
    // null pointer with size 0.
    std::vector<char> bytes(text.begin(), text.end());
    return parse_anim_group(bytes.data(), bytes.size());
}

// Every entry of the group, duplicates included, in a stable order.
std::vector<ClipSummary> entries(const AnimGroup* group) {
    std::vector<ClipSummary> out;
    for (u64 i = 0; i < group->capacity; i++) {
        // A group that received no clip may have no slot array, so the pointer is tested before a
        // slot is asked about.
        if (!group->slots || !group->occupied(i)) continue;
        const MapSlot<String, AnimClip>& slot = group->slots[i];
        ClipSummary c{slot.key.c_str(), slot.value.loop, {}};
        // The cast only serves the loop over the frames; nothing is modified through it.
        for (const AnimFrame& f : const_cast<AnimClip&>(slot.value).frames) {
            c.frames.push_back({f.x, f.y, f.w, f.h, f.duration});
            // The cut is added only when one of its edges is non-zero, which lets rows without a
            // painted part stay at five numbers.
            if (f.cut.left != 0 || f.cut.top != 0 || f.cut.right != 0 || f.cut.bottom != 0)
                c.frames.back().insert(c.frames.back().end(), {f.cut.left, f.cut.top, f.cut.right, f.cut.bottom});
        }
        out.push_back(c);
    }
    // Map order depends on hashing, so it is replaced by an order the table can predict.
    std::sort(out.begin(), out.end());
    return out;
}

struct ParseCase {
    const char* label;
    std::string text;
    std::vector<ClipSummary> expected;
};

const std::string basic = "BEGINANIM\nNAME idle\nLOOP\nCLIP 0 0 32 32 0.1\nCLIP 32 0 32 32 0.2\nENDANIM\n";
// Shared by the rows that change only line ends or blanks, which must all give this same clip.
const ClipSummary basic_idle = {"idle", 1, {{0, 0, 32, 32, 0.1f}, {32, 0, 32, 32, 0.2f}}};

std::string crlf(std::string text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A painted part is given as x, y, w, h in sheet pixels and stored as distances from the frame's
// edges: part 12 25 20 30 in frame 10 20 30 40 leaves 2 left, 5 above, 40 - 32 = 8 right and 60 -
// 55 = 5 below. A misfit word still uses up its place, so abc gives width 0 and 3x gives height 3.
// In the over-long line the first ENDANIM lies beyond the cut, so the clip stays open for the next
// CLIP. The longest name is the line buffer less its NUL and the five characters of "NAME ".
std::vector<ParseCase> parse_cases() {
    return {
        {"empty file", "", {}},
        {"blank lines only", "\n \t\r\n\v\f  \n", {}},
        {"one looping clip", basic, {basic_idle}},
        {"CRLF line ends", crlf(basic), {basic_idle}},
        {"bare CR line ends", "BEGINANIM\rNAME idle\rLOOP\rCLIP 0 0 32 32 0.1\rCLIP 32 0 32 32 0.2\rENDANIM", {basic_idle}},
        {"indentation and tabs", "  BEGINANIM\n\t\tNAME idle\n  LOOP   \n\tCLIP\t0 0\t32 32 0.1\n   CLIP 32 0 32 32 0.2 \nENDANIM",
         {basic_idle}},
        {"no newline after the last line", "BEGINANIM\nNAME a\nENDANIM", {{"a", 0, {}}}},
        {"NAME keeps inner and trailing blanks", "BEGINANIM\nNAME   big  tar \t blob  \nENDANIM\n", {{"big  tar \t blob  ", 0, {}}}},
        {"CLIP with two numbers", "BEGINANIM\nNAME a\nCLIP 10 20\nENDANIM\n", {{"a", 0, {{10, 20, 0, 0, 0}}}}},
        {"CLIP numbers stop at the first misfit", "BEGINANIM\nNAME a\nCLIP 1.5e1 -2 abc 3x .25 99 100\nENDANIM\n",
         {{"a", 0, {{15, -2, 0, 3, 0.25f}}}}},
        {"a painted part becomes the cut from each edge", "BEGINANIM\nNAME a\nCLIP 10 20 30 40 0.1 12 25 20 30\nENDANIM\n",
         {{"a", 0, {{10, 20, 30, 40, 0.1f, 2, 5, 8, 5}}}}},
        {"a clear frame's part has no size", "BEGINANIM\nNAME a\nCLIP 0 0 8 8 0.1 3 3 0 0\nENDANIM\n",
         {{"a", 0, {{0, 0, 8, 8, 0.1f, 3, 3, 5, 5}}}}},
        {"a part outside the frame, cut short or with a misfit word is ignored",
         "BEGINANIM\nNAME a\nCLIP 0 0 8 8 0.1 4 4 8 8\nCLIP 0 0 8 8 0.1 1 1 4\nCLIP 0 0 8 8 0.1 1 1 4 4x\nCLIP 0 0 8 8 0.1 -1 0 4 4\nENDANIM\n",
         {{"a", 0, {{0, 0, 8, 8, 0.1f}, {0, 0, 8, 8, 0.1f}, {0, 0, 8, 8, 0.1f}, {0, 0, 8, 8, 0.1f}}}}},
        {"hex, inf and nan are no numbers", "BEGINANIM\nNAME a\nCLIP 0x10 inf nan +7. 2e\nENDANIM\n",
         {{"a", 0, {{0, 0, 0, 7, 2}}}}},
        {"words that begin with a keyword are not keywords",
         "BEGINANIM\nNAME a\nCLIPX 1 2 3 4 5\nENDANIMX\nNAMEX b\nLOOPY\nCLIP 1 1 1 1 1\nENDANIM\n", {{"a", 0, {{1, 1, 1, 1, 1}}}}},
        {"keywords are case-sensitive", "beginanim\nBEGINANIM\nname x\nNAME a\nloop\nENDANIM\n", {{"a", 0, {}}}},
        {"clips without NAME inherit the previous name",
         "BEGINANIM\nNAME idle\nCLIP 1 1 1 1 1\nENDANIM\nBEGINANIM\nCLIP 2 2 2 2 2\nCLIP 3 3 3 3 3\nENDANIM\nBEGINANIM\nLOOP\nENDANIM\n",
         {{"idle", 1, {}}, {"idle", 0, {{1, 1, 1, 1, 1}}}, {"idle", 0, {{2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}}}}},
        {"unterminated last clip is dropped",
         "BEGINANIM\nNAME done\nCLIP 1 1 1 1 1\nENDANIM\nBEGINANIM\nNAME open\nCLIP 2 2 2 2 2\n", {{"done", 0, {{1, 1, 1, 1, 1}}}}},
        {"LOOP after the CLIP lines", "BEGINANIM\nNAME a\nCLIP 1 1 1 1 1\nLOOP extra words\nENDANIM\n", {{"a", 1, {{1, 1, 1, 1, 1}}}}},
        {"a new clip starts one-shot and empty", basic + "BEGINANIM\nNAME b\nENDANIM\n", {basic_idle, {"b", 0, {}}}},
        {"BEGINANIM inside a clip is only reported",
         "BEGINANIM\nNAME a\nCLIP 1 1 1 1 1\nBEGINANIM\nCLIP 2 2 2 2 2\nENDANIM\n", {{"a", 0, {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}}}}},
        {"rest of a BEGINANIM line is ignored", "BEGINANIM NAME x\nNAME a\nENDANIM\n", {{"a", 0, {}}}},
        {"first clip without a NAME is skipped", "BEGINANIM\nCLIP 1 1 1 1 1\nENDANIM\nBEGINANIM\nNAME b\nENDANIM\n", {{"b", 0, {}}}},
        {"text ends at the first NUL byte", std::string("BEGINANIM\nNAME a\nENDANIM\n") + '\0' + "BEGINANIM\nNAME b\nENDANIM\n",
         {{"a", 0, {}}}},
        {"over-long line is cut and its rest dropped",
         "BEGINANIM\nNAME a\nCLIP 1 1 1 1 1" + std::string(1100, ' ') + "ENDANIM\nCLIP 2 2 2 2 2\nENDANIM\n",
         {{"a", 0, {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}}}}},
        {"over-long NAME is cut to the line buffer", "BEGINANIM\nNAME " + std::string(1500, 'x') + "\nENDANIM\n",
         {{std::string(ANIM_LINE_BYTES - 1 - 5, 'x'), 0, {}}}},
    };
}

TEST(AnimSet, ParsesTableOfTexts) {
    for (const ParseCase& c : parse_cases()) {
        SCOPED_TRACE(c.label);
        testing::internal::CaptureStdout();  // unknown lines are reported; keep the log quiet
        AnimGroup* group = parse(c.text);
        testing::internal::GetCapturedStdout();
        // Even an empty text yields a group, not null.
        ASSERT_NE(group, nullptr);
        std::vector<ClipSummary> expected = c.expected;
        // The table lists clips in any order, so they get the same sort as the parsed entries.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(group), expected);
        anim_group_destroy(group);
    }
}

TEST(AnimSet, ReportsUnknownIdentifiersInsideAndOutsideClips) {
    testing::internal::CaptureStdout();
    AnimGroup* group = parse("FRAME 1\nBEGINANIM\nNAME a\nCLIPS 2\nENDANIM\nENDANIMX\n");
    std::string log = testing::internal::GetCapturedStdout();
    // Only the first word of an unknown line is reported, and the wording tells whether a clip was
    // open at that point.
    EXPECT_EQ(log,
              "Unknown identifier when parsing animation set: 'FRAME'\n"
              "Unknown identifier when parsing animation: 'CLIPS'\n"
              "Unknown identifier when parsing animation set: 'ENDANIMX'\n");
    // An unknown line inside a clip does not spoil it: the clip is still stored at its ENDANIM.
    EXPECT_NE(group->find("a"), nullptr);
    anim_group_destroy(group);
}

TEST(AnimSet, ClipsAreLookedUpByName) {
    AnimGroup* group = parse(basic + "BEGINANIM\nNAME phase1_idle\nCLIP 5 6 7 8 0.5\nENDANIM\n");
    AnimClip* idle = group->find("idle");
    AnimClip* phase = group->find("phase1_idle");
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(idle->frames.count, 2u);
    EXPECT_EQ(phase->frames[0].w, 7.0f);
    // Keys match byte for byte. NAME keeps trailing blanks, so this would be a different clip.
    EXPECT_EQ(group->find("idle "), nullptr);
    EXPECT_EQ(group->find("move"), nullptr);
    anim_group_destroy(group);
}

TEST(AnimSet, NextTokenSplitsWordsAndCutsLongOnes) {
    std::string text = "  one\ttwo \r\n" + std::string(2000, 'a') + " b  ";
    const char* cursor = text.c_str();
    EXPECT_STREQ(next_token(&cursor), "one");
    EXPECT_STREQ(next_token(&cursor), "two");
    // One byte of the token buffer is kept for the terminating NUL.
    EXPECT_EQ(std::string(next_token(&cursor)), std::string(ANIM_TOKEN_BYTES - 1, 'a'));
    EXPECT_STREQ(next_token(&cursor), "b");  // the cursor went past the whole long word
    // At the end of the text the result is an empty string, not null, and asking again is allowed.
    EXPECT_STREQ(next_token(&cursor), "");
    EXPECT_STREQ(next_token(&cursor), "");
    // The repeated calls leave the cursor on the NUL and do not step past it.
    EXPECT_EQ(*cursor, '\0');
}

TEST(AnimSet, DestroyAcceptsNullAndEmptyGroups) {
    anim_group_destroy(nullptr);
    // With no input the group holds no clips, and destroying it must cope with that.
    anim_group_destroy(parse_anim_group(nullptr, 0));
}

}  // namespace
