#include "psdTesting.h"

const ImagePluginApi& psdPlugin() {
    return loadedPlugin(KQ_PSD_PLUGIN);
}

const ImageFixtures& psdFixtures() {
    static const ImageFixtures fixtures("psd");
    return fixtures;
}

std::vector<uint8_t> psdFile(int width, int height, int channels, int depth, uint16_t compression,
                             const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> file{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    appendBigEndian16(file, uint32_t(channels));
    appendBigEndian32(file, uint32_t(height));
    appendBigEndian32(file, uint32_t(width));
    appendBigEndian16(file, uint32_t(depth));
    appendBigEndian16(file, 3);
    for (int section = 0; section < 3; ++section) appendBigEndian32(file, 0);
    appendBigEndian16(file, compression);
    if (compression != 0)
        for (const auto& row : rows) appendBigEndian16(file, uint32_t(row.size()));
    for (const auto& row : rows) file.insert(file.end(), row.begin(), row.end());
    return file;
}
