// Asset registry. Every asset is fetched by bare file name ("hud.png");
// the first request loads it from the pack or the loose tree and caches it under that name,
// later requests hit the cache. Nothing is evicted before shut-down.
#pragma once

#include <cstdint>

#include "core/containers.h"

struct _Mix_Music;
struct Mix_Chunk;
struct AnimGroup;
struct TrueTypeFont__Type;

// ---- handle records ----

struct Texture__Type {
    uint32_t texture_id;  // GL texture name
    float width, height;  // pixels
};
struct Sound__Type {
    Mix_Chunk* chunk;
};
struct Music__Type {
    _Mix_Music* music;
    uint8_t* file_image;  // disk bytes the stream decodes from while playing (null for pack bytes)
};
struct Shader__Type {
    uint32_t program;  // GL program name (may have failed to link)
};
struct LevelBMP {
    int32_t width, height;
    uint8_t* pixels;  // RGBA, top row first, no padding; owned by the asset
};

// ---- registry entries ----

struct AssetBase {
    String name;     // as requested, no folder
    String path;     // folder + name inside the pack, or the full loose-file path
    uint64_t size;   // bytes of the file image
    bool from_pack;  // bytes lie inside the pack image
    virtual ~AssetBase();  // the only virtual operation
};

template <typename T>
struct Asset : AssetBase {
    T value;
    ~Asset() override;
};

template <> Asset<Texture__Type*>::~Asset();
template <> Asset<Sound__Type*>::~Asset();
template <> Asset<Music__Type*>::~Asset();
template <> Asset<Shader__Type*>::~Asset();
template <> Asset<TrueTypeFont__Type*>::~Asset();
template <> Asset<AnimGroup*>::~Asset();
template <> Asset<LevelBMP>::~Asset();

extern HashMap<String, AssetBase*> asset_cache;

// ---- registry ----

struct AssetBytes {
    String relative_path;  // folder + name
    String full_path;      // loose root + relative path
    const uint8_t* bytes;  // null on a miss
    uint64_t size;
    bool from_pack;
    uint8_t* owned;        // the disk image when read from the loose tree, else null
};

bool asset_contains(const char* name);
AssetBase* asset_lookup(const char* name);  // the cache entry or null, silently
void asset_report_unknown(const char* name);
// The cached value of the name, or a zeroed value with the "unknown asset" line. An entry
// of another type also reads as zero rather than being reinterpreted.
template <typename T>
T asset_get(const char* name) {
    Asset<T>* asset = dynamic_cast<Asset<T>*>(asset_lookup(name));
    if (!asset) {
        asset_report_unknown(name);
        return T{};
    }
    return asset->value;
}
inline LevelBMP asset_get_value(const char* name) { return asset_get<LevelBMP>(name); }
// The shared first half of every loader: finds the bytes in the pack, else on disk. A miss
// prints "Could not find asset" with the full path and returns false.
bool load_asset_bytes(const char* name, const char* folder, const char* default_folder, AssetBytes* out);
// The same search without the line: on a miss the paths stay filled for the caller to free.
// Reads only the pack and the disk, so a second thread may search while the first loads.
bool find_asset_bytes(const char* name, const char* folder, const char* default_folder, AssetBytes* out);
// The same in the pack start-up is reading ahead (assets/pack.h), from any thread, before load_pack:
// only the pack is searched. On a miss relative_path stays filled for the caller to free.
bool find_asset_bytes_ahead(const char* name, const char* default_folder, AssetBytes* out);
void register_asset(AssetBase* asset);  // caches it under its name and prints the line
void release_assets();                   // destroys every cached asset (shut-down)

// Step one of every typed loader: a cached name answers at once. An entry of another type
// reads as zero rather than being reinterpreted.
template <typename T>
bool asset_cached_value(const char* name, T* out) {
    AssetBase* cached = asset_lookup(name);
    if (!cached) return false;
    auto* typed = dynamic_cast<Asset<T>*>(cached);
    *out = typed ? typed->value : T{};
    return true;
}

// Shared tail of every typed loader: builds the record around a value made from the bytes.
template <typename T>
T asset_finish(const char* name, AssetBytes* found, T value) {
    Asset<T>* asset = new Asset<T>();
    asset->name = String::from(name);
    asset->path = found->from_pack ? found->relative_path : found->full_path;
    (found->from_pack ? found->full_path : found->relative_path).free();
    asset->size = found->size;
    asset->from_pack = found->from_pack;
    asset->value = value;
    register_asset(asset);
    return value;
}

// Typed loaders, (name, options, folder) with a null folder picking the default one, belong
// to the layers that own the types: load_texture and load_shader (render/renderer.h),
// load_font (render/font.h), load_sound and load_music (platform/audio.h), load_anim_group
// (anim/anim.h), load_level_bitmap (game/level.h).
