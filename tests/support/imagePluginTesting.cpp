/*
 * Helpers the image plug-in tests build on. ImageFixtures finds a fixture and its reference .pam
 * under the source tree; loadedPlugin keeps each module loaded in a map for the whole program.
 * DirectImageCalls owns the file, reader, header, state and pixel buffer, so a test can call the
 * loader and then a decoder with sizes and records of its choosing, and check what the plug-in
 * touched. Checks on refusals, record sizes, alignment, reference decodes, the plug-in's reported
 * identity and its exported symbols are built on these calls.
 */
#include "imagePluginTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>

std::string ImageFixtures::path(const std::string& name) const {
    return std::string(KQ_SOURCE_DIR) + "/tests/fixtures/" + folder_ + "/" + name;
}

std::vector<uint8_t> ImageFixtures::bytes(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    EXPECT_TRUE(file) << folder_ << "/" << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<PamImage> ImageFixtures::reference(const std::string& imageName) const {
    // baseName drops only the last extension: "photo.tga" has the reference "photo.pam".
    return readPam(path(baseName(imageName) + ".pam"));
}

std::string baseName(const std::string& name) {
    // A name without a dot stays whole, since npos as the length takes the rest of the string.
    return name.substr(0, name.find_last_of('.'));
}

const ImagePluginApi& loadedPlugin(const std::string& path) {
    // Keyed by path, each module is loaded at most once; a module that failed to load is reported
    // on every use, yet its api is still returned.
    static std::map<std::string, std::unique_ptr<LoadedImagePlugin>> plugins;
    auto& plugin = plugins[path];
    if (!plugin) plugin = std::make_unique<LoadedImagePlugin>(path);
    if (!plugin->loaded()) ADD_FAILURE() << plugin->error();
    return plugin->api();
}

DirectImageCalls::DirectImageCalls(const ImagePluginApi& plugin, uint32_t stateSize, std::vector<uint8_t> bytes)
    : api(plugin), file(std::move(bytes)), state(stateSize) {
    reader.data = file.data();
    reader.dataSize = reader.fileSize = int64_t(file.size());
    // The header starts zeroed except for the record size the plug-in checks.
    header.structSize = _ImageHeader::recordSize;
}

int DirectImageCalls::load() {
    _ImageCall call{&reader, &header, state.data()};
    return api.loadHeader(&call);
}

int DirectImageCalls::decode(int32_t width, int32_t height, bool hasAlpha, PixelKind kind) {
    const size_t pixelSize = kind == PixelKind::rgba8 ? 4 : 16;
    imageWidth = width;
    // Every byte starts as 0xEE, so pixelsUntouched can tell whether the decoder stored anything.
    pixels.assign(size_t(width) * size_t(height) * pixelSize, uint8_t(untouched));
    _ImageBuffer image = imageRecordFor(header, pixels.data());
    // The image record takes the header's copy and then the caller's size and alpha flag, so a
    // test can hand the decoder a size other than the header's.
    image.hasAlpha = hasAlpha;
    image.width = width;
    image.height = height;
    image.pixelCount = uint32_t(size_t(width) * size_t(height));
    // A decode after a refused load leaves the reader where the loader left it when no offset was
    // set.
    if (header.dataOffset > 0) reader.position = header.dataOffset;
    _ImageCall call{&reader, &image, state.data()};
    return kind == PixelKind::rgba8 ? api.decode8(&call) : api.decodeFloat(&call);
}

void DirectImageCalls::expectLoadAndDecode(int decodeAnswer) {
    ASSERT_EQ(load(), rSuccessful) << utf8Text(header.description);
    EXPECT_EQ(decode(), decodeAnswer);
}

bool DirectImageCalls::pixelsUntouched() const {
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t byte) { return byte == uint8_t(untouched); });
}

uint32_t DirectImageCalls::word(size_t index) const {
    uint32_t value;
    // at() on the pixel's last byte throws for an index past the buffer, instead of copying beyond
    // it; the word is its 4 bytes as they lie in memory.
    std::memcpy(&value, &pixels.at(index * 4 + 3) - 3, sizeof value);
    return value;
}

void expectRefused(DirectImageCalls& calls, int code, const std::string& description) {
    EXPECT_EQ(calls.load(), code);
    EXPECT_EQ(utf8Text(calls.header.description), description);
    // miscFlag started at 0, so a refusal must leave it cleared.
    EXPECT_EQ(calls.header.miscFlag, 0);
    // A 2 x 2 buffer is given whatever the header says, so the decoder must refuse on the state
    // alone.
    EXPECT_EQ(calls.decode(2, 2), code);
    EXPECT_TRUE(calls.pixelsUntouched());
}

void expectEachRefused(const ImagePluginApi& api, uint32_t stateSize, std::span<const RefusedBytes> files) {
    for (const RefusedBytes& refused : files) {
        // The trace names which built file failed, since all of them run in one test.
        SCOPED_TRACE(refused.what);
        DirectImageCalls calls(api, stateSize, refused.file);
        expectRefused(calls, refused.code, refused.description);
    }
}

std::pair<int, bool> loadWithRecordSize(DirectImageCalls& calls, uint16_t structSize) {
    calls.header.structSize = structSize;
    // A text of the host's own is written so a plug-in that clears or overwrites the description
    // on refusal shows up in the comparison.
    calls.header.description = "host text";
    const _ImageHeader before = calls.header;
    const int answer = calls.load();
    // The pair is true only when every byte of the record is as before the load.
    return {answer, std::memcmp(&before, &calls.header, sizeof before) == 0};
}

