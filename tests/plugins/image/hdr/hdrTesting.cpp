#include "hdrTesting.h"

#include "pluginReturn.h"

#include <cmath>
#include <cstring>

const ImagePluginApi& hdrPlugin() {
    return loadedPlugin(KQ_HDR_PLUGIN);
}

const ImageFixtures& hdrFixtures() {
    static const ImageFixtures fixtures("hdr");
    return fixtures;
}

int HdrCalls::loadAndDecode(PixelKind kind) {
    const int loaded = load();
    if (loaded != rSuccessful) return loaded;
    return decode(header.width, header.height, false, kind);
}

float HdrCalls::channel(size_t pixel, int channel) const {
    float value;
    std::memcpy(&value, &pixels.at(pixel * 16 + size_t(channel) * 4), sizeof value);
    return value;
}

std::vector<uint8_t> hdrFile(const std::string& header, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

uint8_t expectedByte(float value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 1) return 255;
    return uint8_t(value * 255.0f);
}
