// Asset registry: the get-or-load protocol shared by every loader and the cache's release at
// shut-down. The typed loaders and their destructors live with the layers that own the types
// (textures and shaders in render, sounds and music in platform, animation sets in anim,
// level pictures in game), each built on asset_cached_value, load_asset_bytes and asset_finish.
#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "core/process.h"
#include "assets/assets.h"
#include "assets/pack.h"

HashMap<String, AssetBase*> asset_cache;
static FreeAtExit<HashMap<String, AssetBase*>> asset_cache_release{&asset_cache};

// ---- entries ----

AssetBase::~AssetBase() {
    path.free();
    name.free();
}

// ---- registry ----

bool asset_contains(const char* name) { return asset_cache.contains(name); }

AssetBase* asset_lookup(const char* name) {
    AssetBase** found = asset_cache.find(name);
    return found ? *found : nullptr;
}

void asset_report_unknown(const char* name) {
    printf("[Assets]: Attempting to find data for unknown asset: %s\n", name);
}

static bool is_regular_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool find_asset_bytes(const char* name, const char* folder, const char* default_folder, AssetBytes* out) {
    *out = AssetBytes{};
    out->relative_path = String::folder(folder ? folder : default_folder);
    out->relative_path.append(name);

    if (pack_find(out->relative_path.c_str(), &out->bytes, &out->size)) {
        out->from_pack = true;
        return true;
    }

    out->full_path.assign(out->relative_path);
    out->full_path.insert(0, "../../assets/");
    out->full_path.insert(0, App.base_path ? App.base_path : "");
    if (is_regular_file(out->full_path.c_str())) {
        FILE* f = fopen(out->full_path.c_str(), "rb");
        struct stat st;
        if (f && fstat(fileno(f), &st) == 0) {
            uint64_t size = (uint64_t)st.st_size;
            uint8_t* image = (uint8_t*)malloc(size ? size : 1);
            if (image && fread(image, 1, size, f) == size) {
                out->bytes = out->owned = image;
                out->size = size;
            } else {
                free(image);
            }
        }
        if (f) fclose(f);
    }
    return out->bytes != nullptr;
}

// Before load_pack has run only the pack being read ahead can be searched; the disk is left to
// the loader, which searches again when this misses.
bool find_asset_bytes_ahead(const char* name, const char* default_folder, AssetBytes* out) {
    *out = AssetBytes{};
    out->relative_path = String::folder(default_folder);
    out->relative_path.append(name);
    out->from_pack = pack_ahead_find(out->relative_path.c_str(), &out->bytes, &out->size);
    return out->from_pack;
}

bool load_asset_bytes(const char* name, const char* folder, const char* default_folder, AssetBytes* out) {
    if (find_asset_bytes(name, folder, default_folder, out)) return true;
    printf("[Assets]: Could not find asset: %s\n", out->full_path.c_str());
    out->relative_path.free();
    out->full_path.free();
    return false;
}

void register_asset(AssetBase* asset) {
    asset_cache.insert(asset->name.c_str(), asset);
    printf("[Assets]: Loaded asset: %s\n", asset->name.c_str());
}

void release_assets() {
    for (u64 i = 0; i < asset_cache.capacity; i++)
        if (asset_cache.occupied(i)) delete asset_cache.slots[i].value;
    asset_cache.free();
}
