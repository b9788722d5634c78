// effects: every sound effect of the game, one render routine per row of the effect table.
// A routine only shapes its sound; effects_render then finishes every row the same way —
// DC removed, silent tail cut, short fades against clicks at both ends — and levels it to its
// family's loudness under its family's peak ceiling, so sounds heard side by side sit together
// and their sum in the mixer stays below full scale.
// Each file's seed comes from its name, so generating one file alone gives the same bytes.
//
// Sections: constants and tables' types · shared voices (grains, pings, brass) · the routines
// by family (menu, coins, fanfares, creatures, weapons, tools) · the table · finishing · API.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "sfxgen.h"

static const double limiter_look_seconds = 0.002;
static const double limiter_release_seconds = 0.015;  // short: a pop's body keeps its weight
static const int leveling_passes = 4;
static const double fade_in_seconds = 0.0015;      // short enough to keep an attack's snap
static const double fade_out_seconds = 0.025;
static const float tail_threshold = 0.0015f;       // of the peak: about −56 dB is silence

enum Family {
    FAMILY_UI,        // clicks and pages: many per minute in the menus, kept modest
    FAMILY_MENU,      // the title's whoosh and landing thud
    FAMILY_COIN,
    FAMILY_FANFARE,
    FAMILY_BITE,      // munching, gulping, coughing, crushing: dozens per battle
    FAMILY_SPLAT,     // small projectile impacts: the most frequent sound of a battle
    FAMILY_SPLAT_WET, // dying tar creatures
    FAMILY_WEAPON,    // rocket and explosion: rare and meant to be felt
    FAMILY_TOOL,      // shovel, fertilizer, insta-grow, bell
    FAMILY_COUNT
};

// Loudness targets in dB of the weighted 100 ms window (sound_loudness), and peak ceilings.
// The frequent sounds sit lowest: a busy battle plays dozens of them at once and the mixer
// simply adds them up — and saturates the sum, with no way for the game to soften it after.
// So the sounds that pile up (a crowd chewing on the home tree, splats, deaths, coins) peak at
// −10.5 dBFS and the rarer ones heard in a game (a shop click too) at −8 dBFS: at the default
// volumes that leaves room for the battle music and a pile of effects striking at once. The
// title's whoosh and thud meet only the menu music and keep their −3.2 dBFS. A sound whose
// loudness is all in one sharp pop (a munch, a burst, the rocket's ignition) cannot reach its
// target under the ceiling and ends up to 3 dB short of it: still in its family's place.
struct FamilyLevel {
    float loudness_db;
    float ceiling;  // of the peak, full scale 1
};
static const FamilyLevel family_level[] = {
    //  loudness  ceiling
    {-16.0f, 0.40f},  // FAMILY_UI
    {-13.0f, 0.69f},  // FAMILY_MENU
    {-14.0f, 0.30f},  // FAMILY_COIN
    {-12.0f, 0.40f},  // FAMILY_FANFARE
    {-17.0f, 0.30f},  // FAMILY_BITE
    {-19.0f, 0.30f},  // FAMILY_SPLAT
    {-14.0f, 0.30f},  // FAMILY_SPLAT_WET
    {-11.0f, 0.40f},  // FAMILY_WEAPON
    {-14.0f, 0.40f},  // FAMILY_TOOL
};
static_assert(std::size(family_level) == FAMILY_COUNT);

typedef Sound (*EffectRoutine)(Rng& rng, int variation);

struct Effect {
    const char* name;     // printf pattern when there are variations ("munch_%03d.wav")
    int variations;       // 1 for a single file
    Family family;
    float max_seconds;    // longer renders are cut with a fade
    EffectRoutine render;
};

// ---- Shared voices ----

static float time_of(int i) { return (float)i / SAMPLE_RATE; }

// A burst of band-passed noise with a fast attack and exponential decay: the grain from which
// crunches, crackles, paper and soil are built.
static void add_noise_grain(Sound& s, Rng& rng, double at, float centre, float q, float decay, float gain,
                            int channel = -1) {
    Svf f = {};
    int start = (int)(at * SAMPLE_RATE), n = (int)(decay * 7 * SAMPLE_RATE);
    for (int i = 0; i < n && start + i < sound_frames(s); i++) {
        if (start + i < 0) continue;
        float v = svf_process(f, rng_noise(rng), centre, q).band * env_perc(time_of(i), 0.0004f, decay) * gain;
        for (int c = 0; c < s.channels; c++)
            if (channel < 0 || channel == c) sound_at(s, start + i, c) += v;
    }
}

// A decaying sine, optionally gliding exponentially from freq to end_freq.
static void add_ping(Sound& s, double at, double freq, double end_freq, float glide, float attack, float decay,
                     float gain, float pan = 0.0f) {
    int start = (int)(at * SAMPLE_RATE), n = (int)((attack + decay * 7) * SAMPLE_RATE);
    float gl = s.channels == 2 ? std::min(1.0f, 1.0f - pan) : 1.0f, gr = std::min(1.0f, 1.0f + pan);
    double phase = 0.0;
    for (int i = 0; i < n && start + i < sound_frames(s); i++) {
        float t = time_of(i);
        double f = end_freq + (freq - end_freq) * std::exp(-t / glide);
        phase += f / SAMPLE_RATE;
        float v = (float)std::sin(TAU * phase) * env_perc(t, attack, decay) * gain;
        if (start + i < 0) continue;
        sound_at(s, start + i, 0) += v * gl;
        if (s.channels == 2) sound_at(s, start + i, 1) += v * gr;
    }
}

