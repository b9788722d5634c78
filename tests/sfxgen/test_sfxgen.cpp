// The generated sounds and music, read back the way the game reads them: through SDL2_mixer
// (dummy driver), which converts every file to the device's 44.1 kHz 16-bit stereo.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

static const std::string asset_root = VW_SOURCE_DIR "/assets/";
static const double ceiling_minus_1db = 32767.0 * 0.891251;  // −1 dBFS

// Every effect the game plays, with the length that suits its moment.
struct EffectCase {
    std::string name;
    double min_seconds, max_seconds;
};

static std::vector<EffectCase> effect_cases() {
    std::vector<EffectCase> cases = {
        {"click.wav", 0.03, 0.3},         {"whoosh.wav", 0.3, 1.0},         {"thud.wav", 0.15, 1.0},
        {"coin_collect.wav", 0.1, 1.0},   {"coin_drop.wav", 0.05, 0.8},     {"fanfare_normal.wav", 1.0, 3.0},
        {"fanfare_unlock.wav", 1.5, 4.0}, {"gulp.wav", 0.1, 1.0},           {"cough.wav", 0.1, 1.0},
        {"squish.wav", 0.1, 1.0},         {"rocket.wav", 0.3, 1.5},         {"explosion.wav", 0.5, 1.5},
        {"pause.wav", 0.05, 0.8},         {"fertilized.wav", 0.3, 1.5},     {"instagrown.wav", 0.3, 1.5},
        {"bell.wav", 0.4, 1.5},
    };
    auto family = [&](const char* pattern, int count, double lo, double hi) {
        for (int i = 0; i < count; i++) {
            char name[64];
            snprintf(name, sizeof name, pattern, i);
            cases.push_back({name, lo, hi});
        }
    };
    family("page_flip_%03d.wav", 11, 0.1, 0.8);
    family("munch_%03d.wav", 12, 0.08, 0.6);
    family("splat_%03d.wav", 3, 0.05, 0.5);
    family("splat_wet_%03d.wav", 3, 0.3, 1.5);
    family("shovel_%03d.wav", 5, 0.1, 0.8);
    return cases;
}

static const char* const music_names[] = {"menu.ogg", "garden.ogg", "battle_01.ogg", "battle_02.ogg"};

// A decoded file as the mixer holds it: interleaved stereo 16-bit frames.
struct Decoded {
    std::vector<int16_t> samples;
    size_t frames() const { return samples.size() / 2; }
    double seconds() const { return frames() / 44100.0; }
};

static Decoded decode(const std::string& path) {
    Decoded d;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return d;
    const int16_t* s = (const int16_t*)chunk->abuf;
    d.samples.assign(s, s + chunk->alen / 2);
    Mix_FreeChunk(chunk);
    return d;
}

static int peak_of(const Decoded& d) {
    int p = 0;
    for (int16_t v : d.samples) p = std::max(p, std::abs((int)v));
    return p;
}

// Loudest 100 ms of the sound, as an RMS in dB of full scale.
static double loudness_db(const Decoded& d) {
    size_t window = 4410, n = d.frames();
    double sum = 0.0, best = 0.0;
    std::vector<double> power(n);
    for (size_t i = 0; i < n; i++) {
        double l = d.samples[2 * i] / 32768.0, r = d.samples[2 * i + 1] / 32768.0;
        power[i] = 0.5 * (l * l + r * r);
        sum += power[i];
        if (i >= window) sum -= power[i - window];
        best = std::max(best, sum);
    }
    return 10.0 * std::log10(best / std::min(n, window) + 1e-12);
}

// RMS of the first difference over RMS: rises with how much of the energy is high.
static double brightness(const Decoded& d) {
    double e = 0.0, diff = 0.0;
    for (size_t i = 2; i < d.samples.size(); i++) {
        double a = d.samples[i], b = d.samples[i - 2];
        e += a * a;
        diff += (a - b) * (a - b);
    }
    return std::sqrt(diff / e);
}

// How much bigger the step from the last frame to the first is than the typical (RMS) step
// between neighbours in the 256 frames either side of the join. Anywhere inside one of our
// pieces this stays below about 4; a piece cut off mid-note usually scores far more.
static double join_ratio(const std::vector<int16_t>& s) {
    size_t n = s.size() / 2, span = 256;
    double join = 0.0, sum = 0.0;
    for (int c = 0; c < 2; c++) {
        join = std::max(join, std::fabs((double)s[c] - s[2 * (n - 1) + c]));
        for (size_t i = 1; i < span; i++) {
            double head = (double)s[2 * i + c] - s[2 * (i - 1) + c];
            double tail = (double)s[2 * (n - i) + c] - s[2 * (n - i - 1) + c];
            sum += head * head + tail * tail;
        }
    }
    return join / std::sqrt(sum / (4 * (span - 1)) + 1.0);
}

