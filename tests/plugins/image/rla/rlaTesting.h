#pragma once
// The RLA plug-in under test, its fixtures, and small RLA files built in tests.

#include "imageFixtureSuites.h"
#include "imagePluginTesting.h"

#include <cstdint>
#include <vector>

inline constexpr uint32_t rlaStateSize = 3812;

// Without a matte the decoder leaves the alpha bytes as the host cleared them.
inline constexpr PluginUnderTest rlaUnderTest{KQ_RLA_PLUGIN, rlaStateSize, "rla", 0};

const ImagePluginApi& rlaPlugin();
const ImageFixtures& rlaFixtures();

// A channel block's data, without its length word.
using RlaBlock = std::vector<uint8_t>;
// A scanline's blocks: red, green, blue and, with a matte, the matte's.
using RlaScanline = std::vector<RlaBlock>;

// An RLA file of width x height with channels "rgb" and bits per channel (a matte when
// `matte`); the offset table lists the scanlines in the given order, the first being the
// bottom row.
std::vector<uint8_t> rlaFile(int width, int height, int bits, bool matte, const std::vector<RlaScanline>& scanlines);
