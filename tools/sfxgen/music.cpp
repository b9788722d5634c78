// music: turns a Song (songs.cpp) into one turn of a seamless stereo loop. The sections'
// text is read into note events; each note is played by its instrument into a scratch voice
// and mixed into a dry bus and a hall bus at its position modulo the loop's length, so a note
// still ringing at the end of the piece rings on over its start. The hall runs over the loop
// twice for the same reason, and so does the master limiter's gain, so the last sample leads
// into the first exactly as any two neighbours do.
//
// Sections: instruments (pitched, then drums) · the instrument table · reading the notation
// · events to buses · the master · API.
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "music.h"
#include "sfxgen.h"

// The mixer adds the music and every effect and saturates the sum, so the music leaves room
// under full scale: −7.3 dBFS, below which a battle piece's drums are limited by a few dB.
// The encoder overshoots limited peaks by about 1.2 dB; the budget counts the decoded peak.
static const float master_ceiling = 0.43f;
static const double master_look_seconds = 0.003;
static const double master_release_seconds = 0.06;
static const int master_passes = 6;  // limit, then give back the loudness the limiter took
static const double humanise_seconds = 0.004;  // players are never exactly on the grid
static const double humanise_drums = 0.0015;

struct NoteEvent {
    double start;    // seconds into the loop
    double length;   // seconds the note is held
    double pitch;    // MIDI
    float velocity;  // 0..1
};

// An instrument writes one note into zeroed scratch channels of the given length.
typedef void (*InstrumentRoutine)(float* l, float* r, int frames, const NoteEvent& e, Rng& rng);

static float t_of(int i) { return (float)i / SAMPLE_RATE; }

// Time of the start of the 16-sample block holding sample i: swept filter cutoffs follow their
// envelopes at this rate (0.36 ms, far finer than any sweep is heard) to spare the tangent.
static float block_t(int i) { return (float)(i & ~15) / SAMPLE_RATE; }

// ---- Pitched instruments ----

// Karplus–Strong string: the shape of the plucked string circulating in a delay line one
// period long, averaged each turn (so high partials die first) and tuned to the fraction of
// a sample by an all-pass. The initial shape is a triangle from the plucking point with a
// little noise for the finger: smoother than a noise burst, so the attack is no louder than
// the note. ring is the time to fall 60 dB; after the note's length plus hold it is damped.
static void pluck(float* l, float* r, int frames, const NoteEvent& e, Rng& rng, float ring, float hold,
                  float bright) {
    double period = SAMPLE_RATE / midi_hz(e.pitch);
    int n = std::max(2, (int)(period - 0.5));
    float frac = (float)(period - 0.5 - n), c = (1.0f - frac) / (1.0f + frac);
    std::vector<float> line(n);
    OnePole soft[2] = {};
    float cutoff = 1500.0f + 6000.0f * bright * e.velocity, mean = 0.0f;
    float apex = std::clamp(0.35f - 0.25f * bright, 0.05f, 0.5f) * n;
    for (int k = 0; k < 2 * n; k++) {
        int i = k % n;
        float shape = i < apex ? i / apex : (n - i) / (n - apex);
        float x = shape + 0.15f * rng_noise(rng);
        line[i] = onepole_lowpass(soft[1], onepole_lowpass(soft[0], x, cutoff), cutoff);
    }
    for (float v : line) mean += v / n;
    for (float& v : line) v -= mean;
    float g = std::pow(0.001f, (float)(period / SAMPLE_RATE) / ring);
    float prev = 0.0f, ap_in = 0.0f, ap_out = 0.0f;
    OnePole dc = {};
    int pos = 0;
    for (int i = 0; i < frames; i++) {
        float y = line[pos];
        float avg = 0.5f * (y + prev);
        prev = y;
        float ap = c * avg + ap_in - c * ap_out;
        ap_in = avg;
        ap_out = ap;
        line[pos] = ap * g;
        if (++pos == n) pos = 0;
        float t = t_of(i), end = (float)e.length + hold;
        float damp = t < end ? 1.0f : std::exp(-(t - end) / 0.08f);
        float v = onepole_highpass(dc, y, 30.0f) * damp * e.velocity * 1.5f;
        l[i] += v;
        r[i] += v;
    }
}

