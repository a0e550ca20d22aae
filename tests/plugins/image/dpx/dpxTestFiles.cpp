/*
 * Gives the DPX tests the loaded plug-in and its fixture bytes, and writes 32- and 16-bit fields
 * into a file image in either byte order.
 */
#include "dpxTestFiles.h"

const ImagePluginApi& dpxPlugin() {
    return pluginLoadedOnce(KQ_DPX_PLUGIN);
}

std::vector<uint8_t> dpxFixture(const std::string& name) {
    return formatFixtureBytes("dpx", name);
}

void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, bool bigEndian) {
    // Big-endian puts the high byte first: 0x01020304 becomes bytes 01 02 03 04, and little-endian
    // gives 04 03 02 01. at() throws if the field runs past the end.
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

void putU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value, bool bigEndian) {
    for (int i = 0; i < 2; ++i) bytes.at(offset + i) = uint8_t(value >> (bigEndian ? 8 - 8 * i : 8 * i));
}
