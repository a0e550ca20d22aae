// What kqImageBmp64 exports and reports about itself.

#include "bmpTestFiles.h"
#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>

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

TEST(BmpPlugin, ExportsTheNineEntryPointsAndNothingElse) {
    const std::set<std::string> expected{"imgInfo",     "imgLoadHeader", "imgDecode8",  "imgDecode16", "imgDecodef",
                                         "imgEncode8", "imgEncode16",   "imgEncodef", "imgUnload"};
    EXPECT_EQ(exportedNames(KQ_BMP_PLUGIN), expected);
}

TEST(BmpPlugin, ReportsItselfAsTheBitmapReader) {
    ImageHostSession session(bmpPlugin());
    ASSERT_EQ(session.infoResult(), rSuccessful);
    const _PluginInfo& info = session.info();
    EXPECT_EQ(info.structId, 0xA004);
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(utf8Text(info.name), "Bmp");
    EXPECT_EQ(utf8Text(info.fileFilter), "*.bmp;");
    EXPECT_EQ(info.stateSize, 30054u);
    EXPECT_EQ(info.capabilities, 2);
    EXPECT_EQ(utf8Text(info.qtVersion), "0");
    EXPECT_EQ(utf8Text(info.productVersion), " 8.3.03");
    EXPECT_EQ(utf8Text(info.pluginVersion), "1.0");
}

TEST(BmpPlugin, OnlyReadsEightBitPixels) {
    const ImagePluginApi& api = bmpPlugin();
    _ImageCall call{};
    for (auto entry : {api.decode16, api.decodeFloat, api.encode8, api.encode16, api.encodeFloat})
        EXPECT_EQ(entry(&call), rUnsupportedFormat);
    EXPECT_EQ(call.reader, nullptr);
}

}  // namespace
