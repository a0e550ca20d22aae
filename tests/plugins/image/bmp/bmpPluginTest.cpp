// What kqImageBmp64 exports and reports about itself.

#include "bmpTestFiles.h"
#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BmpPlugin, ExportsTheNineEntryPointsAndNothingElse) {
    EXPECT_EQ(exportedNames(KQ_BMP_PLUGIN), imageEntryPoints());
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