// Struck metal or glass: inharmonic partials, each with its own decay.
struct Partial {
    float ratio, amp, decay;
};

static void add_modes(Sound& s, double at, double base, const Partial* partials, int count, float gain,
                      float pan = 0.0f) {
    for (int k = 0; k < count; k++)
        add_ping(s, at, base * partials[k].ratio, base * partials[k].ratio, 1.0f, 0.0005f, partials[k].decay,
                 gain * partials[k].amp, pan);
}

// A brass player: three slightly detuned saws behind a low-pass that opens with the breath
// and settles, with vibrato arriving late as a player's does. bright 0..1 opens the tone.
static void add_brass(Sound& s, double at, double note, double held, float gain, float pan, float bright) {
    double freq = midi_hz(note);
    int start = (int)(at * SAMPLE_RATE), n = (int)((held + 0.6) * SAMPLE_RATE);
    Osc osc[3] = {{0.0}, {0.31}, {0.67}};
    const double detune[3] = {1.0, 1.0035, 0.9966};
    Svf f = {};
    float gl = std::min(1.0f, 1.0f - pan), gr = std::min(1.0f, 1.0f + pan);
    for (int i = 0; i < n && start + i < sound_frames(s); i++) {
        float t = time_of(i);
        float vib = 1.0f + 0.004f * env_smooth((t - 0.18f) / 0.25f) * std::sin((float)TAU * 5.3f * t);
        float v = 0.0f;
        for (int k = 0; k < 3; k++) v += osc_saw(osc[k], freq * detune[k] * vib);
        float breath = env_perc(t, 0.025f, 0.12f);
        float cutoff = (float)freq * (1.5f + 2.5f * bright) + (800.0f + 4000.0f * bright) * (0.55f + 0.45f * breath);
        float amp = env_adsr(t, (float)held, 0.018f, 0.12f, 0.75f, 0.09f);
        v = svf_process(f, v, cutoff, 0.8f).low * amp * gain / 3.0f;
        sound_at(s, start + i, 0) += v * gl;
        if (s.channels == 2) sound_at(s, start + i, 1) += v * gr;
    }
}

// A tuned drum: sine whose pitch falls from a knock to the head's note, with a little noise.
static void add_drum(Sound& s, Rng& rng, double at, double freq, float decay, float gain) {
    int start = (int)(at * SAMPLE_RATE), n = (int)(decay * 7 * SAMPLE_RATE);
    double phase = 0.0;
    OnePole lp = {};
    for (int i = 0; i < n && start + i < sound_frames(s); i++) {
        float t = time_of(i);
        phase += freq * (1.0 + 0.5 * std::exp(-t / 0.02)) / SAMPLE_RATE;
        float v = (float)std::sin(TAU * phase) * env_perc(t, 0.002f, decay);
        v += onepole_lowpass(lp, rng_noise(rng), 900.0f) * env_perc(t, 0.001f, 0.02f) * 0.8f;
        for (int c = 0; c < s.channels; c++) sound_at(s, start + i, c) += v * gain;
    }
}

static const int pentatonic[] = {0, 2, 4, 7, 9};  // D major pentatonic, as steps above D

// A glassy sparkle note: a sine with the inharmonic overtone of a small bar.
static void add_sparkle(Sound& s, double at, double note, float decay, float gain, float pan) {
    static const Partial bar[] = {{1.0f, 1.0f, 1.0f}, {2.76f, 0.35f, 0.45f}, {5.4f, 0.12f, 0.2f}};
    for (const Partial& p : bar)
        add_ping(s, at, midi_hz(note) * p.ratio, midi_hz(note) * p.ratio, 1.0f, 0.001f, decay * p.decay, gain * p.amp,
                 pan);
}

// ---- Menu ----

static Sound fx_click(Rng& rng, int) {
    Sound s = sound_make(1, 0.08);
    Svf tick = {};
    for (int i = 0; i < sound_frames(s); i++) {
        float t = time_of(i);
        float body = std::sin((float)TAU * 1900.0f * t + 1.5f * (1.0f - std::exp(-t / 0.004f))) * env_perc(t, 0.0004f, 0.011f);
        float ring = std::sin((float)TAU * 3150.0f * t) * env_perc(t, 0.0004f, 0.005f) * 0.45f;
        float snap = svf_process(tick, rng_noise(rng), 4500.0f, 0.8f).band * env_perc(t, 0.0002f, 0.0015f) * 0.9f;
        s.data[i] = body + ring + snap;
    }
    return s;
}

// Played on pausing and on resuming: a soft rising two-note chime, neutral for both.
static Sound fx_pause(Rng&, int) {
    Sound s = sound_make(1, 0.4);
    const double notes[2] = {81, 86};  // A5, D6
    for (int k = 0; k < 2; k++) {
        double at = k * 0.075, f = midi_hz(notes[k]);
        Osc tri = {}, sine = {};
        float decay = k ? 0.11f : 0.06f;
        for (int i = 0; i + (int)(at * SAMPLE_RATE) < sound_frames(s); i++) {
            float t = time_of(i);
            float v = (0.6f * osc_sine(sine, f) + 0.4f * osc_triangle(tri, f)) * env_perc(t, 0.004f, decay);
            sound_at(s, i + (int)(at * SAMPLE_RATE), 0) += v;
        }
    }
    return s;
}

