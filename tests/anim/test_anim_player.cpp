// Animation playback: frame choice one step behind, wrapping, switching and clip names.
#include <gtest/gtest.h>

#include <string>

#include "anim/anim.h"
#include "core/step.h"

namespace {

// Each test parses a small animation set, points an AnimPlayer at it and drives the player through
// anim_play and anim_update, then checks the frame and time left behind. An update chooses the
// frame from the time before the step and only then moves the time on, so expectations are worked
// out from a saved earlier time. The player's clip points into the fixture's group, so the group
// must live as long as the player is used. The clip-name test at the end needs neither: it feeds
// entity fields to build_clip_name.
const float STEP = STEP_SECONDS;

class AnimPlayerTest : public testing::Test {
  protected:
    void SetUp() override {
        // The clip lengths are 0.2 s for once and loop, 0.5 s for half, 0 for zero_loop and 1e-6 s
        // for tiny; empty has no frame at all.
        const char* text =
            "BEGINANIM\nNAME once\nCLIP 0 0 8 8 0.1\nCLIP 8 0 8 8 0.1\nENDANIM\n"
            "BEGINANIM\nNAME loop\nLOOP\nCLIP 0 0 8 8 0.1\nCLIP 8 0 8 8 0.1\nENDANIM\n"
            "BEGINANIM\nNAME zero_loop\nLOOP\nCLIP 0 0 8 8 0\nCLIP 8 0 8 8 0\nENDANIM\n"
            "BEGINANIM\nNAME half\nLOOP\nCLIP 0 0 8 8 0.25\nCLIP 8 0 8 8 0.25\nENDANIM\n"
            "BEGINANIM\nNAME tiny\nLOOP\nCLIP 0 0 8 8 1e-6\nENDANIM\n"
            "BEGINANIM\nNAME empty\nENDANIM\n";
        group = parse_anim_group(text, strlen(text));
        // No clip is playing yet, so a test calls anim_play before it looks at frames.
        player = AnimPlayer{group, nullptr, 0, 0.0f};
    }
    void TearDown() override { anim_group_destroy(group); }

