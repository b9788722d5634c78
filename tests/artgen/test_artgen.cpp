// Checks of the generated asset tree: every animation set the game names has the clips it
// plays, with frames inside their sheets and one-shot where a clip must end; the tilesets and
// the level have the shapes the level loader relies on; every named picture exists.
// The animation sets are read with a strict reader of their own, not the game's parser.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/png_scale.h"

namespace {

const std::string TEXTURES = VW_SOURCE_DIR "/assets/textures/";

struct Frame {
    float x, y, w, h, duration;
    bool has_part;
    float px, py, pw, ph;  // the painted part, when the line gives one
};
struct Clip {
    bool loop = false;
    std::vector<Frame> frames;
};
struct AnimSet {
    std::map<std::string, Clip> clips;
    std::string error;  // empty when the file is well formed
};

AnimSet fail(AnimSet& set, const std::string& why) {
    set.error = why;
    return set;
}

// Strict reading: every line is a known keyword in its place, a CLIP has exactly five numbers
// or five and the four of its painted part, every clip has a name of its own and is closed,
// and no name repeats.
AnimSet read_anm(const std::string& path) {
    AnimSet set;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        set.error = "missing file";
        return set;
    }
    std::string line, name;
    bool open = false;
    Clip clip;
    int number = 0;
    while (std::getline(f, line)) {
        number++;
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        std::string where = " at line " + std::to_string(number);
        if (word == "BEGINANIM") {
            if (open) return fail(set, "BEGINANIM inside a clip" + where);
            open = true, clip = Clip{}, name.clear();
        } else if (!open) {
            return fail(set, "'" + word + "' outside a clip" + where);
        } else if (word == "NAME") {
            in >> name;
        } else if (word == "LOOP") {
            clip.loop = true;
        } else if (word == "CLIP") {
            Frame fr = {};
            std::string extra;
            if (!(in >> fr.x >> fr.y >> fr.w >> fr.h >> fr.duration))
                return fail(set, "CLIP needs five numbers" + where);
            fr.has_part = (bool)(in >> fr.px);
            if (fr.has_part && (!(in >> fr.py >> fr.pw >> fr.ph) || (in >> extra)))
                return fail(set, "CLIP needs five numbers, or nine with its painted part" + where);
            clip.frames.push_back(fr);
        } else if (word == "ENDANIM") {
            if (name.empty()) return fail(set, "clip without NAME" + where);
            if (set.clips.count(name)) return fail(set, "clip '" + name + "' twice");
            set.clips[name] = clip;
            open = false;
        } else {
            return fail(set, "unknown keyword '" + word + "'" + where);
        }
    }
    if (open) set.error = "file ends inside a clip";
    return set;
}

// The size the game sees: the stored size times the picture's Scale factor, read by the
// game's own chunk reader.
bool png_size(const std::string& path, int* w, int* h, int* factor = nullptr) {
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int channels;
    if (!stbi_info_from_memory((const uint8_t*)bytes.data(), (int)bytes.size(), w, h, &channels)) return false;
    int k = png_scale_factor((const uint8_t*)bytes.data(), bytes.size(), *w, *h);
    *w *= k, *h *= k;
    if (factor) *factor = k;
    return true;
}

float clip_length(const Clip& c) {
    float t = 0;
    for (const Frame& f : c.frames) t += f.duration;
    return t;
}

struct Need {
    std::string clip;
    bool loop;
};

// The clips the game plays for each entity kind, from its state and growth stage.
std::vector<Need> entity_needs(const std::string& stem) {
    static const std::map<std::string, int> plant_stages = {
        {"daisy", 2}, {"bramble", 3}, {"hedge_wall", 2}, {"bell_plant", 2}, {"rocket_plant", 4}};
    std::vector<Need> needs;
    auto it = plant_stages.find(stem);
    if (it != plant_stages.end()) {
        for (int s = 0; s <= it->second; s++) {
            std::string p = "phase" + std::to_string(s) + "_";
            needs.push_back({p + "idle", true});
            needs.push_back({p + "hurt", false});
            needs.push_back({p + "dead", false});
        }
        if (stem == "daisy" || stem == "bell_plant") needs.push_back({"phase" + std::to_string(it->second) + "_attack", false});
        return needs;
    }
    if (stem == "grunt" || stem == "soldier" || stem == "barbarian" || stem == "dripper" || stem == "goliath") {
        needs = {{"move", true}, {"hurt", false}, {"dead", false}};
        if (stem == "soldier") needs.push_back({"attack", false});
        return needs;
    }
    if (stem == "home_tree") return {{"idle", true}, {"hurt", false}, {"dead", false}};
    return {{"idle", true}, {"dead", false}};  // projectiles, coins, explosion
}

