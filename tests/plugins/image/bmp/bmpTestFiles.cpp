#include "bmpTestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

std::string fixturePath(const std::string& name) {
    return std::string(KQ_SOURCE_DIR) + "/tests/fixtures/bmp/" + name;
}

std::vector<uint8_t> fixtureBytes(const std::string& name) {
    std::ifstream file(fixturePath(name), std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const ImagePluginApi& bmpPlugin() {
    static const LoadedImagePlugin plugin(KQ_BMP_PLUGIN);
    if (!plugin.loaded()) ADD_FAILURE() << plugin.error();
    return plugin.api();
}

void setU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = uint8_t(value >> (8 * i));
}
