#pragma once
// The Radiance plug-in under test, its committed fixtures, and files made in memory.

#include "imagePluginTesting.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t hdrStateSize = 3088;

const ImagePluginApi& hdrPlugin();
const ImageFixtures& hdrFixtures();

// Direct calls on the Radiance plug-in.
struct HdrCalls : DirectImageCalls {
    explicit HdrCalls(std::vector<uint8_t> file) : DirectImageCalls(hdrPlugin(), hdrStateSize, std::move(file)) {}
    // Loads, then decodes into a buffer of the header's size.
    int loadAndDecode(PixelKind kind = PixelKind::rgba8);
    float channel(size_t pixel, int channel) const;  // after a float decode
};

// A file of the header's text followed by the pixel bytes.
std::vector<uint8_t> hdrFile(const std::string& header, const std::vector<uint8_t>& pixels = {});

// The 8-bit value of a channel: 0 up to 0 and for what is not a number, 255 from 1.0, else
// truncated.
uint8_t expectedByte(float value);
