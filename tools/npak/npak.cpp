// npak: packs a loose asset tree into one "assets.npak".
//
//   npak <asset root> <output file>
//
// Every regular file below the root is stored under its path relative to the root with
// forward slashes ("textures/hud.png"). Files are sorted by that name and their data is laid
// out in that order, 16-byte aligned, after the header; the directory follows the data. The
// same tree always gives the same bytes. The output is written beside and renamed into
// place, so a failed run never leaves a half-written pack.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back((char)(v >> (8 * i)));
}
static void put_u64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; i++) out.push_back((char)(v >> (8 * i)));
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: npak <asset root> <output file>\n");
        return 2;
    }
    fs::path root = argv[1];
    fs::path output = argv[2];
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        fprintf(stderr, "npak: %s is not a directory\n", argv[1]);
        return 1;
    }
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        names.push_back(fs::relative(it->path(), root).generic_string());
    }
    if (ec) {
        fprintf(stderr, "npak: cannot walk %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());

    std::string pack(24, '\0');
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (const std::string& name : names) {
        std::ifstream in(root / name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            fprintf(stderr, "npak: cannot read %s\n", name.c_str());
            return 1;
        }
        while (pack.size() % 16) pack.push_back('\0');
        ranges.push_back({pack.size(), bytes.size()});
        pack += bytes;
    }
    uint64_t directory = pack.size();
    for (size_t i = 0; i < names.size(); i++) {
        pack += names[i];
        pack.push_back('\0');
        put_u64(pack, ranges[i].first);
        put_u64(pack, ranges[i].second);
    }
    std::string header;
    put_u32(header, 1);
    header += "NPAK";
    put_u64(header, names.size());
    put_u64(header, directory);
    pack.replace(0, 24, header);

    fs::path temp = output;
    temp += ".tmp." + std::to_string(getpid());  // parallel builds never share a temp file
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(pack.data(), (std::streamsize)pack.size());
        if (!out.good()) {
            fprintf(stderr, "npak: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    fs::rename(temp, output, ec);
    if (ec) {
        fprintf(stderr, "npak: cannot rename to %s: %s\n", output.c_str(), ec.message().c_str());
        return 1;
    }
    printf("npak: %zu files, %zu bytes -> %s\n", names.size(), pack.size(), output.c_str());
    return 0;
}
