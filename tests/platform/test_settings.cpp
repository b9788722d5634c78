// Player settings: the file round trip through the kept-file writer, every way a file can be
// bad (ignored with one line, the defaults used), no file written for a player who changes
// nothing, and key bindings: a moved key acts and the old one no longer does, the arrows and
// Escape stay.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/hash.h"
#include "core/process.h"
#include "platform/kept_file.h"
#include "platform/settings.h"
#include "support/test_support.h"

namespace {
std::string encoded(const Settings& s) {
    uint8_t bytes[SETTINGS_FILE_BYTES];
    settings_encode(s, bytes);
    return std::string((const char*)bytes, sizeof bytes);
}

// The hash made to agree with bytes changed inside, so only the value checks can refuse them.
std::string rehashed(std::string bytes) {
    uint32_t h = fnv1a_bytes_32(FNV1A_32_BASIS, bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; i++) bytes[bytes.size() - 4 + i] = (char)(h >> (8 * i));
    return bytes;
}

Settings changed_settings() {
    Settings s;
    settings_defaults(&s);
    s.top_speed = SETTINGS_SPEED_FAST;
    s.interface_size = 150;
    s.music_level = 0.35f;
    s.sound_level = 0.05f;
    s.keys[ACTION_PAUSE] = KEY_K;
    s.keys[ACTION_PAN_UP] = KEY_I;
    return s;
}

bool same(const Settings& a, const Settings& b) { return encoded(a) == encoded(b); }

struct SettingsFolder : ::testing::Test {
    std::string dir, path;
    char* saved_base = nullptr;
    void SetUp() override {
        saved_base = App.base_path;
        dir = make_temp_dir();
        path = dir + "settings.dat";
        App.base_path = (char*)dir.c_str();  // a build-tree run keeps its files beside the program
    }
    void TearDown() override {
        App.base_path = saved_base;
        settings_defaults(&settings);
    }
};

// One step of keys, as the main loop samples them.
void hold(std::initializer_list<Key> keys) {
    uint8_t scancodes[SDL_NUM_SCANCODES] = {};
    for (Key k : keys) scancodes[key_scancode(k)] = 1;
    input_sample(scancodes, SDL_NUM_SCANCODES, 0, 0, 0, 0, 0);
}
}  // namespace

TEST_F(SettingsFolder, ChangesRoundTripThroughTheFileAndNoFileIsMadeUntilOne) {
    testing::internal::CaptureStdout();
    settings_load();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no file yet: silent";
    Settings defaults;
    settings_defaults(&defaults);
    EXPECT_TRUE(same(settings, defaults));
    EXPECT_EQ(settings.top_speed, 3);
    EXPECT_FLOAT_EQ(settings.music_level, 0.7f);
    EXPECT_FLOAT_EQ(settings.sound_level, 0.8f);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0) << "loading writes nothing";

    settings = changed_settings();
    settings_save();
    kept_file_flush();
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, SETTINGS_FILE_BYTES);
    settings_defaults(&settings);
    settings_load();
    EXPECT_TRUE(same(settings, changed_settings()));
    EXPECT_EQ(settings.keys[ACTION_PAUSE], KEY_K);
    EXPECT_FLOAT_EQ(settings.music_level, 0.35f);
}

TEST_F(SettingsFolder, BadFilesAreIgnoredWithOneLineAndTheDefaultsUsed) {
    std::string good = encoded(changed_settings());
    auto at = [&](size_t offset, uint32_t value) {  // a field changed, the hash made to agree
        std::string b = good;
        for (int i = 0; i < 4; i++) b[offset + i] = (char)(value >> (8 * i));
        return rehashed(b);
    };
    auto key_at = [&](int32_t action, uint8_t key) {
        std::string b = good;
        b[28 + action] = (char)key;
        return rehashed(b);
    };
    float nan = std::nanf("");
    uint32_t nan_bits, loud_bits;
    float loud = 1.5f;
    memcpy(&nan_bits, &nan, 4);
    memcpy(&loud_bits, &loud, 4);
    std::string flipped = good;
    flipped[8] ^= 0x01;
    std::string foreign = good;
    memcpy(&foreign[0], "PNG!", 4);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short", good.substr(0, good.size() - 1)},
        {"long", good + "x"},
        {"damaged behind the hash", flipped},
        {"foreign", foreign},
        {"newer format", at(4, 2)},
        {"a top speed not offered", at(8, 4)},
        {"an interface size not offered", at(12, 110)},
        {"a music level that is not a number", at(16, nan_bits)},
        {"a sound level above full", at(20, loud_bits)},
        {"another number of actions", at(24, ACTION_COUNT + 1)},
        {"no key", key_at(ACTION_ZOOM_IN, KEY_NONE)},
        {"a key past the table", key_at(ACTION_ZOOM_IN, KEY_COUNT)},
        {"Escape bound", key_at(ACTION_ZOOM_IN, KEY_ESCAPE)},
        {"an arrow bound", key_at(ACTION_SLOT_3, KEY_LEFT)},
        {"one key for two actions", key_at(ACTION_ZOOM_IN, KEY_K)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path, c.bytes);
        settings = changed_settings();  // what a bad file must not leave standing
        testing::internal::CaptureStdout();
        settings_load();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "[Settings]: Ignoring damaged settings file, using the defaults: " + path + "\n");
        Settings defaults;
        settings_defaults(&defaults);
        EXPECT_TRUE(same(settings, defaults));
        EXPECT_EQ(read_file(path), c.bytes) << "a bad file is not written over by loading";
    }
}

// A rebound action answers its new key only; the arrows still pan and Escape is never an
// action's: the player cannot lock themselves out.
TEST(KeyBindings, AMovedKeyActsAndTheOldOneNoLonger) {
    settings_defaults(&settings);
    settings.keys[ACTION_PAUSE] = KEY_K;
    settings.keys[ACTION_PAN_UP] = KEY_I;
    memset(&Input, 0, sizeof Input);
    struct Case {
        Key key;
        KeyAction action;
        bool acts;
    };
    const Case cases[] = {
        {KEY_K, ACTION_PAUSE, true},   {KEY_P, ACTION_PAUSE, false},  {KEY_I, ACTION_PAN_UP, true},
        {KEY_W, ACTION_PAN_UP, false}, {KEY_UP, ACTION_PAN_UP, true}, {KEY_LEFT, ACTION_PAN_LEFT, true},
        {KEY_F, ACTION_FAST_FORWARD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(key_name(c.key));
        hold({});
        hold({c.key});
        EXPECT_EQ(action_pressed(c.action), c.acts);
        EXPECT_EQ(action_down(c.action), c.acts);
    }
    EXPECT_EQ(settings_key_owner(KEY_K), ACTION_PAUSE);
    EXPECT_EQ(settings_key_owner(KEY_P), -1) << "freed by the move";
    EXPECT_EQ(settings_key_owner(KEY_ESCAPE), ACTION_COUNT);
    EXPECT_EQ(settings_key_owner(KEY_DOWN), ACTION_COUNT);
    settings_defaults(&settings);
    memset(&Input, 0, sizeof Input);
}
