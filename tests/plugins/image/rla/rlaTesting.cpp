/*
 * Builds small RLA files in memory: a 740-byte header with the size, matte flag and bit depth,
 * then a table of big-endian 32-bit scanline offsets, then each scanline's blocks, each after its
 * 16-bit big-endian length.
 */
#include "rlaTesting.h"

const ImagePluginApi& rlaPlugin() {
    return loadedPlugin(KQ_RLA_PLUGIN);
}

const ImageFixtures& rlaFixtures() {
    static const ImageFixtures fixtures("rla");
    return fixtures;
}

std::vector<uint8_t> rlaFile(int width, int height, int bits, bool matte, const std::vector<RlaScanline>& scanlines) {
    std::vector<uint8_t> file(740);
    // Only right and top are set, to size - 1, and left and bottom stay 0, so width 4 gives right
    // 3.
    for (size_t window : {0, 8}) {  // display and active window: left, right, bottom, top
        putBigEndian16(file, window + 2, uint32_t(width - 1));
        putBigEndian16(file, window + 6, uint32_t(height - 1));
    }
    putBigEndian16(file, 20, 3);
    putBigEndian16(file, 22, matte ? 1 : 0);
    putBigEndian16(file, 26, 0xFFFE);
    file[580] = 'r', file[581] = 'g', file[582] = 'b';
    putBigEndian16(file, 658, uint32_t(bits));
    putBigEndian16(file, 662, uint32_t(bits));

    const size_t table = file.size();
    file.resize(table + 4 * scanlines.size());
    for (size_t s = 0; s < scanlines.size(); ++s) {
        // An offset is the file's size when its scanline starts, so with one scanline the table
        // ends at 744, where the first length word goes.
        putBigEndian32(file, table + 4 * s, uint32_t(file.size()));
        for (const RlaBlock& block : scanlines[s]) {
            appendBigEndian16(file, uint32_t(block.size()));
            file.insert(file.end(), block.begin(), block.end());
        }
    }
    return file;
}