// The title's layers slide in from both sides: each side's air swells and brightens as its
// layer passes, a little apart, and both are gone by the landing.
static Sound fx_whoosh(Rng& rng, int) {
    Sound s = sound_make(2, 0.7);
    for (int c = 0; c < 2; c++) {
        Svf band = {}, low = {};
        float peak_at = c ? 0.44f : 0.40f;
        for (int i = 0; i < sound_frames(s); i++) {
            float t = time_of(i);
            float swell = t < peak_at ? std::pow(env_smooth(t / peak_at), 2.0f) : std::exp(-(t - peak_at) / 0.07f);
            float n = rng_noise(rng);
            float v = svf_process(band, n, 300.0f + 2300.0f * swell, 1.1f).band;
            v += 0.6f * svf_process(low, n, 500.0f + 300.0f * swell, 0.7f).low;
            sound_at(s, i, c) = v * swell;
        }
    }
    return s;
}

static Sound fx_thud(Rng& rng, int) {
    Sound s = sound_make(1, 0.55);
    double phase = 0.0;
    OnePole lp = {};
    for (int i = 0; i < sound_frames(s); i++) {
        float t = time_of(i);
        phase += (42.0 + 70.0 * std::exp(-t / 0.05)) / SAMPLE_RATE;
        float boom = (float)std::sin(TAU * phase) * env_perc(t, 0.002f, 0.13f);
        float knock = std::sin((float)TAU * 185.0f * t) * env_perc(t, 0.001f, 0.035f) * 0.5f;
        float dust = onepole_lowpass(lp, rng_noise(rng), 450.0f) * env_perc(t, 0.001f, 0.04f) * 1.6f;
        s.data[i] = std::tanh(1.6f * (boom + knock + dust));
    }
    return s;
}

// A page of the picture book turning: a swish that rises and brightens as the page sweeps,
// flutters as it bends, and ends in a slap as it lands, with a few crinkles of the paper.
static Sound fx_page_flip(Rng& rng, int) {
    float length = rng_range(rng, 0.3f, 0.42f);
    Sound s = sound_make(1, length);
    float sweep = rng_range(rng, 0.07f, 0.13f), fall = rng_range(rng, 0.045f, 0.08f);
    float low = rng_range(rng, 1500.0f, 2400.0f), high = rng_range(rng, 3600.0f, 5600.0f);
    float rate = rng_range(rng, 22.0f, 40.0f), depth = rng_range(rng, 0.25f, 0.6f), phase = rng_range(rng, 0, 6.28f);
    float slap = sweep + rng_range(rng, 0.025f, 0.055f);
    Svf f = {};
    for (int i = 0; i < sound_frames(s); i++) {
        float t = time_of(i);
        float swell = t < sweep ? env_smooth(t / sweep) : std::exp(-(t - sweep) / fall);
        float flutter = 1.0f - depth * 0.5f * (1.0f + std::sin((float)TAU * rate * t + phase));
        float centre = low + (high - low) * std::min(1.0f, t / sweep);
        s.data[i] = svf_process(f, rng_noise(rng), centre, 0.9f).band * swell * flutter;
    }
    add_noise_grain(s, rng, slap, rng_range(rng, 2500.0f, 4000.0f), 0.6f, 0.01f, 0.7f);
    int crinkles = 3 + rng_int(rng, 5);
    for (int k = 0; k < crinkles; k++)
        add_noise_grain(s, rng, rng_range(rng, 0.0f, length * 0.6f), rng_range(rng, 3000.0f, 7000.0f), 1.5f,
                        rng_range(rng, 0.0015f, 0.004f), rng_range(rng, 0.15f, 0.45f));
    return s;
}

// ---- Coins ----

// Two quick rising notes with a metallic shimmer that fades as the second rings.
static Sound fx_coin_collect(Rng&, int) {
    Sound s = sound_make(1, 0.6);
    const double notes[2] = {83, 88};  // B5, E6
    for (int k = 0; k < 2; k++) {
        int start = (int)(k * 0.07 * SAMPLE_RATE);
        double f = midi_hz(notes[k]);
        float decay = k ? 0.16f : 0.035f, gain = k ? 1.0f : 0.8f;
        for (int i = 0; start + i < sound_frames(s); i++) {
            float t = time_of(i);
            float index = 1.1f * std::exp(-t / 0.04f);
            float v = std::sin((float)(TAU * f * t) + index * std::sin((float)(TAU * 2.0 * f * t)));
            v += 0.25f * std::sin((float)(TAU * 4.16 * f * t)) * std::exp(-t / 0.02f);
            sound_at(s, start + i, 0) += v * env_perc(t, 0.001f, decay) * gain;
        }
    }
    return s;
}

