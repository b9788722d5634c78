// The game's own animation sets, read from the loose asset tree with the real parser: every
// line is understood, every clip can be drawn, and the effect kinds the game spawns exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "anim/anim.h"
#include "support/test_support.h"

namespace {

const std::string textures = VW_SOURCE_DIR "/assets/textures/";

AnimGroup* parse_file(const std::string& path, std::string* log) {
    std::string text = read_file(path);
    testing::internal::CaptureStdout();
    AnimGroup* group = parse_anim_group(text.data(), text.size());
    *log = testing::internal::GetCapturedStdout();
    return group;
}

TEST(AnimAssets, EverySetParsesWithoutUnknownLinesAndEveryClipHasFrames) {
    // The generated tree is part of every build that runs the tests: missing is a failure.
    ASSERT_TRUE(std::filesystem::is_directory(textures)) << textures << " missing: the asset generators did not run";
    int sets = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(textures)) {
        if (entry.path().extension() != ".anm") continue;
        SCOPED_TRACE(entry.path().string());
        std::string log;
        AnimGroup* group = parse_file(entry.path().string(), &log);
        EXPECT_EQ(log, "");
        EXPECT_GT(group->count, 0u);
        for (u64 i = 0; i < group->capacity; i++)
            if (group->slots && group->occupied(i)) {
                EXPECT_GT(group->slots[i].value.frames.count, 0u) << group->slots[i].key.c_str();
            }
        anim_group_destroy(group);
        sets++;
    }
    EXPECT_GE(sets, 19) << "an animation set per entity sheet, and the particle and decal sets";
}

TEST(AnimAssets, EffectKindsTheGameSpawnsAreOneShotClips) {
    struct Set {
        const char* file;
        std::vector<const char*> kinds;
    } sets[] = {
        {"particles.anm", {"tar_explosion", "tar_blobs_small", "tar_drips", "sparkle", "smoke_small", "puff_small"}},
        {"decals.anm", {"tar_splat_small", "tar_splat_large"}},
    };
    for (const Set& set : sets) {
        std::string path = textures + set.file;
        ASSERT_TRUE(std::filesystem::exists(path)) << set.file << " was not generated";
        SCOPED_TRACE(set.file);
        std::string log;
        AnimGroup* group = parse_file(path, &log);
        for (const char* kind : set.kinds) {
            const AnimClip* clip = group->find(kind);
            ASSERT_NE(clip, nullptr) << kind;
            EXPECT_GT(clip->frames.count, 0u) << kind;
            // A looping particle would never die; decals do not play their frames at all.
            if (std::string(set.file) == "particles.anm") {
                EXPECT_EQ(clip->loop, 0) << kind;
            }
        }
        if (const AnimClip* sparkle = group->find("sparkle")) {
            EXPECT_GE(sparkle->frames.count, 3u);
        }
        anim_group_destroy(group);
    }
}

}  // namespace
