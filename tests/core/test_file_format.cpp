// The frame of the game's own files: magic, version, body, checksum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/file_format.h"
#include "core/hash.h"

namespace {

// The fields are the magic, its length, the current version, the oldest version still read, and
// the checksum kind. WIDE therefore accepts versions 2 and 3, and reports 1 as older and 4 as
// newer.
const FileFormat WIDE = {"TESTFILE", 8, 3, 2, FILE_SUM_FNV1A_64_SHORT};
const FileFormat NARROW = {"NRRW", 4, 1, 1, FILE_SUM_FNV1A_32};

// Builds a complete file in memory. The version is a separate argument so that a test can make
// files older or newer than the format accepts, still with a matching checksum.
std::vector<uint8_t> written(const FileFormat& format, const std::string& body, uint32_t version) {
    ByteWriter w = {};
    FileFormat as = format;
    as.version = version;
    file_head_write(&w, as);
    w.put(body.data(), body.size());
    file_seal_write(&w, format);  // sealed as the format seals, whatever the version says
    // Copied out first, because the writer's buffer is freed before returning.
    std::vector<uint8_t> out(w.bytes.items, w.bytes.items + w.bytes.count);
    w.bytes.free();
    return out;
}

}  // namespace

// The bytes are the ones the game's files have always held: the magic, the version, the body,
// and FNV-1a of it all, little-endian (from the short basis in eight bytes, the 32-bit basis in four).
TEST(FileFormat, WritesMagicVersionBodyAndChecksum) {
    std::vector<uint8_t> wide = written(WIDE, "body", 3);
    ASSERT_EQ(wide.size(), 8u + 4 + 4 + 8);
    EXPECT_EQ(std::string(wide.begin(), wide.begin() + 8), "TESTFILE");
    EXPECT_EQ(bytes_get_u32(wide.data() + 8), 3u);
    // The checksum covers the 16 bytes before it (8 of magic, 4 of version, 4 of body) and not
    // itself.
    EXPECT_EQ(bytes_get_u64(wide.data() + 16), fnv1a_bytes(FNV1A_SHORT_BASIS, wide.data(), 16));

    std::vector<uint8_t> narrow = written(NARROW, "body", 1);
    ASSERT_EQ(narrow.size(), 4u + 4 + 4 + 4);
    EXPECT_EQ(bytes_get_u32(narrow.data() + 12), fnv1a_bytes_32(FNV1A_32_BASIS, narrow.data(), 12));
    EXPECT_EQ(file_seal_bytes(WIDE), 8u);
    EXPECT_EQ(file_seal_bytes(NARROW), 4u);
}

TEST(FileFormat, ChecksTheMagicTheVersionAndTheChecksum) {
    // Takes the bytes by value, so changing one leaves good intact for the other cases.
    auto with = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    std::vector<uint8_t> good = written(WIDE, "body", 3);
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    struct Case {
        const char* what;
        const FileFormat* format;
        std::vector<uint8_t> bytes;
        FileCheck expected;
        uint32_t version;
    };
    // In a WIDE file with this body, bytes 8 to 11 are the version, 12 to 15 the body and 16 to 23
    // the checksum. Magic and checksum alone need 16 bytes, so 15 are foreign even with the right
    // magic. A newer file with byte 20 overwritten is still reported as newer, not damaged: the
    // version decides before the checksum, since a later version may be sealed differently.
    const Case cases[] = {
        {"good",                  &WIDE,   good,                                 FILE_CHECK_OK,      3},
        {"the oldest version",    &WIDE,   written(WIDE, "body", 2),             FILE_CHECK_OK,      2},
        {"empty body",            &WIDE,   written(WIDE, "", 3),                 FILE_CHECK_OK,      3},
        {"a 32-bit checksum",     &NARROW, written(NARROW, "body", 1),           FILE_CHECK_OK,      1},
        {"bad magic",             &WIDE,   with(good, 0, 'X'),                   FILE_CHECK_FOREIGN, 0},
        {"another format's file", &NARROW, good,                                 FILE_CHECK_FOREIGN, 0},
        {"nothing",               &WIDE,   {},                                   FILE_CHECK_FOREIGN, 0},
        {"too short for a seal",  &WIDE,   {good.begin(), good.begin() + 15},    FILE_CHECK_FOREIGN, 0},
        {"older",                 &WIDE,   written(WIDE, "body", 1),             FILE_CHECK_OLDER,   1},
        {"newer",                 &WIDE,   written(WIDE, "body", 4),             FILE_CHECK_NEWER,   4},
        {"newer, another seal",   &WIDE,   with(written(WIDE, "body", 4), 20, 0), FILE_CHECK_NEWER,  4},
        {"a body byte changed",   &WIDE,   with(good, 13, 'X'),                  FILE_CHECK_DAMAGED, 3},
        {"the checksum changed",  &WIDE,   with(good, 23, good[23] ^ 1),         FILE_CHECK_DAMAGED, 3},
        {"cut short",             &WIDE,   cut,                                  FILE_CHECK_DAMAGED, 3},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a check that left the version unwritten would show up. Foreign
        // files must set it to 0.
        uint32_t version = 99;
        EXPECT_EQ(file_check(c.bytes.data(), c.bytes.size(), *c.format, &version), c.expected) << c.what;
        EXPECT_EQ(version, c.version) << c.what;
    }

    // The magic and a seal with nothing between: sealed, but with no room for a version.
    ByteWriter w = {};
    // These 16 bytes pass the length and magic checks, but the checksum begins at byte 8, where
    // the version would be. It must not be read as one.
    w.put("TESTFILE", 8);
    file_seal_write(&w, WIDE);
    uint32_t version = 99;
    EXPECT_EQ(file_check(w.bytes.items, w.bytes.count, WIDE, &version), FILE_CHECK_SHORT);
    EXPECT_EQ(version, 0u);
    w.bytes.free();
}

// A listing has only a file's first bytes: the magic and the version are checked from those.
TEST(FileFormat, TheHeadAloneFromAFilesFirstBytes) {
    std::vector<uint8_t> good = written(WIDE, "body", 3);
    uint32_t version = 0;
    // Twelve bytes are exactly the magic and the version, so neither body nor checksum is needed.
    EXPECT_EQ(file_head_check(good.data(), 12, WIDE, &version), FILE_CHECK_OK);
    EXPECT_EQ(version, 3u);
    // Ten bytes hold the whole magic but half the version, which is short; seven don't even hold
    // the magic, which is foreign.
    EXPECT_EQ(file_head_check(good.data(), 10, WIDE, &version), FILE_CHECK_SHORT);
    EXPECT_EQ(file_head_check(good.data(), 7, WIDE, &version), FILE_CHECK_FOREIGN);
    std::vector<uint8_t> newer = written(WIDE, "", 9);
    EXPECT_EQ(file_head_check(newer.data(), 12, WIDE, &version), FILE_CHECK_NEWER);
    EXPECT_EQ(version, 9u);
    EXPECT_TRUE(file_seal_check(good.data(), good.size(), WIDE));
    EXPECT_FALSE(file_seal_check(good.data(), good.size() - 1, WIDE));
    // Fewer bytes than the 8-byte checksum itself: the answer is false, with no checksum to
    // compare.
    EXPECT_FALSE(file_seal_check(good.data(), 7, WIDE));
}
