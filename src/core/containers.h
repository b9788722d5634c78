// Containers: the growable array, text buffer, open-addressing hash tables and the
// index-stable pool that hold every variable-sized piece of the game's data.
// They are plain zero-initialised records with explicit operations (no constructors or
// destructors), so a global instance needs no start-up code; owners call free() and
// global instances are also released at process exit through FreeAtExit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

using u8 = uint8_t;
using u32 = uint32_t;
using u64 = uint64_t;
using i32 = int32_t;
using i64 = int64_t;

// ---- allocation ------------------------------------------------------------------------

// Heap helpers that end the program on exhaustion: there is no sensible fallback for a
// game whose working set is a few megabytes.
void* mem_alloc_zeroed(size_t bytes);
void* mem_realloc(void* ptr, size_t bytes);

// ---- hash --------------------------------------------------------------------------------

u32 sdbm_hash(const char* text);                  // text keys: bytes as signed chars
u32 sdbm_hash_bytes(const void* data, size_t n);  // fixed-size keys: bytes as unsigned

// ---- Array -------------------------------------------------------------------------------

template <typename T>
struct Array {
    u64 count;     // elements in use
    u64 capacity;  // elements the storage holds; slots past count are zero after growth
    T* items;      // null while capacity is 0

    void reserve(u64 n) {
        if (capacity >= n) return;
        u64 new_capacity = n * 2 > 32 ? n * 2 : 32;
        items = (T*)mem_realloc(items, new_capacity * sizeof(T));
        memset((void*)(items + count), 0, (new_capacity - count) * sizeof(T));
        capacity = new_capacity;
    }
    void push(const T& x) {
        reserve(count + 1);
        items[count++] = x;
    }
    void append_many(const T* source, u64 n) {
        if (n == 0) return;
        reserve(count + n);
        memcpy((void*)(items + count), source, n * sizeof(T));
        count += n;
    }
    void free() {
        ::free(items);
        items = nullptr;
        count = capacity = 0;
    }
    T& operator[](u64 i) { return items[i]; }
    const T& operator[](u64 i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + count; }
};

// ---- String ------------------------------------------------------------------------------

struct String {
    u64 length;    // characters, terminator excluded
    u64 capacity;  // bytes of storage, terminator included
    char* data;    // NUL-terminated when not null; null until the first character

    static String from(const char* text);
    static String folder(const char* text);  // text + "/" unless it ends in '/' or '\\'
    void append(const char* text, u64 n);
    void append(const char* text) { append(text, text ? strlen(text) : 0); }
    void insert(u64 position, const char* text);
    void assign(const String& other);
    void free();
    const char* c_str() const { return data ? data : ""; }
};

// ---- hash tables -------------------------------------------------------------------------

// Slot states: 0 empty, 1 tombstone, otherwise the key's hash. A hash that happens to be
// 0 or 1 is stored as 2 or 3; full key comparison keeps such entries apart from true
// hash-2/3 keys. Lookups compare the stored hash first and then the key itself, so two
// different keys with one hash are two entries.
enum : u32 { SLOT_EMPTY = 0, SLOT_DELETED = 1 };

inline u32 slot_state_of(u32 hash) { return hash < 2 ? hash + 2 : hash; }

// Key behaviour: text keys are owned Strings compared by content; every other key is a
// plain 4- or 8-byte value compared bytewise.
template <typename K>
struct KeyOps {
    static_assert(std::is_trivially_copyable_v<K>, "fixed-size keys must be plain data");
    static u32 hash(const K& k) { return sdbm_hash_bytes(&k, sizeof(K)); }
    static bool equal(const K& a, const K& b) { return memcmp(&a, &b, sizeof(K)) == 0; }
    static K copy(const K& k) { return k; }
    static void release(K&) {}
};

template <>
struct KeyOps<String> {
    static u32 hash(const char* k) { return sdbm_hash(k); }
    static bool equal(const String& a, const char* b) { return strcmp(a.c_str(), b) == 0; }
    static String copy(const char* k) { return String::from(k); }
    static void release(String& k) { k.free(); }
};

// How a lookup names a key: text tables are searched with plain C text so the hot path
// builds no String.
template <typename K> struct KeyArg { using type = K; };
template <> struct KeyArg<String> { using type = const char*; };

struct NoValue {};

template <typename K, typename V>
struct MapSlot {
    u32 state;
    K key;
    V value;
};
template <typename K>
struct SetSlot {
    u32 state;
    K key;
};

// The shared open-addressing table; HashMap and HashSet differ only in their slot.
template <typename K, typename Slot>
struct HashTable {
    using Key = typename KeyArg<K>::type;

    float max_load;  // 0.7 once created
    u64 count;       // live entries
    u64 capacity;    // slots: 32 when created, doubled on growth
    Slot* slots;     // null until the first insertion
    // No occupied slot lies below this index, so first() need not look there: a pool's free
    // set asks first() at every reuse, and its occupied slots sit far into a wide table.
    mutable u64 first_hint;