// Checks one set against its sheet and the clips it must have; returns the faults found.
std::vector<std::string> check_set(const std::string& stem, const std::vector<Need>& needs) {
    std::vector<std::string> faults;
    AnimSet set = read_anm(TEXTURES + stem + ".anm");
    if (!set.error.empty()) return {stem + ".anm: " + set.error};
    int w, h;
    if (!png_size(TEXTURES + stem + ".png", &w, &h)) return {stem + ".png: missing or unreadable"};
    for (const Need& n : needs) {
        auto it = set.clips.find(n.clip);
        if (it == set.clips.end()) {
            faults.push_back(stem + ": no clip " + n.clip);
            continue;
        }
        if (it->second.frames.empty()) faults.push_back(stem + ": " + n.clip + " has no frames");
        if (it->second.loop != n.loop) faults.push_back(stem + ": " + n.clip + (n.loop ? " must loop" : " must be one-shot"));
        if (clip_length(it->second) <= 0) faults.push_back(stem + ": " + n.clip + " has no length");
    }
    for (const auto& [name, clip] : set.clips)
        for (const Frame& f : clip.frames)
            if (f.x < 0 || f.y < 0 || f.w <= 0 || f.h <= 0 || f.x + f.w > w || f.y + f.h > h)
                faults.push_back(stem + ": a frame of " + name + " lies outside the " + std::to_string(w) + " x " + std::to_string(h) + " sheet");
    if (!faults.empty()) return faults;

    // The painted part of every frame is exactly what holds a texel that is not clear: the game
    // draws only that part, so a part too small would cut the picture.
    std::ifstream file(TEXTURES + stem + ".png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int sw, sh, channels;
    unsigned char* px = stbi_load_from_memory((const uint8_t*)bytes.data(), (int)bytes.size(), &sw, &sh, &channels, 4);
    if (!px) return {stem + ".png: cannot decode"};
    int k = w / sw;  // the sheet is stored at its art size, k reported pixels a texel
    for (const auto& [name, clip] : set.clips)
        for (const Frame& f : clip.frames) {
            int left = (int)f.w, top = (int)f.h, right = -1, bottom = -1;
            for (int y = 0; y < (int)f.h; y++)
                for (int x = 0; x < (int)f.w; x++) {
                    int tx = ((int)f.x + x) / k, ty = ((int)f.y + y) / k;
                    if (px[((size_t)ty * sw + tx) * 4 + 3] == 0) continue;
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                }
            Frame want = f;
            if (right < 0) want.pw = want.ph = 0, want.px = f.x, want.py = f.y;
            else want.px = f.x + (float)left, want.py = f.y + (float)top, want.pw = (float)(right - left + 1), want.ph = (float)(bottom - top + 1);
            bool whole = want.px == f.x && want.py == f.y && want.pw == f.w && want.ph == f.h;
            Frame got = f;
            if (!got.has_part) got.px = f.x, got.py = f.y, got.pw = f.w, got.ph = f.h;
            if (got.px != want.px || got.py != want.py || got.pw != want.pw || got.ph != want.ph)
                faults.push_back(stem + ": a frame of " + name + " gives its painted part as " + std::to_string((int)got.px) + " " +
                                 std::to_string((int)got.py) + " " + std::to_string((int)got.pw) + " " + std::to_string((int)got.ph) +
                                 ", the texels say " + std::to_string((int)want.px) + " " + std::to_string((int)want.py) + " " +
                                 std::to_string((int)want.pw) + " " + std::to_string((int)want.ph));
            else if (whole && f.has_part)
                faults.push_back(stem + ": a frame of " + name + " repeats itself as its painted part");
        }
    stbi_image_free(px);
    return faults;
}

const char* const ENTITY_STEMS[] = {"daisy",   "bramble",      "hedge_wall", "bell_plant",  "rocket_plant",
                                    "grunt",   "soldier",      "barbarian",  "dripper",     "goliath",
                                    "pollen",  "bell_missile", "rocket",     "tarball",     "home_tree",
                                    "coin_copper", "coin_silver", "coin_gold", "explosion"};

}  // namespace

