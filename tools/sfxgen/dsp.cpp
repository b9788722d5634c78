// dsp: oscillators, noise, envelopes, filters, reverb and level measures for the generator.
// Phases are kept in doubles: a float phase drifts audibly over a minute-long music note.
#include "dsp.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

// ---- Sound buffers ----

Sound sound_make(int channels, double seconds) {
    assert(channels == 1 || channels == 2);
    Sound s = {};
    s.channels = channels;
    s.data.assign((size_t)std::lround(seconds * SAMPLE_RATE) * channels, 0.0f);
    return s;
}

int sound_frames(const Sound& s) { return (int)(s.data.size() / s.channels); }

double sound_seconds(const Sound& s) { return (double)sound_frames(s) / SAMPLE_RATE; }

float& sound_at(Sound& s, int frame, int channel) { return s.data[(size_t)frame * s.channels + channel]; }

void sound_gain(Sound& s, float gain) {
    for (float& v : s.data) v *= gain;
}

void sound_saturate(Sound& s, float drive) {
    for (float& v : s.data) v = std::tanh(v * drive) / drive;
}

// The gain a sample may have is the least its peak and the peaks in the look-ahead allow
// (a sliding minimum), eased back up over the release, then averaged over the look-ahead so it
// bends rather than steps. The average of values that are each at most the sample's own need is
// still at most that need, so nothing passes the ceiling. A loop runs the gain over two turns
// and keeps the second, so the end's gain leads into the start's.
float sound_limit(Sound& s, float ceiling, double look_seconds, double release_seconds, bool looped) {
    int n = sound_frames(s);
    if (n == 0) return 1.0f;
    int look = std::max(1, (int)(look_seconds * SAMPLE_RATE));
    float release = std::exp(-1.0f / (float)(release_seconds * SAMPLE_RATE));
    std::vector<float> need(n, 1.0f);
    for (int i = 0; i < n; i++)
        for (int c = 0; c < s.channels; c++) {
            float a = std::fabs(sound_at(s, i, c));
            if (a > ceiling) need[i] = std::min(need[i], ceiling / a);
        }
    // Timeline m: a loop is read twice around, a one-shot is followed by silence.
    int length = looped ? 2 * n + look : n + look;
    auto need_at = [&](int m) { return looped ? need[m % n] : m < n ? need[m] : 1.0f; };
    std::vector<float> eased(length);
    std::vector<int> window;  // indices of a rising run of needs: the sliding minimum's deque
    size_t front = 0;
    float g = 1.0f;
    for (int m = 0; m < length; m++) {
        while (window.size() > front && need_at(window.back()) >= need_at(m)) window.pop_back();
        window.push_back(m);
        if (window[front] <= m - look) front++;
        g = std::min(need_at(window[front]), 1.0f - (1.0f - g) * release);
        eased[m] = g;
    }
    int offset = looped ? n : 0;
    double sum = 0.0;
    for (int m = offset; m < offset + look; m++) sum += eased[m];
    float deepest = 1.0f;
    for (int i = 0; i < n; i++) {
        float gain = (float)(sum / look);
        deepest = std::min(deepest, gain);
        for (int c = 0; c < s.channels; c++) sound_at(s, i, c) *= gain;
        sum += eased[offset + i + look] - eased[offset + i];
    }
    return deepest;
}

void sound_remove_dc(Sound& s) {
    for (int c = 0; c < s.channels; c++) {
        OnePole f = {};
        for (int i = 0; i < sound_frames(s); i++) sound_at(s, i, c) = onepole_highpass(f, sound_at(s, i, c), 20.0f);
    }
}

void sound_trim(Sound& s, float threshold) {
    int last = 0;
    for (int i = 0; i < sound_frames(s); i++)
        for (int c = 0; c < s.channels; c++)
            if (std::fabs(sound_at(s, i, c)) > threshold) last = i;
    s.data.resize((size_t)(last + 1) * s.channels);
}

void sound_fade(Sound& s, double fade_in, double fade_out) {
    int n = sound_frames(s);
    int fi = std::min(n, (int)(fade_in * SAMPLE_RATE)), fo = std::min(n, (int)(fade_out * SAMPLE_RATE));
    for (int i = 0; i < n; i++) {
        float g = 1.0f;
        if (i < fi) g *= env_smooth((float)i / fi);
        if (i >= n - fo) g *= env_smooth((float)(n - 1 - i) / fo);
        for (int c = 0; c < s.channels; c++) sound_at(s, i, c) *= g;
    }
}

float sound_peak(const Sound& s) {
    float p = 0.0f;
    for (float v : s.data) p = std::max(p, std::fabs(v));
    return p;
}

// Second-order sections by the usual cookbook formulas; only the loudness measure needs them.
struct Biquad {
    float b0, b1, b2, a1, a2, z1, z2;
};

