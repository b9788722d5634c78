// Best-wave records: the file round trip, every way a file can be damaged (ignored with one
// line, then replaced by the next record), a file that cannot be read (left alone for good),
// records kept in memory only until the game loads them, and the write left to the kept-file
// writer's thread so that no simulation step waits for the disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include "core/process.h"
#include "platform/best_waves.h"
#include "platform/kept_file.h"
#include "support/test_support.h"

namespace {
std::string good_file(uint32_t easy, uint32_t normal, uint32_t hard) {
    uint32_t waves[DIFFICULTY_COUNT] = {easy, normal, hard};
    uint8_t bytes[BEST_FILE_BYTES];
    best_waves_encode(waves, bytes);
    return std::string((const char*)bytes, sizeof bytes);
}

// Opens the pipe for reading without waiting, waits up to 10 s for a writer's bytes, then
// reads until the writer closes it.
std::string drain_pipe(const std::string& fifo) {
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open " << fifo;
        return "";
    }
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) {
        ADD_FAILURE() << "nothing came to write " << fifo;
        return "";  // left open: a writer that comes later must not block for ever
    }
    fcntl(fd, F_SETFL, 0);  // blocking again: read until the writer is done
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, (size_t)n);
    close(fd);
    return got;
}

struct BestWavesFolder : ::testing::Test {
    std::string dir, path;
    char* saved_base = nullptr;
    void SetUp() override {
        saved_base = App.base_path;
        fresh();
    }
    // A new empty folder beside a new executable, and no records.
    void fresh() {
        dir = make_temp_dir();
        path = dir + "best.dat";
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
    uint32_t waves[DIFFICULTY_COUNT] = {12, 7, 70000};
    ASSERT_TRUE(best_waves_write((dir + "best.dat").c_str(), waves));
    std::string bytes = read_file(dir + "best.dat");
    ASSERT_EQ(bytes.size(), (size_t)BEST_FILE_BYTES);
    EXPECT_EQ(bytes.substr(0, 4), "VWBW");
    EXPECT_EQ((uint8_t)bytes[4], 1) << "format version";
    EXPECT_EQ((uint8_t)bytes[16], 0x70) << "70000 = 0x11170, low byte first";
    EXPECT_EQ((uint8_t)bytes[17], 0x11);
    struct stat st;
    EXPECT_NE(stat((dir + "best.dat.tmp").c_str(), &st), 0) << "the temporary is renamed, not left behind";
    uint32_t back[DIFFICULTY_COUNT] = {};
    ASSERT_EQ(best_waves_read((dir + "best.dat").c_str(), back), BEST_FILE_READ);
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
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short", good.substr(0, 23)},
        {"long", good + "x"},
        {"damaged", flipped},
        {"foreign", foreign},
        {"newer format", newer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir(), path = dir + "best.dat";
        write_file(path, c.bytes);
        uint32_t waves[DIFFICULTY_COUNT] = {9, 9, 9};
        testing::internal::CaptureStdout();
        EXPECT_EQ(best_waves_read(path.c_str(), waves), BEST_FILE_DAMAGED);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Best]: Ignoring damaged best-wave file: " + path + "\n");
        EXPECT_EQ(waves[0], 9u) << "nothing taken from a bad file";
    }
    uint32_t waves[DIFFICULTY_COUNT] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(best_waves_read((make_temp_dir() + "best.dat").c_str(), waves), BEST_FILE_MISSING);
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
    kept_file_flush();
    uint32_t back[DIFFICULTY_COUNT] = {};
    ASSERT_EQ(best_waves_read(path.c_str(), back), BEST_FILE_READ);
    EXPECT_EQ(back[2], 6u);
    EXPECT_EQ(back[0], 0u);

    best_waves = BestWaves{};
    best_waves_load();
    EXPECT_EQ(best_waves.wave[2], 6u) << "the next start reads it back";
}

// A file that is there but cannot be read may hold every other difficulty's record: it says
// so once at the start, and no record of this run is ever written over it.
TEST_F(BestWavesFolder, AnUnreadableFileIsLeftAloneAndRecordsStayInMemory) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        bool (*untouched)(const std::string& path);
    };
    const Case cases[] = {
        {"a folder at the name",  // read() says EISDIR, even to root
         [](const std::string& p) { write_file(p + "/keep", "x"); },
         [](const std::string& p) { return read_file(p + "/keep") == "x"; }},
        {"a link to itself",  // open() says ELOOP, even to root
         [](const std::string& p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); },
         [](const std::string& p) { return std::filesystem::is_symlink(p) && std::filesystem::read_symlink(p) == p; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        c.make(path);
        testing::internal::CaptureStdout();
        best_waves_load();
        EXPECT_TRUE(best_waves_offer(1, 5)) << "the run still has its records";
        EXPECT_EQ(best_waves.wave[1], 5u);
        kept_file_flush();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "[Best]: Cannot read best-wave file, new records will not be saved: " + path + "\n");
        EXPECT_TRUE(c.untouched(path));
        struct stat st;
        EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0);
    }
}

// The record is written by the writer thread: a best_waves_offer made inside a simulation step
// returns while the disk is still busy. The disk is held busy with a pipe at the temporary's
// name, which blocks whoever opens it for writing until it is read.
TEST_F(BestWavesFolder, AnOfferNeverWaitsForTheDisk) {
    ASSERT_EQ(mkfifo((path + ".tmp").c_str(), 0644), 0);
    best_waves_load();
    testing::internal::CaptureStdout();
    std::future<bool> offered = std::async(std::launch::async, [] { return best_waves_offer(0, 3); });
    bool returned = offered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the offer waited for the file";
    EXPECT_EQ(drain_pipe(path + ".tmp").size(), (size_t)BEST_FILE_BYTES) << "lets the write go on, to fail: a pipe has no fsync";
    EXPECT_TRUE(offered.get());
    kept_file_flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Best]: Failed to write best-wave file: " + path + "\n");

    EXPECT_TRUE(best_waves_offer(0, 4));  // the pipe is gone with the failed write
    kept_file_flush();
    uint32_t back[DIFFICULTY_COUNT] = {};
    ASSERT_EQ(best_waves_read(path.c_str(), back), BEST_FILE_READ);
    EXPECT_EQ(back[0], 4u);
}