std::pair<int, int> callsOnFourByteBoundaries(const ImagePluginApi& api, uint32_t stateSize,
                                              const std::vector<uint8_t>& file, PixelKind kind) {
    // Each record in a block of its own, 8-byte aligned, then moved 4 bytes on.
    const auto place = [](std::vector<uint64_t>& block, size_t size) {
        // size / 8 + 2 words always leave at least size bytes past the 4-byte shift: 20 bytes take
        // 4 words, 32 bytes, of which 28 follow the shift.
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
    // When the load fails, no decode is made and its answer is given as both.
    if (loaded != rSuccessful) return {loaded, loaded};

    const size_t pixelCount = size_t(header->width) * size_t(header->height);
    // One spare word covers a byte count that is not a multiple of 8.
    std::vector<uint64_t> pixels(pixelCount * (kind == PixelKind::rgba8 ? 4 : 16) / 8 + 1);
    *image = imageRecordFor(*header, pixels.data());
    // The reader moves to dataOffset unconditionally, so 0 means the start of the file.
    reader->position = header->dataOffset;
    _ImageCall decode{reader, image, state};
    return {loaded, kind == PixelKind::rgba8 ? api.decode8(&decode) : api.decodeFloat(&decode)};
}

void expectMatchesReference(const std::vector<uint8_t>& rgba, const PamImage& reference, uint8_t alphaWithoutChannel) {
    const size_t pixelCount = size_t(reference.width) * size_t(reference.height);
    ASSERT_EQ(rgba.size(), pixelCount * 4);
    for (size_t i = 0; i < pixelCount; ++i) {
        // Reference samples are depth bytes apart, 3 or 4; the decode is always 4.
        const uint8_t* expected = &reference.samples[i * size_t(reference.depth)];
        const uint8_t* actual = &rgba[i * 4];
        const uint8_t alpha = reference.depth == 4 ? expected[3] : alphaWithoutChannel;
        // ASSERT stops at the first bad pixel, reported as x,y: in a width of 4, index 6 is 2,1.
        ASSERT_TRUE(actual[0] == expected[0] && actual[1] == expected[1] && actual[2] == expected[2] &&
                    actual[3] == alpha)
            << "pixel " << i % size_t(reference.width) << "," << i / size_t(reference.width) << ": decoded "
            << int(actual[0]) << " " << int(actual[1]) << " " << int(actual[2]) << " " << int(actual[3])
            << ", reference " << int(expected[0]) << " " << int(expected[1]) << " " << int(expected[2]) << " "
            << int(alpha);
    }
}

void expectPluginIdentity(const std::string& path, const ExpectedPluginIdentity& expected) {
    ImageHostSession session(loadedPlugin(path));
    ASSERT_EQ(session.infoResult(), rSuccessful);
    const _PluginInfo& info = session.info();
    // The id, kind, capabilities and text fields are fixed values every such plug-in must report;
    // only name, filter and state size differ.
    EXPECT_EQ(info.structId, 0xA004);
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(utf8Text(info.name), expected.name);
    EXPECT_EQ(utf8Text(info.fileFilter), expected.fileFilter);
    EXPECT_EQ(info.stateSize, expected.stateSize);
    EXPECT_EQ(info.capabilities, 2);
    EXPECT_EQ(utf8Text(info.qtVersion), "0");
    EXPECT_EQ(utf8Text(info.productVersion), " 8.3.03");
    EXPECT_EQ(utf8Text(info.pluginVersion), "1.0");
}

std::set<std::string> exportedNames(const std::string& library) {
    std::set<std::string> names;
    // Without nm the set stays empty, so the comparison that follows fails.
    FILE* pipe = popen(("nm -D --defined-only " + library).c_str(), "r");
    if (!pipe) return names;
    std::array<char, 512> line;
    while (std::fgets(line.data(), line.size(), pipe)) {
        std::string entry = line.data();
        entry.erase(entry.find_last_not_of("\n") + 1);
        // nm ends each line with the symbol's name, after the last space.
        names.insert(entry.substr(entry.find_last_of(' ') + 1));
    }
    // A nonzero status from nm means the list cannot be trusted.
    EXPECT_EQ(pclose(pipe), 0);
    return names;
}

void expectOnlyEntryPointsExported(const std::string& path) {
    const std::set<std::string> entryPoints{"imgInfo",    "imgLoadHeader", "imgDecode8",  "imgDecode16", "imgDecodef",
                                            "imgEncode8", "imgEncode16",   "imgEncodef", "imgUnload"};
    EXPECT_EQ(exportedNames(path), entryPoints);
}

void expectOnlyEightBitDecode(const std::string& path) {
    const ImagePluginApi& api = loadedPlugin(path);
    // The record starts zeroed; a nonnull reader after the calls means some entry wrote into its
    // argument.
    _ImageCall call{};
    for (auto entry : {api.decode16, api.decodeFloat, api.encode8, api.encode16, api.encodeFloat})
        EXPECT_EQ(entry(&call), rUnsupportedFormat);
    EXPECT_EQ(call.reader, nullptr);
}