// A coin landing on soil: a damped clink and two smaller bounces.
static Sound fx_coin_drop(Rng& rng, int) {
    Sound s = sound_make(1, 0.35);
    const Partial coin[] = {{1.0f, 1.0f, 0.035f}, {1.65f, 0.7f, 0.026f}, {2.36f, 0.5f, 0.018f}, {3.07f, 0.3f, 0.012f}};
    const float at[3] = {0.0f, 0.075f, 0.125f}, gain[3] = {1.0f, 0.45f, 0.2f};
    for (int k = 0; k < 3; k++) {
        add_modes(s, at[k], 2350.0 * rng_range(rng, 0.98f, 1.02f), coin, 4, gain[k] * 0.5f);
        add_noise_grain(s, rng, at[k], 700.0f, 0.7f, 0.004f, gain[k] * 0.8f);
    }
    return s;
}

// ---- Fanfares ----

static Sound fx_fanfare_normal(Rng& rng, int) {
    Sound s = sound_make(2, 2.4);
    const double run[3] = {74, 78, 81};  // D5 F#5 A5, then the top D
    for (int k = 0; k < 3; k++) add_brass(s, k * 0.12, run[k], 0.08, 0.9f, 0.0f, 0.55f);
    add_brass(s, 0.36, 86, 0.95, 1.0f, 0.05f, 0.55f);
    const double chord[3] = {62, 69, 78};  // D4 A4 F#5 under it
    const float pans[3] = {-0.45f, 0.45f, -0.15f};
    for (int k = 0; k < 3; k++) add_brass(s, 0.36, chord[k], 0.95, 0.55f, pans[k], 0.35f);
    add_drum(s, rng, 0.36, midi_hz(38), 0.25f, 0.4f);  // timpani D2
    sound_reverb(s, 0.6f, 0.5f, 0.25f, false);
    return s;
}

// The unlock fanfare is bigger and brighter: a faster run up, a IV–V–I of stabs, the final
// chord an octave higher and more open, a cymbal and glockenspiel sparkle on top.
static Sound fx_fanfare_unlock(Rng& rng, int) {
    Sound s = sound_make(2, 3.6);
    const double run[4] = {69, 74, 78, 81};  // A4 D5 F#5 A5
    for (int k = 0; k < 4; k++) add_brass(s, k * 0.1, run[k], 0.07, 0.9f, 0.0f, 0.9f);
    struct Stab {
        double at, lead, low[3];
    };
    const Stab stabs[2] = {{0.42, 83, {67, 71, 74}},   // G: B5 over G4 B4 D5
                           {0.72, 85, {69, 73, 76}}};  // A: C#6 over A4 C#5 E5
    for (const Stab& st : stabs) {
        add_brass(s, st.at, st.lead, 0.2, 1.0f, 0.0f, 0.9f);
        for (int k = 0; k < 3; k++) add_brass(s, st.at, st.low[k], 0.2, 0.5f, (k - 1) * 0.45f, 0.7f);
        add_drum(s, rng, st.at, midi_hz(st.at < 0.5 ? 43 : 45), 0.2f, 0.35f);
    }
    add_brass(s, 1.02, 86, 1.45, 1.0f, 0.0f, 1.0f);  // D6
    const double chord[4] = {62, 66, 69, 78};       // D4 F#4 A4 F#5
    for (int k = 0; k < 4; k++) add_brass(s, 1.02, chord[k], 1.45, 0.5f, -0.5f + k / 3.0f, 0.8f);
    add_drum(s, rng, 1.02, midi_hz(38), 0.3f, 0.45f);
    // Cymbal: bright noise that swells in under the last stab and rings out.
    Svf hp[2] = {};
    for (int i = (int)(0.9 * SAMPLE_RATE); i < sound_frames(s); i++) {
        float t = time_of(i) - 1.02f;
        float amp = t < 0 ? env_smooth((t + 0.12f) / 0.12f) * 0.3f : std::exp(-t / 0.7f);
        for (int c = 0; c < 2; c++) sound_at(s, i, c) += svf_process(hp[c], rng_noise(rng), 7000.0f, 0.6f).high * amp * 0.12f;
    }
    const double sparkle[6] = {86, 90, 93, 98, 102, 105};  // D6 F#6 A6 D7 F#7 A7
    for (int k = 0; k < 6; k++) add_sparkle(s, 1.05 + k * 0.075, sparkle[k], 0.5f, 0.22f, k % 2 ? 0.5f : -0.5f);
    sound_reverb(s, 0.7f, 0.4f, 0.3f, false);
    return s;
}

// ---- Creatures ----

// A bite into a plant: a jaw knock, a crunchy body and crackles, then one or two smaller chews.
static Sound fx_munch(Rng& rng, int) {
    int chews = 2 + rng_int(rng, 2);
    float spacing = rng_range(rng, 0.065f, 0.1f);
    Sound s = sound_make(1, spacing * chews + 0.12f);
    for (int k = 0; k < chews; k++) {
        double at = k * spacing + rng_range(rng, 0.0f, 0.012f);
        float gain = k == 0 ? 1.0f : rng_range(rng, 0.45f, 0.75f);
        add_ping(s, at, 170.0, 95.0, 0.012f, 0.001f, 0.012f, 0.3f * gain);
        add_noise_grain(s, rng, at, rng_range(rng, 900.0f, 2200.0f), 1.1f, rng_range(rng, 0.016f, 0.028f), 3.0f * gain);
        int crackles = 5 + rng_int(rng, 9);
        for (int j = 0; j < crackles; j++)
            add_noise_grain(s, rng, at + rng_range(rng, 0.0f, 0.045f), rng_range(rng, 2500.0f, 6000.0f), 1.4f,
                            rng_range(rng, 0.0008f, 0.0025f), rng_range(rng, 0.6f, 1.6f) * gain);
    }
    return s;
}