static void play_harp(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    pluck(l, r, frames, e, rng, 1.8f, 0.35f, 0.45f);
}

static void play_pizz(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    pluck(l, r, frames, e, rng, 1.0f, 0.08f, 0.15f);
}

static void play_kalimba(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    Osc a = {}, b = {};
    double f = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float v = osc_sine(a, f) * env_perc(t, 0.001f, 0.45f);
        v += 0.3f * osc_sine(b, f * 5.4) * std::exp(-t / 0.04f);
        v += rng_noise(rng) * std::exp(-t / 0.002f) * 0.07f;
        v *= e.velocity;
        l[i] += v;
        r[i] += v;
    }
}

static void play_glock(float* l, float* r, int frames, const NoteEvent& e, Rng&) {
    Osc a = {}, b = {}, c = {};
    double f = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float v = osc_sine(a, f) * env_perc(t, 0.001f, 0.9f) + 0.3f * osc_sine(b, f * 2.76) * std::exp(-t / 0.25f) +
                  0.1f * osc_sine(c, f * 5.4) * std::exp(-t / 0.07f);
        v *= e.velocity * 0.8f;
        l[i] += v;
        r[i] += v;
    }
}

// Wooden flute: a nearly pure tone with a little breath, a chiff at the start and vibrato
// that arrives once the note has settled.
static void play_flute(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    Osc a = {};
    Svf breath = {}, chiff = {};
    double f = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float vib = 1.0f + 0.005f * env_smooth((t - 0.2f) / 0.3f) * std::sin((float)TAU * 5.0f * t);
        double p = a.phase;
        osc_sine(a, f * vib);
        float tone = (float)(std::sin(TAU * p) + 0.22 * std::sin(2 * TAU * p) + 0.07 * std::sin(3 * TAU * p));
        float n = rng_noise(rng);
        float air = svf_process(breath, n, (float)f * 2.0f, 2.0f).band * 0.12f;
        air += svf_process(chiff, n, (float)f * 3.0f, 3.0f).band * std::exp(-t / 0.03f) * 0.5f;
        float v = (tone + air) * env_adsr(t, (float)e.length, 0.05f, 0.25f, 0.85f, 0.1f) * e.velocity * 0.8f;
        l[i] += v;
        r[i] += v;
    }
}

// Ensemble strings: four detuned saws, two to a side, behind a gently breathing low-pass.
static void play_pad(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    const double detune[4] = {0.9954, 0.9983, 1.0017, 1.0046};
    Osc o[4];
    for (Osc& x : o) x.phase = rng_float(rng);
    Svf fl = {}, fr = {};
    double f = midi_hz(e.pitch);
    float base = std::min(5000.0f, 500.0f + 3.0f * (float)f) * (0.75f + 0.25f * e.velocity);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float cutoff = base * (1.0f + 0.12f * std::sin((float)TAU * 0.3f * block_t(i)));
        float amp = env_adsr(t, (float)e.length, 0.35f, 0.6f, 0.8f, 0.7f) * e.velocity * 0.35f;
        float a = osc_saw(o[0], f * detune[0]) + osc_saw(o[2], f * detune[2]);
        float b = osc_saw(o[1], f * detune[1]) + osc_saw(o[3], f * detune[3]);
        l[i] += svf_process(fl, a, cutoff, 0.7f).low * amp;
        r[i] += svf_process(fr, b, cutoff, 0.7f).low * amp;
    }
}

static void play_strings_short(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    const double detune[3] = {0.997, 1.0, 1.003};
    Osc o[3];
    for (Osc& x : o) x.phase = rng_float(rng);
    Svf f = {};
    double hz = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float v = 0.0f;
        for (int k = 0; k < 3; k++) v += osc_saw(o[k], hz * detune[k]);
        float amp = env_adsr(t, (float)e.length, 0.006f, 0.09f, 0.35f, 0.05f) * e.velocity * 0.4f;
        v = svf_process(f, v, 1800.0f + 1.5f * (float)hz + 2500.0f * std::exp(-block_t(i) / 0.05f), 0.8f).low * amp;
        l[i] += v;
        r[i] += v;
    }
}

