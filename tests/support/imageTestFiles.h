#pragma once
// What the tests of the image formats share: each format's committed fixtures, the
// plug-in under test loaded once, and what a plug-in library exports.

#include "imageHostSession.h"
#include "loadedImagePlugin.h"
#include "netpbmFiles.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

// tests/fixtures/<format>/<name>
std::string formatFixturePath(const std::string& format, const std::string& name);
std::vector<uint8_t> formatFixtureBytes(const std::string& format, const std::string& name);

// The plug-in at `path`, loaded once for the whole test program; a failed load fails the test.
const ImagePluginApi& pluginLoadedOnce(const std::string& path);

// The names of the functions a shared library exports, and the nine an image plug-in exports.
std::set<std::string> exportedNames(const std::string& library);
const std::set<std::string>& imageEntryPoints();

// Compares 8-bit words (4 bytes a pixel) with a reference decode; a reference without
// alpha expects `alphaWithoutChannel` in every fourth byte.
void expectPixelsMatch(const std::vector<uint8_t>& rgba, const PamImage& reference, uint8_t alphaWithoutChannel);

// A fixture's name without its extension: the name of its reference decode and of its test.
std::string baseName(const std::string& name);

// Loads a file into records of its own and decodes it into a buffer of a given size, as a
// host does; or as a host that got the size wrong, or decodes what the loader refused.
struct DirectImageCalls {
    static constexpr uint8_t untouched = 0xEE;  // every pixel byte before a decode

    const ImagePluginApi& api;
    std::vector<uint8_t> bytes;
    _ImageMemReader reader{};
    _ImageHeader header{};
    std::vector<uint8_t> state;
    std::vector<uint8_t> pixels;  // 4 bytes a pixel after an 8-bit decode, 16 after a float one

    DirectImageCalls(const ImagePluginApi& plugin, uint32_t stateSize, std::vector<uint8_t> file);
    int load();
    // Decodes with the reader at the header's data offset (where a host moves it).
    int decode(int32_t width, int32_t height, bool hasAlpha, PixelKind kind = PixelKind::rgba8);
    uint32_t word(size_t pixel) const;
    bool pixelsUntouched() const;
};

// Loads over a header record that claims another size than 528 bytes. The answer, and
// whether the record stayed as the host filled it.
std::pair<int, bool> loadWithRecordSize(DirectImageCalls& calls, uint16_t structSize);

// A fixture the plug-in refuses: its answer and the description it leaves.
struct RefusedFile {
    const char* name;
    int code;
    const char* description;
};
void PrintTo(const RefusedFile& file, std::ostream* out);

// Loads and decodes a file with every record the host owns (reader, header, private state,
// image record) 4 bytes past an 8-byte boundary, where a host built with the records'
// 4-byte packing may place them. The answers of the load and of the decode.
std::pair<int, int> callsOnFourByteBoundaries(const ImagePluginApi& api, uint32_t stateSize,
                                              const std::vector<uint8_t>& file, PixelKind kind);
