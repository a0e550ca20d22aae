#pragma once
// The bitmap plug-in under test and the committed fixtures it reads.

#include "imageFixtureSuites.h"
#include "imagePluginTesting.h"

#include <cstdint>

inline constexpr uint32_t bmpStateSize = 30054;

// Without alpha the fourth byte of a word stays 0; an accepted file sets miscFlag.
inline constexpr PluginUnderTest bmpUnderTest{KQ_BMP_PLUGIN, bmpStateSize, "bmp", 0, 1};

const ImagePluginApi& bmpPlugin();
const ImageFixtures& bmpFixtures();
