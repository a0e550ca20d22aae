#include "imagePluginTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

std::string ImageFixtures::path(const std::string& name) const {
    return std::string(KQ_SOURCE_DIR) + "/tests/fixtures/" + folder_ + "/" + name;
}

std::vector<uint8_t> ImageFixtures::bytes(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<PamImage> ImageFixtures::reference(const std::string& imageName) const {
    return readPam(path(imageName.substr(0, imageName.find_last_of('.')) + ".pam"));
}

const ImagePluginApi& loadedPlugin(const std::string& path) {
    static std::map<std::string, std::unique_ptr<LoadedImagePlugin>> plugins;
    auto& plugin = plugins[path];
    if (!plugin) plugin = std::make_unique<LoadedImagePlugin>(path);
    if (!plugin->loaded()) ADD_FAILURE() << plugin->error();
    return plugin->api();
}

namespace {

std::set<std::string> exportedNames(const std::string& library) {
    std::set<std::string> names;
    FILE* pipe = popen(("nm -D --defined-only " + library).c_str(), "r");
    if (!pipe) return names;
    std::array<char, 512> line;
    while (std::fgets(line.data(), line.size(), pipe)) {
        std::string entry = line.data();
        entry.erase(entry.find_last_not_of("\n") + 1);
        names.insert(entry.substr(entry.find_last_of(' ') + 1));
    }
    EXPECT_EQ(pclose(pipe), 0);
    return names;
}

}  // namespace

DirectImageCalls::DirectImageCalls(const ImagePluginApi& plugin, uint32_t stateSize, std::vector<uint8_t> bytes)
    : api(plugin), file(std::move(bytes)), state(stateSize) {
    reader.data = file.data();
    reader.dataSize = reader.fileSize = int64_t(file.size());
    header.structSize = _ImageHeader::recordSize;
}

int DirectImageCalls::load() {
    _ImageCall call{&reader, &header, state.data()};
    return api.loadHeader(&call);
}

int DirectImageCalls::decode(int width, int height) {
    imageWidth = width;
    pixels.assign(size_t(width) * size_t(height), untouched);
    _ImageBuffer image{};
    image.hasAlpha = header.hasAlpha;
    image.header = header;
    image.width = width;
    image.height = height;
    image.pixelCount = uint32_t(pixels.size());
    image.pixels = pixels.data();
    _ImageCall call{&reader, &image, state.data()};
    return api.decode8(&call);
}

void DirectImageCalls::expectLoadAndDecode(int decodeAnswer) {
    ASSERT_EQ(load(), rSuccessful) << utf8Text(header.description);
    EXPECT_EQ(decode(), decodeAnswer);
}

bool DirectImageCalls::pixelsUntouched() const {
    for (const uint32_t word : pixels)
        if (word != untouched) return false;
    return true;
}

void expectMatchesReference(const std::vector<uint8_t>& rgba, const PamImage& reference, uint8_t alphaWithoutChannel) {
    const size_t pixelCount = size_t(reference.width) * size_t(reference.height);
    ASSERT_EQ(rgba.size(), pixelCount * 4);
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint8_t* expected = &reference.samples[i * size_t(reference.depth)];
        const uint8_t* actual = &rgba[i * 4];
        const uint8_t alpha = reference.depth == 4 ? expected[3] : alphaWithoutChannel;
        ASSERT_TRUE(actual[0] == expected[0] && actual[1] == expected[1] && actual[2] == expected[2] &&
                    actual[3] == alpha)
            << "pixel " << i % size_t(reference.width) << "," << i / size_t(reference.width) << ": decoded "
            << int(actual[0]) << " " << int(actual[1]) << " " << int(actual[2]) << " " << int(actual[3])
            << ", reference " << int(expected[0]) << " " << int(expected[1]) << " " << int(expected[2]) << " "
            << int(alpha);
    }
}

void expectOnlyEntryPointsExported(const std::string& path) {
    const std::set<std::string> entryPoints{"imgInfo",    "imgLoadHeader", "imgDecode8",  "imgDecode16", "imgDecodef",
                                            "imgEncode8", "imgEncode16",   "imgEncodef", "imgUnload"};
    EXPECT_EQ(exportedNames(path), entryPoints);
}

void expectPluginIdentity(const std::string& path, const ExpectedPluginIdentity& expected) {
    ImageHostSession session(loadedPlugin(path));
    ASSERT_EQ(session.infoResult(), rSuccessful);
    const _PluginInfo& info = session.info();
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

void expectOnlyEightBitDecode(const std::string& path) {
    const ImagePluginApi& api = loadedPlugin(path);
    _ImageCall call{};
    for (auto entry : {api.decode16, api.decodeFloat, api.encode8, api.encode16, api.encodeFloat})
        EXPECT_EQ(entry(&call), rUnsupportedFormat);
    EXPECT_EQ(call.reader, nullptr);
}

void appendBigEndian16(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value));
}

void appendBigEndian32(std::vector<uint8_t>& bytes, uint32_t value) {
    appendBigEndian16(bytes, value >> 16);
    appendBigEndian16(bytes, value & 0xFFFF);
}

void putBigEndian16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    bytes.at(offset) = uint8_t(value >> 8);
    bytes.at(offset + 1) = uint8_t(value);
}

void putBigEndian32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    putBigEndian16(bytes, offset, value >> 16);
    putBigEndian16(bytes, offset + 2, value & 0xFFFF);
}
