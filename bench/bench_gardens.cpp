// What opening the garden chooser costs with 200 custom gardens, beside reading the same files.
//   (a) list: gardens_list over a folder of 200 pictures of 64 x 64 tiles (the largest allowed,
//       with noisy tiles so they compress badly and decode slowly): every file read, its header
//       checked, its picture decoded and checked, its tiles kept for the thumbnail, the list
//       sorted. This is all the chooser does before its first frame, bar drawing the cards shown.
//   (b) reference: reading the same 200 files whole into memory.
// The goal is (a) under half a second; the summary prints (a), (b) and their ratio.
//   build/bin/bench_gardens
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/gardens.h"

namespace {

enum { GARDENS = 200, SIDE = 64 };
const uint32_t COLOURS[] = {0xFF3AC431u, 0xFF347571u, 0xFF38605Eu, 0xFFFFFFFFu};

std::string folder;
std::vector<std::string> files;
double list_seconds = 0, read_seconds = 0;

void make_folder() {
    if (!folder.empty()) return;
    folder = std::filesystem::temp_directory_path().string() + "/vw_bench_gardens_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    uint32_t state = 12345;
    std::vector<uint32_t> px(SIDE * SIDE);
    for (int g = 0; g < GARDENS; g++) {
        for (uint32_t& p : px) {
            state = state * 1664525u + 1013904223u;
            p = COLOURS[(state >> 16) % 3];  // never white: every one is a good garden
        }
        char name[32];
        snprintf(name, sizeof name, "garden%03d.png", g);
        files.push_back(folder + name);
        stbi_write_png(files.back().c_str(), SIDE, SIDE, 4, px.data(), SIDE * 4);
    }
}

void BM_ListGardens(benchmark::State& state) {
    make_folder();
    for (auto _ : state) {
        gardens_list(folder.c_str());
        benchmark::DoNotOptimize(gardens.list.count);
    }
    if (gardens.list.count != (u64)GARDEN_BUILTIN_COUNT + (u64)GARDENS) state.SkipWithError("not every garden was listed");
    for (const Garden& g : gardens.list)
        if (!g.builtin && (g.check.problem != GARDEN_OK || g.tiles_width != SIDE)) state.SkipWithError("a bad garden");
}
BENCHMARK(BM_ListGardens)->Unit(benchmark::kMillisecond);

void BM_ReadFilesReference(benchmark::State& state) {
    make_folder();
    std::vector<char> buffer;
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& path : files) {
            FILE* f = fopen(path.c_str(), "rb");
            fseek(f, 0, SEEK_END);
            buffer.resize((size_t)ftell(f));
            fseek(f, 0, SEEK_SET);
            total += fread(buffer.data(), 1, buffer.size(), f);
            fclose(f);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadFilesReference)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean time per iteration for the summary.
class Summary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            double seconds = run.GetAdjustedRealTime() / 1e3;  // reported in milliseconds
            if (run.benchmark_name().find("BM_ListGardens") == 0) list_seconds = seconds;
            if (run.benchmark_name().find("BM_ReadFilesReference") == 0) read_seconds = seconds;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    if (list_seconds > 0 && read_seconds > 0)
        printf("\nListing %d gardens of %dx%d tiles: %.1f ms; reading the files: %.2f ms; ratio %.0fx; "
               "goal under 500 ms: %s\n",
               GARDENS, SIDE, SIDE, list_seconds * 1e3, read_seconds * 1e3, list_seconds / read_seconds,
               list_seconds < 0.5 ? "met" : "missed");
    if (!folder.empty()) std::filesystem::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