// Brass: detuned saws behind a low-pass that opens with the breath; the horn is the same
// player, darker and slower to speak.
static void brass(float* l, float* r, int frames, const NoteEvent& e, Rng& rng, float bright, float attack) {
    const double detune[3] = {1.0, 1.0035, 0.9966};
    Osc o[3];
    for (Osc& x : o) x.phase = rng_float(rng);
    Svf f = {};
    double hz = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float vib = 1.0f + 0.004f * env_smooth((t - 0.25f) / 0.3f) * std::sin((float)TAU * 5.2f * t);
        float v = 0.0f;
        for (int k = 0; k < 3; k++) v += osc_saw(o[k], hz * detune[k] * vib);
        float breath = env_perc(block_t(i), attack * 1.5f, 0.15f);
        float cutoff = (float)hz * (1.2f + 2.0f * bright) + (500.0f + 3000.0f * bright) * (0.5f + 0.5f * breath) * e.velocity;
        float amp = env_adsr(t, (float)e.length, attack, 0.2f, 0.8f, 0.12f) * e.velocity * 0.35f;
        v = svf_process(f, v, cutoff, 0.75f).low * amp;
        l[i] += v;
        r[i] += v;
    }
}

static void play_brass(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    brass(l, r, frames, e, rng, 0.6f, 0.015f);
}

static void play_horn(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    brass(l, r, frames, e, rng, 0.2f, 0.05f);
}

static void play_lead(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    Osc a = {}, b = {}, sub = {};
    a.phase = rng_float(rng);
    Svf f = {};
    double hz = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float vib = 1.0f + 0.005f * env_smooth((t - 0.2f) / 0.25f) * std::sin((float)TAU * 5.6f * t);
        float v = osc_saw(a, hz * 0.997 * vib) + osc_saw(b, hz * 1.003 * vib) + 0.4f * osc_square(sub, hz * 0.5 * vib, 0.5f);
        float cutoff = 1400.0f + 1.5f * (float)hz + 2500.0f * std::exp(-block_t(i) / 0.12f);
        float amp = env_adsr(t, (float)e.length, 0.008f, 0.3f, 0.75f, 0.09f) * e.velocity * 0.3f;
        v = svf_process(f, v, cutoff, 0.9f).low * amp;
        l[i] += v;
        r[i] += v;
    }
}

static void play_arp(float* l, float* r, int frames, const NoteEvent& e, Rng&) {
    Osc a = {};
    Svf f = {};
    double hz = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float v = osc_square(a, hz, 0.28f);
        v = svf_process(f, v, 700.0f + 3200.0f * std::exp(-block_t(i) / 0.06f) * e.velocity, 1.8f).low;
        v *= env_adsr(t, (float)e.length, 0.002f, 0.1f, 0.2f, 0.04f) * e.velocity * 0.35f;
        l[i] += v;
        r[i] += v;
    }
}

static void play_bass_round(float* l, float* r, int frames, const NoteEvent& e, Rng&) {
    Osc a = {}, b = {};
    double hz = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float v = osc_sine(a, hz) + 0.2f * osc_triangle(b, hz * 2.0);
        v = std::tanh(1.6f * v) / 1.2f;
        v *= env_adsr(t, (float)e.length, 0.006f, 0.3f, 0.6f, 0.07f) * e.velocity;
        l[i] += v;
        r[i] += v;
    }
}

static void play_bass_synth(float* l, float* r, int frames, const NoteEvent& e, Rng&) {
    Osc a = {}, sub = {};
    Svf f = {};
    double hz = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float v = osc_saw(a, hz) + 0.5f * osc_square(sub, hz, 0.5f);
        v = svf_process(f, v, 280.0f + 2000.0f * std::exp(-block_t(i) / 0.07f) * e.velocity, 1.3f).low;
        v = std::tanh(1.8f * v) / 1.8f;
        v *= env_adsr(t, (float)e.length, 0.003f, 0.2f, 0.7f, 0.04f) * e.velocity * 1.2f;
        l[i] += v;
        r[i] += v;
    }
}

