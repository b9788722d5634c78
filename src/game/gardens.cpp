// Gardens: the built-in table, the custom-picture checker and the list the chooser shows.
// The checker reads a PNG's header before decoding anything, so a picture that claims to be
// huge costs nothing; only pictures within the size limits are decoded.
#include "game/gardens.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/bytes.h"
#include "core/files.h"
#include "core/hash.h"
#include "game/level.h"
#include "platform/best_waves.h"

// ---- tables ----

const GardenDef garden_builtins[GARDEN_BUILTIN_COUNT] = {
    //  name          picture        seed        description (one line on the chooser's card)
    {"Meadow",      LEVEL_NAME,    LEVEL_SEED, "Grass all round: plant anywhere."},
    {"Crossroads",  "level01.png", 918273u,    "Four grass arms: few spots, far apart."},
    {"Moat",        "level02.png", 364521u,    "A grass ring round the tree: close fights."},
    {"Islands",     "level03.png", 772109u,    "Grass islands in dark soil: reach wins."},
};
static_assert(std::size(garden_builtins) == GARDEN_BUILTIN_COUNT);

static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
static const size_t PNG_HEADER_BYTES = 8 + 8 + 13;  // signature, IHDR length and type, IHDR data
// 4 MiB, printed as 4096 KB in the messages; a 64 x 64 RGBA picture is only 16384 bytes raw. The
// cap also keeps the size within int for the decoder call in garden_check.
static const uint64_t MAX_FILE_BYTES = 4u << 20;    // far above any 64 x 64 picture, however stored

// ---- state ----

Gardens gardens;  // filled by gardens_list; lives until shut-down

static FreeAtExit<Array<Garden>> gardens_release{&gardens.list};
static FreeAtExit<Array<uint8_t>> gardens_tiles_release{&gardens.tiles};

static void select_records();

// ---- helpers ----