// RMS in dB of full scale of the frames [from, from + count).
static double level_db(const std::vector<int16_t>& s, size_t from, size_t count) {
    double sum = 0.0;
    for (size_t i = 2 * from; i < 2 * (from + count); i++) sum += (double)s[i] * s[i];
    return 10.0 * std::log10(sum / (2 * count) / (32768.0 * 32768.0) + 1e-12);
}

class Sfxgen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_OGG);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        ASSERT_TRUE(freq == 44100 && format == AUDIO_S16LSB && channels == 2) << "decoding assumes the game's format";
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

// The header as written, before the mixer converts it: 16-bit integer PCM at 44.1 kHz.
static void expect_pcm16_header(const std::string& name) {
    std::string bytes = read_file(asset_root + "sounds/" + name);
    ASSERT_GE(bytes.size(), 44u) << name;
    auto u16 = [&](size_t at) { return (unsigned)(uint8_t)bytes[at] | (unsigned)(uint8_t)bytes[at + 1] << 8; };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF") << name;
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ") << name;
    EXPECT_EQ(u16(20), 1u) << name << ": integer PCM";
    EXPECT_TRUE(u16(22) == 1 || u16(22) == 2) << name << ": channels";
    EXPECT_EQ(u16(24) | u16(26) << 16, 44100u) << name;
    EXPECT_EQ(u16(34), 16u) << name << ": bits";
}

TEST_F(Sfxgen, EveryEffectIsShortCleanPcmUnderTheCeiling) {
    for (const EffectCase& c : effect_cases()) {
        expect_pcm16_header(c.name);
        Decoded d = decode(asset_root + "sounds/" + c.name);
        ASSERT_GT(d.frames(), 0u) << c.name << ": " << Mix_GetError();
        EXPECT_GE(d.seconds(), c.min_seconds) << c.name;
        EXPECT_LE(d.seconds(), c.max_seconds) << c.name;
        EXPECT_LE(peak_of(d), ceiling_minus_1db) << c.name << ": peak above −1 dBFS";
        EXPECT_GT(peak_of(d), 32767 * 0.1) << c.name << ": barely audible";
        // Faded at both ends: starting or stopping on a non-zero sample clicks.
        for (int ch = 0; ch < 2; ch++) {
            EXPECT_LE(std::abs(d.samples[ch]), 100) << c.name << ": click at the start";
            EXPECT_LE(std::abs(d.samples[d.samples.size() - 2 + ch]), 100) << c.name << ": click at the end";
        }
    }
}

TEST_F(Sfxgen, VariationsOfAFamilyDifferButMatchInLoudness) {
    struct Family {
        const char* pattern;
        int count;
    } const families[] = {{"page_flip_%03d.wav", 11}, {"munch_%03d.wav", 12}, {"splat_%03d.wav", 3},
                          {"splat_wet_%03d.wav", 3},  {"shovel_%03d.wav", 5}};
    for (const Family& f : families) {
        std::vector<std::string> bytes;
        double quietest = 0.0, loudest = -200.0;
        for (int i = 0; i < f.count; i++) {
            char name[64];
            snprintf(name, sizeof name, f.pattern, i);
            bytes.push_back(read_file(asset_root + "sounds/" + name));
            double l = loudness_db(decode(asset_root + "sounds/" + name));
            quietest = i ? std::min(quietest, l) : l;
            loudest = std::max(loudest, l);
        }
        for (int i = 0; i < f.count; i++)
            for (int j = i + 1; j < f.count; j++) EXPECT_NE(bytes[i], bytes[j]) << f.pattern << " " << i << " and " << j;
        EXPECT_LE(loudest - quietest, 3.0) << f.pattern << ": one variation stands out";
    }
}

TEST_F(Sfxgen, UnlockFanfareIsLongerAndBrighterThanTheNormalOne) {
    Decoded normal = decode(asset_root + "sounds/fanfare_normal.wav");
    Decoded unlock = decode(asset_root + "sounds/fanfare_unlock.wav");
    ASSERT_TRUE(normal.frames() && unlock.frames());
    EXPECT_GT(unlock.seconds(), normal.seconds() + 0.5);
    EXPECT_GT(brightness(unlock), brightness(normal) * 1.05);
}

