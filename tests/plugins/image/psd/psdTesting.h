#pragma once
// The Photoshop plug-in under test, its fixtures, and small Photoshop files built in tests.

#include "imageFixtureSuites.h"
#include "imagePluginTesting.h"

#include <cstdint>
#include <vector>

inline constexpr uint32_t psdStateSize = 2074;

// Without alpha the decoder leaves the alpha bytes as the host cleared them.
inline constexpr PluginUnderTest psdUnderTest{KQ_PSD_PLUGIN, psdStateSize, "psd", 0};

const ImagePluginApi& psdPlugin();
const ImageFixtures& psdFixtures();

// An RGB file of width x height with empty sections and the merged image's rows, channel
// after channel, each row stored as given: raw (compression 0) or, for compression 1,
// PackBits bytes after a table of their sizes.
std::vector<uint8_t> psdFile(int width, int height, int channels, int depth, uint16_t compression,
                             const std::vector<std::vector<uint8_t>>& rows);
