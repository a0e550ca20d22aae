#include "imageTestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

std::string formatFixturePath(const std::string& format, const std::string& name) {
    return std::string(KQ_SOURCE_DIR) + "/tests/fixtures/" + format + "/" + name;
}

std::vector<uint8_t> formatFixtureBytes(const std::string& format, const std::string& name) {
    std::ifstream file(formatFixturePath(format, name), std::ios::binary);
    EXPECT_TRUE(file) << format << "/" << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const ImagePluginApi& pluginLoadedOnce(const std::string& path) {
    static std::map<std::string, std::unique_ptr<LoadedImagePlugin>> plugins;
    auto& plugin = plugins[path];
    if (!plugin) plugin = std::make_unique<LoadedImagePlugin>(path);
    if (!plugin->loaded()) ADD_FAILURE() << plugin->error();
    return plugin->api();
}

std::set<std::string> exportedNames(const std::string& library) {
    std::set<std::string> names;
    FILE* pipe = popen(("nm -D --defined-only " + library).c_str(), "r");
    if (!pipe) return names;
    std::array<char, 512> line;
    while (std::fgets(line.data(), line.size(), pipe)) {
        std::string entry = line.data();
        entry.erase(entry.find_last_not_of("\n") + 1);
        names.insert(entry.substr(entry.find_last_of(' ') + 1));
    }
    EXPECT_EQ(pclose(pipe), 0);
    return names;
}

std::string baseName(const std::string& name) {
    return name.substr(0, name.find_last_of('.'));
}
