#include "dpxTestFiles.h"

#include "pluginReturn.h"

const ImagePluginApi& dpxPlugin() {
    return pluginLoadedOnce(KQ_DPX_PLUGIN);
}

std::vector<uint8_t> dpxFixture(const std::string& name) {
    return formatFixtureBytes("dpx", name);
}

DpxCalls::DpxCalls(std::vector<uint8_t> file) : bytes(std::move(file)) {
    reader.data = bytes.data();
    reader.dataSize = reader.fileSize = int64_t(bytes.size());
    header.structSize = 528;
}

int DpxCalls::load() {
    _ImageCall call{&reader, &header, state.data()};
    return dpxPlugin().loadHeader(&call);
}

int DpxCalls::decode(int32_t width, int32_t height, bool hasAlpha) {
    pixels.assign(size_t(width) * size_t(height), 0xEEEEEEEE);
    _ImageBuffer image{};
    image.hasAlpha = hasAlpha;
    image.header = header;
    image.width = width;
    image.height = height;
    image.pixelCount = uint32_t(pixels.size());
    image.pixels = pixels.data();
    reader.position = header.dataOffset;
    _ImageCall call{&reader, &image, state.data()};
    return dpxPlugin().decode8(&call);
}

bool DpxCalls::pixelsUntouched() const {
    for (const uint32_t pixel : pixels)
        if (pixel != 0xEEEEEEEE) return false;
    return true;
}

void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

void putU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value, bool bigEndian) {
    for (int i = 0; i < 2; ++i) bytes.at(offset + i) = uint8_t(value >> (bigEndian ? 8 - 8 * i : 8 * i));
}
