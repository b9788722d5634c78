// Best-wave records: the file round trip, every way a file can be bad (ignored with one line,
// then replaced by the next record), and records kept in memory only until the game loads them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/process.h"
#include "platform/best_waves.h"
#include "support/test_support.h"

namespace {
std::string good_file(uint32_t easy, uint32_t normal, uint32_t hard) {
    uint32_t waves[BEST_DIFFICULTIES] = {easy, normal, hard};
    uint8_t bytes[BEST_FILE_BYTES];
    best_waves_encode(waves, bytes);
    return std::string((const char*)bytes, sizeof bytes);
}

struct BestWavesFolder : ::testing::Test {
    std::string dir, path;
    char* saved_base = nullptr;
    void SetUp() override {
        dir = make_temp_dir();
        path = dir + "best.dat";
        saved_base = App.base_path;
        App.base_path = (char*)dir.c_str();  // a build-tree run keeps its files beside the program
        best_waves = BestWaves{};
    }
    void TearDown() override {
        App.base_path = saved_base;
        best_waves = BestWaves{};
    }
};
}  // namespace

TEST(BestWaves, FileRoundTripsAndIsLittleEndianWithItsHash) {
    std::string dir = make_temp_dir();
    uint32_t waves[BEST_DIFFICULTIES] = {12, 7, 70000};
    ASSERT_TRUE(best_waves_write((dir + "best.dat").c_str(), waves));
    std::string bytes = read_file(dir + "best.dat");
    ASSERT_EQ(bytes.size(), (size_t)BEST_FILE_BYTES);
    EXPECT_EQ(bytes.substr(0, 4), "VWBW");
    EXPECT_EQ((uint8_t)bytes[4], 1) << "format version";
    EXPECT_EQ((uint8_t)bytes[16], 0x70) << "70000 = 0x11170, low byte first";
    EXPECT_EQ((uint8_t)bytes[17], 0x11);
    struct stat st;
    EXPECT_NE(stat((dir + "best.dat.tmp").c_str(), &st), 0) << "the temporary is renamed, not left behind";
    uint32_t back[BEST_DIFFICULTIES] = {};
    ASSERT_TRUE(best_waves_read((dir + "best.dat").c_str(), back));
    EXPECT_EQ(back[0], 12u);
    EXPECT_EQ(back[1], 7u);
    EXPECT_EQ(back[2], 70000u);
}

TEST(BestWaves, BadFilesAreIgnoredWithOneLineAndAMissingOneSilently) {
    std::string good = good_file(3, 4, 5);
    std::string flipped = good;
    flipped[9] ^= 0x01;  // a wave changed behind the hash's back
    std::string foreign = good;
    memcpy(&foreign[0], "PNG!", 4);
    std::string newer = good;
    newer[4] = 2;
    struct Case {
        const char* what;
        std::string bytes;  // "<dir>" makes a folder of that name instead
    };
    const Case cases[] = {
        {"empty", ""},
        {"short", good.substr(0, 23)},
        {"long", good + "x"},
        {"damaged", flipped},
        {"foreign", foreign},
        {"newer format", newer},
        {"a folder", "<dir>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir(), path = dir + "best.dat";
        if (c.bytes == "<dir>") mkdir(path.c_str(), 0755);
        else write_file(path, c.bytes);
        uint32_t waves[BEST_DIFFICULTIES] = {9, 9, 9};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(best_waves_read(path.c_str(), waves));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Best]: Ignoring damaged best-wave file: " + path + "\n");
        EXPECT_EQ(waves[0], 9u) << "nothing taken from a bad file";
    }
    uint32_t waves[BEST_DIFFICULTIES] = {};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(best_waves_read((make_temp_dir() + "best.dat").c_str(), waves));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(BestWavesFolder, OffersBeatTheRecordOnlyAndAreWrittenOnceLoaded) {
    EXPECT_TRUE(best_waves_offer(1, 4));
    EXPECT_FALSE(best_waves_offer(1, 4)) << "equal is not better";
    EXPECT_FALSE(best_waves_offer(1, 3));
    EXPECT_FALSE(best_waves_offer(3, 99)) << "no such difficulty";
    EXPECT_FALSE(best_waves_offer(-1, 99));
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0) << "not loaded by a game start: memory only";

    write_file(path, "garbage");  // damaged: ignored, then replaced by the next record
    testing::internal::CaptureStdout();
    best_waves_load();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Best]: "), std::string::npos);
    EXPECT_EQ(best_waves.wave[1], 0u) << "loading starts from the file, not from memory";
    EXPECT_TRUE(best_waves_offer(2, 6));
    uint32_t back[BEST_DIFFICULTIES] = {};
    ASSERT_TRUE(best_waves_read(path.c_str(), back));
    EXPECT_EQ(back[2], 6u);
    EXPECT_EQ(back[0], 0u);

    best_waves = BestWaves{};
    best_waves_load();
    EXPECT_EQ(best_waves.wave[2], 6u) << "the next start reads it back";
}
