// The mix as a player hears it: the scripted player fights in real time (60 steps a second)
// through the real start-up, assets and mixer while SDL's disk driver records the device's
// samples, and the recording is measured: samples at full scale, the peak, and the loudness
// over the whole recording and over its loudest 3 s. The mixer saturates each sum at full
// scale before any hook of ours sees it, so the only cure is headroom in the sounds
// themselves; this is how it is checked.
//
// It runs in real time, so only on request (under an X display; the test picks the driver):
//   VW_MIX_RECORD_SECONDS=600 VW_MIX_RECORD_FILE=/tmp/hard.raw
//   build/bin/velderwick_tests --gtest_filter='MixRecording.*'
// VW_MIX_RECORD_DIFFICULTY=Easy|Normal|Hard (Hard by default). VW_MIX_RECORD_SPEED=2|3 plays
// fast-forward: that many game steps per step of real time. VW_MIX_RECORD_VOLUME scales
// both default volumes (0.5 shows how far past full scale an unsaturated sum would reach).
// The scripted player loses every game on Hard in its first wave; Easy shows the wave ends
// (fanfare, coins, the garden music returning).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/step.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "assets/assets.h"
#include "core/random.h"
#include "game/level.h"
#include "game/waves.h"
#include "screens/game_screen.h"
#include "soak/scripted_player.h"
#include "support/gl_window.h"
#include "support/test_support.h"

namespace {

constexpr int RECORD_RATE = 44100;  // the device format: S16LSB, stereo

struct MixLevels {
    double silence_before;   // seconds of start-up silence, skipped
    int64_t frames;          // measured, after the silence
    int64_t full_scale;      // samples at +32767 or at or below −32767
    int32_t peak;            // largest magnitude
    double rms_db;           // dBFS over the whole recording, both channels
    double loudest_3s_db;    // dBFS of the loudest 3 s window (0.1 s hops)
    double loudest_3s_at;    // its start, seconds into the recording
    std::vector<double> full_scale_moments;  // seconds; samples at full scale less than 1 s apart are one moment
    std::vector<double> loud_moments;        // the same for samples within 1 dB of full scale
};

double power_db(double mean_square) { return 10.0 * std::log10(std::max(mean_square, 1e-20)); }

// Reads raw S16LE stereo as the disk driver writes it. The silence before the first sound
// (start-up, whose length depends on the machine's load) is not counted.
MixLevels measure_recording(const std::string& path) {
    MixLevels m = {};
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return m;
    const int block = RECORD_RATE / 10;
    std::vector<int16_t> buf((size_t)block * 2);
    std::vector<double> block_energy;  // sum of squares per 0.1 s, full scale = 1
    double total = 0.0;
    double last_clip = -10.0, last_loud = -10.0;
    size_t got;
    bool started = false;
    int64_t skipped = 0;
    while ((got = fread(buf.data(), sizeof(int16_t), buf.size(), f)) > 0) {
        double e = 0.0;
        size_t first = 0;
        if (!started) {
            while (first < got && buf[first] == 0) first++;
            first &= ~(size_t)1;
            skipped += (int64_t)(first / 2);
            if (first == got) continue;
            started = true;
            m.silence_before = (double)skipped / RECORD_RATE;
            got -= first;
            memmove(buf.data(), buf.data() + first, got * sizeof(int16_t));
        }
        for (size_t i = 0; i < got; i++) {
            int v = buf[i];
            int a = std::abs(v);
            m.peak = std::max(m.peak, a);
            if (a >= 29204) {  // −1 dBFS
                double t = m.silence_before + (double)(m.frames + (int64_t)(i / 2)) / RECORD_RATE;
                if (t - last_loud >= 1.0) m.loud_moments.push_back(t);
                last_loud = t;
            }
            if (a >= 32767) {
                m.full_scale++;
                double t = m.silence_before + (double)(m.frames + (int64_t)(i / 2)) / RECORD_RATE;
                if (t - last_clip >= 1.0) m.full_scale_moments.push_back(t);
                last_clip = t;
            }
            double x = v / 32768.0;
            e += x * x;
        }
        block_energy.push_back(e);
        total += e;
        m.frames += (int64_t)(got / 2);
    }
    fclose(f);
    if (m.frames == 0) return m;
    m.rms_db = power_db(total / (2.0 * (double)m.frames));
    const size_t window = 30;
    double sum = 0.0, best = -1.0;
    for (size_t i = 0; i < block_energy.size(); i++) {
        sum += block_energy[i];
        if (i >= window) sum -= block_energy[i - window];
        if (i + 1 >= window && sum > best) {
            best = sum;
            m.loudest_3s_at = m.silence_before + (double)(i + 1 - window) / 10.0;
        }
    }
    if (best >= 0.0) m.loudest_3s_db = power_db(best / (2.0 * window * block));
    return m;
}

void print_levels(const std::string& path, const MixLevels& m) {
    for (double t : m.full_scale_moments) printf("[mix] %7.1f s  full scale\n", t);
    printf("[mix] %s: %.1f s of start-up silence, then %.1f s measured\n", path.c_str(), m.silence_before,
           (double)m.frames / RECORD_RATE);
    printf("[mix] samples at full scale %lld, peak %d (%.2f dBFS), RMS %.2f dBFS, loudest 3 s %.2f dBFS at %.1f s\n",
           (long long)m.full_scale, m.peak, 20.0 * std::log10(std::max(m.peak, 1) / 32768.0), m.rms_db,
           m.loudest_3s_db, m.loudest_3s_at);
}

double env_number(const char* name, double fallback) {
    const char* v = getenv(name);
    return v && atof(v) > 0 ? atof(v) : fallback;
}

void fixed_reseed() { rng::srand(20261216u); }

}  // namespace