static GardenCheck problem(int32_t kind, int32_t w, int32_t h, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The hash stays 0, so a bad garden never carries a picture hash. A message too long for its
// buffer is cut and still terminated.
static GardenCheck problem(int32_t kind, int32_t w, int32_t h, const char* format, ...) {
    GardenCheck check = {};
    check.problem = kind;
    check.width = w;
    check.height = h;
    va_list args;
    va_start(args, format);
    vsnprintf(check.message, sizeof check.message, format, args);
    va_end(args);
    return check;
}

// PNG stores its integers most significant byte first. Each byte is widened before the shift, so a
// top byte of 0x80 or more does not run into an int's sign bit.
static uint32_t get_u32_be(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

// All four channels must match exactly. A pixel one step off a table colour, or one with other
// alpha, gives TILE_NONE just as the table's own white does. The caller keeps x and y inside the
// picture.
static int32_t tile_at(const LevelBMP& picture, int32_t x, int32_t y) {
    const uint8_t* px = picture.pixels + ((size_t)y * (size_t)picture.width + (size_t)x) * 4;
    for (int32_t t = 0; t < TILE_TYPE_COUNT; t++)
        if (memcmp(px, tile_colours[t].rgba, 4) == 0) return t;
    return TILE_NONE;
}

// The tiles the plate covers: the tree stands at the field's centre (in world units, half the
// field's size), and its 3 x 3 plate reaches one and a half tiles each way.
static bool plate_on_ground(const LevelBMP& picture) {
    // Worked in half tiles so odd and even sizes both come out right. Width 9 gives columns 3 to
    // 5, exactly three. Width 8 has its centre on a tile edge, so the plate spans 2.5 to 5.5 and
    // touches four columns, 2 to 5. The size limits checked beforehand keep these indices inside
    // the picture.
    int32_t twice_half = GARDEN_PLATE_TILES;  // 2 * 1.5 tiles, in half tiles
    int32_t x0 = (picture.width - twice_half) / 2, x1 = (picture.width + twice_half - 1) / 2;
    int32_t y0 = (picture.height - twice_half) / 2, y1 = (picture.height + twice_half - 1) / 2;
    for (int32_t y = y0; y <= y1; y++)
        for (int32_t x = x0; x <= x1; x++)
            if (tile_at(picture, x, y) == TILE_NONE) return false;
    return true;
}

static bool has_grass(const LevelBMP& picture) {
    for (int32_t y = 0; y < picture.height; y++)
        for (int32_t x = 0; x < picture.width; x++)
            if (tile_at(picture, x, y) == TILE_GRASS) return true;
    return false;
}

// Needs at least one character before the extension, so a bare ".png" fails. custom_row relies on
// this when it takes 4 off the length.
static bool ends_with_png(const char* name) {
    size_t n = strlen(name);
    return n > 4 && strcasecmp(name + n - 4, ".png") == 0;
}

// The filter for the folder listing: names that start with a dot are passed over without a
// message.
static bool listed_picture(const char* name) { return name[0] != '.' && ends_with_png(name); }

// Keeps the picture's tiles for the garden's thumbnail.
static void keep_tiles(Garden* g, const LevelBMP& picture) {
    // A bad picture arrives here without pixels. Its tiles_width stays 0, which
    // garden_thumbnail_tiles takes as having no thumbnail.
    if (!picture.pixels) return;
    // An offset rather than a pointer, because the shared array may move its storage as more
    // gardens are added.
    g->tiles_at = gardens.tiles.count;
    g->tiles_width = picture.width;
    g->tiles_height = picture.height;
    gardens.tiles.reserve(gardens.tiles.count + (u64)picture.width * (u64)picture.height);
    for (int32_t y = 0; y < picture.height; y++)
        for (int32_t x = 0; x < picture.width; x++) gardens.tiles.push((uint8_t)tile_at(picture, x, y));
}

// Call only with a file name that ends_with_png accepts. The row is built for bad pictures too,
// with the problem in its check, and the caller decides whether to list it.
static Garden custom_row(const char* path, const char* file_name) {
    Garden g = {};
    size_t stem = strlen(file_name) - 4;  // without ".png"
    // "Pond.png" has a stem of 4 and becomes "Pond"; a stem of 70 bytes is cut to its first 63,
    // leaving room for the terminator.
    snprintf(g.name, sizeof g.name, "%.*s", (int)std::min(stem, (size_t)GARDEN_NAME_BYTES - 1), file_name);
    snprintf(g.picture, sizeof g.picture, "%s", path);
    LevelBMP picture = {};
    g.check = garden_check_file(path, &picture);
    // Must come before the pixels are freed: the thumbnail keeps one byte a tile and the decoded
    // picture is not needed afterwards.
    keep_tiles(&g, picture);
    free(picture.pixels);
    // The low 32 bits of the picture's hash, the same cut garden_playable compares with. An edited
    // picture therefore gets another seed, and a bad one gets 0.
    g.seed = (uint32_t)g.check.hash;
    return g;
}

static void report(const Garden& g) {
    const char* slash = strrchr(g.picture, '/');
    if (g.check.problem != GARDEN_OK) printf("[Garden]: %s: %s\n", slash ? slash + 1 : g.picture, g.check.message);
}

static void list_builtins() {
    // Rows and tiles go together, since each row's tiles_at points into the tile array. Custom
    // gardens added earlier are dropped as well.
    gardens.list.free();
    gardens.tiles.free();
    for (const GardenDef& def : garden_builtins) {
        // Zeroing leaves check.problem at GARDEN_OK and tiles_width at 0, so the picture is read
        // when its thumbnail is first asked for.
        Garden g = {};
        snprintf(g.name, sizeof g.name, "%s", def.name);
        snprintf(g.picture, sizeof g.picture, "%s", def.picture);
        g.description = def.description;
        g.seed = def.seed;
        g.builtin = true;
        gardens.list.push(g);
    }
    gardens.current = 0;
    best_waves_select(garden_builtins[0].name, 0);
}

// ---- the checker ----

uint64_t garden_picture_hash(const LevelBMP& picture) {
    // The size is hashed ahead of the pixels so that shape counts: an all-grass 8 x 32 and an
    // all-grass 16 x 16 picture have identical pixel bytes but hash different input.
    uint8_t size[8];
    bytes_put_u32(size, (uint32_t)picture.width);
    bytes_put_u32(size + 4, (uint32_t)picture.height);
    uint64_t h = fnv1a_bytes(FNV1A_BASIS, size, sizeof size);
    if (picture.pixels) h = fnv1a_bytes(h, picture.pixels, (size_t)picture.width * (size_t)picture.height * 4);
    return h;
}

GardenCheck garden_check(const uint8_t* bytes, size_t size, LevelBMP* out) {
    // Cleared before any test, so on every failure the caller holds null pixels and may free them
    // regardless.
    if (out) *out = LevelBMP{};
    // The length test comes first because the later comparisons and the size fields read up to
    // byte 23.
    if (!bytes || size < PNG_HEADER_BYTES || memcmp(bytes, PNG_SIGNATURE, 8) != 0 ||
        memcmp(bytes + 12, "IHDR", 4) != 0)
        return problem(GARDEN_NOT_PNG, 0, 0, "not a PNG picture");
    // Width and height follow the 8-byte signature and the chunk's 4-byte length and 4-byte type,
    // hence offsets 16 and 20.
    uint32_t w = get_u32_be(bytes + 16), h = get_u32_be(bytes + 20);
    // The sizes stay unsigned here, and are capped before they become int32_t, so a claimed width
    // of 4294967295 is reported as too large and not as negative.
    if (w > GARDEN_MAX_TILES || h > GARDEN_MAX_TILES)
        return problem(GARDEN_TOO_LARGE, (int32_t)std::min(w, (uint32_t)INT32_MAX),
                       (int32_t)std::min(h, (uint32_t)INT32_MAX), "too large: %u\u00d7%u tiles, at most %d\u00d7%d", w,
                       h, GARDEN_MAX_TILES, GARDEN_MAX_TILES);
    // A side of 0 ends here too. Past this point both sides are 8 to 64, so the casts and pixel
    // arithmetic below cannot overflow.
    if (w < GARDEN_MIN_TILES || h < GARDEN_MIN_TILES)
        return problem(GARDEN_TOO_SMALL, (int32_t)w, (int32_t)h, "too small: %u\u00d7%u tiles, at least %d\u00d7%d", w,
                       h, GARDEN_MIN_TILES, GARDEN_MIN_TILES);
    // Tested after the dimensions, so a picture that is wrong in both ways is told about its
    // tiles, the more useful message.
    if (size > MAX_FILE_BYTES)
        return problem(GARDEN_UNREADABLE, (int32_t)w, (int32_t)h, "unreadable: the file is over %u KB",
                       (unsigned)(MAX_FILE_BYTES >> 10));
    int dw = 0, dh = 0, channels = 0;
    // The final 4 asks for RGBA whatever channels the file stores, which tile_at's four-byte
    // comparison depends on.
    uint8_t* pixels = stbi_load_from_memory(bytes, (int)size, &dw, &dh, &channels, 4);
    if (!pixels || dw != (int)w || dh != (int)h) {
        stbi_image_free(pixels);
        return problem(GARDEN_UNREADABLE, (int32_t)w, (int32_t)h, "unreadable: damaged picture data");
    }
    LevelBMP picture = {dw, dh, pixels};
    GardenCheck check = {};
    if (!has_grass(picture))
        check = problem(GARDEN_NO_GRASS, dw, dh, "no grass tile: nothing can be planted");
    else if (!plate_on_ground(picture))
        check = problem(GARDEN_TREE_OFF_GROUND, dw, dh, "the home tree's plate at the centre is not on ground");
    else
        check = GardenCheck{GARDEN_OK, dw, dh, garden_picture_hash(picture), ""};
    // The pixels have one owner from here: the caller when the garden is good and wants them,
    // otherwise they are freed now.
    if (check.problem == GARDEN_OK && out)
        *out = picture;
    else
        free(pixels);
    return check;
}

GardenCheck garden_check_file(const char* path, LevelBMP* out) {
    if (out) *out = LevelBMP{};
    FileBytes file;
    FileReadStatus read = file_read_whole(path, MAX_FILE_BYTES, &file);
    if (read == FILE_READ_TOO_BIG) {
        // Only its header, then: it may still say what is wrong in better words than its length.
        uint8_t header[PNG_HEADER_BYTES];
        FileEnds ends = {header, sizeof header, nullptr, 0, 0, 0};
        // UINT64_MAX lifts the size limit for this read, as only the first 29 bytes are wanted.
        read = file_read_ends(path, UINT64_MAX, &ends);
        if (read != FILE_READ_OK || ends.head_size != sizeof header)
            return problem(GARDEN_UNREADABLE, 0, 0, "unreadable: the file cannot be read");
        // With a good header and fitting dimensions, 29 bytes still hold no picture data, so
        // decoding fails as "damaged". That verdict is replaced below with the real cause, the
        // file's length.
        GardenCheck check = garden_check(header, sizeof header, nullptr);
        if (check.problem == GARDEN_UNREADABLE)
            check = problem(GARDEN_UNREADABLE, check.width, check.height, "unreadable: the file is over %u KB",
                            (unsigned)(MAX_FILE_BYTES >> 10));
        return check;
    }
    if (read == FILE_READ_FAILED) return problem(GARDEN_UNREADABLE, 0, 0, "unreadable: the file cannot be read");
    if (read != FILE_READ_OK) return problem(GARDEN_UNREADABLE, 0, 0, "unreadable: the file cannot be opened");
    GardenCheck check = garden_check(file.bytes, file.size, out);
    free(file.bytes);
    return check;
}

// ---- the list ----

void gardens_list(const char* folder) {
    // Done before the folder is looked at, so the built-in gardens are there even when it cannot
    // be listed.
    list_builtins();
    FolderNames files;
    if (!folder_list(folder, listed_picture, &files)) return;
    // Collected apart so that sorting leaves the built-in rows in their places at the front.
    Array<Garden> found = {};
    for (const char* name : files.names) {
        char path[STATE_PATH_BYTES];
        // snprintf returns the length it needed, so a result equal to the buffer size already
        // means a cut path. Such a file gets its line but no row.
        if (snprintf(path, sizeof path, "%s%s", folder, name) >= (int)sizeof path) {
            printf("[Garden]: %s: unreadable: the path is too long\n", name);
            continue;
        }
        // Tiles are stored in listing order while the rows are sorted later; each row carries its
        // own tiles_at, so thumbnails still match.
        found.push(custom_row(path, name));
    }
    files.free();
    // By the garden's name, not the file's ("a-b.png" lists after "a.png"); stable, so files
    // that make one name ("a.png" and "a.PNG") keep the listing's order.
    std::stable_sort(found.begin(), found.end(), [](const Garden& a, const Garden& b) { return strcmp(a.name, b.name) < 0; });
    for (const Garden& g : found) report(g);  // in the chooser's order
    gardens.list.append_many(found.items, found.count);
    found.free();
}

int32_t gardens_add_file(const char* path) {
    // Without a list yet, the built-in rows go in first, so the first added file gets index 4. A
    // later gardens_list drops the added row again.
    if (gardens.list.count == 0) list_builtins();
    const char* slash = strrchr(path, '/');
    const char* file_name = slash ? slash + 1 : path;
    Garden g = {};
    if (ends_with_png(file_name)) {
        g = custom_row(path, file_name);
        report(g);
    } else {
        snprintf(g.name, sizeof g.name, "%.*s", GARDEN_NAME_BYTES - 1, file_name);
        snprintf(g.picture, sizeof g.picture, "%s", path);
        // Checked even though the name rules it out, so a file that is missing or has a bad size
        // is reported as that. A good picture under another extension is still refused.
        g.check = garden_check_file(path, nullptr);
        if (g.check.problem == GARDEN_OK) g.check = problem(GARDEN_NOT_PNG, 0, 0, "not a PNG picture");
        printf("[Garden]: %s: %s\n", file_name, g.check.message);
    }
    // A refused file leaves no row behind, and the current garden and its records stay as they
    // were.
    if (g.check.problem != GARDEN_OK) return -1;
    gardens.list.push(g);
    gardens.current = (int32_t)gardens.list.count - 1;
    select_records();
    return gardens.current;
}

bool gardens_choose(int32_t index) {
    if (index < 0 || (u64)index >= gardens.list.count) return false;
    const Garden& g = gardens.list[(u64)index];
    // Bad custom rows are listed for their message only and cannot become current.
    if (!g.builtin && g.check.problem != GARDEN_OK) return false;
    gardens.current = index;
    select_records();
    return true;
}

// Records follow the chosen garden: a built-in one by its name, a custom one by its name and
// picture, so an edited picture starts its records afresh.
static void select_records() {
    // Reads gardens.current without a range test, so callers set it to a valid row first.
    const Garden& g = gardens.list[(u64)gardens.current];
    best_waves_select(g.name, garden_record_hash(g));
}

uint64_t garden_record_hash(const Garden& g) { return g.builtin ? 0 : g.check.hash; }

// Null while nothing is listed; the picture, seed and name getters then all fall back to the first
// built-in garden, so they agree with one another.
static const Garden* current_row() {
    if (gardens.current < 0 || (u64)gardens.current >= gardens.list.count) return nullptr;
    return &gardens.list[(u64)gardens.current];
}

const uint8_t* garden_thumbnail_tiles(int32_t index, int32_t* width, int32_t* height) {
    *width = *height = 0;
    if (index < 0 || (u64)index >= gardens.list.count) return nullptr;
    Garden* g = &gardens.list[(u64)index];
    // A built-in picture is an asset, cached once read: it is read when first shown.
    if (g->builtin && g->tiles_width == 0) keep_tiles(g, load_level_bitmap(g->picture, nullptr, nullptr));
    // Still 0 for a bad garden or a built-in picture that did not load; the latter is tried again
    // at the next request.
    if (g->tiles_width == 0) return nullptr;
    *width = g->tiles_width;
    *height = g->tiles_height;
    // Points into the shared tile array, so use it before another garden's tiles are added or the
    // list is rebuilt.
    return gardens.tiles.items + g->tiles_at;
}

const char* garden_picture() {
    const Garden* g = current_row();
    return g ? g->picture : garden_builtins[0].picture;
}

uint32_t garden_seed() {
    const Garden* g = current_row();
    return g ? g->seed : garden_builtins[0].seed;
}

const char* garden_name() {
    const Garden* g = current_row();
    return g ? g->name : garden_builtins[0].name;
}

// Goes by the slash alone and does not touch the disk: "level01.png" is a built-in name,
// "gardens/level01.png" a file.
bool garden_is_file(const char* picture) { return picture && strchr(picture, '/') != nullptr; }

bool garden_playable(const char* picture, uint32_t seed, char* why, size_t why_size) {
    if (!garden_is_file(picture)) {
        // Picture and seed must both match one row: "level01.png" passes with 918273 and fails
        // with any other seed.
        for (const GardenDef& def : garden_builtins)
            if (strcmp(def.picture, picture) == 0 && def.seed == seed) return true;
        snprintf(why, why_size, "the garden \"%s\" is not one of the game's", picture);
        return false;
    }
    GardenCheck check = garden_check_file(picture, nullptr);
    if (check.problem == GARDEN_UNREADABLE || check.problem == GARDEN_NOT_PNG) {
        snprintf(why, why_size, "the garden \"%s\" is missing or unreadable", picture);
        return false;
    }
    // A file that is still a PNG but now breaks a garden rule must have been altered, so it shares
    // this message with a differing hash.
    if (check.problem != GARDEN_OK || (uint32_t)check.hash != seed) {
        snprintf(why, why_size, "the garden \"%s\" has changed since", picture);
        return false;
    }
    return true;
}

bool gardens_choose_picture(const char* picture) {
    if (gardens.list.count == 0) list_builtins();
    // A path already listed is chosen by its row, with the check made when it was listed, and is
    // not added twice. A listed bad garden gives false without being read again.
    for (u64 i = 0; i < gardens.list.count; i++)
        if (strcmp(gardens.list[i].picture, picture) == 0) return gardens_choose((int32_t)i);
    return garden_is_file(picture) && gardens_add_file(picture) >= 0;
}

bool garden_known(const char* picture) {
    if (garden_is_file(picture)) return true;
    for (const GardenDef& def : garden_builtins)
        if (strcmp(def.picture, picture) == 0) return true;
    return false;
}
