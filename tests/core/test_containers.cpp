#include <gtest/gtest.h>

#include <string>

#include "core/containers.h"
#include "core/random.h"

TEST(Array, GrowthFollowsDoublingRule) {
    Array<int> a = {};
    a.push(1);
    EXPECT_EQ(a.capacity, 32u);
    for (int i = 2; i <= 33; i++) a.push(i);
    EXPECT_EQ(a.count, 33u);
    EXPECT_EQ(a.capacity, 66u);
    EXPECT_EQ(a[32], 33);
    EXPECT_EQ(a.items[40], 0) << "slots past count are zero-filled";
    a.free();
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.capacity, 0u);

    int hundred[100] = {};
    a.append_many(hundred, 0);
    EXPECT_EQ(a.capacity, 0u);
    a.append_many(hundred, 100);
    EXPECT_EQ(a.capacity, 200u);
    a.free();
}

TEST(String, CapacitiesFolderAndInsert) {
    String s = String::from("ab");
    EXPECT_EQ(s.capacity, 32u);
    s.append("0123456789012345678901234567890123456789", 40);
    EXPECT_EQ(s.capacity, 86u);
    EXPECT_EQ(s.length, 42u);
    s.free();

    String empty = String::from("");
    EXPECT_EQ(empty.data, nullptr);

    struct { const char* in; const char* out; } folders[] = {
        {"ui", "ui/"}, {"ui/", "ui/"}, {"ui\\", "ui\\"}, {"", ""}, {nullptr, ""},
    };
    for (auto& f : folders) {
        String folder = String::folder(f.in);
        EXPECT_STREQ(folder.c_str(), f.out);
        folder.free();
    }

    String path = String::from("textures/hud.png");
    path.insert(0, "../../assets/");
    path.insert(0, "/opt/game/");
    EXPECT_STREQ(path.c_str(), "/opt/game/../../assets/textures/hud.png");
    String copy = {};
    copy.assign(path);
    EXPECT_STREQ(copy.c_str(), path.c_str());
    copy.free();
    path.free();
}

TEST(Hash, SdbmValues) {
    EXPECT_EQ(sdbm_hash(""), 1u);
    EXPECT_EQ(sdbm_hash("a"), 65696u);
    EXPECT_EQ(sdbm_hash("abc"), 1588381985u);
    // High bytes count as negative in text keys.
    EXPECT_EQ(sdbm_hash("\xff"), 65599u - 1u);
    // Fixed-size keys take unsigned bytes in memory order.
    uint32_t key = 0xff;
    EXPECT_EQ(sdbm_hash_bytes(&key, 4), 1139564289u + 255u * 780587199u);
}

TEST(HashMap, GrowsAtLoadLimit) {
    HashMap<String, int> m = {};
    char name[16];
    for (int i = 0; i < 22; i++) {
        snprintf(name, sizeof name, "key%d", i);
        m.insert(name, i);
    }
    EXPECT_EQ(m.capacity, 32u);
    m.insert("key22", 22);
    EXPECT_EQ(m.capacity, 64u);
    EXPECT_EQ(m.count, 23u);
    for (int i = 0; i < 23; i++) {
        snprintf(name, sizeof name, "key%d", i);
        ASSERT_NE(m.find(name), nullptr) << name;
        EXPECT_EQ(*m.find(name), i);
    }
    m.free();
    EXPECT_EQ(m.slots, nullptr);
}

TEST(HashMap, RemoveLeavesReusableTombstone) {
    HashMap<String, int> m = {};
    m.insert("alpha", 1);
    m.insert("beta", 2);
    u64 alpha_slot = m.find_slot("alpha") - m.slots;
    m.remove("alpha");
    EXPECT_EQ(m.find("alpha"), nullptr);
    EXPECT_EQ(*m.find("beta"), 2);
    EXPECT_EQ(m.count, 1u);
    m.insert("alpha", 3);
    EXPECT_EQ((u64)(m.find_slot("alpha") - m.slots), alpha_slot);
    EXPECT_EQ(*m.find("alpha"), 3);
    m.free();
}

TEST(HashMap, TombstonesOnlyTableTerminates) {
    HashMap<u32, int> m = {};
    for (u32 i = 0; i < 20; i++) m.insert(i, (int)i);
    for (u32 i = 0; i < 20; i++) m.remove(i);
    m.count = 1;  // force a probe through a table with no empty slot on the path
    for (u64 i = 0; i < m.capacity; i++)
        if (m.slots[i].state == SLOT_EMPTY) m.slots[i].state = SLOT_DELETED;
    EXPECT_EQ(m.find(99u), nullptr);
    m.count = 0;
    m.free();
}

