// The whole-file reader, the ends reader and the folder lister, on small files in a scratch folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "support/test_support.h"

namespace {

// Reads a file and returns the status as a word, so a failed comparison is readable. It also
// checks on each call that the buffer is non-null exactly when the read succeeded, which holds for
// an empty file too.
std::string read_status(const std::string& path, uint64_t cap, std::string* bytes = nullptr, uint64_t* file_size = nullptr) {
    FileBytes file;
    FileReadStatus status = file_read_whole(path.c_str(), cap, &file);
    if (status == FILE_READ_OK) EXPECT_NE(file.bytes, nullptr);
    else EXPECT_EQ(file.bytes, nullptr);
    if (bytes) *bytes = file.bytes ? std::string((const char*)file.bytes, file.size) : "";
    if (file_size) *file_size = file.file_size;
    // The caller owns the buffer. After a failed read it is null, which free accepts.
    free(file.bytes);
    // Indexed by the status value, so the order must match FileReadStatus.
    static const char* const names[] = {"ok", "missing", "not a file", "too big", "open failed", "failed"};
    return names[status];
}

// Accepts ".txt" anywhere in the name, not just at the end, and turns down names that start with a
// dot.
bool no_dot_txt(const char* name) { return name[0] != '.' && strstr(name, ".txt") != nullptr; }

}  // namespace

TEST(FileRead, WholeFilesUpToTheCap) {
    std::string dir = make_temp_dir();
    write_file(dir + "ten", "0123456789");
    write_file(dir + "empty", "");
    mkdir((dir + "folder").c_str(), 0755);
    mkfifo((dir + "pipe").c_str(), 0644);  // no writer: a blocking open would wait for ever
    struct Case {
        std::string path;
        uint64_t cap;
        const char* status;
        const char* bytes;
    };
    // The cap is inclusive: ten bytes pass with a cap of 10 and fail with 9, and an empty file
    // passes with a cap of 0.
    const Case cases[] = {
        {dir + "ten",          10, "ok",         "0123456789"},  // exactly the cap
        {dir + "ten",          1000, "ok",       "0123456789"},
        {dir + "ten",          9,  "too big",    ""},
        {dir + "empty",        0,  "ok",         ""},
        {dir + "nothing",      10, "missing",    ""},
        {dir + "ten/inside",   10, "missing",    ""},  // a file where a folder should be
        {dir + "folder",       10, "not a file", ""},
        {dir + "pipe",         10, "not a file", ""},
    };
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_EQ(read_status(c.path, c.cap, &bytes), c.status) << c.path << " cap " << c.cap;
        EXPECT_EQ(bytes, c.bytes) << c.path;
    }
    uint64_t size = 0;
    read_status(dir + "ten", 9, nullptr, &size);
    EXPECT_EQ(size, 10u) << "a file too big still says its size";
}

TEST(FileRead, EndsReadOnlyTheFirstAndLastBytes) {
    std::string dir = make_temp_dir();
    write_file(dir + "file", "head-middle-tail");
    uint8_t head[4], tail[4];
    // Each end brings its own buffer and capacity. The buffers get no terminating NUL, so the
    // strings below are built from the sizes the call reports.
    FileEnds ends = {head, sizeof head, tail, sizeof tail, 0, 0};
    ASSERT_EQ(file_read_ends((dir + "file").c_str(), 100, &ends), FILE_READ_OK);
    EXPECT_EQ(std::string((char*)head, ends.head_size), "head");
    EXPECT_EQ(std::string((char*)tail, ends.tail_size), "tail");
    EXPECT_EQ(ends.file_size, 16u);

    write_file(dir + "short", "ab");  // shorter than either end: a part of the head, no tail
    // Filled in afresh before each call, so that no size from the previous read is left over.
    ends = {head, sizeof head, tail, sizeof tail, 0, 0};
    ASSERT_EQ(file_read_ends((dir + "short").c_str(), 100, &ends), FILE_READ_OK);
    EXPECT_EQ(std::string((char*)head, ends.head_size), "ab");
    // The two bytes already went to the head and are not given a second time as the tail.
    EXPECT_EQ(ends.tail_size, 0u);

    ends = {head, sizeof head, tail, sizeof tail, 0, 0};
    // The cap applies to the whole file, 16 bytes here, and not to the 8 bytes that would be read.
    EXPECT_EQ(file_read_ends((dir + "file").c_str(), 15, &ends), FILE_READ_TOO_BIG);
    EXPECT_EQ(ends.head_size, 0u);
}

TEST(FolderList, SortedFilteredAndMissing) {
    std::string dir = make_temp_dir();
    for (const char* name : {"b.txt", "a.txt", "C.txt", "a-b.txt", ".hidden.txt", "notes.md"}) write_file(dir + name, "x");
    mkdir((dir + "sub.txt").c_str(), 0755);  // the lister names; what a name is, is the caller's
    FolderNames list;
    ASSERT_TRUE(folder_list(dir.c_str(), no_dot_txt, &list));
    std::vector<std::string> names(list.names.begin(), list.names.end());
    // The order is by byte value: 'C' comes before the small letters, and "a-b.txt" before "a.txt"
    // because '-' is 45 and '.' is 46. The folder sub.txt is listed like a file.
    EXPECT_EQ(names, (std::vector<std::string>{"C.txt", "a-b.txt", "a.txt", "b.txt", "sub.txt"}));
    list.free();

    ASSERT_TRUE(folder_list(dir.c_str(), nullptr, &list));
    // With no filter the hidden file and notes.md count too: six files and one folder.
    EXPECT_EQ(list.names.count, 7u) << "everything but . and ..";
    list.free();

    // A folder that can't be listed gives false and an empty list, so a caller that loops over the
    // names anyway finds none.
    EXPECT_FALSE(folder_list((dir + "none/").c_str(), nullptr, &list));
    EXPECT_EQ(list.names.count, 0u);
    EXPECT_FALSE(folder_list(nullptr, nullptr, &list));
}