TEST(ArtgenAnm, StrictReaderRejectsMalformedSets) {
    const std::string dir = std::string(VW_BINARY_DIR) + "/artgen_test/";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"BEGINANIM\nNAME idle\nLOOP\nCLIP 0 0 8 8 0.1\nENDANIM\n", true},
        {"BEGINANIM\nNAME idle\nCLIP 0 0 8 8\nENDANIM\n", false},     // four numbers
        {"BEGINANIM\nNAME idle\nCLIP 0 0 8 8 0.1 1 1 4\nENDANIM\n", false},  // a part of three
        {"BEGINANIM\nNAME idle\nCLIP 0 0 8 8 0.1 1 1 4 4\nENDANIM\n", true},
        {"BEGINANIM\nCLIP 0 0 8 8 0.1\nENDANIM\n", false},           // no name
        {"BEGINANIM\nNAME idle\nCLIP 0 0 8 8 0.1\n", false},         // never closed
        {"BEGINANIM\nNAME idle\nCLIPS 0 0 8 8 0.1\nENDANIM\n", false},  // not a keyword
    };
    for (const Case& c : cases) {
        std::ofstream(dir + "case.anm") << c.text;
        EXPECT_EQ(read_anm(dir + "case.anm").error.empty(), c.ok) << c.text;
    }
}

TEST(ArtgenAnm, EveryEntitySetHasItsClipsInsideItsSheet) {
    for (const char* stem : ENTITY_STEMS) {
        std::string s = std::string("entity/") + stem;
        for (const std::string& fault : check_set(s, entity_needs(stem))) ADD_FAILURE() << fault;
    }
}

TEST(ArtgenAnm, ExplosionBlastIsAboutHalfASecond) {
    AnimSet set = read_anm(TEXTURES + "entity/explosion.anm");
    ASSERT_TRUE(set.error.empty()) << set.error;
    ASSERT_TRUE(set.clips.count("dead"));
    float len = clip_length(set.clips["dead"]);
    EXPECT_GT(len, 0.35f);
    EXPECT_LT(len, 0.75f);
}

TEST(ArtgenAnm, HomeTreeFramesLeaveTheStatusPlatesFree) {
    AnimSet set = read_anm(TEXTURES + "entity/home_tree.anm");
    ASSERT_TRUE(set.error.empty()) << set.error;
    int w, h;
    ASSERT_TRUE(png_size(TEXTURES + "entity/home_tree.png", &w, &h));
    EXPECT_GE(w, 1280 + 420);
    EXPECT_GE(h, 384);
    for (const auto& [name, clip] : set.clips)
        for (const Frame& f : clip.frames) {
            bool overlaps = f.x < 1280 + 420 && f.x + f.w > 1280 && f.y < 384 && f.y + f.h > 0;
            EXPECT_FALSE(overlaps) << name << " frame covers the status plates";
        }
}

TEST(ArtgenAnm, EffectSetsAreOneShotWithEnoughFrames) {
    std::vector<Need> particles = {{"tar_explosion", false}, {"tar_blobs_small", false}, {"tar_drips", false},
                                   {"sparkle", false},       {"smoke_small", false},     {"puff_small", false},
                                   {"puff_medium", false},   {"puff_large", false}};
    for (const std::string& fault : check_set("particles", particles)) ADD_FAILURE() << fault;
    for (const std::string& fault : check_set("decals", {{"tar_splat_small", false}, {"tar_splat_large", false}})) ADD_FAILURE() << fault;

    // sparkles start on a random frame among the first n - 2: they need at least three
    AnimSet p = read_anm(TEXTURES + "particles.anm");
    EXPECT_GE(p.clips["sparkle"].frames.size(), 3u);
    // a decal kind's frames are its picture variants
    AnimSet d = read_anm(TEXTURES + "decals.anm");
    EXPECT_GE(d.clips["tar_splat_small"].frames.size(), 2u);
    EXPECT_GE(d.clips["tar_splat_large"].frames.size(), 2u);
}