TEST_F(Sfxgen, MusicIsOggOfPlayableLengthWithoutClipping) {
    for (const char* name : music_names) {
        std::string path = asset_root + "music/" + name;
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        ASSERT_NE(music, nullptr) << name << ": " << Mix_GetError();
        EXPECT_EQ(Mix_GetMusicType(music), MUS_OGG) << name;
        double seconds = Mix_MusicDuration(music);
        EXPECT_GE(seconds, 45.0) << name;
        EXPECT_LE(seconds, 120.0) << name;
        Mix_FreeMusic(music);
        Decoded d = decode(path);
        EXPECT_NEAR(d.seconds(), seconds, 0.01) << name;
        EXPECT_LT(peak_of(d), 32767 * 0.97) << name << ": clipping";
        EXPECT_GT(peak_of(d), 32767 * 0.3) << name << ": far too quiet";
    }
}

// The mixer adds the music and the effects and saturates the sum at full scale before the
// game could soften it, so the headroom has to be in the files: at the default volumes (music
// 89, sounds 102 of 128) the loudest piece heard in a game and the two loudest effects a game
// can play, all at their peaks at once, stay below full scale. The title's whoosh and thud
// only ever meet the menu music.
TEST_F(Sfxgen, GameMusicAndTwoEffectsAtTheirPeaksStayBelowFullScale) {
    int music = 0;
    std::string loudest_piece;
    for (const char* name : {"garden.ogg", "battle_01.ogg", "battle_02.ogg"}) {
        int peak = peak_of(decode(asset_root + "music/" + name));
        if (peak > music) music = peak, loudest_piece = name;
    }
    std::vector<std::pair<int, std::string>> effects;
    for (const EffectCase& c : effect_cases())
        if (c.name != "whoosh.wav" && c.name != "thud.wav")
            effects.push_back({peak_of(decode(asset_root + "sounds/" + c.name)), c.name});
    ASSERT_GE(effects.size(), 2u);
    std::sort(effects.rbegin(), effects.rend());
    int sum = music * 89 / 128 + effects[0].first * 102 / 128 + effects[1].first * 102 / 128;
    EXPECT_LT(sum, 32767) << loudest_piece << " with " << effects[0].second << " and " << effects[1].second;
}

TEST_F(Sfxgen, MusicLoopsWithoutAGapOrAJumpAtTheJoin) {
    for (const char* name : music_names) {
        Decoded d = decode(asset_root + "music/" + name);
        ASSERT_GT(d.frames(), 44100u) << name;
        EXPECT_LE(join_ratio(d.samples), 5.0) << name << ": the end does not lead into the start";
        // The music plays right up to the last frame and from the first: no silence to pop into.
        size_t window = 882;  // 20 ms
        EXPECT_GT(level_db(d.samples, 0, window), -45.0) << name << ": silent start";
        EXPECT_GT(level_db(d.samples, d.frames() - window, window), -45.0) << name << ": silent end";
    }
}

TEST(SfxgenJoin, MeasureFlagsACutButNotAWholeCycle) {
    // The join measure itself, on a 441 Hz tone: 100 whole cycles join like any two
    // neighbours; a quarter cycle short, the step back to the start is the full amplitude.
    auto tone = [](int frames) {
        std::vector<int16_t> s;
        for (int i = 0; i < frames; i++)
            for (int c = 0; c < 2; c++) s.push_back((int16_t)(20000 * std::sin(2 * M_PI * 441 * i / 44100.0)));
        return s;
    };
    EXPECT_LE(join_ratio(tone(10000)), 2.0);
    EXPECT_GT(join_ratio(tone(10000 - 25)), 10.0);
}

TEST(SfxgenOutput, SameBytesOnEveryRun) {
    // Two runs into scratch trees must write identical files: an effect built from many random
    // grains, and a piece of music with its Ogg stream serial number.
    std::string first = make_temp_dir(), second = make_temp_dir();
    for (const std::string& dir : {first, second}) {
        std::string command = std::string(VW_BINARY_DIR "/bin/sfxgen ") + dir + " munch_007.wav menu.ogg";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    for (const char* file : {"sounds/munch_007.wav", "music/menu.ogg"}) {
        std::string bytes = read_file(first + file);
        EXPECT_GT(bytes.size(), 1000u) << file;
        EXPECT_EQ(bytes, read_file(second + file)) << file;
    }
}
