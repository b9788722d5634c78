#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include "core/process.h"
#include "platform/audio.h"
#include "assets/assets.h"
#include "support/test_support.h"

namespace {
// Real mixer on SDL's dummy driver: the music thread runs in real time, so fades are short.
struct CrossFade : ::testing::Test {
    Music__Type short_piece = {}, long_piece = {};
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
        std::string dir = make_temp_dir();
        auto a = make_wav(3.0f, 440), b = make_wav(6.0f, 330);
        write_file(dir + "a.wav", a.data(), a.size());
        write_file(dir + "b.wav", b.data(), b.size());
        short_piece.music = Mix_LoadMUS((dir + "a.wav").c_str());
        long_piece.music = Mix_LoadMUS((dir + "b.wav").c_str());
        ASSERT_TRUE(short_piece.music && long_piece.music);
    }
    void TearDown() override {
        stop_music();
        Mix_FreeMusic(short_piece.music);
        Mix_FreeMusic(long_piece.music);
        Mix_CloseAudio();
        SDL_Quit();
    }
    // Runs the per-step poll until the condition holds or two seconds pass.
    template <typename F>
    bool steps_until(F done) {
        for (int i = 0; i < 200; i++) {
            audio_update();
            if (done()) return true;
            SDL_Delay(10);
        }
        return false;
    }
};
}  // namespace

TEST_F(CrossFade, StartsAtOnceWhenNothingPlays) {
    play_music_faded(&short_piece, -1, 8.0f);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
    EXPECT_FALSE(Audio.hook_registered);
    EXPECT_EQ(Audio.pending_music, nullptr);
}

TEST_F(CrossFade, SecondRequestDuringFadeOutWins) {
    play_music_looping(&short_piece);
    play_music_faded(&long_piece, -1, 0.2f);
    EXPECT_EQ(Audio.pending_music, &long_piece);
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    play_music_faded(&short_piece, -1, 0.2f);  // replaces the pending piece
    play_music_faded(&long_piece, -1, 0.2f);
    ASSERT_TRUE(steps_until([] { return !Audio.hook_registered; }));
    EXPECT_EQ(Audio.pending_music, nullptr);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
    EXPECT_NEAR(Mix_MusicDuration(nullptr), 6.0, 0.05) << "the last request plays";
}

// The fade-out has ended but no step has picked the waiting piece up yet: a new request then
// must not start at once (the older waiting piece would replace it a step later).
TEST_F(CrossFade, RequestAfterFadeOutEndedBeforeNextStepWins) {
    play_music_looping(&long_piece);
    play_music_faded(&long_piece, -1, 0.2f);
    for (int i = 0; i < 200 && Mix_PlayingMusic(); i++) SDL_Delay(10);  // no audio_update meanwhile
    ASSERT_FALSE(Mix_PlayingMusic());
    play_music_faded(&short_piece, -1, 0.2f);
    EXPECT_FALSE(Mix_PlayingMusic()) << "waits for the next step";
    ASSERT_TRUE(steps_until([] { return !Audio.hook_registered; }));
    for (int i = 0; i < 20; i++) {  // and it stays: nothing older replaces it later
        audio_update();
        SDL_Delay(10);
    }
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_FALSE(Audio.hook_registered);
    EXPECT_NEAR(Mix_MusicDuration(nullptr), 3.0, 0.05) << "the newest request plays";
}