// A plant swallowed whole: a rising "glk" through a wet resonance, then a lower "ulp".
static Sound fx_gulp(Rng& rng, int) {
    Sound s = sound_make(1, 0.42);
    const float at[2] = {0.0f, 0.17f}, scale[2] = {1.0f, 0.7f}, gain[2] = {1.0f, 0.7f};
    for (int k = 0; k < 2; k++) {
        int start = (int)(at[k] * SAMPLE_RATE);
        double phase = 0.0;
        Svf f = {};
        for (int i = 0; start + i < sound_frames(s); i++) {
            float t = time_of(i);
            float shape = t < 0.05f ? env_smooth(t / 0.05f) : std::exp(-(t - 0.05f) / 0.06f);
            double freq = scale[k] * (170.0 + 380.0 * shape);
            phase += freq / SAMPLE_RATE;
            float voice = (float)std::sin(TAU * phase) + 0.3f * (float)std::sin(2 * TAU * phase);
            float wet = svf_process(f, rng_noise(rng), (float)freq * 2.0f, 4.0f).band * 0.5f;
            sound_at(s, start + i, 0) += (voice + wet) * env_perc(t, 0.01f, 0.06f) * gain[k];
        }
    }
    add_ping(s, 0.19, 110.0, 60.0, 0.05f, 0.003f, 0.06f, 0.6f);
    return s;
}

// The tar soldier hacks up a tarball: a throaty cough through mouth resonances, then the spit.
static Sound fx_cough(Rng& rng, int) {
    Sound s = sound_make(1, 0.38);
    const float formant[3] = {620.0f, 1150.0f, 2500.0f}, q[3] = {4.0f, 5.0f, 6.0f}, mix[3] = {1.0f, 0.7f, 0.3f};
    Svf f[3] = {};
    OnePole hp = {};
    Osc throat = {};
    for (int i = 0; i < sound_frames(s); i++) {
        float t = time_of(i);
        float rasp = 0.55f * rng_noise(rng) + 0.45f * osc_saw(throat, 105.0 * (1.0 + 0.04 * rng_noise(rng)));
        float v = 0.0f;
        for (int k = 0; k < 3; k++) v += svf_process(f[k], rasp, formant[k] * (1.0f - 0.15f * t), q[k]).band * mix[k];
        float burst = onepole_highpass(hp, rng_noise(rng), 2000.0f) * env_perc(t, 0.001f, 0.012f) * 0.4f;
        s.data[i] = v * 1.6f * env_perc(t, 0.006f, 0.065f) + burst;
    }
    add_noise_grain(s, rng, 0.14, 900.0f, 0.8f, 0.008f, 0.7f);
    add_ping(s, 0.14, 420.0, 150.0, 0.03f, 0.001f, 0.035f, 0.5f);
    return s;
}

// The goliath steps on a plant: stems snapping, a squelch that closes down, a heavy foot.
static Sound fx_squish(Rng& rng, int) {
    Sound s = sound_make(1, 0.55);
    int snaps = 8 + rng_int(rng, 5);
    for (int k = 0; k < snaps; k++)
        add_noise_grain(s, rng, rng_range(rng, 0.0f, 0.12f), rng_range(rng, 2000.0f, 5000.0f), 1.3f,
                        rng_range(rng, 0.002f, 0.005f), rng_range(rng, 0.8f, 2.0f));
    Svf f = {};
    for (int i = 0; i < sound_frames(s); i++) {
        float t = time_of(i);
        float cutoff = 180.0f + 2200.0f * std::exp(-t / 0.08f);
        sound_at(s, i, 0) += svf_process(f, rng_noise(rng), cutoff, 6.0f).low * env_perc(t, 0.008f, 0.12f) * 1.2f;
    }
    add_ping(s, 0.0, 80.0, 50.0, 0.08f, 0.003f, 0.07f, 0.35f);
    for (int k = 0; k < 3; k++) add_ping(s, 0.2 + k * 0.08 + rng_range(rng, 0, 0.03f), 500.0, 1100.0, 0.015f, 0.002f, 0.02f, 0.15f);
    return s;
}

// Small projectile impacts (pollen, missiles, tarballs): a short wet pop and a droplet.
static Sound fx_splat(Rng& rng, int variation) {
    Sound s = sound_make(1, 0.22);
    float pitch = rng_range(rng, 480.0f, 650.0f), tone = rng_range(rng, 0.8f, 1.25f);
    add_ping(s, 0.0, pitch, pitch * 0.45f, 0.02f, 0.001f, 0.03f, 0.6f);
    Svf f = {};
    for (int i = 0; i < sound_frames(s); i++) {
        float t = time_of(i);
        float centre = 600.0f + 900.0f * std::exp(-t / 0.03f);
        sound_at(s, i, 0) += svf_process(f, rng_noise(rng), centre * tone, 1.5f).band * env_perc(t, 0.0005f, 0.025f) * 3.0f;
    }
    add_ping(s, rng_range(rng, 0.05f, 0.08f), 900.0, 1600.0, 0.012f, 0.002f, 0.018f, 0.25f);
    // Several shots often strike in one step. Each variation's pop lands 6 ms after the one
    // before's, so two different splats started together do not stack their pops.
    s.data.insert(s.data.begin(), (size_t)(variation * 0.006 * SAMPLE_RATE) * s.channels, 0.0f);
    return s;
}

