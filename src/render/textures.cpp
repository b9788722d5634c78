// Texture and shader loaders: pictures decoded to RGBA and uploaded as nearest-sampled GL
// textures, shader files compiled and linked into programs. Both cached by name.
// A picture stored at its pixel-art size (assets/png_scale.h) is uploaded as stored and
// reports its enlarged size: every draw samples through normalised coordinates, so the
// enlargement costs no memory.
#include <GL/glew.h>
#include <stb/stb_image.h>

#include <cstdlib>

#include "assets/assets.h"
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

Texture__Type* load_texture(const char* name, const void*, const char* folder) {
    Texture__Type* cached = {};
    if (asset_cached_value(name, &cached)) return cached;
    AssetBytes found;
    if (!load_asset_bytes(name, folder, "textures/", &found)) return nullptr;
    int w = 0, h = 0, channels = 0;
    uint8_t* pixels = stbi_load_from_memory(found.bytes, (int)found.size, &w, &h, &channels, 4);
    int32_t scale = pixels ? png_scale_factor(found.bytes, found.size, w, h) : 1;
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
        texture->width = (float)(w * scale);
        texture->height = (float)(h * scale);
        stbi_image_free(pixels);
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
