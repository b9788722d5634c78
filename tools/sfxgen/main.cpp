// sfxgen: writes every sound effect and music piece of the game into the loose asset tree.
//
//   sfxgen <asset root> [--report] [file name …]
//
// With names, only those files are written (for working on one sound); --report prints each
// file's length and levels, and each piece's mix. Output depends on nothing but this program.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "sfxgen.h"

namespace fs = std::filesystem;

static float decibels(float v) { return 20.0f * std::log10(std::max(v, 1e-9f)); }

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: sfxgen <asset root> [--report] [file name ...]\n");
        return 2;
    }
    fs::path root = argv[1];
    bool report = false;
    std::set<std::string> only;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "--report") == 0)
            report = true;
        else
            only.insert(argv[i]);
    }
    std::error_code ec;
    fs::create_directories(root / "sounds", ec);
    fs::create_directories(root / "music", ec);
    if (ec) {
        fprintf(stderr, "sfxgen: cannot create the folders under %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }

    int written = 0;
    for (int i = 0; i < effects_count(); i++) {
        std::string name = effects_name(i);
        if (!only.empty() && !only.count(name)) continue;
        Sound s = effects_render(i);
        if (!wav_write((root / "sounds" / name).string(), s)) return 1;
        if (report)
            printf("%-22s %d ch %5.2f s  peak %6.1f dB  loudness %6.1f dB  brightness %.3f\n", name.c_str(), s.channels,
                   sound_seconds(s), decibels(sound_peak(s)), decibels(sound_loudness(s)), sound_brightness(s));
        written++;
    }
    for (int i = 0; i < music_count(); i++) {
        std::string name = music_name(i);
        if (!only.empty() && !only.count(name)) continue;
        if (report) printf("%s\n", name.c_str());
        Sound s = music_render(i, report);
        if (!ogg_write((root / "music" / name).string(), s, music_serial(i))) return 1;
        if (report)
            printf("  peak %.1f dB  mean loudness %.1f dB\n", decibels(sound_peak(s)), decibels(sound_loudness_mean(s)));
        written++;
    }
    if (!only.empty() && written != (int)only.size()) {
        fprintf(stderr, "sfxgen: some of the named files are not ours\n");
        return 1;
    }
    return 0;
}
