// Texture and shader loaders: pictures decoded to RGBA and uploaded as nearest-sampled GL
// textures, shader files compiled and linked into programs. Both cached by name.
// A picture stored at its pixel-art size (assets/png_scale.h) is uploaded as stored and
// reports its enlarged size: every draw samples through normalised coordinates, so the
// enlargement costs no memory.
// Start-up may name the pictures it is about to load: a second thread finds and decodes them
// in that order while this one compiles shaders, bakes the font and uploads what is ready. Begun
// before load_pack, it decodes from the pack start-up is reading ahead (assets/pack.h).
// GL is only ever called from the loading thread.
#include <GL/glew.h>
#include <SDL.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "assets/pack.h"
#include "assets/png_scale.h"
#include "core/process.h"
#include "render/renderer.h"

template <> Asset<Texture__Type*>::~Asset() {
    if (value) glDeleteTextures(1, &value->texture_id);
    free(value);
}
template <> Asset<Shader__Type*>::~Asset() {
    if (value) glDeleteProgram(value->program);
    free(value);
}

// ---- decoding ahead ----

struct DecodedPicture {
    uint8_t* pixels;  // RGBA, null when the bytes did not decode
    int w, h;         // as stored
    int32_t scale;    // the pixel-art enlargement the size is reported at
};

struct PrefetchEntry {
    char* name;             // owned copy
    AssetBytes found;       // where the bytes were; the loose-file image is freed by then
    bool present;           // found at all: a miss is left to load_texture to report
    DecodedPicture picture;
    bool done;              // written by the decoder under the lock
    bool taken;             // load_texture's side only
};

struct TexturePrefetchState {
    PrefetchEntry* entries;  // in the order they will be asked for; null when idle
    int count;
    SDL_Thread* decoder;
    SDL_mutex* lock;
    SDL_cond* decoded;       // broadcast after each entry
    int handed_over;         // pictures load_texture took from here; cleared by the next start
    bool from_pack_ahead;    // begun before load_pack: searches only the pack being read ahead
};
static TexturePrefetchState prefetch;  // from texture_prefetch_start to texture_prefetch_stop

// Decodes the found bytes and lets the loose-file image go (asset_finish keeps only the paths).
static DecodedPicture decode_picture(AssetBytes* found) {
    DecodedPicture d = {};
    int channels = 0;
    d.pixels = stbi_load_from_memory(found->bytes, (int)found->size, &d.w, &d.h, &channels, 4);
    d.scale = d.pixels ? png_scale_factor(found->bytes, found->size, d.w, d.h) : 1;
    free(found->owned);
    found->owned = nullptr;
    return d;
}

static int prefetch_decoder(void*) {
    // Begun before load_pack, the thread can only search the pack being read ahead: when that read
    // failed nothing is decoded here, and start-up begins again once load_pack has found the assets.
    bool searchable = !prefetch.from_pack_ahead || pack_read_ahead_wait();
    for (int i = 0; i < prefetch.count; i++) {
        PrefetchEntry* e = &prefetch.entries[i];  // name fixed before the thread started
        AssetBytes found = {};
        bool present = searchable && (prefetch.from_pack_ahead ? find_asset_bytes_ahead(e->name, "textures/", &found)
                                                               : find_asset_bytes(e->name, nullptr, "textures/", &found));
        DecodedPicture picture = {};
        if (present) {
            picture = decode_picture(&found);
        } else {
            found.relative_path.free();
            found.full_path.free();
        }
        SDL_LockMutex(prefetch.lock);
        e->found = found;
        e->present = present;
        e->picture = picture;
        e->done = true;
        SDL_CondBroadcast(prefetch.decoded);
        SDL_UnlockMutex(prefetch.lock);
    }
    return 0;
}

// The picture decoded ahead under this name, waited for if need be. False when it was not
// named, is taken already, or was not found (load_texture then searches and reports itself).
static bool prefetch_take(const char* name, AssetBytes* found, DecodedPicture* picture) {
    for (int i = 0; prefetch.entries && i < prefetch.count; i++) {
        PrefetchEntry* e = &prefetch.entries[i];
        if (e->taken || strcmp(e->name, name) != 0) continue;
        SDL_LockMutex(prefetch.lock);
        while (!e->done) SDL_CondWait(prefetch.decoded, prefetch.lock);
        SDL_UnlockMutex(prefetch.lock);
        e->taken = true;
        if (!e->present) return false;
        *found = e->found;
        *picture = e->picture;
        prefetch.handed_over++;
        return true;
    }
    return false;
}

void texture_prefetch_start(const char* const* names, int count) {
    texture_prefetch_stop();
    prefetch.handed_over = 0;
    if (count <= 0) return;
    prefetch.entries = (PrefetchEntry*)calloc((size_t)count, sizeof(PrefetchEntry));
    prefetch.lock = SDL_CreateMutex();
    prefetch.decoded = SDL_CreateCond();
    if (!prefetch.entries || !prefetch.lock || !prefetch.decoded) {
        texture_prefetch_stop();
        return;
    }
    prefetch.count = count;
    prefetch.from_pack_ahead = pack_ahead_pending();
    for (int i = 0; i < count; i++) prefetch.entries[i].name = strdup(names[i] ? names[i] : "");
    prefetch.decoder = SDL_CreateThread(prefetch_decoder, "decode ahead", nullptr);
    // Without a second thread every picture is simply decoded when it is loaded.
    if (!prefetch.decoder) texture_prefetch_stop();
}

void texture_prefetch_stop() {
    if (prefetch.decoder) SDL_WaitThread(prefetch.decoder, nullptr);
    for (int i = 0; prefetch.entries && i < prefetch.count; i++) {
        PrefetchEntry* e = &prefetch.entries[i];
        if (e->done && !e->taken) {
            stbi_image_free(e->picture.pixels);
            e->found.relative_path.free();
            e->found.full_path.free();
        }
        free(e->name);
    }
    free(prefetch.entries);
    if (prefetch.decoded) SDL_DestroyCond(prefetch.decoded);
    if (prefetch.lock) SDL_DestroyMutex(prefetch.lock);
    int handed_over = prefetch.handed_over;  // still readable once stopped
    prefetch = TexturePrefetchState{};
    prefetch.handed_over = handed_over;
}

int texture_prefetch_handed_over() { return prefetch.handed_over; }

// ---- loaders ----

Texture__Type* load_texture(const char* name, const void*, const char* folder) {
    Texture__Type* cached = {};
    if (asset_cached_value(name, &cached)) return cached;
    AssetBytes found;
    DecodedPicture picture = {};
    if (folder || !prefetch_take(name, &found, &picture)) {
        if (!load_asset_bytes(name, folder, "textures/", &found)) return nullptr;
        picture = decode_picture(&found);
    }
    Texture__Type* texture = nullptr;
    if (picture.pixels) {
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
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.w, picture.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels);
        renderer_textures_changed();
        texture->width = (float)(picture.w * picture.scale);
        texture->height = (float)(picture.h * picture.scale);
        stbi_image_free(picture.pixels);
    }
    return asset_finish(name, &found, texture);
}

Shader__Type* load_shader(const char* name, const void*, const char* folder) {
    Shader__Type* cached = {};
    if (asset_cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "shaders/glsl/", &found)) return nullptr;
    Shader__Type* shader = link_shader_program((const char*)found.bytes, (size_t)found.size);
    free(found.owned);
    return asset_finish(name, &found, shader);
}
