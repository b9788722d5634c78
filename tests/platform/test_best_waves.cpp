// Best-wave records: the file round trip with a garden per entry, a version-1 file read as the
// first garden's, every way a file can be damaged (ignored with one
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
#include <vector>

#include "core/hash.h"
#include "core/process.h"
#include "platform/best_waves.h"
#include "platform/kept_file.h"
#include "support/test_support.h"

namespace {
BestGarden garden(const char* name, uint64_t hash, uint32_t easy, uint32_t normal, uint32_t hard) {
    BestGarden g = {};
    snprintf(g.name, sizeof g.name, "%s", name);
    g.hash = hash;
    g.wave[0] = easy, g.wave[1] = normal, g.wave[2] = hard;
    return g;
}

std::string encoded(std::initializer_list<BestGarden> gardens) {
    Array<BestGarden> book = {};
    for (const BestGarden& g : gardens) book.push(g);
    Array<uint8_t> bytes = {};
    best_waves_encode(book, &bytes);
    std::string out((const char*)bytes.items, bytes.count);
    bytes.free();
    book.free();
    return out;
}

std::string good_file(uint32_t easy, uint32_t normal, uint32_t hard) {
    return encoded({garden(BEST_FIRST_GARDEN, 0, easy, normal, hard)});
}

// The first garden's waves in a book, or {~0} when it has none.
std::vector<uint32_t> first_of(const Array<BestGarden>& book) {
    for (u64 i = 0; i < book.count; i++) {
        const BestGarden& g = book[i];
        if (strcmp(g.name, BEST_FIRST_GARDEN) == 0 && g.hash == 0) return {g.wave[0], g.wave[1], g.wave[2]};
    }
    return {~0u};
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
        best_waves_reset();
    }
    void TearDown() override {
        App.base_path = saved_base;
        best_waves_reset();
    }
};
}  // namespace

TEST(BestWaves, FileRoundTripsEveryGardenLittleEndianWithItsHash) {
    std::string dir = make_temp_dir();
    Array<BestGarden> book = {};
    book.push(garden(BEST_FIRST_GARDEN, 0, 12, 7, 70000));
    book.push(garden("my pond", 0x0102030405060708ull, 0, 3, 0));
    ASSERT_TRUE(best_waves_write((dir + "best.dat").c_str(), book));
    std::string bytes = read_file(dir + "best.dat");
    ASSERT_EQ(bytes.size(), (size_t)(12 + (1 + 6 + 20) + (1 + 7 + 20) + 4));
    EXPECT_EQ(bytes.substr(0, 4), "VWBW");
    EXPECT_EQ((uint8_t)bytes[4], 2) << "format version";
    EXPECT_EQ((uint8_t)bytes[8], 2) << "two gardens";
    EXPECT_EQ((uint8_t)bytes[12], 6) << "the name's length";
    EXPECT_EQ(bytes.substr(13, 6), BEST_FIRST_GARDEN);
    EXPECT_EQ((uint8_t)bytes[19 + 8 + 8], 0x70) << "70000 = 0x11170, low byte first";
    EXPECT_EQ((uint8_t)bytes[19 + 8 + 9], 0x11);
    EXPECT_EQ((uint8_t)bytes[39 + 8], 0x08) << "the hash, low byte first";
    struct stat st;
    EXPECT_NE(stat((dir + "best.dat.tmp").c_str(), &st), 0) << "the temporary is renamed, not left behind";
    Array<BestGarden> back = {};
    ASSERT_EQ(best_waves_read((dir + "best.dat").c_str(), &back), BEST_FILE_READ);
    ASSERT_EQ(back.count, 2u);
    EXPECT_EQ(first_of(back), (std::vector<uint32_t>{12, 7, 70000}));
    EXPECT_STREQ(back[1].name, "my pond");
    EXPECT_EQ(back[1].hash, 0x0102030405060708ull);
    EXPECT_EQ(back[1].wave[1], 3u);
    book.free();
    back.free();
}

