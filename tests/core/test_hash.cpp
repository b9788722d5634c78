#include <gtest/gtest.h>

#include <cstring>

#include "core/hash.h"

// FNV-1a's published vectors for the true basis; the short basis's values are pinned, as the
// files on disk hold hashes made with it.
TEST(Fnv1a, Fnv1aVectorsAndTheShortBasis) {
    struct Case {
        const char* text;
        uint64_t basis, expected;
    };
    const Case cases[] = {
        {"",       FNV1A_BASIS,       0xcbf29ce484222325ull},
        {"a",      FNV1A_BASIS,       0xaf63dc4c8601ec8cull},
        {"foobar", FNV1A_BASIS,       0x85944171f73967e8ull},
        {"",       FNV1A_SHORT_BASIS, 0x14650fb0739d0383ull},
        {"a",      FNV1A_SHORT_BASIS, 0x44bd8ad473cd9906ull},
        {"foobar", FNV1A_SHORT_BASIS, 0x88fad7c0a8ff07f2ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnv1a_bytes(c.basis, c.text, strlen(c.text)), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(FNV1A_BASIS, 14695981039346656037ull);
    EXPECT_EQ(FNV1A_SHORT_BASIS, 1469598103934665603ull);
}

TEST(Fnv1a, Fnv1a32Vectors) {
    EXPECT_EQ(fnv1a_bytes_32(FNV1A_32_BASIS, "", 0), 0x811c9dc5u);
    EXPECT_EQ(fnv1a_bytes_32(FNV1A_32_BASIS, "a", 1), 0xe40c292cu);
    EXPECT_EQ(fnv1a_bytes_32(FNV1A_32_BASIS, "foobar", 6), 0xbf9cf968u);
}

// A record hashed in pieces is the record hashed whole; a word is FNV's step on one value.
TEST(Fnv1a, PiecesChainAndAWordIsOneStep) {
    EXPECT_EQ(fnv1a_bytes(fnv1a_bytes(FNV1A_SHORT_BASIS, "foo", 3), "bar", 3), fnv1a_bytes(FNV1A_SHORT_BASIS, "foobar", 6));
    EXPECT_EQ(fnv1a_word(FNV1A_BASIS, 'a'), fnv1a_bytes(FNV1A_BASIS, "a", 1));
    uint64_t word = 0x0102030405060708ull;
    EXPECT_EQ(fnv1a_word(FNV1A_SHORT_BASIS, word), (FNV1A_SHORT_BASIS ^ word) * FNV1A_PRIME);
    EXPECT_NE(fnv1a_word(FNV1A_SHORT_BASIS, word), fnv1a_bytes(FNV1A_SHORT_BASIS, &word, sizeof word));
}
