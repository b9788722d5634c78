// Containers: allocation helpers, the sdbm hash and the out-of-line String operations.
#include "core/containers.h"

#include <cstdio>

// Supplies the containers with heap memory, key hashes and text editing. Running out of memory
// ends in fatal_error, so callers use the returned block without a null test. String edits that
// add text reserve room first, which may move the storage, so a pointer from c_str() must not be
// kept across one.
void fatal_error(const char* format, ...);

void* mem_alloc_zeroed(size_t bytes) {
    void* p = calloc(1, bytes ? bytes : 1);
    if (!p) fatal_error("Out of memory (%zu bytes)", bytes);
    return p;
}

void* mem_realloc(void* ptr, size_t bytes) {
    void* p = realloc(ptr, bytes ? bytes : 1);
    if (!p) fatal_error("Out of memory (%zu bytes)", bytes);
    return p;
}

u32 sdbm_hash(const char* text) {
    u32 h = 1;
    // Bytes from 0x80 up count as negative: 0xE9 adds -23 here but 233 in sdbm_hash_bytes. Null
    // and empty text both give 1.
    for (const char* c = text; c && *c; c++) h = h * 65599u + (u32)(int32_t)(signed char)*c;
    return h;
}

u32 sdbm_hash_bytes(const void* data, size_t n) {
    const u8* b = (const u8*)data;
    u32 h = 1;
    for (size_t i = 0; i < n; i++) h = h * 65599u + b[i];
    return h;
}

// ---- String ----

static void string_reserve(String* s, u64 needed) {
    if (s->capacity >= needed) return;
    u64 capacity = needed * 2 > 32 ? needed * 2 : 32;
    s->data = (char*)mem_realloc(s->data, capacity);
    // A fresh block holds garbage; insert moves the old terminator along, so one must exist.
    if (s->capacity == 0) s->data[0] = 0;
    s->capacity = capacity;
}

String String::from(const char* text) {
    String s = {};
    if (!text || !*text) return s;
    u64 n = strlen(text);
    s.capacity = (n + 1) * 2 > 32 ? (n + 1) * 2 : 32;
    s.data = (char*)mem_alloc_zeroed(s.capacity);
    memcpy(s.data, text, n + 1);
    s.length = n;
    return s;
}

String String::folder(const char* text) {
    String s = String::from(text);
    if (s.length > 0 && s.data[s.length - 1] != '/' && s.data[s.length - 1] != '\\') s.append("/", 1);
    return s;
}

void String::append(const char* text, u64 n) {
    // An empty append still allocates when data is null, leaving a terminated empty string.
    if (n == 0 && data) return;
    string_reserve(this, length + n + 1);
    if (n) memcpy(data + length, text, n);
    length += n;
    data[length] = 0;
}

void String::insert(u64 position, const char* text) {
    u64 n = text ? strlen(text) : 0;
    if (position > length) position = length;
    string_reserve(this, length + n + 1);
    // The extra byte carries the terminator along with the tail.
    memmove(data + position + n, data + position, length - position + 1);
    memcpy(data + position, text, n);
    length += n;
}

void String::assign(const String& other) {
    length = 0;
    if (data) data[0] = 0;
    append(other.c_str(), other.length);
}

void String::free() {
    ::free(data);
    data = nullptr;
    length = capacity = 0;
}