    Slot* find_slot(Key key) const {
        if (!slots || count == 0) return nullptr;
        u32 state = slot_state_of(KeyOps<K>::hash(key));
        u64 i = state % capacity;
        // Bounded by capacity so a table full of tombstones cannot loop forever.
        for (u64 passed = 0; passed < capacity; passed++) {
            Slot* s = &slots[i];
            if (s->state == SLOT_EMPTY) return nullptr;
            if (s->state == state && KeyOps<K>::equal(s->key, key)) return s;
            i = i + 1 == capacity ? 0 : i + 1;  // as (i + 1) % capacity, without a division per slot
        }
        return nullptr;
    }
    bool contains(Key key) const { return find_slot(key) != nullptr; }

    // Writes a new entry; does not look for an existing one (callers check contains).
    Slot* insert_slot(Key key) {
        if (!slots) {
            capacity = 32;
            max_load = 0.7f;
            slots = (Slot*)mem_alloc_zeroed(capacity * sizeof(Slot));
        }
        if (max_load <= (float)(count + 1) / (float)capacity) grow();
        u32 state = slot_state_of(KeyOps<K>::hash(key));
        u64 i = state % capacity;
        while (slots[i].state > SLOT_DELETED) i = i + 1 == capacity ? 0 : i + 1;
        if (i < first_hint) first_hint = i;
        Slot* s = &slots[i];
        if (s->state == SLOT_DELETED) KeyOps<K>::release(s->key);  // tombstones keep their key
        memset((void*)s, 0, sizeof(Slot));
        s->state = state;
        s->key = KeyOps<K>::copy(key);
        count++;
        return s;
    }
    void remove(Key key) {
        Slot* s = find_slot(key);
        if (!s) return;
        s->state = SLOT_DELETED;  // the key stays allocated until reuse or free
        count--;
    }
    // The occupied slot with the lowest index (a Pool takes its next free index here).
    Slot* first() const {
        for (u64 i = first_hint; slots && i < capacity; i++) {
            if (slots[i].state > SLOT_DELETED) {
                first_hint = i;
                return &slots[i];
            }
        }
        first_hint = capacity;
        return nullptr;
    }
    bool occupied(u64 i) const { return slots[i].state > SLOT_DELETED; }
    void free() {
        for (u64 i = 0; slots && i < capacity; i++)
            if (slots[i].state != SLOT_EMPTY) KeyOps<K>::release(slots[i].key);
        ::free(slots);
        slots = nullptr;
        count = capacity = first_hint = 0;
    }

  private:
    void grow() {
        Slot* old = slots;
        u64 old_capacity = capacity;
        capacity *= 2;
        count = 0;
        first_hint = 0;
        slots = (Slot*)mem_alloc_zeroed(capacity * sizeof(Slot));
        // Entries move over whole (keys included) in old slot order; no rehash of text.
        for (u64 i = 0; i < old_capacity; i++) {
            if (old[i].state == SLOT_DELETED) KeyOps<K>::release(old[i].key);
            if (old[i].state <= SLOT_DELETED) continue;
            u64 j = old[i].state % capacity;
            while (slots[j].state != SLOT_EMPTY) j = (j + 1) % capacity;
            slots[j] = old[i];
            count++;
        }
        ::free(old);
    }
};

template <typename K, typename V>
struct HashMap : HashTable<K, MapSlot<K, V>> {
    using Base = HashTable<K, MapSlot<K, V>>;
    using Key = typename Base::Key;
    V* find(Key key) const {
        MapSlot<K, V>* s = Base::find_slot(key);
        return s ? &s->value : nullptr;
    }
    V* insert(Key key, const V& value) {
        MapSlot<K, V>* s = Base::insert_slot(key);
        s->value = value;
        return &s->value;
    }
};

template <typename K>
struct HashSet : HashTable<K, SetSlot<K>> {
    using Base = HashTable<K, SetSlot<K>>;
    using Key = typename Base::Key;
    void insert(Key key) { Base::insert_slot(key); }
};

// ---- Pool --------------------------------------------------------------------------------

// An array whose freed indices are reused, so an index names one record for the life of the
// pool. The record type carries its own in-use mark; the owner keeps it in step.
template <typename T>
struct Pool {
    Array<T> items;
    HashSet<u64> free_set;

    u64 acquire(const T& record) {
        if (free_set.count > 0) {
            u64 index = free_set.first()->key;
            items[index] = record;
            free_set.remove(index);
            return index;
        }
        items.push(record);
        return items.count - 1;
    }
    void release(u64 index) {
        if (!free_set.contains(index)) free_set.insert(index);
    }
    // Empties the pool for a new game, keeping the record storage. The free set is released
    // rather than cleared: its slot order decides which index is reused next, so a fresh set
    // makes a new game replay exactly like the first one in the process.
    void clear() {
        items.count = 0;
        free_set.free();
    }
    void free() {
        items.free();
        free_set.free();
    }
};

// ---- exit-time release -------------------------------------------------------------------

// Declared beside a global container: frees it when the process exits. Freeing leaves the
// container zeroed, so one that shut-down already emptied is released harmlessly.
template <typename C>
struct FreeAtExit {
    C* container;
    ~FreeAtExit() { container->free(); }
};
