#include "bmpTestFiles.h"

std::string fixturePath(const std::string& name) {
    return formatFixturePath("bmp", name);
}

std::vector<uint8_t> fixtureBytes(const std::string& name) {
    return formatFixtureBytes("bmp", name);
}

const ImagePluginApi& bmpPlugin() {
    return pluginLoadedOnce(KQ_BMP_PLUGIN);
}

void setU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = uint8_t(value >> (8 * i));
}
