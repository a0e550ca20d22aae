#pragma once
// What the tests of the image plug-ins share: their committed fixtures, a plug-in module
// loaded once per test program, calls over records a test owns, the comparison of a
// decode with a reference decode made by another program, the test host run as a process,
// and fields of files built in tests.

#include "imageHostSession.h"
#include "loadedImagePlugin.h"
#include "netpbmFiles.h"
#include "programRun.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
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

// A fixture's name without its extension: the name of its reference decode and of its test.
std::string baseName(const std::string& name);

// The module at path, loaded on first use and kept for the whole test program.
const ImagePluginApi& loadedPlugin(const std::string& path);

// imgLoadHeader and a decode over records of the test's own: the file in memory, a header
// record of 528 bytes, a state block of the plug-in's size, and for the decode a buffer
// whose bytes all start as 0xEE, as a host makes them, or one that got the size wrong.
struct DirectImageCalls {
    static constexpr uint32_t untouched = 0xEEEEEEEE;  // a pixel word before the decode

    const ImagePluginApi& api;
    std::vector<uint8_t> file;
    _ImageMemReader reader{};
    _ImageHeader header{};
    std::vector<uint8_t> state;
    std::vector<uint8_t> pixels;  // 4 bytes a pixel after an 8-bit decode, 16 after a float one

    DirectImageCalls(const ImagePluginApi& plugin, uint32_t stateSize, std::vector<uint8_t> bytes);
    // The reader points into the file it holds.
    DirectImageCalls(const DirectImageCalls&) = delete;
    DirectImageCalls& operator=(const DirectImageCalls&) = delete;

    int load();
    // A buffer of width x height pixels, the header copy and the alpha flag as given; the
    // reader moves to the header's data offset first when the loader set one, as a host does.
    int decode(int32_t width, int32_t height, bool hasAlpha, PixelKind kind = PixelKind::rgba8);
    int decode(int32_t width, int32_t height) { return decode(width, height, header.hasAlpha); }
    int decode() { return decode(header.width, header.height); }
    // Both calls for a file the loader must accept; the decode must answer decodeAnswer.
    void expectLoadAndDecode(int decodeAnswer);

    bool pixelsUntouched() const;
    // The 8-bit word of the pixel at an index, or at (x, y), after an 8-bit decode.
    uint32_t word(size_t index) const;
    uint32_t pixel(int x, int y) const { return word(size_t(x) + size_t(y) * size_t(imageWidth)); }

private:
    int imageWidth = 0;
};

// The loader refuses the file with the code and the description, and leaves miscFlag as
// the host cleared it; the decoder, over the state the loader left, answers the same code
// and stores no pixel of a 2 x 2 buffer.
void expectRefused(DirectImageCalls& calls, int code, const std::string& description);

// A file made in a test, and the refusal it must get.
struct RefusedBytes {
    const char* what;
    std::vector<uint8_t> file;
    int code;
    const char* description;
};

// Every file, each in direct calls of its own, is refused as expectRefused says.
void expectEachRefused(const ImagePluginApi& api, uint32_t stateSize, std::span<const RefusedBytes> files);

// Loads over a header record that claims another size than 528 bytes. The answer, and
// whether the record stayed as the host filled it.
std::pair<int, bool> loadWithRecordSize(DirectImageCalls& calls, uint16_t structSize);

// Loads and decodes a file with every record the host owns (reader, header, private state,
// image record) 4 bytes past an 8-byte boundary, where a host built with the records'
// 4-byte packing may place them. The answers of the load and of the decode.
std::pair<int, int> callsOnFourByteBoundaries(const ImagePluginApi& api, uint32_t stateSize,
                                              const std::vector<uint8_t>& file, PixelKind kind);

// Every pixel equals the reference's red, green and blue, and its alpha when the
// reference has an alpha channel; otherwise the pixel's alpha byte must be
// alphaWithoutChannel. Stops at the first difference.
void expectMatchesReference(const std::vector<uint8_t>& rgba, const PamImage& reference, uint8_t alphaWithoutChannel);

// What imgInfo reports for a plug-in without Qt that decodes 8-bit pixels only.
struct ExpectedPluginIdentity {
    const char* name;
    const char* fileFilter;
    uint32_t stateSize;
};

void expectPluginIdentity(const std::string& path, const ExpectedPluginIdentity& expected);
// The names of the functions a shared library exports.
std::set<std::string> exportedNames(const std::string& library);
// The nine entry points and no other symbol.
void expectOnlyEntryPointsExported(const std::string& path);
// imgDecode16, imgDecodef and the encoders answer 4 without touching their argument.
void expectOnlyEightBitDecode(const std::string& path);

// The test host (kqImageHost) run with its arguments, the plug-in first, and started by
// the launcher's command when one is given: its exit code (-1 when it did not exit) and
// what it printed on both outputs.
using HostRun = ProgramRun;
HostRun runImageHost(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher = {});

// Every cut of the file, its first n bytes for every n below its size, goes through the
// test host, and every one must be refused with 4, 12 or 14: never decoded, never
// another failure. One host process takes every cut, each in a buffer of its own size; a
// cut that ends the host (a crash) fails with its length, and a new host goes on after it.
void expectEveryCutRefused(const std::string& plugin, const std::vector<uint8_t>& file);

// Fields of files built in tests.
void appendBigEndian16(std::vector<uint8_t>& bytes, uint32_t value);
void appendBigEndian32(std::vector<uint8_t>& bytes, uint32_t value);
void putBigEndian16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void putBigEndian32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void putLittleEndian16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void putLittleEndian32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
