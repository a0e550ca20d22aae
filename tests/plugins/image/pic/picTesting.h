#pragma once
// The PIC plug-in under test, its fixtures, and small PIC files built in tests.

#include "imageFixtureSuites.h"
#include "imagePluginTesting.h"

#include <array>
#include <cstdint>
#include <vector>

inline constexpr uint32_t picStateSize = 2152;

// Channels that no packet carries stay grey, and alpha opaque.
inline constexpr PluginUnderTest picUnderTest{KQ_PIC_PLUGIN, picStateSize, "pic", 255};

const ImagePluginApi& picPlugin();
const ImageFixtures& picFixtures();

// Channel packets as the file stores them, without the chain byte: bits, coding, mask.
struct PicTestPacket {
    uint8_t bits;
    uint8_t coding;  // 0 raw, 1 pure run-length, 2 mixed run-length
    uint8_t mask;    // 0x80 red, 0x40 green, 0x20 blue, 0x10 alpha
};

// A PIC file of width x height with the packets chained in order and the given pixel data.
std::vector<uint8_t> picFile(int width, int height, const std::vector<PicTestPacket>& packets,
                             const std::vector<uint8_t>& pixelData);