// ---- Drums ----

static void play_kick(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    double phase = 0.0;
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        phase += (48.0 + 110.0 * std::exp(-t / 0.035)) / SAMPLE_RATE;
        float v = (float)std::sin(TAU * phase) * env_perc(t, 0.001f, 0.18f);
        v += rng_noise(rng) * std::exp(-t / 0.0015f) * 0.3f;
        v = std::tanh(1.5f * v) * e.velocity;
        l[i] += v;
        r[i] += v;
    }
}

static void play_snare(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    Svf f = {};
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float body = std::sin((float)TAU * 185.0f * t) * std::exp(-t / 0.05f) * 0.6f +
                     std::sin((float)TAU * 330.0f * t) * std::exp(-t / 0.03f) * 0.3f;
        float wires = svf_process(f, rng_noise(rng), 4200.0f, 0.6f).band * env_perc(t, 0.0005f, 0.12f) * 1.2f;
        float v = (body + wires) * e.velocity * 0.8f;
        l[i] += v;
        r[i] += v;
    }
}

static void play_clap(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    Svf f = {};
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float burst = 0.0f;
        for (int k = 0; k < 3; k++) burst += env_perc(t - k * 0.011f, 0.0005f, 0.005f);
        float env = burst + 0.6f * env_perc(t - 0.022f, 0.001f, 0.07f);
        float v = svf_process(f, rng_noise(rng), 1300.0f, 1.1f).band * env * e.velocity * 1.4f;
        l[i] += v;
        r[i] += v;
    }
}

static void hat(float* l, float* r, int frames, const NoteEvent& e, Rng& rng, float decay) {
    Svf f = {};
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float v = svf_process(f, rng_noise(rng), 7500.0f, 0.7f).high * env_perc(t, 0.0005f, decay) * e.velocity * 0.5f;
        l[i] += v;
        r[i] += v;
    }
}

static void play_hat(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) { hat(l, r, frames, e, rng, 0.028f); }

static void play_hat_open(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    hat(l, r, frames, e, rng, 0.2f);
}

static void play_shaker(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    Svf f = {};
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float v = svf_process(f, rng_noise(rng), 6000.0f, 1.0f).band * env_perc(t, 0.01f, 0.035f) * e.velocity * 0.6f;
        l[i] += v;
        r[i] += v;
    }
}

// Toms and taiko: a skin whose pitch settles after the strike, with a slap of noise; the
// taiko is bigger, lower and rings longer.
static void drum_skin(float* l, float* r, int frames, const NoteEvent& e, Rng& rng, float decay, float slap) {
    double phase = 0.0, hz = midi_hz(e.pitch);
    OnePole lp = {};
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        phase += hz * (1.0 + 0.6 * std::exp(-t / 0.03)) / SAMPLE_RATE;
        float v = (float)std::sin(TAU * phase) * env_perc(t, 0.001f, decay);
        v += onepole_lowpass(lp, rng_noise(rng), 1200.0f) * std::exp(-t / 0.015f) * slap;
        v = std::tanh(1.4f * v) * e.velocity;
        l[i] += v;
        r[i] += v;
    }
}

static void play_tom(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    drum_skin(l, r, frames, e, rng, 0.2f, 0.6f);
}

static void play_taiko(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    drum_skin(l, r, frames, e, rng, 0.4f, 1.2f);
}

static void play_crash(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    Svf fl = {}, fr = {};
    const double metal[4] = {587.0, 845.0, 1253.0, 1607.0};
    Osc o[4] = {};
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float env = env_perc(t, 0.001f, 0.9f) * e.velocity * 0.35f;
        float ring = 0.0f;
        for (int k = 0; k < 4; k++) ring += osc_square(o[k], metal[k], 0.5f);
        l[i] += (svf_process(fl, rng_noise(rng) + 0.15f * ring, 6000.0f, 0.6f).high) * env;
        r[i] += (svf_process(fr, rng_noise(rng) + 0.15f * ring, 6000.0f, 0.6f).high) * env;
    }
}

