// The writer of the files the player keeps: a write lands whole or not at all (a failure
// leaves the old file and no temporary), and the writer thread lands queued writes in order,
// drops a queued write for a newer one of the same path, and is waited for by the flush.
//
// The thread is held still with a gate: a pipe (FIFO) in place of a file's temporary. Opening
// it for writing blocks until the test opens it for reading, and a pipe refuses fsync, so the
// gated write then fails with its line. Everything here is a real file in a real folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/kept_file.h"
#include "support/test_support.h"

namespace {

const char* FAIL_LINE = "[Test]: Failed to keep %s\n";

std::string fail_line(const std::string& path) { return "[Test]: Failed to keep " + path + "\n"; }

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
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

// A pipe at `path`'s temporary: the writer thread stops there until open_and_drain().
struct Gate {
    std::string path;
    explicit Gate(const std::string& p) : path(p) { EXPECT_EQ(mkfifo((path + ".tmp").c_str(), 0644), 0); }
    // Lets the writer through and takes what it wrote, once it has. A writer that never comes
    // within 10 s is a failure; the pipe then stays open for reading, so that it cannot block
    // later on.
    std::string open_and_drain() const { return drain_pipe(path + ".tmp"); }
};

// Files may grow to `bytes` only, as on a disk that is full; the signal the kernel sends for
// it is ignored, so the write just fails. Put back on destruction.
struct DiskFull {
    rlimit saved;
    void (*saved_handler)(int);
    explicit DiskFull(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        saved_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {bytes, saved.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, saved_handler);
    }
};

void async(const std::string& path, const std::string& bytes) {
    kept_file_write_async(path.c_str(), bytes.data(), bytes.size(), FAIL_LINE);
}

}  // namespace

TEST(KeptFile, WritesTheWholeFileOverTheOldOneAndLeavesNoTemporary) {
    std::string dir = make_temp_dir(), path = dir + "kept.dat";
    for (const std::string& bytes : {std::string(300, 'a'), std::string("short"), std::string()}) {
        SCOPED_TRACE(bytes.size());
        testing::internal::CaptureStdout();
        EXPECT_EQ(kept_file_write(path.c_str(), bytes.data(), bytes.size(), FAIL_LINE), KEPT_FILE_WRITTEN);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(read_file(path), bytes) << "a shorter file leaves nothing of the longer one";
        EXPECT_FALSE(exists(path + ".tmp"));
    }
}

TEST(KeptFile, AFailedWriteLeavesTheOldFileWholeAndSaysOneLine) {
    enum Setup { PLAIN_FILE_AS_FOLDER, DISK_FULL, FOLDER_AT_THE_NAME };
    struct Case {
        const char* what;
        Setup setup;
        KeptFileResult result;
    };
    const Case cases[] = {
        {"the folder is a plain file", PLAIN_FILE_AS_FOLDER, KEPT_FILE_OPEN_FAILED},
        {"the disk fills up", DISK_FULL, KEPT_FILE_WRITE_FAILED},
        {"a folder has the file's name", FOLDER_AT_THE_NAME, KEPT_FILE_WRITE_FAILED},
    };
    const std::string old_bytes = "the settings of the last good exit";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir(), path = dir + "kept.dat", old_file = path;
        if (c.setup == PLAIN_FILE_AS_FOLDER) {
            write_file(dir + "plain", old_bytes);
            path = dir + "plain/kept.dat";
            old_file = dir + "plain";
        } else if (c.setup == DISK_FULL) {
            write_file(path, old_bytes);
        } else {
            old_file = path + "/inside";
            write_file(old_file, old_bytes);
        }
        std::string bytes(100, 'n');
        KeptFileResult result;
        testing::internal::CaptureStdout();
        {
            std::optional<DiskFull> full;
            if (c.setup == DISK_FULL) full.emplace(10);
            result = kept_file_write(path.c_str(), bytes.data(), bytes.size(), FAIL_LINE);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), fail_line(path));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(read_file(old_file), old_bytes);
        EXPECT_FALSE(exists(path + ".tmp")) << "no half-written temporary is left";
    }
}

TEST(KeptFileAsync, QueuedWritesLandInOrderTheNewestOfAPathWinsAndFailuresSayOneLine) {
    std::string dir = make_temp_dir();
    Gate gate(dir + "gate.dat");
    Gate a(dir + "a.dat");  // a second gate shows what the thread writes there, and when
    KeptFileCounts before = kept_file_counts();
    testing::internal::CaptureStdout();
    async(gate.path, "g");  // the thread waits here until the gate is opened
    async(a.path, "a, first");
    async(dir + "b.dat", "b");
    std::string newest = "a, second";
    async(a.path, newest);
    newest = "scribbled over";  // the writer has its own copy

    gate.open_and_drain();
    EXPECT_EQ(a.open_and_drain(), "a, second") << "the queued first write of a.dat is dropped, never written";
    EXPECT_EQ(read_file(dir + "b.dat"), "b") << "b.dat was handed over before the newest a.dat, so it lands first";
    kept_file_flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), fail_line(gate.path) + fail_line(a.path))
        << "a pipe refuses fsync: each gated write fails with the caller's line";
    EXPECT_FALSE(exists(a.path)) << "a failed write leaves no file";
    EXPECT_FALSE(exists(a.path + ".tmp"));

    KeptFileCounts after = kept_file_counts();
    EXPECT_EQ(after.written - before.written, 1u);
    EXPECT_EQ(after.failed - before.failed, 2u);
    EXPECT_EQ(after.coalesced - before.coalesced, 1u);
}

TEST(KeptFileAsync, FlushWaitsForTheQueueAndAnImmediateWriteIsNeverOvertaken) {
    std::string dir = make_temp_dir();
    Gate gate(dir + "gate.dat");
    testing::internal::CaptureStdout();
    async(gate.path, "g");
    async(dir + "queued.dat", "queued");
    async(dir + "settings.dat", "older");
    std::string newer = "newer";
    ASSERT_EQ(kept_file_write((dir + "settings.dat").c_str(), newer.data(), newer.size(), FAIL_LINE), KEPT_FILE_WRITTEN)
        << "written at once, while the thread is held at the gate";
    // The gate opens a moment after the flush has begun, so the flush has to wait for it.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.open_and_drain();
    });
    kept_file_flush();
    EXPECT_EQ(read_file(dir + "queued.dat"), "queued") << "the flush returned before the queue was empty";
    opener.join();
    EXPECT_EQ(read_file(dir + "settings.dat"), "newer") << "a queued older write landed after the immediate one";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), fail_line(gate.path));

    async(dir + "again.dat", "again");  // a flushed writer starts again
    kept_file_flush();
    EXPECT_EQ(read_file(dir + "again.dat"), "again");
}
