// The saved run, headless: the game screen's part comes back (always paused, at its speed, with
// its banner and piece); a damaged, foreign, newer, older or other-version file is refused with
// its reason and never touches the running game; the file in the state folder survives a full
// disk, and a folder or an unreadable file in its place is reported in one line.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "anim/effects.h"
#include "core/byte_stream.h"
#include "core/hash.h"
#include "core/step.h"
#include "core/version.h"
#include "game/gardens.h"
#include "game/run_state.h"
#include "game/test_level_fixture.h"
#include "platform/kept_file.h"
#include "screens/game_screen.h"
#include "screens/saved_run.h"
#include "support/test_support.h"

namespace {

class SavedRun : public GardenTest {
  protected:
    char* saved_base = nullptr;
    std::string folder;
    void SetUp() override {
        GardenTest::SetUp();
        game_screen_install_hooks();
        home_tree = game_start();
        folder = make_temp_dir();
        saved_base = App.base_path;
        App.base_path = &folder[0];  // a build-tree game keeps its files beside the executable
        saved_run_known = SavedRunInfo{};
    }
    void TearDown() override {
        kept_file_flush();
        App.base_path = saved_base;
        game_screen.autosave = false;
        GardenTest::TearDown();
    }
    static std::vector<uint8_t> encode() {
        ByteWriter w = {};
        saved_run_encode(&w);
        std::vector<uint8_t> out(w.bytes.items, w.bytes.items + w.bytes.count);
        w.bytes.free();
        return out;
    }
    // Puts a fresh checksum on bytes changed on purpose, so the check behind it is reached.
    static void reseal(std::vector<uint8_t>* b) {
        uint64_t h = fnv1a_bytes(FNV1A_SHORT_BASIS, b->data(), b->size() - 8);
        for (int i = 0; i < 8; i++) (*b)[b->size() - 8 + i] = (uint8_t)(h >> (8 * i));
    }
    std::string file() const { return folder + "run.sav"; }

