// Byte streams for the files the game writes about a run: a writer that appends
// little-endian fields to a growing buffer, and a reader that takes them back with every read
// checked against the end. A reader that runs short or meets a bad value stays failed and
// returns zeros from then on, so a parser reads on without checking each field and looks at
// `failed` once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/bytes.h"
#include "core/containers.h"

struct ByteWriter {
    Array<uint8_t> bytes;  // freed by the owner

    void put(const void* data, size_t size) { bytes.append_many((const uint8_t*)data, size); }
    void u8(uint8_t v) { bytes.push(v); }
    void u32(uint32_t v) {
        uint8_t b[4];
        bytes_put_u32(b, v);
        put(b, 4);
    }
    void u64(uint64_t v) {
        u32((uint32_t)v);
        u32((uint32_t)(v >> 32));
    }
    void i32(int32_t v) { u32((uint32_t)v); }
    void i64(int64_t v) { u64((uint64_t)v); }
    void f32(float v) {  // the exact bits: a run read back continues bit for bit
        uint8_t b[4];
        bytes_put_f32(b, v);
        put(b, 4);
    }
    void varint(uint64_t v) {  // seven bits a byte, low first; small numbers take one byte
        while (v >= 0x80) {
            bytes.push((uint8_t)(v | 0x80));
            v >>= 7;
        }
        bytes.push((uint8_t)v);
    }
    void text(const char* s) {  // length, then the bytes without a terminator
        uint32_t n = s ? (uint32_t)strlen(s) : 0;
        u32(n);
        put(s, n);
    }
};

struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool failed;

    static ByteReader over(const uint8_t* data, size_t size) { return ByteReader{data, size, 0, false}; }
    bool take(void* out, size_t n) {
        if (n == 0) return !failed;  // nothing to copy (an empty array has no storage)
        if (failed || n > size - at) {
            failed = true;
            memset(out, 0, n);
            return false;
        }
        memcpy(out, data + at, n);
        at += n;
        return true;
    }
    uint8_t u8() {
        uint8_t v;
        take(&v, 1);
        return v;
    }
    uint32_t u32() {
        uint8_t b[4];
        take(b, 4);
        return bytes_get_u32(b);
    }
    uint64_t u64() {
        uint64_t lo = u32();
        return lo | (uint64_t)u32() << 32;
    }
    uint64_t varint() {  // at most ten bytes; a longer or overflowing one fails the read
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = u8();
            if (failed) return 0;
            if (shift == 63 && b > 1) break;
            v |= (uint64_t)(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        failed = true;
        return 0;
    }
    int32_t i32() { return (int32_t)u32(); }
    int64_t i64() { return (int64_t)u64(); }
    float f32() {
        uint8_t b[4];
        take(b, 4);
        return bytes_get_f32(b);
    }
    // Text of at most max - 1 bytes into out (always terminated); longer text fails the read.
    void text(char* out, size_t max) {
        uint32_t n = u32();
        if (failed || n >= max || n > size - at) {
            failed = true;
            out[0] = 0;
            return;
        }
        memcpy(out, data + at, n);
        out[n] = 0;
        at += n;
    }
    // A count of records of `record_bytes` each that the rest of the stream can hold, or a
    // failure: a damaged count never makes the parser allocate beyond the file's size.
    uint64_t count(uint64_t record_bytes, uint64_t limit) {
        uint64_t n = u64();
        if (failed || n > limit || (record_bytes > 0 && n > (size - at) / record_bytes)) {
            failed = true;
            return 0;
        }
        return n;
    }
    // The same for a count written as a varint.
    uint64_t varcount(uint64_t record_bytes, uint64_t limit) {
        uint64_t n = varint();
        if (failed || n > limit || (record_bytes > 0 && n > (size - at) / record_bytes)) {
            failed = true;
            return 0;
        }
        return n;
    }
    void fail() { failed = true; }
};
