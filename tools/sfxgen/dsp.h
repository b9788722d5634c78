// dsp: the building blocks of the sound generator — a seeded noise source, band-limited
// oscillators, envelopes, filters, a small plate-like reverb, the level measures and a peak limiter.
// Everything is 32-bit float at 44.1 kHz. Nothing reads the clock or the system's random
// source, so the same seed always gives the same samples (and so the same file bytes).
#pragma once

#include <cstdint>
#include <vector>

constexpr int SAMPLE_RATE = 44100;
constexpr double TAU = 6.283185307179586;

// ---- Sound buffers ----

struct Sound {
    int channels;             // 1 or 2; stereo frames are interleaved L, R
    std::vector<float> data;  // full scale is ±1
};

Sound sound_make(int channels, double seconds);
int sound_frames(const Sound& s);
float& sound_at(Sound& s, int frame, int channel);
void sound_gain(Sound& s, float gain);
void sound_saturate(Sound& s, float drive);  // soft clip, gain-compensated so small signals pass unchanged
void sound_remove_dc(Sound& s);              // 20 Hz high-pass
void sound_trim(Sound& s, float threshold);  // drops the tail after the last sample above threshold
void sound_fade(Sound& s, double fade_in, double fade_out);  // raised-cosine ramps at both ends
float sound_peak(const Sound& s);
// Look-ahead peak limiter: the gain is already down when a peak above the ceiling arrives and
// recovers over the release, so only the sharp transients are touched. With looped set the
// sound is one turn of an endless loop and the gain runs on across the join. Returns the
// deepest gain it applied (1: nothing reached the ceiling).
float sound_limit(Sound& s, float ceiling, double look_seconds, double release_seconds, bool looped);
float sound_loudness(const Sound& s);       // highest RMS of any 100 ms window after a hearing-like weighting
float sound_loudness_mean(const Sound& s);  // the same weighting over the whole sound
float sound_brightness(const Sound& s); // RMS of the first difference over RMS: rises with the spectral centroid
double sound_seconds(const Sound& s);

// ---- Random ----

struct Rng {
    uint32_t state;
};

Rng rng_make(uint32_t seed);
float rng_float(Rng& r);                     // [0, 1)
float rng_range(Rng& r, float lo, float hi);
float rng_noise(Rng& r);                     // white, [−1, 1)
int rng_int(Rng& r, int n);                  // 0 .. n−1

// ---- Oscillators ----

struct Osc {
    double phase;  // cycles, [0, 1)
};

float osc_sine(Osc& o, double freq);
float osc_saw(Osc& o, double freq);                   // polyBLEP: no aliasing whistle on high notes
float osc_square(Osc& o, double freq, float width);   // pulse, width 0..1
float osc_triangle(Osc& o, double freq);
double midi_hz(double note);                          // 69 = A4 = 440 Hz

// ---- Envelopes (t in seconds from the note's start) ----

float env_perc(float t, float attack, float decay);   // linear rise, then exp(−t/decay)
float env_adsr(float t, float held, float attack, float decay, float sustain, float release);
float env_smooth(float x);                            // 0..1 → 0..1, ease in and out

// ---- Filters ----

struct OnePole {
    float z;
};
float onepole_lowpass(OnePole& f, float x, float cutoff);
float onepole_highpass(OnePole& f, float x, float cutoff);

struct Svf {  // trapezoidal state-variable filter: stays stable while its cutoff is swept
    float ic1, ic2;
    float cutoff, q;          // of the coefficients below; recomputed only when these change
    float a1, a2, a3, k;
};
struct SvfOut {
    float low, band, high;
};
SvfOut svf_process(Svf& f, float x, float cutoff, float q);

// ---- Reverb ----

// Eight damped combs and four all-passes per side, the right side's delays a little longer
// so the tail is wide. Room 0..1 sets the tail length, damp 0..1 darkens it.
struct Reverb {
    std::vector<float> comb[2][8];
    std::vector<float> allpass[2][4];
    int comb_pos[2][8];
    int allpass_pos[2][4];
    float comb_low[2][8];
    float feedback, damp;
};
Reverb reverb_make(float room, float damp);
void reverb_process(Reverb& r, float in_l, float in_r, float& out_l, float& out_r);
// Adds a wet reverb of a stereo sound to itself. With looped set the sound is treated as one
// turn of an endless loop: the reverb runs over it twice and keeps the second pass, so the
// tail of the end rings on into the start.
void sound_reverb(Sound& s, float room, float damp, float wet, bool looped);
