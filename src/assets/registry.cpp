// Asset registry and typed loaders: the get-or-load protocol shared by every loader, the
// per-type value builders and destructors, and the cache's release at shut-down.
#include <GL/glew.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <stb/stb_image.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "anim/anim.h"
#include "app/app.h"
#include "assets/assets.h"
#include "assets/pack.h"
#include "render/font.h"
#include "render/renderer.h"

HashMap<String, AssetBase*> asset_cache;
static FreeAtExit<HashMap<String, AssetBase*>> asset_cache_release{&asset_cache};

// ---- entries ----

AssetBase::~AssetBase() {
    path.free();
    name.free();
}

template <> Asset<Texture__Type*>::~Asset() {
    if (value) glDeleteTextures(1, &value->texture_id);
    free(value);
}
template <> Asset<Sound__Type*>::~Asset() {
    if (value) Mix_FreeChunk(value->chunk);
    free(value);
}
template <> Asset<Music__Type*>::~Asset() {
    if (value) {
        Mix_FreeMusic(value->music);  // the stream reads the image until here
        free(value->file_image);
    }
    free(value);
}
template <> Asset<Shader__Type*>::~Asset() {
    if (value) glDeleteProgram(value->program);
    free(value);
}
template <> Asset<TrueTypeFont__Type*>::~Asset() { font_destroy(value); }
template <> Asset<AnimGroup*>::~Asset() { anim_group_destroy(value); }
template <> Asset<LevelBMP>::~Asset() {
    free(value.pixels);
    value = LevelBMP{};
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

bool load_asset_bytes(const char* name, const char* folder, const char* default_folder, AssetBytes* out) {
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
    if (out->bytes) return true;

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

// Step one of every loader: a cached name answers at once. An entry of another type reads
// as zero rather than being reinterpreted.
template <typename T>
static bool cached_value(const char* name, T* out) {
    AssetBase* cached = asset_lookup(name);
    if (!cached) return false;
    auto* typed = dynamic_cast<Asset<T>*>(cached);
    *out = typed ? typed->value : T{};
    return true;
}

// Shared tail of every loader: builds the record around a value made from the bytes.
template <typename T>
static T finish_asset(const char* name, AssetBytes* found, T value) {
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

// ---- typed loaders ----

Texture__Type* load_texture(const char* name, const void*, const char* folder) {
    Texture__Type* cached = {};
    if (cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "textures/", &found)) return nullptr;
    int w = 0, h = 0, channels = 0;
    uint8_t* pixels = stbi_load_from_memory(found.bytes, (int)found.size, &w, &h, &channels, 4);
    free(found.owned);
    Texture__Type* texture = nullptr;
    if (pixels) {
        texture = (Texture__Type*)calloc(1, sizeof(Texture__Type));
        if (!texture) fatal_error("Failed to allocate texture!");
        glActiveTexture(GL_TEXTURE0);
        glGenTextures(1, &texture->texture_id);
        glBindTexture(GL_TEXTURE_2D, texture->texture_id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        texture->width = (float)w;
        texture->height = (float)h;
        stbi_image_free(pixels);
    }
    return finish_asset(name, &found, texture);
}

static bool mixer_open() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

Sound__Type* load_sound(const char* name, const void*, const char* folder) {
    Sound__Type* cached = {};
    if (cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "sounds/", &found)) return nullptr;
    Sound__Type* sound = (Sound__Type*)calloc(1, sizeof(Sound__Type));
    if (!sound) fatal_error("Failed to allocate sound!");
    SDL_RWops* rw = SDL_RWFromConstMem(found.bytes, (int)found.size);
    if (!rw) fatal_error("Failed to create RWops from data! (%s)", SDL_GetError());
    // Without an audio device the game runs silent: the handle exists and plays nothing.
    if (mixer_open()) {
        sound->chunk = Mix_LoadWAV_RW(rw, 1);
        if (!sound->chunk) fatal_error("Failed to load sound from data! (%s)", SDL_GetError());
    } else {
        SDL_RWclose(rw);
    }
    free(found.owned);  // the chunk holds its own decoded samples
    return finish_asset(name, &found, sound);
}

Music__Type* load_music(const char* name, const void*, const char* folder) {
    Music__Type* cached = {};
    if (cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "music/", &found)) return nullptr;
    Music__Type* music = (Music__Type*)calloc(1, sizeof(Music__Type));
    if (!music) fatal_error("Failed to allocate music!");
    SDL_RWops* rw = SDL_RWFromConstMem(found.bytes, (int)found.size);
    if (!rw) fatal_error("Failed to create RWops from data! (%s)", SDL_GetError());
    if (mixer_open()) {
        music->music = Mix_LoadMUS_RW(rw, 1);
        if (!music->music) fatal_error("Failed to load music from data! (%s)", SDL_GetError());
    } else {
        SDL_RWclose(rw);
    }
    music->file_image = found.owned;  // streamed while playing: kept until the asset dies
    return finish_asset(name, &found, music);
}

Shader__Type* load_shader(const char* name, const void*, const char* folder) {
    Shader__Type* cached = {};
    if (cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "shaders/glsl/", &found)) return nullptr;
    Shader__Type* shader = link_shader_program((const char*)found.bytes, (size_t)found.size);
    free(found.owned);
    return finish_asset(name, &found, shader);
}

TrueTypeFont__Type* load_font(const char* name, const void* options, const char* folder) {
    TrueTypeFont__Type* cached = {};
    if (cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "fonts_ttf/", &found)) return nullptr;
    // The font keeps reading its bytes and owns a disk image from here on.
    TrueTypeFont__Type* font = font_create(found.bytes, found.size, found.from_pack, options);
    return finish_asset(name, &found, font);
}

LevelBMP load_level_bitmap(const char* name, const void*, const char* folder) {
    LevelBMP cached = {};
    if (cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "levels/", &found)) return LevelBMP{};
    int w = 0, h = 0, channels = 0;
    LevelBMP level = {};
    uint8_t* pixels = stbi_load_from_memory(found.bytes, (int)found.size, &w, &h, &channels, 4);
    free(found.owned);
    if (pixels) level = LevelBMP{w, h, pixels};
    return finish_asset(name, &found, level);
}

AnimGroup* load_anim_group(const char* name, const void*, const char* folder) {
    AnimGroup* cached = {};
    if (cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "textures/", &found)) return nullptr;
    AnimGroup* group = parse_anim_group((const char*)found.bytes, found.size);
    free(found.owned);
    return finish_asset(name, &found, group);
}
