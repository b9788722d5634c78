#include "support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/app.h"

namespace {
// Every folder make_temp_dir made, removed when the test program ends: a run of the suites
// makes about a thousand, each with a copy of the asset tree. Only the process that made them
// removes them, not a child forked from it that exits on its own.
struct TempDirs {
    pid_t owner = getpid();
    std::vector<std::string> paths;
    ~TempDirs() {
        if (getpid() != owner) return;
        for (const std::string& path : paths) {
            std::error_code ignored;  // a test may have left something unremovable: the rest still go
            std::filesystem::remove_all(path, ignored);
        }
    }
};
TempDirs temp_dirs;
}  // namespace

std::string make_temp_dir() {
    char pattern[] = "/tmp/vwtest-XXXXXX";
    char* dir = mkdtemp(pattern);
    if (dir) temp_dirs.paths.push_back(dir);
    return std::string(dir ? dir : "/tmp") + "/";
}

void write_file(const std::string& path, const void* data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)data, (std::streamsize)size);
}

void write_file(const std::string& path, const std::string& text) { write_file(path, text.data(), text.size()); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> make_wav(float seconds, float frequency) {
    uint32_t frames = (uint32_t)(seconds * 44100);
    std::vector<uint8_t> w(44 + frames * 2);
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&w[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&w[at], &v, 2); };
    memcpy(&w[0], "RIFF", 4);
    put32(4, 36 + frames * 2);
    memcpy(&w[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 44100);
    put32(28, 88200);
    put16(32, 2);
    put16(34, 16);
    memcpy(&w[36], "data", 4);
    put32(40, frames * 2);
    for (uint32_t i = 0; i < frames; i++) {
        int16_t s = (int16_t)(8000 * sinf(2 * 3.14159265f * frequency * (float)i / 44100));
        put16(44 + i * 2, (uint16_t)s);
    }
    return w;
}

// fatal_error has already written the message to standard error; a real box would wait for
// a click forever under a headless X server.
static void test_fatal_box(const char*, const char*, SDL_Window*) {}

void install_test_fatal_box() { fatal_error_box = test_fatal_box; }
