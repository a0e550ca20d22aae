/*
 * Helpers the format tests share: fixture paths and bytes under the source tree, a per-path cache
 * of loaded plug-ins, the symbols a shared library exports, a pixel comparison against a PAM
 * reference, and direct calls into a plug-in's entry points. DirectImageCalls owns the file bytes,
 * reader, header, private state and pixel buffer that one load and then one decode share, and
 * decode starts the reader at the header's data offset. loadWithRecordSize and
 * callsOnFourByteBoundaries vary how those records are filled or placed.
 */
#include "imageTestFiles.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>

std::string formatFixturePath(const std::string& format, const std::string& name) {
    return std::string(KQ_SOURCE_DIR) + "/tests/fixtures/" + format + "/" + name;
}

std::vector<uint8_t> formatFixtureBytes(const std::string& format, const std::string& name) {
    std::ifstream file(formatFixturePath(format, name), std::ios::binary);
    EXPECT_TRUE(file) << format << "/" << name;
    // On an unopened file the two iterators meet at once and the result is empty, after the
    // expectation above has already failed.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const ImagePluginApi& pluginLoadedOnce(const std::string& path) {
    static std::map<std::string, std::unique_ptr<LoadedImagePlugin>> plugins;
    // operator[] makes an empty slot on a path's first use; a library that failed to load stays
    // cached, so each later call for that path records the failure again and returns its zeroed
    // entry points.
    auto& plugin = plugins[path];
    if (!plugin) plugin = std::make_unique<LoadedImagePlugin>(path);
    if (!plugin->loaded()) ADD_FAILURE() << plugin->error();
    return plugin->api();
}

std::set<std::string> exportedNames(const std::string& library) {
    std::set<std::string> names;
    FILE* pipe = popen(("nm -D --defined-only " + library).c_str(), "r");
    if (!pipe) return names;
    std::array<char, 512> line;
    while (std::fgets(line.data(), line.size(), pipe)) {
        std::string entry = line.data();
        // Strips the newline; the name is what follows the last space, so a line "0000000000001130
        // T imgInfo" gives imgInfo.
        entry.erase(entry.find_last_not_of("\n") + 1);
        names.insert(entry.substr(entry.find_last_of(' ') + 1));
    }
    EXPECT_EQ(pclose(pipe), 0);
    return names;
}

const std::set<std::string>& imageEntryPoints() {
    static const std::set<std::string> names{"imgInfo",    "imgLoadHeader", "imgDecode8", "imgDecode16", "imgDecodef",
                                             "imgEncode8", "imgEncode16",   "imgEncodef", "imgUnload"};
    return names;
}

void expectPixelsMatch(const std::vector<uint8_t>& rgba, const PamImage& reference, uint8_t alphaWithoutChannel) {
    const size_t pixelCount = size_t(reference.width) * size_t(reference.height);
    ASSERT_EQ(rgba.size(), pixelCount * 4);
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint8_t* expected = &reference.samples[i * size_t(reference.depth)];
        const uint8_t* actual = &rgba[i * 4];
        // The index is reported as x,y: pixel 7 of a 5-wide image is 2,1. ASSERT_EQ ends the
        // comparison at the first byte that differs.
        SCOPED_TRACE(testing::Message() << "pixel " << i % size_t(reference.width) << "," << i / size_t(reference.width));
        ASSERT_EQ(actual[0], expected[0]);
        ASSERT_EQ(actual[1], expected[1]);
        ASSERT_EQ(actual[2], expected[2]);
        ASSERT_EQ(actual[3], reference.depth == 4 ? expected[3] : alphaWithoutChannel);
    }
}

std::string baseName(const std::string& name) {
    // With no dot the whole name comes back; only the last extension goes, so a.b.pam gives a.b.
    return name.substr(0, name.find_last_of('.'));
}

DirectImageCalls::DirectImageCalls(const ImagePluginApi& plugin, uint32_t stateSize, std::vector<uint8_t> file)
    : api(plugin), bytes(std::move(file)), state(stateSize) {
    // The reader points into this object's own bytes, taken after they were moved into the member.
    reader.data = bytes.data();
    reader.dataSize = reader.fileSize = int64_t(bytes.size());
    header.structSize = _ImageHeader::recordSize;
}