// A tar creature bursting: a heavy thump, a splash that darkens as it falls, a squelch, and
// droplets raining down — each a rising "plip", the sound of a drop hitting liquid.
static Sound fx_splat_wet(Rng& rng, int) {
    Sound s = sound_make(1, 0.8);
    add_ping(s, 0.0, 110.0, 50.0, 0.06f, 0.002f, 0.07f, 0.5f);
    Svf splash = {}, squelch = {};
    float squelch_at = rng_range(rng, 0.03f, 0.07f);
    for (int i = 0; i < sound_frames(s); i++) {
        float t = time_of(i);
        float n = rng_noise(rng);
        float v = svf_process(splash, n, 300.0f + 3500.0f * std::exp(-t / 0.08f), 0.9f).low * env_perc(t, 0.002f, 0.14f) * 2.5f;
        float u = t - squelch_at;
        float sq = svf_process(squelch, n, 250.0f + 1500.0f * std::exp(-std::max(u, 0.0f) / 0.06f), 7.0f).low;
        v += sq * env_perc(u, 0.01f, 0.09f) * 1.2f;
        sound_at(s, i, 0) += v;
    }
    int drops = 5 + rng_int(rng, 5);
    for (int k = 0; k < drops; k++) {
        double at = rng_range(rng, 0.1f, 0.6f);
        float f = rng_range(rng, 450.0f, 800.0f);
        add_ping(s, at, f, f * 2.2f, 0.015f, 0.002f, 0.02f, rng_range(rng, 0.15f, 0.35f) * (float)(1.1 - at));
    }
    // The killing hit plays the shot's splat in the same step, and both open with their loudest
    // pop: the burst comes a beat after the blow, so the two pops never add up in the mixer.
    const int after_the_blow = (int)(0.03 * SAMPLE_RATE);
    s.data.insert(s.data.begin(), (size_t)after_the_blow * s.channels, 0.0f);
    return s;
}

// ---- Weapons ----

// The rocket plant fires: an ignition pop, then a hiss that climbs as the rocket speeds away
// over a fading roar, with a thin whistle and sparks.
static Sound fx_rocket(Rng& rng, int) {
    Sound s = sound_make(1, 1.1);
    Svf hiss = {};
    OnePole roar = {};
    double whistle = 0.0;
    for (int i = 0; i < sound_frames(s); i++) {
        float t = time_of(i);
        float n = rng_noise(rng);
        float amp = env_perc(t, 0.03f, 10.0f) * (t < 0.45f ? 1.0f : std::exp(-(t - 0.45f) / 0.18f));
        float v = svf_process(hiss, n, 700.0f * (1.0f + 4.0f * env_smooth(t / 0.8f)), 0.8f).band * amp;
        v += onepole_lowpass(roar, n, 300.0f) * env_perc(t, 0.01f, 0.25f) * 1.5f;
        whistle += (900.0 + 700.0 * env_smooth(t / 0.7f)) * (1.0 + 0.01 * n) / SAMPLE_RATE;
        v += (float)std::sin(TAU * whistle) * amp * 0.08f;
        s.data[i] = v;
    }
    add_noise_grain(s, rng, 0.0, 500.0f, 0.7f, 0.02f, 1.2f);
    add_ping(s, 0.0, 120.0, 55.0, 0.04f, 0.002f, 0.05f, 0.8f);
    for (int k = 0; k < 12; k++)
        add_noise_grain(s, rng, rng_range(rng, 0.04f, 0.6f), rng_range(rng, 2500.0f, 6000.0f), 2.0f, 0.002f,
                        rng_range(rng, 0.1f, 0.35f));
    return s;
}

// A blast: a crack, a deep falling boom, a body of noise that darkens, a long rumble, and
// debris falling on both sides.
static Sound fx_explosion(Rng& rng, int) {
    Sound s = sound_make(2, 1.45);
    for (int c = 0; c < 2; c++) {
        Svf body = {};
        OnePole rumble = {};
        double phase = 0.0;
        for (int i = 0; i < sound_frames(s); i++) {
            float t = time_of(i);
            float n = rng_noise(rng);
            phase += (48.0 + 80.0 * std::exp(-t / 0.1)) / SAMPLE_RATE;
            float v = n * env_perc(t, 0.0003f, 0.006f) * 0.8f;
            v += (float)std::sin(TAU * phase) * env_perc(t, 0.002f, 0.22f) * 0.8f;
            v += svf_process(body, n, 300.0f + 5000.0f * std::exp(-t / 0.15f), 0.7f).low * env_perc(t, 0.003f, 0.3f) * 3.5f;
            v += onepole_lowpass(rumble, n, 200.0f) * env_perc(t, 0.03f, 0.5f) * 3.0f;
            sound_at(s, i, c) = v;
        }
    }
    for (int k = 0; k < 28; k++) {
        double at = 0.05 + std::pow(rng_float(rng), 1.6f) * 0.95;
        add_noise_grain(s, rng, at, rng_range(rng, 1500.0f, 5000.0f), 1.5f, rng_range(rng, 0.002f, 0.008f),
                        rng_range(rng, 0.4f, 1.2f) * (float)(1.1 - at), rng_int(rng, 2));
    }
    sound_saturate(s, 1.5f);
    return s;
}

