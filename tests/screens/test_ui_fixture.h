// Shared by the widget and menu tests: a headless window size, a font whose metrics are
// round numbers (no FreeType, no GL: its sizes are already "baked" so font_set_size never
// bakes), the mixer on the dummy driver with the loose asset tree, input sampled as the main
// loop samples it, and a record of which sounds are playing.
#pragma once

#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/app.h"
#include "core/step.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "assets/assets.h"
#include "render/font.h"
#include "render/frame.h"
#include "screens/ui.h"

// Every size s: ascender s, descender −s/4 (line height 1.25 s); every glyph s/2 wide.
// "Play" at size 50 is thus 100 × 62.5 pixels.
struct FakeFont {
    TrueTypeFont__Type font{};

    FakeFont() {
        for (uint32_t size : {20u, 30u, 35u, 40u, 50u, 100u}) {
            float s = (float)size;
            font.size_table.insert(size, SizeMetrics{s, s, -s / 4, 1.25f * s, 0});
            for (uint32_t c = 32; c <= 126; c++) {
                Glyph g{};
                g.advance = s / 2;
                font.glyph_table.insert(GlyphKey{size, c}, g);
            }
        }
        font.current_size = 20;
    }
    ~FakeFont() {
        font.size_table.free();
        font.glyph_table.free();
    }
};

enum : uint32_t { BUTTON_LEFT_MASK = 1, BUTTON_MIDDLE_MASK = 2, BUTTON_RIGHT_MASK = 4 };

// One step's worth of input, as the main loop samples it.
inline void ui_sample(float x, float y, uint32_t buttons = 0, std::initializer_list<Key> keys = {}) {
    uint8_t scancodes[SDL_NUM_SCANCODES] = {};
    for (Key k : keys) scancodes[key_scancode(k)] = 1;
    input_end_step();
    input_sample(scancodes, SDL_NUM_SCANCODES, x, y, 0, 0, buttons);
}

class UiTest : public ::testing::Test {
protected:
    static constexpr float DT = STEP_SECONDS;
    FakeFont fake;
    char* saved_base_path = nullptr;
    UiState saved_ui{};

    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 512), 0);
        Mix_AllocateChannels(16);
        // Sounds come from the loose tree two levels above <build>/bin, as in the game.
        saved_base_path = App.base_path;
        App.base_path = (char*)VW_BINARY_DIR "/bin/";
        App.window = nullptr;  // the headless size below stands in for the window's
        set_window(1280, 720);
        App.running = true;
        App.fullscreen = false;
        memset(&Input, 0, sizeof Input);
        saved_ui = ui;
        ui = UiState{};
        ui.font = &fake.font;
        ui_scale = 2.0f;
        ui_update_menu_frame();
    }
    void TearDown() override {
        ui = saved_ui;
        App.base_path = saved_base_path;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        release_assets();  // the sounds the widgets loaded; chunks go before the mixer closes
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    static void set_window(int w, int h) {
        App.window_width = w;
        App.window_height = h;
    }

    // The chunks on the mixer's channels right now. Each step in the tests halts them first,
    // so what plays afterwards was started by that step.
    static std::vector<Mix_Chunk*> playing() {
        std::vector<Mix_Chunk*> out;
        for (int ch = 0; ch < Mix_AllocateChannels(-1); ch++)
            if (Mix_Playing(ch)) out.push_back(Mix_GetChunk(ch));
        return out;
    }
    static bool is_playing(const char* sound_name) {
        Sound__Type* s = load_sound(sound_name, nullptr, nullptr);
        if (!s) return false;
        for (Mix_Chunk* c : playing())
            if (c == s->chunk) return true;
        return false;
    }
};