int DirectImageCalls::load() {
    _ImageCall call{&reader, &header, state.data()};
    return api.loadHeader(&call);
}

int DirectImageCalls::decode(int32_t width, int32_t height, bool hasAlpha, PixelKind kind) {
    const size_t pixelSize = kind == PixelKind::rgba8 ? 4 : 16;
    // Every byte starts as untouched, so a test can see which bytes the plug-in wrote; a 3 x 2
    // float decode gets 96 bytes.
    pixels.assign(size_t(width) * size_t(height) * pixelSize, untouched);
    _ImageBuffer image = imageRecordFor(header, pixels.data());
    image.hasAlpha = hasAlpha;
    image.width = width;
    image.height = height;
    image.pixelCount = uint32_t(size_t(width) * size_t(height));
    reader.position = header.dataOffset;
    _ImageCall call{&reader, &image, state.data()};
    return kind == PixelKind::rgba8 ? api.decode8(&call) : api.decodeFloat(&call);
}

uint32_t DirectImageCalls::word(size_t pixel) const {
    uint32_t value;
    // at() checks the pixel's last byte, so a pixel past the buffer throws; the word holds the
    // four bytes in memory order.
    std::memcpy(&value, &pixels.at(pixel * 4 + 3) - 3, sizeof value);
    return value;
}

bool DirectImageCalls::pixelsUntouched() const {
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t byte) { return byte == untouched; });
}

std::pair<int, bool> loadWithRecordSize(DirectImageCalls& calls, uint16_t structSize) {
    calls.header.structSize = structSize;
    calls.header.description = "host text";
    // The copy is taken after the host's fields are set, so equality below means the plug-in wrote
    // nothing into the record.
    const _ImageHeader before = calls.header;
    const int answer = calls.load();
    return {answer, std::memcmp(&before, &calls.header, sizeof before) == 0};
}

void PrintTo(const RefusedFile& file, std::ostream* out) {
    *out << file.name;
}

std::pair<int, int> callsOnFourByteBoundaries(const ImagePluginApi& api, uint32_t stateSize,
                                              const std::vector<uint8_t>& file, PixelKind kind) {
    // Each record in a block of its own, 8-byte aligned, then moved 4 bytes on.
    const auto place = [](std::vector<uint64_t>& block, size_t size) {
        // size / 8 + 2 words always leave the size plus 4 bytes: 528 bytes get 68 words, 544
        // bytes, with the record at bytes 4 to 531.
        block.assign(size / 8 + 2, 0);
        return reinterpret_cast<std::byte*>(block.data()) + 4;
    };
    std::vector<uint64_t> readerBlock, headerBlock, stateBlock, imageBlock;
    auto* reader = new (place(readerBlock, sizeof(_ImageMemReader))) _ImageMemReader{};
    auto* header = new (place(headerBlock, sizeof(_ImageHeader))) _ImageHeader{};
    void* state = place(stateBlock, stateSize);
    auto* image = new (place(imageBlock, sizeof(_ImageBuffer))) _ImageBuffer{};

    reader->data = file.data();
    reader->dataSize = reader->fileSize = int64_t(file.size());
    header->structSize = _ImageHeader::recordSize;
    _ImageCall load{reader, header, state};
    const int loaded = api.loadHeader(&load);
    // A refused load ends the run, its answer reported for both calls.
    if (loaded != rSuccessful) return {loaded, loaded};

    const size_t pixelCount = size_t(header->width) * size_t(header->height);
    // The pixel buffer stays 8-byte aligned, with a word to spare: 3 x 3 pixels at 4 bytes are 36
    // bytes, 5 words.
    std::vector<uint64_t> pixels(pixelCount * (kind == PixelKind::rgba8 ? 4 : 16) / 8 + 1);
    *image = imageRecordFor(*header, pixels.data());
    reader->position = header->dataOffset;
    _ImageCall decode{reader, image, state};
    return {loaded, kind == PixelKind::rgba8 ? api.decode8(&decode) : api.decodeFloat(&decode)};
}