// ---- Tools ----

// A spade into soil, used for planting and for digging up: a faint chink of the blade, the
// cut, a dull thud and the soil crumbling after it.
static Sound fx_shovel(Rng& rng, int) {
    Sound s = sound_make(1, rng_range(rng, 0.34f, 0.44f));
    const Partial blade[] = {{1.0f, 1.0f, 0.03f}, {1.6f, 0.6f, 0.022f}, {2.33f, 0.35f, 0.015f}};
    add_modes(s, 0.0, rng_range(rng, 1750.0f, 2050.0f), blade, 3, 0.18f);
    add_noise_grain(s, rng, 0.002, rng_range(rng, 1100.0f, 1900.0f), 1.0f, rng_range(rng, 0.04f, 0.07f), 2.5f);
    add_ping(s, 0.006, 115.0, 70.0, 0.03f, 0.002f, 0.03f, 0.35f);
    int crumbs = 18 + rng_int(rng, 16);
    for (int k = 0; k < crumbs; k++) {
        double at = 0.02 + std::pow(rng_float(rng), 1.4f) * 0.26;
        add_noise_grain(s, rng, at, rng_range(rng, 700.0f, 2600.0f), 1.2f, rng_range(rng, 0.002f, 0.007f),
                        rng_range(rng, 0.4f, 1.3f) * (float)(1.0 - at * 2.2));
    }
    return s;
}

// Fertilizer takes: a warm swell under a spray of rising sparkles and falling granules.
static Sound fx_fertilized(Rng& rng, int) {
    Sound s = sound_make(2, 1.1);
    const double bloom[3] = {62, 69, 74};  // D4 A4 D5
    for (int k = 0; k < 3; k++) add_ping(s, 0.0, midi_hz(bloom[k]), midi_hz(bloom[k]), 1.0f, 0.08f, 0.3f, 0.14f, (k - 1) * 0.4f);
    for (int k = 0; k < 14; k++) {
        int degree = std::min(9, k * 10 / 14 + rng_int(rng, 2));
        double note = 86 + 12 * (degree / 5) + pentatonic[degree % 5];
        add_sparkle(s, 0.02 + k * 0.045 + rng_range(rng, 0.0f, 0.015f), note, 0.14f, 0.35f, rng_range(rng, -0.7f, 0.7f));
    }
    for (int k = 0; k < 22; k++)
        add_noise_grain(s, rng, rng_range(rng, 0.0f, 0.35f), rng_range(rng, 2000.0f, 4500.0f), 1.5f, 0.002f,
                        rng_range(rng, 0.1f, 0.3f), rng_int(rng, 2));
    sound_reverb(s, 0.5f, 0.4f, 0.25f, false);
    return s;
}