// A version-1 file, as the game wrote it before gardens (kept in tests/platform/data): its
// records become the first garden's, and the next record writes version 2 keeping them.
TEST(BestWaves, AVersionOneFileBecomesTheFirstGardensRecords) {
    std::string v1 = read_file(VW_SOURCE_DIR "/tests/platform/data/best_v1.dat");
    ASSERT_EQ(v1.size(), (size_t)BEST_V1_FILE_BYTES);
    Array<BestGarden> book = {};
    ASSERT_TRUE(best_waves_decode((const uint8_t*)v1.data(), v1.size(), &book));
    ASSERT_EQ(book.count, 1u);
    EXPECT_EQ(first_of(book), (std::vector<uint32_t>{12, 7, 3}));
    book.free();
    std::string damaged = v1;
    damaged[10] ^= 1;
    EXPECT_FALSE(best_waves_decode((const uint8_t*)damaged.data(), damaged.size(), &book));

    std::string dir = make_temp_dir();
    write_file(dir + "best.dat", v1);
    char* saved_base = App.base_path;
    App.base_path = (char*)dir.c_str();
    best_waves_load();
    EXPECT_EQ(best_waves.wave[0], 12u) << "the first garden is shown at the start";
    best_waves_select("Islands", 0);
    EXPECT_EQ(best_waves.wave[0], 0u) << "other gardens start with no records";
    EXPECT_TRUE(best_waves_offer(0, 2));
    kept_file_flush();
    Array<BestGarden> back = {};
    ASSERT_EQ(best_waves_read((dir + "best.dat").c_str(), &back), BEST_FILE_READ);
    EXPECT_EQ((uint8_t)read_file(dir + "best.dat")[4], 2) << "written as version 2";
    EXPECT_EQ(first_of(back), (std::vector<uint32_t>{12, 7, 3})) << "the old records kept";
    ASSERT_EQ(back.count, 2u);
    EXPECT_STREQ(back[1].name, "Islands");
    EXPECT_EQ(back[1].wave[0], 2u);
    back.free();
    best_waves_reset();
    App.base_path = saved_base;
}

TEST(BestWaves, BadFilesAreIgnoredWithOneLineAndAMissingOneSilently) {
    std::string good = good_file(3, 4, 5);
    auto rehashed = [](std::string bytes) {  // damaged inside, with a hash that agrees
        uint32_t h = fnv1a_bytes_32(FNV1A_32_BASIS, bytes.data(), bytes.size() - 4);
        for (int i = 0; i < 4; i++) bytes[bytes.size() - 4 + i] = (char)(h >> (8 * i));
        return bytes;
    };
    std::string flipped = good;
    flipped[22] ^= 0x01;  // a wave changed behind the hash's back
    std::string foreign = good;
    memcpy(&foreign[0], "PNG!", 4);
    std::string newer = good;
    newer[4] = 3;
    std::string count_lies = good;
    count_lies[8] = 2;
    std::string no_name = good;
    no_name[12] = 0;
    std::string long_name = good;
    long_name[12] = 64;
    std::string nul_in_name = good;
    nul_in_name[14] = 0;
    std::string twice = encoded({garden("a", 1, 1, 1, 1), garden("a", 1, 2, 2, 2)});
    std::string v1 = read_file(VW_SOURCE_DIR "/tests/platform/data/best_v1.dat");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short", good.substr(0, good.size() - 1)},
        {"long", good + "x"},
        {"damaged", flipped},
        {"foreign", foreign},
        {"newer format", newer},
        {"count says more gardens than there are", rehashed(count_lies)},
        {"a garden without a name", rehashed(no_name)},
        {"a name too long", rehashed(long_name)},
        {"a name cut by a zero", rehashed(nul_in_name)},
        {"the same garden twice", twice},
        {"version 1, one byte long", v1 + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir(), path = dir + "best.dat";
        write_file(path, c.bytes);
        Array<BestGarden> book = {};
        book.push(garden("kept", 0, 9, 9, 9));
        testing::internal::CaptureStdout();
        EXPECT_EQ(best_waves_read(path.c_str(), &book), BEST_FILE_DAMAGED);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Best]: Ignoring damaged best-wave file: " + path + "\n");
        ASSERT_EQ(book.count, 1u) << "nothing taken from a bad file";
        EXPECT_STREQ(book[0].name, "kept");
        book.free();
    }
    Array<BestGarden> book = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(best_waves_read((make_temp_dir() + "best.dat").c_str(), &book), BEST_FILE_MISSING);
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
    Array<BestGarden> back = {};
    ASSERT_EQ(best_waves_read(path.c_str(), &back), BEST_FILE_READ);
    EXPECT_EQ(first_of(back), (std::vector<uint32_t>{0, 0, 6}));
    back.free();

    best_waves_reset();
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
    EXPECT_EQ(drain_pipe(path + ".tmp").size(), good_file(3, 0, 0).size()) << "lets the write go on, to fail: a pipe has no fsync";
    EXPECT_TRUE(offered.get());
    kept_file_flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Best]: Failed to write best-wave file: " + path + "\n");

    EXPECT_TRUE(best_waves_offer(0, 4));  // the pipe is gone with the failed write
    kept_file_flush();
    Array<BestGarden> back = {};
    ASSERT_EQ(best_waves_read(path.c_str(), &back), BEST_FILE_READ);
    EXPECT_EQ(first_of(back), (std::vector<uint32_t>{4, 0, 0}));
    back.free();
}
