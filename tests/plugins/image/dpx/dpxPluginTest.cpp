// What kqImageDpx64 exports and reports about itself.

#include "dpxTestFiles.h"
#include "pluginReturn.h"

#include <gtest/gtest.h>

namespace {

TEST(DpxPlugin, ExportsTheNineEntryPointsAndNothingElse) {
    EXPECT_EQ(exportedNames(KQ_DPX_PLUGIN), imageEntryPoints());
}

TEST(DpxPlugin, ReportsItselfAsTheDpxAndCineonReader) {
    ImageHostSession session(dpxPlugin());
    ASSERT_EQ(session.infoResult(), rSuccessful);
    const _PluginInfo& info = session.info();
    EXPECT_EQ(info.structId, 0xA004);
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(utf8Text(info.name), "Dpx");
    EXPECT_EQ(utf8Text(info.fileFilter), "*.cin;*.dpx;");
    EXPECT_EQ(info.stateSize, dpxStateSize);
    EXPECT_EQ(info.capabilities, 2);
    EXPECT_EQ(utf8Text(info.qtVersion), "0");
}

TEST(DpxPlugin, OnlyReadsEightBitPixels) {
    const ImagePluginApi& api = dpxPlugin();
    _ImageCall call{};
    for (auto entry : {api.decode16, api.decodeFloat, api.encode8, api.encode16, api.encodeFloat})
        EXPECT_EQ(entry(&call), rUnsupportedFormat);
    EXPECT_EQ(call.reader, nullptr);
}

}  // namespace
