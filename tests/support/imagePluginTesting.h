#pragma once
// What the tests of the image plug-ins share: their committed fixtures, a plug-in module
// loaded once per test program, calls over records a test owns, and the comparison of a
// decode with a reference decode made by another program.

#include "imageHostSession.h"
#include "loadedImagePlugin.h"
#include "netpbmFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// tests/fixtures/<folder>/: an image and its reference decode <name>.pam.
class ImageFixtures {
public:
    explicit ImageFixtures(std::string folder) : folder_(std::move(folder)) {}

    std::string path(const std::string& name) const;
    std::vector<uint8_t> bytes(const std::string& name) const;
    std::optional<PamImage> reference(const std::string& imageName) const;

private:
    std::string folder_;
};

// The module at path, loaded on first use and kept for the whole test program.
const ImagePluginApi& loadedPlugin(const std::string& path);

// imgLoadHeader and imgDecode8 over records of the test's own: the file in memory, a
// header record of 528 bytes, a state block of the plug-in's size, and for the decode a
// buffer whose words all start as `untouched`.
struct DirectImageCalls {
    static constexpr uint32_t untouched = 0xEEEEEEEE;

    const ImagePluginApi& api;
    std::vector<uint8_t> file;
    _ImageMemReader reader{};
    _ImageHeader header{};
    std::vector<uint8_t> state;
    std::vector<uint32_t> pixels;

    DirectImageCalls(const ImagePluginApi& plugin, uint32_t stateSize, std::vector<uint8_t> bytes);
    // The reader points into the file it holds.
    DirectImageCalls(const DirectImageCalls&) = delete;
    DirectImageCalls& operator=(const DirectImageCalls&) = delete;

    int load();
    // A buffer of width x height pixels; the header copy and hasAlpha as the header holds them.
    int decode(int width, int height);
    int decode() { return decode(header.width, header.height); }
    // Both calls for a file the loader must accept; the decode must answer decodeAnswer.
    void expectLoadAndDecode(int decodeAnswer);
    bool pixelsUntouched() const;
    uint32_t pixel(int x, int y) const { return pixels.at(size_t(x) + size_t(y) * size_t(imageWidth)); }

private:
    int imageWidth = 0;
};

// Every pixel equals the reference's red, green and blue, and its alpha when the
// reference has an alpha channel; otherwise the pixel's alpha byte must be
// alphaWithoutChannel. Stops at the first difference.
void expectMatchesReference(const std::vector<uint8_t>& rgba, const PamImage& reference, uint8_t alphaWithoutChannel);

// What imgInfo reports for a plug-in.
struct ExpectedPluginIdentity {
    const char* name;
    const char* fileFilter;
    uint32_t stateSize;
};

void expectPluginIdentity(const std::string& path, const ExpectedPluginIdentity& expected);
// The nine entry points and no other symbol.
void expectOnlyEntryPointsExported(const std::string& path);
// imgDecode16, imgDecodef and the encoders answer 4 without touching their argument.
void expectOnlyEightBitDecode(const std::string& path);

// Big-endian fields for files built in tests.
void appendBigEndian16(std::vector<uint8_t>& bytes, uint32_t value);
void appendBigEndian32(std::vector<uint8_t>& bytes, uint32_t value);
void putBigEndian16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void putBigEndian32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