    AnimGroup* group;
    AnimPlayer player;
};

TEST_F(AnimPlayerTest, OneShotShowsEachFrameOneStepBehindThenHoldsTheLast) {
    anim_play(&player, "once", false);
    float before = 0.0f;
    for (int step = 0; step < 40; step++) {
        // Six steps of 1/60 s add up to about 0.1 s with float rounding, so the expected frame
        // follows from the measured time, not from the step number.
        before = player.time;
        anim_update(&player, STEP);
        // Frame 0 while the time before the step is within its 0.1 s, frame 1 after that,
        // including past the end of the clip.
        EXPECT_EQ(player.frame, before <= 0.1f ? 0u : 1u) << "step " << step << " time " << before;
        EXPECT_GT(player.time, before);  // time keeps running past the end
        // Unlike the frame, the end is judged by the time after the step.
        EXPECT_EQ(anim_finished(&player), player.time >= 0.2f);
    }
    EXPECT_TRUE(anim_finished(&player));
    EXPECT_NEAR(player.time, 40 * STEP, 1e-4);
}

TEST_F(AnimPlayerTest, LoopWrapsBelowItsLengthAndReturnsToFrameZero) {
    anim_play(&player, "loop", false);
    bool returned_to_zero = false;
    for (int step = 0; step < 60; step++) {
        float before = player.time;
        uint32_t frame_before = player.frame;
        anim_update(&player, STEP);
        EXPECT_EQ(player.frame, before <= 0.1f ? 0u : 1u) << "step " << step;
        EXPECT_LT(player.time, 0.2f);
        EXPECT_GE(player.time, 0.0f);
        EXPECT_FALSE(anim_finished(&player));
        // Without this a loop stuck on one frame could pass the checks above.
        if (frame_before == 1 && player.frame == 0) returned_to_zero = true;
    }
    EXPECT_TRUE(returned_to_zero);
}

// The first update sees exactly 0.1 and keeps frame 0; the second sees about 0.117 and moves to
// frame 1.
TEST_F(AnimPlayerTest, BoundaryBelongsToTheEarlierFrame) {
    anim_play(&player, "once", false);
    player.time = 0.1f;
    anim_update(&player, STEP);
    EXPECT_EQ(player.frame, 0u);
    anim_update(&player, STEP);
    EXPECT_EQ(player.frame, 1u);
}

TEST_F(AnimPlayerTest, LoopWrapsByWholeLengths) {
    struct Case {
        const char* clip;
        float time, dt, expected;
    } cases[] = {
        {"half", 0.0f, 1.7f, 0.2f},        // length 0.5: 1.7 -> 0.2
        {"half", 0.4f, 0.1f, 0.0f},        // landing exactly on the length wraps to 0
        {"zero_loop", 0.0f, 1.7f, 1.7f},   // a zero-length loop never wraps
        {"half", 0.0f, 1e7f, -1.0f},       // huge dt: wraps without spinning (checked below)
        {"tiny", 1000.0f, STEP, -1.0f},    // time - length rounds back to time: must not stall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        // Neighbouring rows use the same clip, which would simply continue with the last row's
        // frame if restart were false.
        anim_play(&player, c.clip, true);
        player.time = c.time;
        anim_update(&player, c.dt);
        float length = anim_clip_length(player.clip);
        // A negative expectation means that only the range below is checked.
        if (c.expected >= 0.0f) {
            EXPECT_NEAR(player.time, c.expected, 1e-5);
        }
        if (length > 0.0f) {
            EXPECT_GE(player.time, 0.0f);
            EXPECT_LT(player.time, length);
        }
    }
}

TEST_F(AnimPlayerTest, ZeroLengthLoopKeepsCountingAndShowsFrameZero) {
    anim_play(&player, "zero_loop", false);
    for (int i = 0; i < 120; i++) anim_update(&player, STEP);
    EXPECT_NEAR(player.time, 2.0f, 1e-4);
    EXPECT_EQ(player.frame, 0u);  // no running sum reaches the time after the first step
    // The time is far beyond the length of 0, yet a looping clip does not count as finished.
    EXPECT_FALSE(anim_finished(&player));
}

TEST_F(AnimPlayerTest, PlaySwitchesRestartsOrContinues) {
    anim_play(&player, "loop", false);
    ASSERT_EQ(player.clip, group->find("loop"));
    // Nine steps reach 0.15 s and frame 1, so both values differ from those of a fresh start.
    for (int i = 0; i < 9; i++) anim_update(&player, STEP);
    uint32_t frame = player.frame;
    float time = player.time;
    ASSERT_GT(time, 0.1f);

    anim_play(&player, "loop", false);  // already playing: continues
    EXPECT_EQ(player.frame, frame);
    EXPECT_EQ(player.time, time);

    anim_play(&player, "no_such_clip", true);  // unknown: nothing changes
    EXPECT_EQ(player.clip, group->find("loop"));
    EXPECT_EQ(player.frame, frame);
    EXPECT_EQ(player.time, time);

    anim_play(&player, "loop", true);  // restart
    EXPECT_EQ(player.frame, 0u);
    EXPECT_EQ(player.time, 0.0f);

    for (int i = 0; i < 9; i++) anim_update(&player, STEP);
    String once = String::from("once");
    anim_play(&player, once, false);  // another clip always starts over
    // The name can go before the checks because the player refers to the group's clip.
    once.free();
    EXPECT_EQ(player.clip, group->find("once"));
    EXPECT_EQ(player.frame, 0u);
    EXPECT_EQ(player.time, 0.0f);
}

TEST_F(AnimPlayerTest, HasClipAnswersWithoutChangingThePlayer) {
    anim_play(&player, "once", false);
    AnimPlayer copy = player;
    EXPECT_TRUE(anim_has_clip(&player, "loop"));
    EXPECT_FALSE(anim_has_clip(&player, "Loop"));
    EXPECT_FALSE(anim_has_clip(&player, "dead"));
    EXPECT_EQ(memcmp(&copy, &player, sizeof player), 0);
}

TEST_F(AnimPlayerTest, ClipWithoutFramesIsFinishedAndNeverIndexed) {
    anim_play(&player, "empty", false);
    EXPECT_EQ(anim_clip_length(player.clip), 0.0f);
    anim_update(&player, STEP);
    EXPECT_EQ(player.frame, 0u);
    // Callers must be ready for null when the clip has no frames.
    EXPECT_EQ(anim_current_frame(&player), nullptr);
    EXPECT_TRUE(anim_finished(&player));
}

TEST_F(AnimPlayerTest, CurrentFrameIsTheSourceRectangle) {
    anim_play(&player, "once", false);
    // The eighth update sees 7/60 s, about 0.117, and so picks the second frame, whose x is 8.
    for (int i = 0; i < 8; i++) anim_update(&player, STEP);
    const AnimFrame* frame = anim_current_frame(&player);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->x, 8.0f);
    EXPECT_EQ(frame->w, 8.0f);
}

// The three fields build_clip_name works from. Category 1 gets the phase prefix with its growth
// stage; the state adds the word.
struct FakeEntity {
    int32_t category, growth_stage, state;
};

TEST(AnimClipName, BuildsStageAndStateNames) {
    struct Case {
        FakeEntity entity;
        const char* expected;
    } cases[] = {
        {{1, 1, 1}, "phase1_idle"},
        {{1, 0, 4}, "phase0_attack"},
        {{1, 2, 5}, "phase2_dead"},
        {{1, 3, 0}, "phase3_"},  // no state: the prefix alone
        {{2, 7, 2}, "move"},     // growth stage only counts for plants
        {{4, 0, 3}, "hurt"},
        {{2, 0, 0}, ""},
        {{16, 0, 9}, ""},        // a state outside the table adds nothing
    };
    for (const Case& c : cases) {
        // The caller owns the returned String and has to free it.
        String name = build_clip_name(&c.entity);
        EXPECT_STREQ(name.c_str(), c.expected);
        name.free();
    }
}

}  // namespace