// Two different keys with one hash are two entries (the lookup compares the keys).
TEST(HashMap, CollidingKeysStayDistinct) {
    HashMap<String, int> m = {};
    std::string a = "hyxnxdbq", b = "qlkdgjmx";  // found by a birthday search
    ASSERT_EQ(sdbm_hash(a.c_str()), sdbm_hash(b.c_str()));
    m.insert(a.c_str(), 1);
    EXPECT_EQ(m.find(b.c_str()), nullptr);
    m.insert(b.c_str(), 2);
    EXPECT_EQ(*m.find(a.c_str()), 1);
    EXPECT_EQ(*m.find(b.c_str()), 2);
    m.remove(a.c_str());
    EXPECT_EQ(m.find(a.c_str()), nullptr);
    EXPECT_EQ(*m.find(b.c_str()), 2);
    m.free();
}

// Keys hashing to the slot markers 0 (empty) and 1 (deleted) are still stored and found.
TEST(HashMap, KeysHashingToMarkerValues) {
    // sdbm over 4 bytes: 65599^4 + ... ; find keys whose hash is 0 or 1 by solving for b3.
    HashSet<u32> set = {};
    u32 marker_keys[2] = {0xfdfc0204u, 0xfefc0204u};  // sdbm 0 and 1, solved offline
    ASSERT_EQ(sdbm_hash_bytes(&marker_keys[0], 4), 0u);
    ASSERT_EQ(sdbm_hash_bytes(&marker_keys[1], 4), 1u);
    set.insert(marker_keys[0]);
    set.insert(marker_keys[1]);
    EXPECT_TRUE(set.contains(marker_keys[0]));
    EXPECT_TRUE(set.contains(marker_keys[1]));
    EXPECT_EQ(set.count, 2u);
    set.remove(marker_keys[0]);
    EXPECT_FALSE(set.contains(marker_keys[0]));
    EXPECT_TRUE(set.contains(marker_keys[1]));
    set.free();
}

TEST(Pool, ReusesFreeIndexInSlotOrder) {
    struct Rec { bool in_use; int v; };
    Pool<Rec> pool = {};
    for (int i = 0; i < 10; i++) EXPECT_EQ(pool.acquire({true, i}), (u64)i);
    pool.items[7].in_use = false;
    pool.release(7);
    pool.items[3].in_use = false;
    pool.release(3);
    pool.release(3);  // releasing twice keeps one free entry
    EXPECT_EQ(pool.free_set.count, 2u);
    // The free set's first occupied slot decides, not the smaller index.
    u64 expected = pool.free_set.first()->key;
    EXPECT_EQ(pool.acquire({true, 100}), expected);
    EXPECT_EQ(pool.items[expected].v, 100);
    u64 other = expected == 7 ? 3 : 7;
    EXPECT_EQ(pool.acquire({true, 101}), other);
    EXPECT_EQ(pool.acquire({true, 102}), 10u);
    pool.free();
}

// The free set remembers where its first occupied slot can start; through a long churn of
// releases and reuses, with growth and tombstones, it must name the same slot as a scan from
// the start of the table.
TEST(Pool, FirstFreeSlotMatchesAScanThroughChurn) {
    struct Rec { bool in_use; };
    Pool<Rec> pool = {};
    rng::srand(77);
    for (int i = 0; i < 600; i++) pool.acquire({true});
    int reuses = 0;
    for (int round = 0; round < 4000; round++) {
        if (rng::rand() % 3 != 0) {
            u64 index = (u64)(rng::rand() % 600);
            pool.items[index].in_use = false;
            pool.release(index);
        } else if (pool.free_set.count > 0) {
            const HashSet<u64>& set = pool.free_set;
            u64 scanned = set.capacity;
            for (u64 i = 0; i < set.capacity; i++)
                if (set.occupied(i)) {
                    scanned = i;
                    break;
                }
            ASSERT_EQ(set.first(), &set.slots[scanned]) << "round " << round;
            pool.acquire({true});
            reuses++;
        }
    }
    EXPECT_GT(reuses, 1000);
    pool.free();
}

TEST(Random, SharedGeneratorSequence) {
    rng::srand(1);
    EXPECT_EQ(rng::rand(), 41);
    EXPECT_EQ(rng::rand(), 18467);
    EXPECT_EQ(rng::rand(), 6334);
    rng::srand(573273);
    int first = rng::rand();
    rng::srand(573273);
    EXPECT_EQ(rng::rand(), first);
    for (int i = 0; i < 1000; i++) {
        int v = rand_between(5, 2);
        EXPECT_GE(v, 2);
        EXPECT_LE(v, 5);
        float f = rand_float(-1.5f, 2.5f);
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 2.5f);
    }
}
