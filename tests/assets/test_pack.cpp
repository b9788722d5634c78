/*
 * Tests the pack reader from raw bytes up to the choice of asset source. PackBuilder assembles
 * images in memory, open_copy hands one to pack_open_image, and find looks a name up in whatever
 * pack is then open. Later tests go through files instead, using the npak tool, load_pack and
 * load_pack_ex, with or without an image read ahead. The open pack is one global, Pack, shared by
 * all these tests, so they call free_pack before opening another and again when done.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/pack.h"
#include "support/test_support.h"

namespace {
// Builds pack bytes by hand so each test can bend one field.
struct PackBuilder {
    // Starts with 24 zero bytes that hold the header's place, so bytes.size() is at once the file
    // offset of the next blob. The first entry therefore lands at offset 24.
    std::string bytes = std::string(24, '\0');
    struct Entry { std::string name; uint64_t offset, size; };
    std::vector<Entry> entries;
    uint32_t version = 1;
    std::string magic = "NPAK";

    // The offset must be taken before the data is appended. Names are not checked for repeats,
    // which lets a test store the same name twice.
    void add(const std::string& name, const std::string& data) {
        entries.push_back({name, bytes.size(), data.size()});
        bytes += data;
    }
    // Writes the low byte first whatever the host's byte order: 0x0102 becomes 02 01 and six zero
    // bytes.
    static void put64(std::string& s, uint64_t v) {
        for (int i = 0; i < 8; i++) s.push_back((char)(v >> (8 * i)));
    }
    // Lays out header, blobs, then directory, where each record is the name, a NUL, and 8 bytes
    // each of offset and size. It works on a copy of bytes, so one builder can be built repeatedly
    // with different lies in the header. UINT64_MAX means "use the true value", so that number
    // itself cannot be forced into a field.
    std::string build(uint64_t count_override = UINT64_MAX, uint64_t dir_override = UINT64_MAX) const {
        std::string out = bytes;
        uint64_t dir = out.size();
        for (auto& e : entries) {
            out += e.name;
            out.push_back('\0');
            put64(out, e.offset);
            put64(out, e.size);
        }
        std::string header;
        for (int i = 0; i < 4; i++) header.push_back((char)(version >> (8 * i)));
        header += magic;
        put64(header, count_override != UINT64_MAX ? count_override : entries.size());
        put64(header, dir_override != UINT64_MAX ? dir_override : dir);
        // Version 4, magic 4, count 8 and directory offset 8 make exactly 24 bytes. A magic of
        // another length would shift every offset already recorded.
        out.replace(0, 24, header);
        return out;
    }
};

// Opens a copy in an exactly-sized heap block, so AddressSanitizer catches any read past it.
bool open_copy(const std::string& image, std::string* printed = nullptr) {
    // Drops the pack of the previous call, so a lookup after a failed open cannot be answered by
    // an older image.
    free_pack();
    // malloc(0) may return null, so an empty image still gets a one-byte block. The size passed on
    // below stays 0. Nothing here frees the block once pack_open_image has it.
    uint8_t* copy = (uint8_t*)malloc(image.size() ? image.size() : 1);
    memcpy(copy, image.data(), image.size());
    testing::internal::CaptureStdout();
    bool ok = pack_open_image(copy, image.size());
    std::string out = testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return ok;
}

// Returns a copy of the entry, which outlives the pack. The "<miss>" marker keeps an absent name
// apart from an entry of zero bytes, which gives "".
std::string find(const char* name) {
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    if (!pack_find(name, &bytes, &size)) return "<miss>";
    return std::string((const char*)bytes, size);
}
}  // namespace

TEST(Pack, FindsEntriesInPlaceFirstDuplicateWinsCaseSensitive) {
    PackBuilder p;
    p.add("textures/hud.png", "HUD");
    p.add("sounds/click.wav", "CLICK");
    p.add("textures/hud.png", "SECOND");
    // An empty entry still has a valid place: its offset is 38 (24 + 3 + 5 + 6), which is also
    // where the directory starts.
    p.add("sounds/empty.wav", "");
    ASSERT_TRUE(open_copy(p.build()));
    EXPECT_EQ(find("textures/hud.png"), "HUD");
    EXPECT_EQ(find("sounds/click.wav"), "CLICK");
    EXPECT_EQ(find("sounds/empty.wav"), "");
    EXPECT_EQ(find("textures/HUD.png"), "<miss>");
    // A proper prefix of a stored name must miss, so the comparison has to run through to the
    // terminating NUL.
    EXPECT_EQ(find("textures/hud.pn"), "<miss>");
    const uint8_t* bytes;
    uint64_t size;
    // Asks pack_find directly because find returns a copy, whose address would say nothing about
    // where the entry lies.
    ASSERT_TRUE(pack_find("sounds/click.wav", &bytes, &size));
    EXPECT_TRUE(bytes >= Pack.image && bytes < Pack.image + Pack.image_size) << "served without copying";
    free_pack();
    EXPECT_EQ(find("sounds/click.wav"), "<miss>");
}

// The image is the bare 24-byte header with count 0 and directory offset 24. An offset equal to
// the image size is thus accepted when there are no records to read.
TEST(Pack, EmptyDirectoryLoadsAndMisses) {
    PackBuilder p;
    ASSERT_TRUE(open_copy(p.build()));
    EXPECT_TRUE(Pack.loaded);
    EXPECT_EQ(find("textures/hud.png"), "<miss>");
    free_pack();
}

TEST(Pack, MalformedPacksRejectedWhole) {
    const std::string line = "[Assets]: Failed to load assets NPAK file!\n";
    PackBuilder good;
    good.add("a.png", "0123456789");
    std::string valid = good.build();
    // The one record takes 5 name bytes plus 17 for the NUL and two 8-byte numbers. The image is
    // 24 + 10 + 22 = 56 bytes, so the directory starts at 34.
    uint64_t dir = valid.size() - (5 + 17);

    // Alters only what the directory claims; the ten data bytes stay where they are and the rest
    // of the image remains well formed.
    auto with_entry = [&](uint64_t offset, uint64_t size) {
        PackBuilder p;
        p.add("a.png", "0123456789");
        p.entries[0].offset = offset;
        p.entries[0].size = size;
        return p.build();
    };
    PackBuilder v2 = good;
    v2.version = 2;
    PackBuilder bad_magic = good;
    bad_magic.magic = "NPAC";

    // Each image breaks one rule, and the arithmetic matters in the last: 24 + (UINT64_MAX - 10)
    // wraps round to 13, which would pass a plain "end <= image size" check against 56. The offset
    // past the end has size 0, so the offset must be checked even when no bytes would be read.
    struct { const char* what; std::string image; } cases[] = {
        {"empty file", ""},
        {"truncated header", valid.substr(0, 20)},
        {"version 2", v2.build()},
        {"wrong magic", bad_magic.build()},
        {"directory past the end", good.build(UINT64_MAX, valid.size() + 1)},
        {"directory offset huge", good.build(UINT64_MAX, UINT64_MAX - 3)},
        {"count larger than the directory", good.build(2)},
        {"count that would overflow the table", good.build(UINT64_MAX / 2)},
        {"name without NUL", valid.substr(0, dir + 3)},
        {"record cut after its name", valid.substr(0, dir + 6 + 10)},
        {"data past the end", with_entry(24, 1000)},
        {"offset past the end", with_entry(valid.size() + 5, 0)},
        {"offset + size overflows", with_entry(24, UINT64_MAX - 10)},
    };
    // With a count of 2 the first record is perfectly good, yet a.png must still miss: a failed
    // open leaves no half-read directory behind.
    for (auto& c : cases) {
        std::string printed;
        EXPECT_FALSE(open_copy(c.image, &printed)) << c.what;
        EXPECT_EQ(printed, line) << c.what;
        EXPECT_FALSE(Pack.loaded) << c.what;
        EXPECT_EQ(find("a.png"), "<miss>") << c.what;
    }
    free_pack();
}

TEST(Pack, ToolRoundTripAndWorkingDirectoryLookup) {
    std::string tree = make_temp_dir();
    write_file(tree + "assets/textures/hud.png", "PNGDATA");
    write_file(tree + "assets/textures/entity/daisy.anm", "BEGINANIM\n");
    write_file(tree + "assets/sounds/click.wav", std::string(1000, 'x'));
    std::string cmd = std::string(VW_BINARY_DIR "/bin/npak ") + tree + "assets " + tree + "assets.npak > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string first = read_file(tree + "assets.npak");
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(read_file(tree + "assets.npak"), first) << "same tree, same bytes";

    // The working directory belongs to the whole process, so it is saved here and put back for the
    // tests that follow.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir((tree + "assets/").c_str()), 0);  // the pack is not here
    free_pack();
    testing::internal::CaptureStdout();
    load_pack();
    std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 is a starts-with test. Only the beginning is compared because
    // load_pack goes on to report which source it settled on.
    EXPECT_EQ(out.rfind("[Assets]: Failed to load assets NPAK file!\n", 0), 0u) << out;
    ASSERT_EQ(chdir(tree.c_str()), 0);
    load_pack();
    // Goes back before the next assertions, since a failing ASSERT leaves the test at once. The
    // lookups below do not need the pack's folder any more.
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(Pack.loaded);
    EXPECT_EQ(find("textures/hud.png"), "PNGDATA");
    EXPECT_EQ(find("textures/entity/daisy.anm"), "BEGINANIM\n");
    EXPECT_EQ(find("sounds/click.wav"), std::string(1000, 'x'));
    free_pack();
}

// Where the assets come from, in order: the working directory's pack, the build tree's loose
// assets two levels above the executable, an installed game's shared pack. Laid out like an
// installed game: <root>usr/bin/ holds the executable, so the loose tree is <root>assets/ and
// the shared pack <root>usr/share/velderwick/assets.npak.
TEST(PackSource, WorkingPackThenLooseTreeThenSharedPack) {
    enum Item { MISSING, GOOD, CORRUPT };
    struct Case {
        const char* what;
        Item working;
        bool loose;
        Item shared;
        AssetSource expected;
        // Null for the loose tree as well, although which.txt exists there, because pack_find sees
        // packs only.
        const char* expected_entry;  // read through pack_find afterwards (null: nothing found)
        // A missing or corrupt working pack costs one line. A corrupt shared pack adds a second,
        // but a missing one adds none, hence 2 for "corrupted shared pack" and 1 for "nothing".
        int failure_lines;
    };
    const Case cases[] = {
        {"all three", GOOD, true, GOOD, ASSET_SOURCE_WORKING_PACK, "working", 0},
        {"no working pack", MISSING, true, GOOD, ASSET_SOURCE_LOOSE_TREE, nullptr, 1},
        {"corrupted working pack", CORRUPT, true, GOOD, ASSET_SOURCE_LOOSE_TREE, nullptr, 1},
        {"installed only", MISSING, false, GOOD, ASSET_SOURCE_SHARED_PACK, "shared", 1},
        {"corrupted working pack, installed", CORRUPT, false, GOOD, ASSET_SOURCE_SHARED_PACK, "shared", 1},
        {"corrupted shared pack", MISSING, false, CORRUPT, ASSET_SOURCE_NONE, nullptr, 2},
        {"nothing", MISSING, false, MISSING, ASSET_SOURCE_NONE, nullptr, 1},
    };
    // The entry's text names the pack it was put in, so reading it back tells which of the two was
    // opened.
    auto pack_with = [](const char* text) {
        PackBuilder p;
        p.add("textures/which.txt", text);
        return p.build();
    };
    // Read ahead or not, the same source and the same lines: the read ahead only saves time.
    for (bool ahead : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (ahead ? ", read ahead" : ""));
        // A fresh tree for each round, so files written for one case cannot satisfy a later one.
        std::string root = make_temp_dir();
        std::string base = root + "usr/bin/";
        // The empty file makes usr/bin exist. Paths that climb out of it with ".." resolve only if
        // the folder is really there.
        write_file(base + "velderwick", "");
        if (c.working != MISSING) write_file(root + "work/assets.npak", c.working == GOOD ? pack_with("working") : "NPAK?");
        if (c.loose) write_file(root + "assets/textures/which.txt", "loose");
        // The two kinds of damage differ. The working pack's five bytes are shorter than a header,
        // while this one keeps a whole header: with one data byte the directory starts at 25, and
        // the cut at 30 leaves five bytes of its first name.
        if (c.shared != MISSING)
            write_file(root + "usr/share/velderwick/assets.npak", c.shared == GOOD ? pack_with("shared") : pack_with("x").substr(0, 30));

        free_pack();
        if (ahead) pack_read_ahead_start((root + "work/assets.npak").c_str());
        testing::internal::CaptureStdout();
        load_pack_ex((root + "work/assets.npak").c_str(), base.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        // Called in both rounds, so it has to be harmless when no read ahead was started.
        pack_read_ahead_end();

        EXPECT_EQ(Pack.source, c.expected);
        EXPECT_EQ(find("textures/which.txt"), c.expected_entry ? c.expected_entry : "<miss>");
        int failures = 0;
        // Stepping one past each match keeps find from returning the same line forever.
        for (size_t at = 0; (at = out.find("Failed to load assets NPAK file!", at)) != std::string::npos; at++) failures++;
        EXPECT_EQ(failures, c.failure_lines) << out;
        // The last line names the source, with the path a player can look at.
        const char* named = c.expected == ASSET_SOURCE_WORKING_PACK ? "Using assets NPAK file: " :
                            c.expected == ASSET_SOURCE_LOOSE_TREE   ? "Using loose asset tree: " :
                            c.expected == ASSET_SOURCE_SHARED_PACK  ? "Using assets NPAK file: " :
                                                                      "No assets found";
        // At least one "[Assets]: " line must have been printed, or substr throws on npos.
        std::string last = out.substr(out.rfind("[Assets]: "));
        EXPECT_EQ(last.rfind(std::string("[Assets]: ") + named, 0), 0u) << out;
        if (c.expected == ASSET_SOURCE_SHARED_PACK) {
            // The path is expected as it was joined, with the ".." still in it, not resolved.
            EXPECT_NE(last.find(base + "../share/velderwick/assets.npak"), std::string::npos) << out;
        }
    }
    free_pack();
}

// load_pack takes the image read ahead instead of reading the file again (gone by then here),
// and only for the path that was read; what the decoder thread found in it is the pack's own.
TEST(PackSource, LoadPackTakesTheImageReadAheadForItsPathOnly) {
    PackBuilder p;
    p.add("textures/which.txt", "ahead");
    std::string root = make_temp_dir();
    write_file(root + "assets.npak", p.build());
    write_file(root + "other.npak", p.build());

    free_pack();
    pack_read_ahead_start((root + "assets.npak").c_str());
    EXPECT_TRUE(pack_ahead_pending());
    // The wait has to come before the unlink below: by then the whole file must be in memory.
    ASSERT_TRUE(pack_read_ahead_wait());
    const uint8_t* early = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(pack_ahead_find("textures/which.txt", &early, &size));
    EXPECT_EQ(std::string((const char*)early, size), "ahead");
    // A miss must leave the out-parameters alone, as early is compared by address further down and
    // still has to point at which.txt.
    EXPECT_FALSE(pack_ahead_find("textures/none.txt", &early, &size));
    // With the file gone, a successful load can only come from the image in memory.
    unlink((root + "assets.npak").c_str());
    testing::internal::CaptureStdout();
    load_pack_ex((root + "assets.npak").c_str(), root.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Assets]: Using assets NPAK file: " + root + "assets.npak\n");
    // Taking the image ends the pending state, even before pack_read_ahead_end is called.
    EXPECT_FALSE(pack_ahead_pending());
    const uint8_t* loaded = nullptr;
    ASSERT_TRUE(pack_find("textures/which.txt", &loaded, &size));
    EXPECT_EQ(loaded, early) << "the same image, not a second read";
    pack_read_ahead_end();
    EXPECT_EQ(find("textures/which.txt"), "ahead") << "the image is the pack's after the read ahead ends";
    free_pack();

    // Read ahead from another path: the working pack is read as usual, and the other image freed.
    pack_read_ahead_start((root + "other.npak").c_str());
    testing::internal::CaptureStdout();
    // assets.npak was deleted above, while other.npak holds the very same entry. Were the path not
    // compared, this load would succeed with the wrong file's image.
    load_pack_ex((root + "assets.npak").c_str(), root.c_str());
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[Assets]: Failed to load assets NPAK file!\n", 0), 0u) << out;
    EXPECT_FALSE(Pack.loaded);
    pack_read_ahead_end();
    free_pack();
}