TEST_F(CrossFade, StoppingDuringFadeOutStartsNothing) {
    play_music_looping(&short_piece);
    play_music_faded(&long_piece, -1, 0.2f);
    stop_music();  // as on quit
    EXPECT_FALSE(Audio.hook_registered);
    SDL_Delay(300);
    for (int i = 0; i < 10; i++) audio_update();
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(CrossFade, VolumesApplyScaledBy128) {
    set_music_volume(0.35f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 44);
    set_sound_volume(1.0f);
    EXPECT_EQ(Mix_Volume(0, -1), 128);
    set_sound_volume(0.8f);
    EXPECT_EQ(Mix_Volume(0, -1), 102);
}

// A crowded battle at 3x starts three times the effects: when every channel is taken the player's
// terminal gets one line a second, not one per refused effect.
TEST_F(CrossFade, RefusedEffectsAreReportedOnceASecondAtMost) {
    static int16_t samples[2048];
    Sound__Type sound = {Mix_QuickLoad_RAW((uint8_t*)samples, sizeof samples)};
    ASSERT_TRUE(sound.chunk);
    Mix_AllocateChannels(0);
    Audio.refusals_quiet_until_ms = 0;
    auto lines = [&](int plays) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < plays; i++) EXPECT_EQ(play_sound(&sound, 0), -1);
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        size_t n = 0;
        for (size_t at = out.find("Failed to play sound effect: "); at != std::string::npos;
             at = out.find("Failed to play sound effect: ", at + 1))
            n++;
        return n;
    };
    EXPECT_EQ(lines(300), 1u) << "300 refusals within a second";
    EXPECT_EQ(lines(10), 0u) << "still within the second";
    SDL_Delay(1050);
    EXPECT_EQ(lines(10), 1u) << "a second later the next refusal is reported again";
    Mix_AllocateChannels(8);
    Mix_FreeChunk(sound.chunk);
}

// At 3x a tick's three steps start their effects at one instant. The tick's first step plays
// everything, as at 1x; its extra steps add only sounds not yet started in the tick, and only
// while the tick has started fewer than AUDIO_TICK_EFFECTS.
TEST_F(CrossFade, FastForwardsExtraStepsThinTheEffectsOfTheirTick) {
    static int16_t samples[8][256];
    Sound__Type sounds[8];
    for (int i = 0; i < 8; i++) {
        sounds[i].chunk = Mix_QuickLoad_RAW((uint8_t*)samples[i], sizeof samples[i]);
        ASSERT_TRUE(sounds[i].chunk);
    }
    Mix_AllocateChannels(64);
    int32_t speed = 1, level = -1;
    auto step = [&](int32_t in_tick, std::initializer_list<int> which) {
        audio_tick_step(in_tick, speed);
        int played = 0;
        for (int i : which) {
            int channel = play_sound(&sounds[i], 0);
            if (channel < 0) continue;
            played++;
            level = Mix_Volume(channel, -1);
        }
        return played;
    };
    set_sound_volume(0.8f);
    // 1x: every step is a tick of its own; nothing is ever left out, repeats included.
    EXPECT_EQ(step(0, {0, 0, 1, 2, 3, 4, 5}), 7);
    EXPECT_EQ(step(0, {0, 0, 1, 2, 3, 4, 5}), 7);
    EXPECT_EQ(level, 102) << "the player's level";
    // 3x, a quiet tick: the extra steps add what is new to the tick, up to four in all, each
    // at a third of the level.
    speed = 3;
    EXPECT_EQ(step(0, {0, 1}), 2);
    EXPECT_EQ(level, 34);
    EXPECT_EQ(step(1, {0, 2}), 1) << "0 already started in this tick";
    EXPECT_EQ(step(2, {3, 4}), 1) << "the fourth effect fills the tick";
    // 3x, a busy tick: the first step plays all six, the extra steps nothing.
    EXPECT_EQ(step(0, {0, 1, 2, 3, 4, 5}), 6);
    EXPECT_EQ(step(1, {6}), 0);
    EXPECT_EQ(step(2, {7}), 0);
    EXPECT_EQ(step(0, {6}), 1) << "the next tick starts afresh";
    speed = 1;
    EXPECT_EQ(step(0, {6}), 1);
    EXPECT_EQ(level, 102) << "back at 1x, a channel plays at the player's level again";
    Mix_HaltChannel(-1);
    for (Sound__Type& s : sounds) Mix_FreeChunk(s.chunk);
    audio_tick_step(0, 1);
}

// SDL_mixer frees its channels on close but keeps their count: a volume set between a close and
// the next open (a test restoring volumes, a toggle after shut-down) must not walk them. The
// sanitizer build reports the walk; the level is still kept for the next effect.
TEST(SoundVolume, SetWhileTheMixerIsClosedIsKeptAndTouchesNoChannel) {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
    Mix_AllocateChannels(32);
    Mix_CloseAudio();
    set_sound_volume(0.25f);
    EXPECT_EQ(Audio.sound_volume, 0.25f);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
    set_sound_volume(0.5f);
    EXPECT_EQ(Mix_Volume(0, -1), 64) << "an open mixer is told";
    Mix_AllocateChannels(0);
    Mix_CloseAudio();
    SDL_Quit();
}
