// The layers look down: a file under src/ includes only headers of its own layer and of the
// layers beneath it. Reads every quoted include of the real tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Bottom to top.
const std::vector<std::string> layers = {"core", "assets", "platform", "render", "anim", "game", "screens", "app"};

int rank_of(const std::string& layer) {
    for (size_t i = 0; i < layers.size(); i++)
        if (layers[i] == layer) return (int)i;
    return -1;
}

// "file: includes "x/y.h" (layer x above layer z)" for every include that looks up.
std::vector<std::string> upward_includes(const std::string& src_root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(src_root)) {
        if (!entry.is_regular_file()) continue;
        std::string relative = fs::relative(entry.path(), src_root).string();
        std::string own = relative.substr(0, relative.find('/'));
        int own_rank = rank_of(own);
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            size_t at = line.find("#include \"");
            if (at == std::string::npos) continue;
            std::string header = line.substr(at + 10, line.find('"', at + 10) - (at + 10));
            std::string layer = header.substr(0, header.find('/'));
            int rank = rank_of(layer);
            if (own_rank < 0 || rank < 0 || rank <= own_rank) continue;
            found.push_back("src/" + relative + ": includes \"" + header + "\" (" + layer + " is above " + own + ")");
        }
    }
    return found;
}

}  // namespace

TEST(Layers, NoFileIncludesAHigherLayer) {
    std::vector<std::string> found = upward_includes(VW_SOURCE_DIR "/src");
    for (const std::string& f : found) ADD_FAILURE() << f;
    EXPECT_TRUE(found.empty());
}

// The check itself, on a small tree: it names the file and the include that looks up, and
// lets the same layer and the layers beneath through.
TEST(Layers, CheckNamesTheFileAndTheUpwardInclude) {
    std::string root = make_temp_dir() + "src/";
    fs::create_directories(root + "render");
    write_file(root + "render/frame.cpp",
               "#include \"render/frame.h\"\n#include \"core/process.h\"\n#include <SDL.h>\n#include \"screens/menu.h\"\n");
    std::vector<std::string> found = upward_includes(root);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "src/render/frame.cpp: includes \"screens/menu.h\" (screens is above render)");
}