static void play_woodblock(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    double hz = midi_hz(e.pitch);
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        float v = std::sin((float)(TAU * hz * t)) * env_perc(t, 0.0005f, 0.025f) +
                  0.4f * std::sin((float)(TAU * hz * 2.3 * t)) * std::exp(-t / 0.008f) + rng_noise(rng) * std::exp(-t / 0.001f) * 0.2f;
        v *= e.velocity * 0.7f;
        l[i] += v;
        r[i] += v;
    }
}

// A songbird: two to four quick chirps that sweep up, around the track's pitch.
static void play_bird(float* l, float* r, int frames, const NoteEvent& e, Rng& rng) {
    int chirps = 2 + rng_int(rng, 3);
    float gap = rng_range(rng, 0.06f, 0.09f), len = rng_range(rng, 0.035f, 0.05f);
    float low = (float)midi_hz(e.pitch) * rng_range(rng, 0.9f, 1.1f), high = low * rng_range(rng, 1.4f, 1.8f);
    double phase = 0.0;
    for (int i = 0; i < frames; i++) {
        float t = t_of(i);
        int k = (int)(t / gap);
        float u = (t - k * gap) / len;
        if (k >= chirps || u >= 1.0f) continue;
        phase += (low + (high - low) * u) / SAMPLE_RATE;
        float v = (float)std::sin(TAU * phase) * std::sin(3.14159265f * u) * e.velocity * 0.3f;
        l[i] += v;
        r[i] += v;
    }
}

// ---- The instrument table ----

struct InstrumentRow {
    const char* name;
    InstrumentRoutine play;
    float tail;  // seconds rendered after the note's length: its release and ring, to about −40 dB
};

static const InstrumentRow instrument_table[] = {
    // name             routine              tail
    {"harp",            play_harp,           1.0f},
    {"pizz",            play_pizz,           0.4f},
    {"kalimba",         play_kalimba,        1.6f},
    {"glock",           play_glock,          4.0f},
    {"flute",           play_flute,          0.5f},
    {"pad",             play_pad,            3.0f},
    {"strings_short",   play_strings_short,  0.3f},
    {"brass",           play_brass,          0.6f},
    {"horn",            play_horn,           0.6f},
    {"lead",            play_lead,           0.5f},
    {"arp",             play_arp,            0.25f},
    {"bass_round",      play_bass_round,     0.4f},
    {"bass_synth",      play_bass_synth,     0.2f},
    {"kick",            play_kick,           1.0f},
    {"snare",           play_snare,          0.7f},
    {"clap",            play_clap,           0.4f},
    {"hat",             play_hat,            0.2f},
    {"hat_open",        play_hat_open,       1.0f},
    {"shaker",          play_shaker,         0.2f},
    {"tom",             play_tom,            1.0f},
    {"taiko",           play_taiko,          2.0f},
    {"crash",           play_crash,          4.5f},
    {"woodblock",       play_woodblock,      0.15f},
    {"bird",            play_bird,           0.5f},
};
static_assert(std::size(instrument_table) == INSTR_COUNT);

// ---- Reading the notation ----

struct Chord {
    int start, steps;         // in steps from the section's start
    int root;                 // pitch class, C = 0
    std::vector<int> tones;   // semitones above the root, ascending
};

[[noreturn]] static void song_error(const Song& song, const Section& sec, const char* what, const char* detail) {
    fprintf(stderr, "sfxgen: %s, section %s: %s (%s)\n", song.file, sec.name, what, detail);
    exit(1);
}