TEST(MixRecording, RealTimeBattleStaysBelowFullScale) {
    double seconds = env_number("VW_MIX_RECORD_SECONDS", 0.0);
    if (seconds <= 0) GTEST_SKIP() << "real-time recording: set VW_MIX_RECORD_SECONDS";
    const char* file = getenv("VW_MIX_RECORD_FILE");
    std::string path = file ? file : make_temp_dir() + "mix.raw";
    std::string name = getenv("VW_MIX_RECORD_DIFFICULTY") ? getenv("VW_MIX_RECORD_DIFFICULTY") : "Hard";
    const Difficulty* chosen = name == "Easy" ? &difficulty_easy : name == "Normal" ? &difficulty_normal : &difficulty_hard;
    double volume = env_number("VW_MIX_RECORD_VOLUME", 1.0);
    int32_t speed = std::min(std::max((int32_t)env_number("VW_MIX_RECORD_SPEED", 1.0), 1), (int32_t)GAME_MAX_SPEED);

    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    install_test_fatal_box();
    ASSERT_EQ(test_init_video(), 0);
    app_configure();
    uint64_t frequency = SDL_GetPerformanceFrequency();
    startup();  // the disk driver starts writing when the mixer opens the device
    uint64_t opened = SDL_GetPerformanceCounter();
    set_sound_volume(Audio.sound_volume * (float)volume);
    set_music_volume(Audio.music_volume * (float)volume);

    difficulty = *chosen;
    level_reseed_hook = fixed_reseed;
    rng::srand(1);
    memset(&Input, 0, sizeof Input);
    game_start();
    active_screen = requested_screen = ScreenGame;
    play_music_looping(load_music("garden.ogg", nullptr, nullptr));  // as the switch to the game screen does
    ScriptedPlayer player;
    player.rng.state = 33;

    struct Event {
        double at;  // seconds since start-up ended; the game's first sound (its music) starts then
        const char* what;
        int32_t wave;
    };
    std::vector<Event> events;
    // Which sound each channel plays, to name the sounds behind the loudest moments.
    std::map<const Mix_Chunk*, std::string> chunk_names;
    for (const auto& entry : std::filesystem::directory_iterator(VW_SOURCE_DIR "/assets/sounds")) {
        std::string file = entry.path().filename().string();
        if (Sound__Type* sound = load_sound(file.c_str(), nullptr, nullptr)) chunk_names[sound->chunk] = file;
    }
    std::vector<Event> starts;  // what: the sound's name
    const Mix_Chunk* playing[64] = {};
    auto now_s = [&] { return (double)(SDL_GetPerformanceCounter() - opened) / (double)frequency; };
    const uint64_t steps = (uint64_t)(seconds * STEPS_PER_SECOND);
    const uint64_t start = SDL_GetPerformanceCounter();
    int32_t completed = game.waves_completed, phase = game.phase, busiest = 0;
    for (uint64_t s = 0; s < steps; s++) {
        // Real time: the sounds a step starts must reach the mixer when a player's would.
        uint64_t due = start + s * frequency / STEPS_PER_SECOND;
        uint64_t t = SDL_GetPerformanceCounter();
        if (t < due) {
            uint64_t ns = (due - t) * 1000000000ull / frequency;
            timespec ts = {(time_t)(ns / 1000000000ull), (long)(ns % 1000000000ull)};
            nanosleep(&ts, nullptr);
        }
        audio_update();
        App.tick_steps = speed;
        for (int32_t i = 0; i < speed; i++) {  // fast-forward's steps, as the main loop runs them
            App.step_in_tick = i;
            audio_tick_step(i, speed);
            player.script_step();
            input_sample(player.keys, SDL_NUM_SCANCODES, player.mouse_x, player.mouse_y, 0, 0, player.buttons);
            game_update(STEP_SECONDS);
            input_end_step();
            App.step_count++;
        }
        App.step_in_tick = 0;
        App.tick_steps = 1;
        audio_tick_step(0, 1);
        busiest = std::max(busiest, Mix_Playing(-1));
        for (int ch = 0; ch < 64; ch++) {
            const Mix_Chunk* chunk = Mix_Playing(ch) ? Mix_GetChunk(ch) : nullptr;
            if (chunk && chunk != playing[ch]) starts.push_back({now_s(), chunk_names[chunk].c_str(), 0});
            playing[ch] = chunk;
        }
        if (game.phase != phase && game.phase == PHASE_BATTLE) events.push_back({now_s(), "battle", game.wave_number});
        if (game.waves_completed > completed) events.push_back({now_s(), "wave won (fanfare)", game.wave_number});
        completed = game.waves_completed;
        phase = game.phase;
        if (game_screen.game_over) {
            events.push_back({now_s(), "game lost", game.wave_number});
            game_start();  // what "Retry" does, music included
            play_music_looping(load_music("garden.ogg", nullptr, nullptr));
            completed = game.waves_completed;
            phase = game.phase;
        }
    }
    shutdown();  // closes the device: the file is complete

    MixLevels m = measure_recording(path);
    int wins = 0;
    // Every time printed is on the recording's clock.
    for (const Event& e : events) {
        printf("[mix] %7.1f s  %s, wave %d\n", e.at + m.silence_before, e.what, e.wave);
        wins += strcmp(e.what, "wave won (fanfare)") == 0;
    }
    printf("[mix] %s at %dx: %d waves won, up to %d channels at once\n", name.c_str(), speed, wins, busiest);
    print_levels(path, m);
    // The sounds started in the second before each loud moment.
    for (double t : m.loud_moments) {
        std::map<std::string, int> heard;
        for (const Event& e : starts)
            if (e.at + m.silence_before <= t && e.at + m.silence_before > t - 1.0) heard[e.what]++;
        printf("[mix] %7.1f s  within 1 dB of full scale after:", t);
        for (const auto& h : heard) printf(" %s×%d", h.first.c_str(), h.second);
        printf("\n");
    }
    EXPECT_GE(m.frames, (int64_t)(seconds * RECORD_RATE * 0.9)) << "the disk driver fell behind real time";
    EXPECT_EQ(m.full_scale, 0) << "the mix reached full scale";
}

// Measures a recording made earlier (to compare two builds' recordings by one yardstick):
//   VW_MIX_MEASURE_FILE=/tmp/hard.raw build/bin/velderwick_tests --gtest_filter='MixRecording.*'
TEST(MixRecording, MeasuresAnEarlierRecording) {
    const char* path = getenv("VW_MIX_MEASURE_FILE");
    if (!path) GTEST_SKIP() << "set VW_MIX_MEASURE_FILE to a raw S16LE stereo recording";
    MixLevels m = measure_recording(path);
    ASSERT_GT(m.frames, 0) << path << ": nothing but silence, or unreadable";
    print_levels(path, m);
}