static Biquad biquad_highpass(float cutoff, float q) {
    float w = (float)(TAU * cutoff / SAMPLE_RATE), alpha = std::sin(w) / (2 * q), c = std::cos(w);
    float a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0, 0, 0};
}

static Biquad biquad_high_shelf(float cutoff, float gain_db) {
    float a = std::pow(10.0f, gain_db / 40), w = (float)(TAU * cutoff / SAMPLE_RATE);
    float c = std::cos(w), alpha = std::sin(w) / 2 * std::sqrt(2.0f), sa = 2 * std::sqrt(a) * alpha;
    float a0 = (a + 1) - (a - 1) * c + sa;
    return {a * ((a + 1) + (a - 1) * c + sa) / a0, -2 * a * ((a - 1) + (a + 1) * c) / a0,
            a * ((a + 1) + (a - 1) * c - sa) / a0, 2 * ((a - 1) - (a + 1) * c) / a0,
            ((a + 1) - (a - 1) * c - sa) / a0, 0, 0};
}

static float biquad_process(Biquad& f, float x) {
    float y = f.b0 * x + f.z1;
    f.z1 = f.b1 * x - f.a1 * y + f.z2;
    f.z2 = f.b2 * x - f.a2 * y;
    return y;
}

// Per-frame power after a weighting like broadcast loudness meters' (low cut, presence lift),
// so a rumble does not read as loud as a click of the same energy.
static std::vector<double> weighted_power(const Sound& s) {
    int n = sound_frames(s);
    std::vector<double> power(n, 0.0);
    for (int c = 0; c < s.channels; c++) {
        Biquad hp = biquad_highpass(100.0f, 0.5f), shelf = biquad_high_shelf(1500.0f, 4.0f);
        for (int i = 0; i < n; i++) {
            float v = biquad_process(shelf, biquad_process(hp, s.data[(size_t)i * s.channels + c]));
            power[i] += (double)v * v / s.channels;
        }
    }
    return power;
}

float sound_loudness(const Sound& s) {
    std::vector<double> power = weighted_power(s);
    int n = (int)power.size(), window = SAMPLE_RATE / 10;  // short: effects are
    double sum = 0.0, best = 0.0;
    for (int i = 0; i < n; i++) {
        sum += power[i];
        if (i >= window) sum -= power[i - window];
        best = std::max(best, sum);
    }
    return (float)std::sqrt(best / std::max(1, std::min(n, window)));
}

float sound_loudness_mean(const Sound& s) {
    std::vector<double> power = weighted_power(s);
    double sum = 0.0;
    for (double p : power) sum += p;
    return (float)std::sqrt(sum / std::max<size_t>(1, power.size()));
}

float sound_brightness(const Sound& s) {
    double e = 0.0, d = 0.0;
    int n = sound_frames(s);
    for (int c = 0; c < s.channels; c++)
        for (int i = 1; i < n; i++) {
            double a = s.data[(size_t)i * s.channels + c], b = s.data[(size_t)(i - 1) * s.channels + c];
            e += a * a;
            d += (a - b) * (a - b);
        }
    return e > 0.0 ? (float)std::sqrt(d / e) : 0.0f;
}

// ---- Random ----

// xorshift32: tiny, fast, and the same numbers on every machine.
Rng rng_make(uint32_t seed) {
    Rng r = {seed * 2654435761u + 0x9E3779B9u};
    if (r.state == 0) r.state = 1;
    for (int i = 0; i < 8; i++) rng_float(r);  // let nearby seeds drift apart
    return r;
}

float rng_float(Rng& r) {
    r.state ^= r.state << 13;
    r.state ^= r.state >> 17;
    r.state ^= r.state << 5;
    return (float)(r.state >> 8) * (1.0f / 16777216.0f);
}

float rng_range(Rng& r, float lo, float hi) { return lo + (hi - lo) * rng_float(r); }

float rng_noise(Rng& r) { return rng_float(r) * 2.0f - 1.0f; }

int rng_int(Rng& r, int n) { return std::min(n - 1, (int)(rng_float(r) * n)); }

// ---- Oscillators ----

static double osc_advance(Osc& o, double freq) {
    double p = o.phase;
    o.phase += freq / SAMPLE_RATE;
    o.phase -= std::floor(o.phase);
    return p;
}

// Residual that rounds off a step discontinuity over one sample on each side.
static double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

float osc_sine(Osc& o, double freq) { return (float)std::sin(TAU * osc_advance(o, freq)); }

float osc_saw(Osc& o, double freq) {
    double dt = std::min(0.5, freq / SAMPLE_RATE), p = osc_advance(o, freq);
    return (float)(2.0 * p - 1.0 - poly_blep(p, dt));
}

float osc_square(Osc& o, double freq, float width) {
    double dt = std::min(0.5, freq / SAMPLE_RATE), p = osc_advance(o, freq);
    double v = p < width ? 1.0 : -1.0;
    v += poly_blep(p, dt);
    double q = p - width;
    q -= std::floor(q);
    v -= poly_blep(q, dt);
    return (float)v;
}

