#pragma once
// The DPX plug-in under test and the committed fixtures it reads.

#include "imageFixtureSuites.h"
#include "imagePluginTesting.h"

#include <cstdint>
#include <vector>

inline constexpr uint32_t dpxStateSize = 4072;

// The alpha byte of an RGB pixel is 255.
inline constexpr PluginUnderTest dpxUnderTest{KQ_DPX_PLUGIN, dpxStateSize, "dpx", 255};

const ImagePluginApi& dpxPlugin();
const ImageFixtures& dpxFixtures();

// Direct calls on the DPX plug-in.
struct DpxCalls : DirectImageCalls {
    explicit DpxCalls(std::vector<uint8_t> file) : DirectImageCalls(dpxPlugin(), dpxStateSize, std::move(file)) {}
};

// Fields of a file in memory, in the file's byte order.
inline void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, bool bigEndian) {
    bigEndian ? putBigEndian32(bytes, offset, value) : putLittleEndian32(bytes, offset, value);
}

inline void putU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value, bool bigEndian) {
    bigEndian ? putBigEndian16(bytes, offset, value) : putLittleEndian16(bytes, offset, value);
}
