#include "picTesting.h"

const ImagePluginApi& picPlugin() {
    return loadedPlugin(KQ_PIC_PLUGIN);
}

const ImageFixtures& picFixtures() {
    static const ImageFixtures fixtures("pic");
    return fixtures;
}

std::vector<uint8_t> picFile(int width, int height, const std::vector<PicTestPacket>& packets,
                             const std::vector<uint8_t>& pixelData) {
    std::vector<uint8_t> file(104);
    putBigEndian32(file, 0, 0x5380F634);
    file[88] = 'P', file[89] = 'I', file[90] = 'C', file[91] = 'T';
    putBigEndian16(file, 92, uint32_t(width));
    putBigEndian16(file, 94, uint32_t(height));
    for (size_t i = 0; i < packets.size(); ++i)
        file.insert(file.end(), {uint8_t(i + 1 < packets.size()), packets[i].bits, packets[i].coding, packets[i].mask});
    file.insert(file.end(), pixelData.begin(), pixelData.end());
    return file;
}
