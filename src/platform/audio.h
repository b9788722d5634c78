// Audio playback: the two player volumes, the one-line sound-effect idiom and the music
// cross-fade (fade the old piece out over half the fade length, then fade the new one in).
#pragma once

#include <cstdint>

struct Sound__Type;
struct Music__Type;

enum { AUDIO_TICK_EFFECTS = 4 };

struct AudioState {
    float sound_volume;                // 0..1, every effect channel
    float music_volume;                // 0..1
    Music__Type* pending_music;        // faded in once the current piece has faded out
    int32_t pending_loops;             // -1: forever
    float pending_fade_seconds;
    bool hook_registered;              // the finished notification is armed for a cross-fade
    // A refused effect (every channel busy, as in a crowded battle at 3x) is reported once a
    // second at most; SDL_GetTicks64 before which further refusals stay quiet.
    uint64_t refusals_quiet_until_ms;
    // Fast-forward runs several steps in one tick of real time, and every effect they start
    // begins at the same instant: at 3x three times as many, their attacks aligned, enough to
    // drive the mix to full scale. So while fast-forwarding, an effect plays at the sound volume
    // divided by the speed (three times the sounds at a third of the level never sum higher than
    // at 1x), and a tick's extra steps add a sound only if it has not started in this tick and
    // the tick has started fewer than AUDIO_TICK_EFFECTS. At 1x nothing changes. Cleared when a
    // new tick begins.
    int32_t step_in_tick;                          // which of the tick's steps is running (audio_tick_step)
    int32_t tick_steps;                            // steps in this tick: 1, or the speed (0 reads as 1)
    int32_t tick_started;                          // effects started in this tick
    const void* tick_chunks[AUDIO_TICK_EFFECTS];   // the first of them, by chunk
};

extern AudioState Audio;

int play_sound(Sound__Type* sound, int loops);  // channel, or -1 (refused: a line, one a second at most; or thinned)
void play_sound_named(const char* name);        // load_sound + play once; missing plays nothing
void play_music_looping(Music__Type* music);     // stop, then loop forever
void play_music_faded(Music__Type* music, int loops, float seconds);
void stop_music();                               // clears the pending piece first
// Before each step that may start effects: which of the tick's steps it is (0 begins a new
// tick) and how many the tick runs. The main loop says so for its steps, the replay viewer for
// the run's steps it plays in one of them.
void audio_tick_step(int32_t step_in_tick, int32_t tick_steps);
void set_sound_volume(float v);
void set_music_volume(float v);
// Called at the start of every step: starts the pending fade-in once the mixer has reported
// that the faded-out piece finished. The mixer's own callback only raises a flag, because
// calling the mixer from its callback (or under a lock it also takes) deadlocks.
void audio_update();

// ---- loaders (cached by name; a null folder picks the default) ----

// Without an audio device the handles exist and play nothing.
Sound__Type* load_sound(const char* name, const void* options, const char* folder);  // sounds/
Music__Type* load_music(const char* name, const void* options, const char* folder);  // music/
