// Audio playback and volumes. The music-finished hook runs on the mixer's audio thread (and
// synchronously inside Mix_HaltMusic); it only sets an atomic flag, and the main thread acts
// on it at the start of the next step. The pending fields are thus main-thread only.
#include "platform/audio.h"

#include <SDL_mixer.h>

#include <atomic>
#include <cstdio>

#include <SDL.h>

#include <cstdlib>

#include "assets/assets.h"
#include "core/process.h"

AudioState Audio = {0.8f, 0.7f, nullptr, 0, 0.0f, false, 0, 0, 1, 0, {}};

static std::atomic<bool> music_finished_flag{false};

static void music_finished_hook() { music_finished_flag.store(true); }

// A handle without a chunk or a stream is a silent one (no audio device): it plays nothing.
// Whether fast-forward's extra steps leave this effect out (see AudioState); counts it if not.
static bool thinned_by_fast_forward(const void* chunk) {
    int32_t known = Audio.tick_started < AUDIO_TICK_EFFECTS ? Audio.tick_started : AUDIO_TICK_EFFECTS;
    if (Audio.step_in_tick > 0) {
        if (Audio.tick_started >= AUDIO_TICK_EFFECTS) return true;
        for (int32_t i = 0; i < known; i++)
            if (Audio.tick_chunks[i] == chunk) return true;
    }
    if (known < AUDIO_TICK_EFFECTS) Audio.tick_chunks[known] = chunk;
    Audio.tick_started++;
    return false;
}

int play_sound(Sound__Type* sound, int loops) {
    if (!sound || !sound->chunk) return -1;
    if (thinned_by_fast_forward(sound->chunk)) return -1;
    int channel = Mix_PlayChannel(-1, sound->chunk, loops);
    if (channel >= 0) {  // the level this channel plays at: the player's, divided by the speed
        int32_t speed = Audio.tick_steps > 1 ? Audio.tick_steps : 1;
        Mix_Volume(channel, (int)(Audio.sound_volume * 128.0f) / speed);
    }
    if (channel == -1 && SDL_GetTicks64() >= Audio.refusals_quiet_until_ms) {
        printf("Failed to play sound effect: %s\n", SDL_GetError());
        Audio.refusals_quiet_until_ms = SDL_GetTicks64() + 1000;
    }
    return channel;
}

void play_sound_named(const char* name) { play_sound(load_sound(name, nullptr, nullptr), 0); }

void audio_tick_step(int32_t step_in_tick, int32_t tick_steps) {
    Audio.step_in_tick = step_in_tick;
    Audio.tick_steps = tick_steps;
    if (step_in_tick == 0) Audio.tick_started = 0;
}

void stop_music() {
    Audio.pending_music = nullptr;
    Mix_HaltMusic();
    // The halt has just notified synchronously; with nothing pending that notification only
    // disarms the hook, so do that now rather than leave a stale flag for the next fade.
    if (Audio.hook_registered) Mix_HookMusicFinished(nullptr);
    Audio.hook_registered = false;
    music_finished_flag.store(false);
}

void play_music_looping(Music__Type* music) {
    stop_music();
    if (!music || !music->music) return;
    if (Mix_PlayMusic(music->music, -1) == -1) printf("Failed to play music: %s\n", SDL_GetError());
}

void play_music_faded(Music__Type* music, int loops, float seconds) {
    if (!music || !music->music) return;
    // While a cross-fade is in flight the newest request only replaces the waiting piece.
    // The fade-out may already have ended with the next step not yet run: starting this piece
    // now would let the older waiting one replace it a step later.
    if (Audio.hook_registered) {
        Audio.pending_music = music;
        Audio.pending_loops = loops;
        Audio.pending_fade_seconds = seconds;
        if (Mix_PlayingMusic()) Mix_FadeOutMusic((int)(seconds * 0.5f * 1000.0f));
        return;
    }
    if (Mix_PlayingMusic()) {
        Audio.pending_music = music;
        Audio.pending_loops = loops;
        Audio.pending_fade_seconds = seconds;
        // A notification left over from an earlier halt must not start this piece early.
        music_finished_flag.store(false);
        Mix_FadeOutMusic((int)(seconds * 0.5f * 1000.0f));
        Mix_HookMusicFinished(music_finished_hook);
        Audio.hook_registered = true;
        return;
    }
    if (Mix_FadeInMusic(music->music, loops, (int)(seconds * 1000.0f)) == -1)
        printf("Failed to play music fade in: %s\n", SDL_GetError());
}

void audio_update() {
    if (!music_finished_flag.exchange(false)) return;
    if (!Audio.hook_registered) return;
    Music__Type* music = Audio.pending_music;
    Audio.pending_music = nullptr;
    Mix_HookMusicFinished(nullptr);
    Audio.hook_registered = false;
    if (music) play_music_faded(music, Audio.pending_loops, Audio.pending_fade_seconds);
}

static bool mixer_open() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

void set_sound_volume(float v) {
    Audio.sound_volume = v;
    // A closed mixer keeps its channel count with the channels freed: only an open one is told.
    // Each effect takes this level when it starts anyway.
    if (mixer_open()) Mix_Volume(-1, (int)(v * 128.0f));
}

void set_music_volume(float v) {
    Audio.music_volume = v;
    Mix_VolumeMusic((int)(v * 128.0f));
}

// ---- loaders ----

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

Sound__Type* load_sound(const char* name, const void*, const char* folder) {
    Sound__Type* cached = {};
    if (asset_cached_value(name, &cached)) return cached;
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
    return asset_finish(name, &found, sound);
}

Music__Type* load_music(const char* name, const void*, const char* folder) {
    Music__Type* cached = {};
    if (asset_cached_value(name, &cached)) return cached;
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
    return asset_finish(name, &found, music);
}
