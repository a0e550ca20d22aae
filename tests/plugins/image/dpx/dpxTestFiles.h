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

// Direct calls on the DPX plug-in.
struct DpxCalls : DirectImageCalls {
    explicit DpxCalls(std::vector<uint8_t> file) : DirectImageCalls(dpxPlugin(), dpxStateSize, std::move(file)) {}
};

// Fields of a file in memory, in the file's byte order.
void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, bool bigEndian);
void putU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value, bool bigEndian);