TEST(ArtgenTiles, TilesetsHaveTheSizesTheLevelLoaderReads) {
    struct Case {
        const char* name;
        int w, h;
    } cases[] = {{"tileset/dirt.png", 1280, 256}, {"tileset/dirt_dark.png", 1280, 256}, {"tileset/grass.png", 15 * 256, 3 * 256}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_TRUE(png_size(TEXTURES + c.name, &w, &h)) << c.name;
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
}

TEST(ArtgenTiles, LevelUsesOnlyTheFourTileColours) {
    int w, h, channels;
    unsigned char* px = stbi_load(VW_SOURCE_DIR "/assets/levels/level00.png", &w, &h, &channels, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_GE(w, 15);
    EXPECT_GE(h, 15);
    const uint32_t allowed[] = {0xFFFFFFFF, 0x717534FF, 0x5E6038FF, 0x31C43AFF};
    int grass = 0, stray = 0;
    for (int i = 0; i < w * h; i++) {
        uint32_t c = (uint32_t)px[4 * i] << 24 | (uint32_t)px[4 * i + 1] << 16 | (uint32_t)px[4 * i + 2] << 8 | px[4 * i + 3];
        bool known = false;
        for (uint32_t a : allowed) known |= c == a;
        stray += !known;
        grass += c == 0x31C43AFF;
    }
    stbi_image_free(px);
    EXPECT_EQ(stray, 0);
    EXPECT_GT(grass, w * h / 2) << "the field should be mostly grass";
}

TEST(ArtgenPictures, EveryNamedPictureExistsWithItsLayoutSize) {
    struct Case {
        std::string name;
        int min_w, min_h;  // the sheet must hold every region the game cuts from it
    };
    std::vector<Case> cases = {{"hud.png", 1920, 640},       {"title.png", 1280, 2880}, {"credits.png", 1280, 720},
                               {"steam.png", 1280, 720},     {"social_twitter.png", 1280, 720},
                               {"social_youtube.png", 1280, 720}, {"border.png", 1, 1}, {"shadow.png", 1, 1},
                               {"pad_buttons.png", 14 * 64, 3 * 64},  // a row per pad family, a cell per button
                               {"particles.png", 1, 1},      {"decals.png", 1, 1}};
    for (int i = 0; i <= 8; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "tutorial/%02d.png", i);
        cases.push_back({name, 1280, 720});
    }
    for (const char* copy : {"02", "07"})  // the pages naming controls, once per pad family
        for (const char* family : {"_xbox", "_playstation", "_nintendo"})
            cases.push_back({std::string("tutorial/") + copy + family + ".png", 1280, 720});
    for (const char* stem : ENTITY_STEMS) cases.push_back({std::string("entity/") + stem + ".png", 1, 1});
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_TRUE(png_size(TEXTURES + c.name, &w, &h)) << c.name << " is missing";
        EXPECT_GE(w, c.min_w) << c.name;
        EXPECT_GE(h, c.min_h) << c.name;
    }
    // the field closes its corners only with a border sheet of two square cells, one above the other
    int bw = 0, bh = 0;
    EXPECT_TRUE(png_size(TEXTURES + "border.png", &bw, &bh));
    EXPECT_EQ(bh, 2 * bw) << "border.png";
    EXPECT_TRUE(std::ifstream(VW_SOURCE_DIR "/assets/fonts_ttf/helsinki.ttf").good());
}

TEST(ArtgenPictures, SpriteSheetsAndTilesetsAreStoredAtTheirArtSize) {
    // The memory the game needs is set by these: each is drawn at a low art resolution and
    // enlarged by a whole factor, which the file records instead of storing the enlargement.
    std::vector<std::string> names = {"tileset/grass.png", "tileset/dirt.png", "tileset/dirt_dark.png", "particles.png",
                                      "decals.png",        "shadow.png",       "border.png"};
    for (const char* stem : ENTITY_STEMS) names.push_back(std::string("entity/") + stem + ".png");
    for (const std::string& name : names) {
        int w = 0, h = 0, factor = 0;
        ASSERT_TRUE(png_size(TEXTURES + name, &w, &h, &factor)) << name;
        EXPECT_GE(factor, 2) << name;
    }
    int w = 0, h = 0, factor = 0;
    ASSERT_TRUE(png_size(TEXTURES + "entity/explosion.png", &w, &h, &factor));
    EXPECT_EQ(factor, 8) << "the explosion is drawn at an eighth of its size";
    // a level map is read pixel by pixel: one pixel per tile, never enlarged
    ASSERT_TRUE(png_size(VW_SOURCE_DIR "/assets/levels/level00.png", &w, &h, &factor));
    EXPECT_EQ(factor, 1);
}
