#pragma once
// The DPX plug-in under test and the committed fixtures it reads.

#include "imageHostSession.h"
#include "imageTestFiles.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t dpxStateSize = 4072;

const ImagePluginApi& dpxPlugin();
std::vector<uint8_t> dpxFixture(const std::string& name);

// Loads a file into records of its own and decodes it into a buffer of a given size, as a
// host does, or a host that got the sizes wrong.
struct DpxCalls {
    std::vector<uint8_t> bytes;
    _ImageMemReader reader{};
    _ImageHeader header{};
    std::vector<uint8_t> state = std::vector<uint8_t>(dpxStateSize);
    std::vector<uint32_t> pixels;

    explicit DpxCalls(std::vector<uint8_t> file);
    int load();
    // Decodes from the header's data offset into a width x height buffer, every word
    // 0xEEEEEEEE before.
    int decode(int32_t width, int32_t height, bool hasAlpha);
    bool pixelsUntouched() const;
};

// Fields of a file in memory, in the file's byte order.
void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, bool bigEndian);
void putU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value, bool bigEndian);
