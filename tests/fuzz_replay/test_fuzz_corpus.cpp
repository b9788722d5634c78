// Every saved fuzz input, crash regressions included, runs through its target's body on each
// test run: a body aborts on any fault it detects, which ends this binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace {

struct FuzzTarget {
    const char* name;  // corpus folder
    int (*one)(const uint8_t*, size_t);
};

void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

class FuzzCorpus : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzCorpus, EverySavedInputReplaysCleanly) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(VW_SOURCE_DIR "/tests/fuzz/corpus") / GetParam().name;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << dir;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        std::ifstream in(input, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.reserve(1);  // a real pointer even for an empty input, as libFuzzer gives
        // The readers report bad input on stdout; only gtest's own lines should show.
        testing::internal::CaptureStdout();
        int result = GetParam().one(bytes.data(), bytes.size());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         testing::Values(FuzzTarget{"anim", fuzz_anim_one}, FuzzTarget{"level", fuzz_level_one},
                                         FuzzTarget{"garden", fuzz_garden_one},
                                         FuzzTarget{"pack", fuzz_pack_one},
                                         FuzzTarget{"png_scale", fuzz_png_scale_one}, FuzzTarget{"state", fuzz_state_one},
                                         FuzzTarget{"saved_run", fuzz_saved_run_one},
                                         FuzzTarget{"replay", fuzz_replay_one}),
                         [](const testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