// "C#", "Bb", "F" at text: returns the pitch class and advances past it, or −1.
static int read_pitch_class(const char*& text) {
    static const int letters[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (*text < 'A' || *text > 'G') return -1;
    int pc = letters[*text++ - 'A'];
    for (; *text == '#' || *text == 'b'; text++) pc += *text == '#' ? 1 : -1;
    return (pc + 12) % 12;
}

static std::vector<int> chord_tones(const std::string& quality) {
    struct {
        const char* name;
        std::vector<int> tones;
    } const qualities[] = {
        {"maj7", {0, 4, 7, 11}}, {"m7", {0, 3, 7, 10}}, {"7", {0, 4, 7, 10}},  {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},     {"dim", {0, 3, 6}},    {"add9", {0, 4, 7, 14}}, {"5", {0, 7}},
        {"m", {0, 3, 7}},        {"", {0, 4, 7}},
    };
    for (const auto& q : qualities)
        if (quality == q.name) return q.tones;
    return {};
}

static std::vector<Chord> read_chords(const Song& song, const Section& sec, int steps_per_bar) {
    std::vector<Chord> chords;
    int at = 0;
    const char* p = sec.chords;
    while (*p) {
        if (*p == ' ') {
            p++;
            continue;
        }
        Chord c = {};
        c.start = at;
        c.root = read_pitch_class(p);
        std::string quality;
        while (*p && *p != ' ' && *p != ':') quality += *p++;
        c.tones = chord_tones(quality);
        c.steps = steps_per_bar;
        if (*p == ':') c.steps = (int)strtol(p + 1, (char**)&p, 10);
        if (c.root < 0 || c.tones.empty()) song_error(song, sec, "unknown chord", sec.chords);
        at += c.steps;
        chords.push_back(c);
    }
    if (at != sec.bars * steps_per_bar) song_error(song, sec, "chords do not fill the section", sec.chords);
    return chords;
}

static const Chord& chord_at(const std::vector<Chord>& chords, int step) {
    for (const Chord& c : chords)
        if (step < c.start + c.steps) return c;
    return chords.back();
}

// Tone i of a chord counted up from its root, the root placed at or just above low.
static int chord_tone(const Chord& c, int low, int i) {
    int root = low + ((c.root - low) % 12 + 12) % 12;
    int k = (int)c.tones.size();
    return root + c.tones[i % k] + 12 * (i / k);
}

// The chord's tones each in the octave nearest the centre: every chord sits in the same
// register, so consecutive chords move by small steps as an arranger would voice them.
static std::vector<int> chord_voicing(const Chord& c, int centre) {
    std::vector<int> notes;
    for (int t : c.tones) {
        int pc = (c.root + t) % 12;
        int m = centre - 6 + ((pc - (centre - 6)) % 12 + 12) % 12;
        notes.push_back(m);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Louder on the bar's downbeat, then its middle (beat 3 of 4/4, beat 4 of 6/8), a little on
// each beat, softest between: the pulse of a player.
static float metric_accent(const Song& song, int step) {
    int steps_per_bar = song.steps_per_beat * song.beats_per_bar, in_bar = step % steps_per_bar;
    if (in_bar == 0) return 1.0f;
    if (in_bar * 2 == steps_per_bar) return 0.92f;
    if (in_bar % song.steps_per_beat == 0) return 0.84f;
    return 0.76f;
}

// Steps a note started at step lasts: its "-" holds, but never across a chord change, where
// the part strikes again so a held bass or chord always agrees with the harmony.
static int held_steps(const char* pattern, int len, int step, int section_steps, const std::vector<Chord>& chords) {
    int n = 1;
    while (step + n < section_steps && pattern[(step + n) % len] == '-' && chord_at(chords, step + n).start != step + n)
        n++;
    return n;
}

struct TrackEvents {
    std::vector<NoteEvent> notes;
};

static void read_line(const Song& song, const Section& sec, const Track& track, const Line& line,
                      const std::vector<Chord>& chords, int section_start, double step_seconds, Rng& rng,
                      TrackEvents& out) {
    int steps_per_bar = song.steps_per_beat * song.beats_per_bar, section_steps = sec.bars * steps_per_bar;
    float gain = line.gain;
    bool drum = track.mode == MODE_HITS;
    auto emit = [&](int step, int steps, double pitch, float velocity) {
        double jitter = (drum ? humanise_drums : humanise_seconds) * rng_noise(rng);
        float v = std::clamp(velocity * gain * (1.0f + 0.06f * rng_noise(rng)), 0.0f, 1.5f);
        out.notes.push_back({(section_start + step) * step_seconds + jitter, steps * step_seconds, pitch, v});
    };

    if (track.mode == MODE_NOTES) {
        int step = 0;
        const char* p = line.text;
        while (*p) {
            if (*p == ' ' || *p == '|') {
                p++;
                continue;
            }
            std::vector<int> pitches;
            bool rest = *p == '.';
            if (rest) p++;
            while (!rest) {
                int pc = read_pitch_class(p);
                if (pc < 0 || !isdigit((unsigned char)*p)) song_error(song, sec, "bad note", line.text);
                int octave = (int)strtol(p, (char**)&p, 10);
                pitches.push_back(12 * (octave + 1) + pc);
                if (*p != '+') break;
                p++;
            }
            if (*p != ':') song_error(song, sec, "note without length", line.text);
            int steps = (int)strtol(p + 1, (char**)&p, 10);
            float velocity = 0.82f;
            for (; *p == '!' || *p == '?'; p++) velocity = *p == '!' ? 1.0f : 0.55f;
            for (int m : pitches) emit(step, steps, m, velocity * (0.9f + 0.1f * metric_accent(song, step)));
            step += steps;
        }
        if (step != section_steps) {
            char detail[160];
            snprintf(detail, sizeof detail, "track %s: %d steps for %d", track.name, step, section_steps);
            song_error(song, sec, "melody does not fill the section", detail);
        }
        return;
    }

    // A pattern repeats over the section, unless it ends in ";": then it plays once.
    int len = (int)strlen(line.text);
    bool once = len > 0 && line.text[len - 1] == ';';
    if (once) len--;
    char struck = 0;
    for (int step = 0; step < section_steps && !(once && step >= len); step++) {
        char ch = line.text[step % len];
        const Chord& chord = chord_at(chords, step);
        if (ch == '-' && struck && chord.start == step) ch = struck;  // the harmony moved under a held note
        if (ch == '.') struck = 0;
        if (track.mode == MODE_HITS) {
            float v = ch == 'o' ? 0.45f : ch == 'x' ? 0.75f : ch == 'X' ? 1.0f : isdigit((unsigned char)ch) ? (ch - '0') / 10.0f : 0.0f;
            if (v > 0.0f) emit(step, 1, track.pitch, v);
        } else if (track.mode == MODE_TONES && isdigit((unsigned char)ch)) {
            struck = ch;
            emit(step, held_steps(line.text, len, step, section_steps, chords), chord_tone(chord, track.pitch, ch - '0'),
                 0.85f * metric_accent(song, step));
        } else if (track.mode == MODE_CHORD && ch == 'x') {
            struck = ch;
            int steps = held_steps(line.text, len, step, section_steps, chords);
            for (int m : chord_voicing(chord, track.pitch)) emit(step, steps, m, 0.8f * metric_accent(song, step));
        }
    }
}

// ---- Events to buses ----

struct Buses {
    Sound dry, hall;
};

static void mix_track(const Track& track, const TrackEvents& events, Buses& buses, Rng& rng, double* energy,
                      float* peak) {
    const InstrumentRow& row = instrument_table[track.instrument];
    int loop = sound_frames(buses.dry);
    float angle = (track.pan + 1.0f) * 0.25f * 3.14159265f;
    float gl = std::cos(angle) * 1.41421356f * track.gain, gr = std::sin(angle) * 1.41421356f * track.gain;
    std::vector<float> l, r;
    for (const NoteEvent& e : events.notes) {
        int frames = (int)((e.length + row.tail) * SAMPLE_RATE);
        l.assign(frames, 0.0f);
        r.assign(frames, 0.0f);
        row.play(l.data(), r.data(), frames, e, rng);
        // Whatever still rings when the voice's time is up fades rather than stops: a cut
        // at even −40 dB is a tick in a quiet passage.
        int fade = std::min(frames, SAMPLE_RATE / 100);
        for (int i = 0; i < fade; i++) {
            float g = (float)i / fade;
            l[frames - 1 - i] *= g;
            r[frames - 1 - i] *= g;
        }
        long start = std::lround(e.start * SAMPLE_RATE);
        int j = (int)(((start % loop) + loop) % loop);
        for (int i = 0; i < frames; i++) {
            float a = l[i] * gl, b = r[i] * gr;
            buses.dry.data[(size_t)j * 2] += a;
            buses.dry.data[(size_t)j * 2 + 1] += b;
            buses.hall.data[(size_t)j * 2] += a * track.reverb;
            buses.hall.data[(size_t)j * 2 + 1] += b * track.reverb;
            *energy += 0.5 * ((double)a * a + (double)b * b);
            *peak = std::max(*peak, std::max(std::fabs(a), std::fabs(b)));
            if (++j == loop) j = 0;
        }
    }
}

// ---- The master ----

static uint32_t song_seed(const char* file) {
    uint32_t h = 2166136261u;
    for (const char* p = file; *p; p++) h = (h ^ (unsigned char)*p) * 16777619u;
    return h;
}

static Sound render_song(const Song& song, bool report) {
    int steps_per_bar = song.steps_per_beat * song.beats_per_bar, total_steps = 0;
    for (const Section& sec : song.sections) total_steps += sec.bars * steps_per_bar;
    double step_seconds = 60.0 / song.bpm / song.steps_per_beat;
    Buses buses = {sound_make(2, total_steps * step_seconds), sound_make(2, total_steps * step_seconds)};

    Rng rng = rng_make(song_seed(song.file));
    std::vector<TrackEvents> events(song.tracks.size());
    int at = 0;
    for (const Section& sec : song.sections) {
        std::vector<Chord> chords = read_chords(song, sec, steps_per_bar);
        for (const Line& line : sec.lines) {
            size_t k = 0;
            while (k < song.tracks.size() && strcmp(song.tracks[k].name, line.track) != 0) k++;
            if (k == song.tracks.size()) song_error(song, sec, "no such track", line.track);
            read_line(song, sec, song.tracks[k], line, chords, at, step_seconds, rng, events[k]);
        }
        at += sec.bars * steps_per_bar;
    }
    for (size_t k = 0; k < song.tracks.size(); k++) {
        double energy = 0.0;
        float peak = 0.0f;
        mix_track(song.tracks[k], events[k], buses, rng, &energy, &peak);
        if (report)
            printf("  %-14s %5zu notes  %6.1f dB  note peak %.2f\n", song.tracks[k].name, events[k].notes.size(),
                   10.0 * std::log10(energy / sound_frames(buses.dry) + 1e-12), peak);
    }

    Reverb hall = reverb_make(song.hall_room, song.hall_damp);
    int n = sound_frames(buses.dry);
    double dry_sum = 0.0, wet_sum = 0.0;
    for (float v : buses.dry.data) dry_sum += (double)v * v;
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < n; i++) {
            float wl, wr;
            reverb_process(hall, buses.hall.data[(size_t)i * 2], buses.hall.data[(size_t)i * 2 + 1], wl, wr);
            if (pass == 1) {
                wet_sum += (double)wl * wl + (double)wr * wr;
                buses.dry.data[(size_t)i * 2] += wl;
                buses.dry.data[(size_t)i * 2 + 1] += wr;
            }
        }

    float dry_rms = (float)std::sqrt(dry_sum), wet_rms = (float)std::sqrt(wet_sum);
    Sound& out = buses.dry;
    if (report) printf("  hall %.1f dB against the dry mix\n", 20.0f * std::log10(wet_rms / std::max(1e-9f, dry_rms)));
    float target = std::pow(10.0f, song.loudness_db / 20.0f);
    sound_gain(out, target / sound_loudness_mean(out));
    float before = sound_peak(out), deepest = 1.0f;
    for (int pass = 0; pass < master_passes; pass++) {
        if (pass > 0) sound_gain(out, target / sound_loudness_mean(out));
        deepest = std::min(deepest, sound_limit(out, master_ceiling, master_look_seconds, master_release_seconds, true));
    }
    if (report)
        printf("  %d bars, %.1f s, peak before limiting %.2f, deepest gain %.1f dB\n", total_steps / steps_per_bar,
               sound_seconds(out), before, 20.0f * std::log10(deepest));
    return out;
}

// ---- API ----

int music_count() { return (int)songs_all().size(); }

std::string music_name(int index) { return songs_all()[index].file; }

Sound music_render(int index, bool report) { return render_song(songs_all()[index], report); }

int music_serial(int index) { return songs_all()[index].serial; }