    // Tar in the air and on the ground: the headless garden has no effect sets, so two small
    // ones are parsed here. Blobs, drips and sparkles, stepped so some have gone and left free
    // slots; splats at odd places with odd lives and sizes, one of them fading, one gone.
    AnimGroup* own_particles = nullptr;
    AnimGroup* own_decals = nullptr;
    void add_effects() {
        static const char particle_set[] =
            "BEGINANIM\nNAME tar_blobs_small\nCLIP 0 32 8 8 0.1\nCLIP 8 32 8 8 0.1\nCLIP 16 32 8 8 0.1\nENDANIM\n"
            "BEGINANIM\nNAME tar_drips\nCLIP 0 40 8 8 0.1\nCLIP 8 40 8 8 0.1\nENDANIM\n"
            "BEGINANIM\nNAME sparkle\nCLIP 0 48 8 8 0.1\nCLIP 8 48 8 8 0.1\nCLIP 16 48 8 8 0.1\nCLIP 24 48 8 8 0.1\n"
            "CLIP 32 48 8 8 0.1\nENDANIM\n";
        static const char decal_set[] =
            "BEGINANIM\nNAME tar_splat_small\nCLIP 0 0 32 32 0\nCLIP 32 0 32 32 0\nCLIP 64 0 32 32 0\nENDANIM\n"
            "BEGINANIM\nNAME tar_splat_large\nCLIP 0 32 64 64 0\nENDANIM\n";
        if (!particle_group) particle_group = own_particles = parse_anim_group(particle_set, strlen(particle_set));
        if (!decal_group) decal_group = own_decals = parse_anim_group(decal_set, strlen(decal_set));
        particle_tables_init();
        for (const char* kind : {"tar_blobs_small", "tar_drips", "sparkle"})
            particle_burst(kind, 700.3f, 900.7f, 40.0f, 300.0f, 200.0f, 12, 12);
        for (int i = 0; i < 20; i++) particles_update(DT);
        decal_scatter("tar_splat_small", -100.0f, 500.0f, 3000.0f, 2000.0f, 25, 25, 8.0f, 600.0f);
        decal_scatter("tar_splat_large", 200.0f, 200.0f, 100.0f, 100.0f, 3, 3, 2.0f, 3.0f);
        for (int i = 0; i < 28; i++) decals_update(0.1f);  // the large ones are fading
        decal_pool.items[3].alpha = 0.0f;
        decal_pool.release(3);
    }
    void drop_effects() {
        effects_clear();
        if (own_particles) anim_group_destroy(own_particles), particle_group = own_particles = nullptr;
        if (own_decals) anim_group_destroy(own_decals), decal_group = own_decals = nullptr;
    }
};

TEST_F(SavedRun, TheScreenComesBackPausedAtItsSpeedWithItsBannerAndPiece) {
    game.money = 1234;
    game_screen.speed = 3;
    game_screen.paused = false;
    game.phase = PHASE_BATTLE;
    game_screen.battle_track = 1;
    show_banner("GET READY! THEY HAVE ARRIVED...", Color{1, 1, 0, 1}, nullptr);
    game_screen.banner.hold_timer = 1.25f;
    uint64_t state = run_state_hash();
    std::vector<uint8_t> bytes = encode();

    game_start();
    ASSERT_EQ(game_screen.speed, 1);
    char why[SAVED_RUN_WHY_BYTES] = "";
    ASSERT_TRUE(saved_run_decode(bytes.data(), bytes.size(), why, sizeof why)) << why;
    EXPECT_EQ(run_state_hash(), state);
    EXPECT_EQ(game.money, 1234);
    EXPECT_TRUE(game_screen.paused) << "the player looks before the run goes on";
    EXPECT_EQ(game_screen.speed, 3);
    EXPECT_STREQ(game_screen.banner.text.c_str(), "GET READY! THEY HAVE ARRIVED...");
    EXPECT_EQ(game_screen.banner.hold_timer, 1.25f);
    EXPECT_STREQ(game_music_track(), "battle_02.ogg");
    EXPECT_TRUE(game_screen.restore_music);
    EXPECT_EQ(requested_screen, ScreenGame);

    SavedRunInfo info;
    ASSERT_TRUE(saved_run_check_bytes(bytes.data(), bytes.size(), &info));
    EXPECT_EQ(info.difficulty, DIFFICULTY_NORMAL);
    EXPECT_EQ(info.phase, PHASE_BATTLE);
}

// A run on a custom garden names its picture: it comes back on that garden (so Retry and the
// next save stay there), and is refused in one line once the picture has changed or gone.
TEST_F(SavedRun, ARunOnACustomGardenComesBackOnlyWhileItsPictureIsTheSame) {
    auto png = [](uint32_t corner) {
        std::vector<uint32_t> px(10 * 10, 0xFF3AC431u);
        px[0] = corner;
        std::string out;
        stbi_write_png_to_func([](void* o, void* d, int n) { ((std::string*)o)->append((char*)d, n); }, &out, 10, 10, 4,
                               px.data(), 40);
        return out;
    };
    std::string picture = folder + "pond.png";
    write_file(picture, png(0xFF3AC431u));
    level_load_hook = level_load_headless;
    gardens_list(nullptr);
    ASSERT_GE(gardens_add_file(picture.c_str()), 0);
    game_start();
    ASSERT_EQ(level.width, 10);
    std::vector<uint8_t> bytes = encode();

    gardens_list(nullptr);  // as after a restart: the first garden is current
    game_start();
    char why[SAVED_RUN_WHY_BYTES] = "";
    ASSERT_TRUE(saved_run_decode(bytes.data(), bytes.size(), why, sizeof why)) << why;
    EXPECT_EQ(std::string(garden_picture()), picture);
    EXPECT_EQ(level.width, 10);

    struct Case {
        const char* what;
        void (*change)(const std::string& path, const std::string& other);
        const char* why;
    } cases[] = {
        {"changed", [](const std::string& p, const std::string& other) { write_file(p, other); }, "\" has changed since"},
        {"gone", [](const std::string& p, const std::string&) { remove(p.c_str()); }, "\" is missing or unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(picture, png(0xFF347571u));
        gardens_list(nullptr);
        EXPECT_FALSE(saved_run_decode(bytes.data(), bytes.size(), why, sizeof why));
        EXPECT_NE(std::string(why).find("the garden \"" + picture + c.why), std::string::npos) << why;
        EXPECT_EQ(gardens.current, 0) << "the refused run chose nothing";
    }
    gardens_list(nullptr);
}

TEST_F(SavedRun, ABadFileIsRefusedWithItsReasonAndTheGameIsUntouched) {
    std::vector<uint8_t> good = encode();
    const size_t format_at = 8, version_at = 12;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;  // a part of the reason
    };
    auto changed = [&](auto change, bool seal) {
        std::vector<uint8_t> b = good;
        change(&b);
        if (seal) reseal(&b);
        return b;
    };
    std::string other_version = "9.9.9";
    std::vector<Case> cases = {
        {"empty", {}, "not a saved run"},
        {"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "not a saved run"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 100), "checksum"},
        {"cut short and resealed", changed([](std::vector<uint8_t>* b) { b->erase(b->end() - 108, b->end() - 8); }, true),
         "damaged"},
        {"a byte flipped", changed([](std::vector<uint8_t>* b) { (*b)[b->size() / 2] ^= 0x40; }, false), "checksum"},
        {"foreign magic", changed([](std::vector<uint8_t>* b) { (*b)[0] = 'X'; }, true), "not a saved run"},
        {"newer format", changed([&](std::vector<uint8_t>* b) { (*b)[format_at] = SAVED_RUN_FORMAT + 1; }, true),
         "newer game"},
        {"older format", changed([&](std::vector<uint8_t>* b) { (*b)[format_at] = SAVED_RUN_FORMAT - 1; }, true),
         "not read by this game"},
        {"another version", changed([&](std::vector<uint8_t>* b) {
             uint32_t n = (uint32_t)strlen(VW_VERSION_TEXT);
             ASSERT_EQ(other_version.size(), n);
             memcpy(b->data() + version_at + 4, other_version.data(), n);
         }, true), "saved by version 9.9.9"},
        {"padded", changed([](std::vector<uint8_t>* b) { b->insert(b->end() - 8, 4, 0); }, true), "damaged"},
    };
    uint64_t before = run_state_hash();
    for (const Case& c : cases) {
        SavedRunInfo info;
        EXPECT_FALSE(saved_run_check_bytes(c.bytes.data(), c.bytes.size(), &info)) << c.name;
        EXPECT_NE(std::string(info.why).find(c.why), std::string::npos) << c.name << ": " << info.why;
        char why[SAVED_RUN_WHY_BYTES] = "";
        EXPECT_FALSE(saved_run_decode(c.bytes.data(), c.bytes.size(), why, sizeof why)) << c.name;
        EXPECT_EQ(run_state_hash(), before) << c.name << ": the running game changed";
    }
}

// The particles come back to the bit (a tar blob in flight draws from the shared generator
// every step), the splats as they looked: in their order, each with its picture and place, to
// a step of life, 1/255 of fade and 1/128 of size. Read back, the state writes the very
// bytes it was read from (its hash is the one written).
TEST_F(SavedRun, ParticlesComeBackToTheBitAndSplatsAsTheyLooked) {
    add_effects();
    std::vector<Particle> particles(particle_pool.items.begin(), particle_pool.items.end());
    std::vector<Decal> splats;
    for (const Decal& d : decal_pool.items)
        if (d.alpha > 0.0f) splats.push_back(d);
    int fading = 0, blobs = 0, free_particles = (int)particle_pool.free_set.count;
    for (const Decal& d : splats) fading += d.life <= 0.0f;
    for (const Particle& p : particles) blobs += p.alive && p.update_fn && p.gravity > 0 && p.vx != 0;
    ASSERT_GT(fading, 0);
    ASSERT_GT(blobs, 0);
    ASSERT_GT(free_particles, 0) << "some particles are gone and left their slots";
    ASSERT_GT(splats.size(), 20u);
    std::vector<uint8_t> bytes = encode();
    uint64_t state = run_state_hash(), simulation = run_state_simulation_hash();

    game_start();
    effects_clear();
    char why[SAVED_RUN_WHY_BYTES] = "";
    ASSERT_TRUE(saved_run_decode(bytes.data(), bytes.size(), why, sizeof why)) << why;
    EXPECT_EQ(run_state_hash(), state);
    EXPECT_EQ(run_state_simulation_hash(), simulation);

    ASSERT_EQ(particle_pool.items.count, particles.size());
    EXPECT_EQ((int)particle_pool.free_set.count, free_particles);
    for (size_t i = 0; i < particles.size(); i++) {
        const Particle &a = particles[i], &b = particle_pool.items[i];
        EXPECT_EQ(a.alive, b.alive) << i;
        if (!a.alive) continue;
        EXPECT_EQ(memcmp(&a.x, &b.x, offsetof(Particle, anim)), 0) << "particle " << i;
        EXPECT_EQ(a.anim.clip, b.anim.clip);
        EXPECT_EQ(a.anim.frame, b.anim.frame);
        EXPECT_EQ(a.anim.time, b.anim.time);
        EXPECT_EQ(a.update_fn, b.update_fn);
    }
    ASSERT_EQ(decal_pool.items.count, splats.size()) << "the live splats, from the pool's start";
    for (size_t i = 0; i < splats.size(); i++) {
        const Decal &a = splats[i], &b = decal_pool.items[i];
        EXPECT_EQ(b.x, a.x) << i;
        EXPECT_EQ(b.y, a.y) << i;
        EXPECT_EQ(memcmp(&a.source, &b.source, sizeof a.source), 0) << i;
        EXPECT_NEAR(b.life, a.life > 0 ? a.life : 0.0f, 0.51f * STEP_SECONDS) << i;
        EXPECT_NEAR(b.alpha, a.alpha, 0.51f / 255.0f) << i;
        EXPECT_NEAR(b.scale, a.scale, 0.51f / 128.0f) << i;
        EXPECT_EQ(b.angle, 0.0f);
    }
    drop_effects();
}

// A payload that passes the checksum but names what cannot be: a kind past the table, a target
// past the pool. Parsed whole before anything is touched, so the game stands as it was.
TEST_F(SavedRun, ANonsensePayloadUnderAGoodChecksumChangesNothing) {
    add_effects();
    ByteWriter w = {};
    run_state_write(&w);
    std::vector<uint8_t> state(w.bytes.items, w.bytes.items + w.bytes.count);
    w.bytes.free();
    uint64_t before = run_state_hash();
    // Every 4-byte word in turn set to an absurd value: whatever it was, the read either
    // succeeds or leaves the game alone.
    int refused = 0;
    for (size_t at = 0; at + 4 <= state.size(); at += 4) {
        std::vector<uint8_t> bad = state;
        bad[at] = bad[at + 1] = bad[at + 2] = 0xFF, bad[at + 3] = 0x7F;
        ByteReader r = ByteReader::over(bad.data(), bad.size());
        char why[200];
        if (run_state_read(&r, why, sizeof why)) {
            game_start();  // it was sane enough to play: back to the known game for the next
            ASSERT_TRUE(run_state_read(&(r = ByteReader::over(state.data(), state.size())), why, sizeof why));
        } else {
            refused++;
            EXPECT_EQ(run_state_hash(), before) << "word at " << at;
        }
    }
    EXPECT_GT(refused, 10);
    drop_effects();
}

// The game saves itself as every garden phase and every battle begins, also after it was
// continued, and the file goes when the tree falls.
TEST_F(SavedRun, SavedAtEveryPhaseStartAndGoneWhenTheGameIsLost) {
    game_screen.autosave = true;
    auto step = [] {
        sample_input({});
        cursor_reset();
        game_update(DT);
        kept_file_flush();
    };
    auto on_file = [&] {
        std::string bytes = read_file(file());
        SavedRunInfo info;
        bool ok = saved_run_check_bytes((const uint8_t*)bytes.data(), bytes.size(), &info);
        return ok ? info.wave_number * 2 + info.phase : -1;
    };
    step();
    EXPECT_EQ(on_file(), 0) << "the first garden";
    game.garden_timer = 0.5f * DT;
    step();
    EXPECT_EQ(on_file(), 3) << "the first battle";

    std::string bytes = read_file(file());
    game_start();
    char why[SAVED_RUN_WHY_BYTES] = "";
    ASSERT_TRUE(saved_run_decode((const uint8_t*)bytes.data(), bytes.size(), why, sizeof why)) << why;
    game_screen.paused = false;
    game.phase = PHASE_GARDEN;  // as if the wave had been won
    game.garden_timer = 100;
    step();
    EXPECT_EQ(on_file(), 2) << "the garden after a continued battle";
    game.garden_timer = 0.5f * DT;
    step();
    EXPECT_EQ(on_file(), 5) << "the next battle";

    entity_get(entity_find_kind(ENTITY_HOME_TREE))->health = 0;
    for (int i = 0; i < 3 && !game_screen.game_over; i++) step();
    ASSERT_TRUE(game_screen.game_over);
    struct stat st;
    EXPECT_NE(stat(file().c_str(), &st), 0) << "a lost run leaves no save";
    EXPECT_FALSE(saved_run_known.valid);
}

TEST_F(SavedRun, TheFileSurvivesAFullDiskAndItsOddCousinsAreReportedOnce) {
    game_screen.autosave = true;
    saved_run_save();
    kept_file_flush();
    SavedRunInfo info = saved_run_probe();
    ASSERT_TRUE(info.valid) << info.why;
    std::string kept = read_file(file());

    // A full disk: the save fails, the last one stays whole and can still be continued.
    game.money = 99;
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit full = {10, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    testing::internal::CaptureStdout();
    saved_run_save();
    kept_file_flush();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_handler);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Save]: Cannot save the run to " + file() + ", the last save stays\n");
    EXPECT_EQ(read_file(file()), kept);
    EXPECT_TRUE(saved_run_probe().valid);

    // The run ends: the file goes, after anything queued before.
    saved_run_save();
    saved_run_delete();
    EXPECT_FALSE(saved_run_known.valid);
    kept_file_flush();
    struct stat st;
    EXPECT_NE(stat(file().c_str(), &st), 0) << "removed after the save queued before it";
    testing::internal::CaptureStdout();
    info = saved_run_probe();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no file is nothing to report";
    EXPECT_FALSE(info.valid);

    struct Odd {
        const char* name;
        void (*make)(const std::string& path);
        const char* why;
    } odd[] = {
        {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0755); }, "is not a file"},
        {"a link to itself", [](const std::string& p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); }, "cannot be read"},
        {"garbage", [](const std::string& p) { write_file(p, "hello", 5); }, "not a saved run"},
    };
    for (const Odd& o : odd) {
        rmdir(file().c_str());
        unlink(file().c_str());
        o.make(file());
        testing::internal::CaptureStdout();
        info = saved_run_probe();
        out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(info.valid) << o.name;
        EXPECT_EQ(out.rfind("[Save]: ", 0), 0u) << o.name << ": " << out;
        EXPECT_NE(out.find(o.why), std::string::npos) << o.name << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << o.name;
        uint64_t before = run_state_hash();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(saved_run_resume()) << o.name;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(run_state_hash(), before) << o.name;
    }
    rmdir(file().c_str());
    unlink(file().c_str());
}

}  // namespace