// Insta-grow: the plant shoots up — a rising, wobbling sweep — and pops into full size.
static Sound fx_instagrown(Rng& rng, int) {
    Sound s = sound_make(2, 1.0);
    double phase = 0.0;
    const float rise = 0.42f;
    for (int i = 0; i < sound_frames(s); i++) {
        float t = time_of(i);
        if (t > rise + 0.2f) break;
        float u = std::min(1.0f, t / rise);
        double f = 200.0 * std::pow(6.0, std::pow(u, 1.3)) * (1.0 + 0.04 * std::sin(TAU * 18.0 * t));
        phase += f / SAMPLE_RATE;
        double p = phase - std::floor(phase);
        float v = 0.6f * (float)std::sin(TAU * p) + 0.4f * (float)(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
        float amp = env_smooth(t / 0.03f) * (t < rise ? 0.4f + 0.6f * u : std::exp(-(t - rise) / 0.025f));
        for (int c = 0; c < 2; c++) sound_at(s, i, c) += v * amp * 0.6f;
    }
    const double pop[3] = {86, 93, 98};  // D6 A6 D7
    for (int k = 0; k < 3; k++) add_sparkle(s, rise, pop[k], 0.22f - k * 0.04f, 0.45f - k * 0.1f, (k - 1) * 0.3f);
    add_noise_grain(s, rng, rise, 3000.0f, 0.7f, 0.003f, 0.8f);
    for (int k = 0; k < 6; k++)
        add_sparkle(s, rise + 0.05 + k * 0.05, 98 + pentatonic[rng_int(rng, 5)], 0.1f, 0.12f, rng_range(rng, -0.6f, 0.6f));
    sound_reverb(s, 0.4f, 0.4f, 0.2f, false);
    return s;
}

// The summoning bell, rung twice: a hand bell's partials (hum, prime, minor-third tierce,
// quint, nominal…), each split into a slowly beating pair as a real casting's are.
static Sound fx_bell(Rng& rng, int) {
    Sound s = sound_make(2, 1.5);
    const Partial bell[] = {{0.5f, 0.35f, 1.1f}, {1.0f, 1.0f, 0.8f},  {1.2f, 0.55f, 0.6f},
                            {1.5f, 0.4f, 0.5f},  {2.0f, 0.6f, 0.4f},  {2.5f, 0.25f, 0.3f},
                            {2.67f, 0.2f, 0.25f}, {3.0f, 0.15f, 0.2f}, {4.2f, 0.1f, 0.12f}};
    const double strikes[2] = {0.0, 0.3};
    for (int k = 0; k < 2; k++) {
        float g = k ? 0.8f : 1.0f;
        for (const Partial& p : bell) {
            double f = 880.0 * p.ratio;
            add_ping(s, strikes[k], f, f, 1.0f, 0.0008f, p.decay, g * p.amp * 0.25f, -0.3f);
            add_ping(s, strikes[k], f + 0.9, f + 0.9, 1.0f, 0.0008f, p.decay, g * p.amp * 0.25f, 0.3f);
        }
        add_noise_grain(s, rng, strikes[k], 6000.0f, 0.8f, 0.003f, 0.4f * g);
    }
    sound_reverb(s, 0.5f, 0.5f, 0.2f, false);
    return s;
}

// ---- The table ----

static const Effect effect_table[] = {
    // name                  variations  family             max s  render
    {"click.wav",                 1,  FAMILY_UI,          1.5f,  fx_click},
    {"whoosh.wav",                1,  FAMILY_MENU,        1.5f,  fx_whoosh},
    {"thud.wav",                  1,  FAMILY_MENU,        1.5f,  fx_thud},
    {"page_flip_%03d.wav",       11,  FAMILY_UI,          1.5f,  fx_page_flip},
    {"pause.wav",                 1,  FAMILY_UI,          1.5f,  fx_pause},
    {"coin_collect.wav",          1,  FAMILY_COIN,        1.5f,  fx_coin_collect},
    {"coin_drop.wav",             1,  FAMILY_COIN,        1.5f,  fx_coin_drop},
    {"fanfare_normal.wav",        1,  FAMILY_FANFARE,     2.2f,  fx_fanfare_normal},
    {"fanfare_unlock.wav",        1,  FAMILY_FANFARE,     3.4f,  fx_fanfare_unlock},
    {"gulp.wav",                  1,  FAMILY_BITE,        1.5f,  fx_gulp},
    {"cough.wav",                 1,  FAMILY_BITE,        1.5f,  fx_cough},
    {"squish.wav",                1,  FAMILY_BITE,        1.5f,  fx_squish},
    {"munch_%03d.wav",           12,  FAMILY_BITE,        1.5f,  fx_munch},
    {"splat_%03d.wav",            3,  FAMILY_SPLAT,       1.5f,  fx_splat},
    {"splat_wet_%03d.wav",        3,  FAMILY_SPLAT_WET,   1.5f,  fx_splat_wet},
    {"rocket.wav",                1,  FAMILY_WEAPON,      1.5f,  fx_rocket},
    {"explosion.wav",             1,  FAMILY_WEAPON,      1.5f,  fx_explosion},
    {"shovel_%03d.wav",           5,  FAMILY_TOOL,        1.5f,  fx_shovel},
    {"fertilized.wav",            1,  FAMILY_TOOL,        1.5f,  fx_fertilized},
    {"instagrown.wav",            1,  FAMILY_TOOL,        1.5f,  fx_instagrown},
    {"bell.wav",                  1,  FAMILY_TOOL,        1.5f,  fx_bell},
};

// ---- Finishing ----

static uint32_t name_seed(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

static void finish(Sound& s, const Effect& e) {
    sound_remove_dc(s);
    sound_trim(s, sound_peak(s) * tail_threshold);
    if (sound_seconds(s) > e.max_seconds) {
        s.data.resize((size_t)(e.max_seconds * SAMPLE_RATE) * s.channels);
        sound_fade(s, fade_in_seconds, 0.15);
    } else {
        sound_fade(s, fade_in_seconds, fade_out_seconds);
    }
    // Level and limit, over again: a sound whose peaks the limiter pulled down a long way has
    // lost some loudness, which the next pass gives back under the same ceiling.
    const FamilyLevel& level = family_level[e.family];
    float target = std::pow(10.0f, level.loudness_db / 20.0f);
    for (int pass = 0; pass < leveling_passes; pass++) {
        sound_gain(s, target / sound_loudness(s));
        sound_limit(s, level.ceiling, limiter_look_seconds, limiter_release_seconds, false);
    }
    float peak = sound_peak(s);
    if (peak > level.ceiling) sound_gain(s, level.ceiling / peak);
}

static const Effect& effect_of(int index, int* variation) {
    for (const Effect& e : effect_table) {
        if (index < e.variations) {
            *variation = index;
            return e;
        }
        index -= e.variations;
    }
    assert(false && "effect index out of range");
    return effect_table[0];
}

// ---- API ----

int effects_count() {
    int n = 0;
    for (const Effect& e : effect_table) n += e.variations;
    return n;
}

std::string effects_name(int index) {
    int variation = 0;
    const Effect& e = effect_of(index, &variation);
    char name[64];
    snprintf(name, sizeof name, e.name, variation);
    return name;
}

Sound effects_render(int index) {
    int variation = 0;
    const Effect& e = effect_of(index, &variation);
    Rng rng = rng_make(name_seed(effects_name(index)));
    Sound s = e.render(rng, variation);
    finish(s, e);
    return s;
}