float osc_triangle(Osc& o, double freq) {
    double p = osc_advance(o, freq);
    return (float)(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
}

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// ---- Envelopes ----

float env_perc(float t, float attack, float decay) {
    if (t < 0.0f) return 0.0f;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

float env_adsr(float t, float held, float attack, float decay, float sustain, float release) {
    if (t < 0.0f) return 0.0f;
    auto level = [&](float u) {
        if (u < attack) return u / attack;
        return sustain + (1.0f - sustain) * std::exp(-(u - attack) / decay);
    };
    if (t < held) return level(t);
    return level(held) * std::exp(-(t - held) / release);
}

float env_smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return 0.5f - 0.5f * std::cos(x * 3.14159265f);
}

// ---- Filters ----

float onepole_lowpass(OnePole& f, float x, float cutoff) {
    float a = 1.0f - std::exp(-(float)TAU * cutoff / SAMPLE_RATE);
    f.z += a * (x - f.z);
    return f.z;
}

float onepole_highpass(OnePole& f, float x, float cutoff) { return x - onepole_lowpass(f, x, cutoff); }

SvfOut svf_process(Svf& f, float x, float cutoff, float q) {
    // The tangent is the costly part of a note: most filters hold their cutoff, and swept
    // ones are fed a new cutoff only every few samples (see the instruments).
    if (cutoff != f.cutoff || q != f.q) {
        f.cutoff = cutoff;
        f.q = q;
        float g = std::tan(3.14159265f * std::clamp(cutoff, 10.0f, SAMPLE_RATE * 0.45f) / SAMPLE_RATE);
        f.k = 1.0f / q;
        f.a1 = 1.0f / (1.0f + g * (g + f.k));
        f.a2 = g * f.a1;
        f.a3 = g * f.a2;
    }
    float v3 = x - f.ic2;
    float v1 = f.a1 * f.ic1 + f.a2 * v3;
    float v2 = f.ic2 + f.a2 * f.ic1 + f.a3 * v3;
    f.ic1 = 2.0f * v1 - f.ic1;
    f.ic2 = 2.0f * v2 - f.ic2;
    return {v2, v1, x - f.k * v1 - v2};
}

// ---- Reverb ----

// Delay lengths in samples at 44.1 kHz, mutually prime so the echoes never line up.
static const int comb_lengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
static const int allpass_lengths[4] = {556, 441, 341, 225};
static const int stereo_spread = 23;

Reverb reverb_make(float room, float damp) {
    Reverb r = {};
    for (int side = 0; side < 2; side++) {
        for (int i = 0; i < 8; i++) r.comb[side][i].assign(comb_lengths[i] + side * stereo_spread, 0.0f);
        for (int i = 0; i < 4; i++) r.allpass[side][i].assign(allpass_lengths[i] + side * stereo_spread, 0.0f);
    }
    r.feedback = 0.7f + 0.28f * room;
    r.damp = 0.4f * damp;
    return r;
}

void reverb_process(Reverb& r, float in_l, float in_r, float& out_l, float& out_r) {
    float in[2] = {in_l, in_r}, out[2] = {0, 0};
    for (int side = 0; side < 2; side++) {
        float x = (in[0] + in[1]) * 0.015f;
        float acc = 0.0f;
        for (int i = 0; i < 8; i++) {
            std::vector<float>& buf = r.comb[side][i];
            int& pos = r.comb_pos[side][i];
            float y = buf[pos];
            r.comb_low[side][i] = y * (1.0f - r.damp) + r.comb_low[side][i] * r.damp;
            buf[pos] = x + r.comb_low[side][i] * r.feedback;
            if (++pos == (int)buf.size()) pos = 0;
            acc += y;
        }
        for (int i = 0; i < 4; i++) {
            std::vector<float>& buf = r.allpass[side][i];
            int& pos = r.allpass_pos[side][i];
            float b = buf[pos];
            buf[pos] = acc + b * 0.5f;
            acc = b - acc;
            if (++pos == (int)buf.size()) pos = 0;
        }
        out[side] = acc;
    }
    out_l = out[0];
    out_r = out[1];
}

void sound_reverb(Sound& s, float room, float damp, float wet, bool looped) {
    assert(s.channels == 2);
    Reverb r = reverb_make(room, damp);
    int n = sound_frames(s);
    std::vector<float> tail((size_t)n * 2);
    for (int pass = looped ? 0 : 1; pass < 2; pass++)
        for (int i = 0; i < n; i++) reverb_process(r, s.data[i * 2], s.data[i * 2 + 1], tail[i * 2], tail[i * 2 + 1]);
    for (size_t i = 0; i < s.data.size(); i++) s.data[i] += wet * tail[i];
}
