#pragma once
// The two test suites the plug-ins run over their committed fixtures: accepted files
// decode exactly like their reference decodes, refused files are refused with their code
// and text by the loader and again by the decoder. A test program instantiates them with
// its own tables (INSTANTIATE_TEST_SUITE_P(<Format>, AcceptedFixture, ...)), or not.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

struct PluginUnderTest {
    const char* path;
    uint32_t stateSize;
    const char* fixtureFolder;       // below tests/fixtures
    uint8_t alphaWithoutChannel;     // the alpha bytes of an image without alpha after the decode
    uint8_t miscFlagWhenAccepted = 0;
};

struct AcceptedFile {
    const PluginUnderTest* plugin;
    const char* name;
    const char* description;
    int bitsPerChannel;
    bool hasAlpha;
    int32_t dataOffset = 0;  // where the loader places the pixels, for formats that say
};

struct RefusedFile {
    const PluginUnderTest* plugin;
    const char* name;
    int code;
    const char* description;
    bool stateFilled = true;  // false for a file too short to leave a header to decode
};

class AcceptedFixture : public testing::TestWithParam<AcceptedFile> {};
class RefusedFixture : public testing::TestWithParam<RefusedFile> {};

void PrintTo(const AcceptedFile& file, std::ostream* out);
void PrintTo(const RefusedFile& file, std::ostream* out);

// Test names from the file names, without their extension.
struct FixtureTestName {
    template <typename File>
    std::string operator()(const testing::TestParamInfo<File>& info) const {
        const std::string name = info.param.name;
        return name.substr(0, name.find('.'));
    }
};

// A header record under 528 bytes is refused with rKQDataVersionConflict and left as the
// host filled it; a larger one is accepted (acceptedFile is a fixture the plug-in loads).
void expectSmallHeaderRecordsRefused(const PluginUnderTest& plugin, const std::string& acceptedFile);
