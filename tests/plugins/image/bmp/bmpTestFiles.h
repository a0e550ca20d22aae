#pragma once
// The bitmap plug-in under test and the committed fixtures it reads.

#include "imageHostSession.h"
#include "imageTestFiles.h"

#include <cstdint>
#include <string>
#include <vector>

std::string fixturePath(const std::string& name);
std::vector<uint8_t> fixtureBytes(const std::string& name);

// Loaded once for the whole test program.
const ImagePluginApi& bmpPlugin();

// A little-endian 32-bit field of a file in memory.
void setU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
